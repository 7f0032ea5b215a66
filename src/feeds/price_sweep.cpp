#include "feeds/price_sweep.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "store/feed_tables.h"
#include "store/pilot_store.h"
#include "threads/job_thread.h"
#include "web/web_cache.h"
#include "web/web_client.h"
#include "web/web_clock.h"
#include "web/web_values.h"

namespace korva {
namespace {

// What one page's answer held, with the entry of that answer and the snapshot of
// the book it was cut from.
struct HeldPage {
  WebCacheEntry entry;
  std::optional<std::uint32_t> pages;  // how many pages the book has, by that answer (page 1's counts)
  // The snapshot of the book it stands on: the Last-Modified its answer named or,
  // for a 304 that named none, the held page's (web clock; 0: none named).
  double last_modified = 0;
  bool names_last_modified = false;  // its last answer named it itself
  double expires = 0;                // the Expires its last answer named, as written (0: none)
  std::size_t orders = 0;            // the orders on it (every element of its list)
  std::size_t skipped = 0;           // its orders that are no price
  std::vector<std::pair<std::uint64_t, double>> lowest;
};

// The pages read in this process, by address, of the region priced last and the
// one before it (never destroyed: a detached sweep may still use them at exit).
struct HeldPages {
  std::mutex mutex;
  std::map<std::string, HeldPage> pages;
  std::uint64_t current_region = 0;
  std::uint64_t previous_region = 0;
};

HeldPages& held_pages() {
  static HeldPages* held = new HeldPages;
  return *held;
}

std::optional<HeldPage> held_page(const std::string& url) {
  HeldPages& held = held_pages();
  std::lock_guard lock(held.mutex);
  const auto it = held.pages.find(url);
  if (it == held.pages.end()) return std::nullopt;
  return it->second;
}

void hold_page(const std::string& url, const HeldPage& page) {
  HeldPages& held = held_pages();
  std::lock_guard lock(held.mutex);
  held.pages[url] = page;
}

std::atomic<PriceBatchHook>& batch_hook() {
  static std::atomic<PriceBatchHook> hook{nullptr};
  return hook;
}

constexpr std::string_view per_type_orders = "/orders/?order_type=sell&type_id=";
constexpr std::string_view page_query = "/orders/?order_type=sell&page=";

// The region and page of a page address (none for any other address).
std::optional<std::pair<std::uint64_t, std::uint32_t>> page_of(std::string_view url) {
  const std::string prefix = std::string(web_api_base) + "/markets/";
  if (!url.starts_with(prefix)) return std::nullopt;
  url.remove_prefix(prefix.size());
  std::uint64_t region = 0;
  auto [p, error] = std::from_chars(url.data(), url.data() + url.size(), region);
  if (error != std::errc()) return std::nullopt;
  url.remove_prefix(static_cast<std::size_t>(p - url.data()));
  if (!url.starts_with(page_query)) return std::nullopt;
  url.remove_prefix(page_query.size());
  std::uint32_t page = 0;
  const auto [q, page_error] = std::from_chars(url.data(), url.data() + url.size(), page);
  if (page_error != std::errc() || q != url.data() + url.size()) return std::nullopt;
  return std::pair{region, page};
}

// Whether the page store keeps `url`: the pages of the two regions kept, up to
// `pages_of_current` of the current one (0: all).
bool keeps(std::string_view url, std::uint64_t current, std::uint64_t previous, std::uint32_t pages_of_current) {
  const auto page = page_of(url);
  if (!page) return url.find(per_type_orders) == std::string_view::npos;  // not a page; the old form goes
  if (page->first == current) return pages_of_current == 0 || page->second <= pages_of_current;
  return previous != 0 && page->first == previous;
}

// The snapshot each page of a round stands on, like with like: every page of one
// snapshot names the same Last-Modified and the same Expires, but the two are
// different clocks. So: the pages' Last-Modified when any page of the round names
// one, else their Expires; 0 for a page that tells neither (never taken as older).
// A page whose last answer was a 304 naming no Last-Modified is unchanged in the
// snapshot its Expires names: when another page's answer named that Expires with a
// Last-Modified, it stands on that one (if newer than the held page's).
std::vector<double> snapshots_of(const std::vector<std::optional<HeldPage>>& pages) {
  bool any_last_modified = false;
  std::map<double, double> last_modified_by_expires;
  for (const std::optional<HeldPage>& page : pages) {
    if (!page) continue;
    any_last_modified = any_last_modified || page->last_modified != 0;
    if (page->names_last_modified && page->expires != 0) {
      double& known = last_modified_by_expires[page->expires];
      known = std::max(known, page->last_modified);
    }
  }
  std::vector<double> out;
  out.reserve(pages.size());
  for (const std::optional<HeldPage>& page : pages) {
    double snapshot = 0;
    if (page && !any_last_modified) snapshot = page->expires;
    if (page && any_last_modified) {
      snapshot = page->last_modified;
      const auto same_cut = last_modified_by_expires.find(page->expires);
      if (!page->names_last_modified && same_cut != last_modified_by_expires.end())
        snapshot = std::max(snapshot, same_cut->second);
    }
    out.push_back(snapshot);
  }
  return out;
}

// The page an answer with a body makes: its orders, how many pages it says the book
// has (a page 1 not full is the whole book by its own words), and the snapshot it
// names.
HeldPage page_from_body(const CachedGet& got, OrderPage orders, std::uint32_t number) {
  HeldPage page{.entry = got.entry, .pages = page_count(got.reply.pages), .orders = orders.elements,
                .skipped = orders.skipped, .lowest = std::move(orders.lowest)};
  if (!page.pages && number == 1 && orders.elements < price_orders_per_page) page.pages = 1;
  const std::optional<double> last_modified = read_http_date(got.reply.headers.last_modified);
  page.last_modified = last_modified.value_or(0);
  page.names_last_modified = last_modified.has_value();
  page.expires = read_http_date(got.reply.headers.expires).value_or(0);
  return page;
}

// The held page after a 304: the same orders and, unless the answer names a newer
// one, the same snapshot. The count is the one the answer names, if any: the book
// may have grown or shrunk at its end since the held answer, with this page as it
// was.
HeldPage page_after_304(HeldPage page, const CachedGet& got) {
  page.entry = got.entry;
  page.pages = page_count(got.reply.pages);
  const std::optional<double> last_modified = read_http_date(got.reply.headers.last_modified);
  page.names_last_modified = last_modified.has_value();
  if (last_modified) page.last_modified = std::max(page.last_modified, *last_modified);
  if (const std::optional<double> expires = read_http_date(got.reply.headers.expires)) page.expires = *expires;
  return page;
}

class Sweep {
 public:
  Sweep(const std::vector<std::uint64_t>& ids, std::uint64_t region, Sender<PriceBatch>& tx, PriceProgress progress)
      : ids_(ids), region_(region), tx_(tx), progress_(std::move(progress)) {}

  void run() {
    if (!tx_.open()) return;
    if (ids_.empty()) return finish();
    keep_two_regions();
    if (const std::optional<PriceRoundMark> stood = restarted_within_expires()) {
      held_stands_ = true;
      end_.stood_on = stood->at;
      if (progress_) progress_->store(ids_.size());
      return finish();
    }
    orders_before_ = orders_of_last_complete_round();
    read(1, false);
    std::vector<std::uint32_t> rest;
    {
      std::lock_guard lock(mutex_);
      if (results_.empty() || !results_[0]) {
        // Nothing of the region was learnt: the round did not get under way.
        end_.cut_short = true;
        return finish();
      }
      if (!results_[0]->pages) {
        // Page 1 did not say how many pages follow: no page count, no whole book.
        end_.book_not_whole = true;
        failed_ = true;
        return finish();
      }
      if (results_[0]->orders == 0) {
        // A page 1 with no order is no book, whatever count it names (every page but
        // the last is full): the API's empty answer, and no later page could make
        // the round whole.
        end_.short_book = ShortBook{0, orders_before_};
        failed_ = true;
        return finish();
      }
      const std::uint32_t pages = *results_[0]->pages;
      results_.resize(pages);
      count_page();
      for (std::uint32_t page = 2; page <= pages; ++page) rest.push_back(page);
    }
    run_workers(rest, false);
    agree_on_one_snapshot();
    ask_past_the_count();
    finish();
  }

 private:
  void stop() { stop_.store(true); }
  bool stopped() {
    if (stop_.load() || !tx_.open()) return true;
    std::lock_guard lock(mutex_);
    return end_.cut_short || failed_;
  }

  // The page store keeps this region and the one priced before it; the pages of
  // any other region go, from memory and from the pilot file.
  void keep_two_regions() {
    HeldPages& held = held_pages();
    std::uint64_t previous = 0;
    {
      std::lock_guard lock(held.mutex);
      if (held.current_region != region_) {
        if (held.current_region != 0) held.previous_region = held.current_region;
        held.current_region = region_;
      }
      previous = held.previous_region;
    }
    StoreGuard guard = lock_shared_store();
    if (guard.slot()) {
      Store& store = *guard.slot();
      if (previous == 0) {
        // The first round of this process: the region priced last before it.
        double latest = -1;
        for (const auto& [region, mark] : store.price_rounds) {
          if (region != region_ && mark.at > latest) {
            latest = mark.at;
            previous = region;
          }
        }
        std::lock_guard lock(held.mutex);
        if (held.previous_region == 0) held.previous_region = previous;
      }
      const std::size_t before = store.web_cache.size() + store.price_rounds.size();
      std::erase_if(store.web_cache, [&](const auto& e) { return !keeps(e.first, region_, previous, 0); });
      std::erase_if(store.price_rounds,
                    [&](const auto& r) { return r.first != region_ && (previous == 0 || r.first != previous); });
      if (store.web_cache.size() + store.price_rounds.size() != before)
        store_dirty.store(true, std::memory_order_release);
    }
    std::lock_guard lock(held.mutex);
    std::erase_if(held.pages, [&](const auto& p) { return !keeps(p.first, region_, previous, 0); });
  }

  // How many orders the book of the region's last complete round held, as the
  // store says (0: no such round known). A count that no book of price_page_limit
  // pages holds is of a damaged or hand-edited file, and reads as none: held against
  // it, every book would be short for ever.
  std::uint64_t orders_of_last_complete_round() {
    StoreGuard guard = lock_shared_store();
    if (!guard.slot()) return 0;
    const auto round = guard.slot()->price_rounds.find(region_);
    if (round == guard.slot()->price_rounds.end()) return 0;
    constexpr std::uint64_t most = std::uint64_t{price_page_limit} * price_orders_per_page;
    return round->second.orders > most ? 0 : round->second.orders;
  }

  // No page of the region is held in this process, but the store says its last
  // round read the whole book, its first page's answer is still fresh and the
  // store holds the prices of this region: a restart within the region's
  // Expires, where those prices stand: that round's mark, and until when its first
  // page's answer is good.
  std::optional<PriceRoundMark> restarted_within_expires() {
    const std::string first = price_page_address(region_, 1);
    if (held_page(first)) return std::nullopt;
    StoreGuard guard = lock_shared_store();
    if (!guard.slot()) return std::nullopt;
    const Store& store = *guard.slot();
    const auto round = store.price_rounds.find(region_);
    if (round == store.price_rounds.end() || !round->second.complete) return std::nullopt;
    const auto entry = store.web_cache.find(first);
    if (entry == store.web_cache.end() || cache_use(entry->second, web_now()) != CacheUse::Fresh ||
        store.prices.empty() || trade_hub(store.market).region_id != region_)
      return std::nullopt;
    end_.stands_until = std::min(entry->second.expires, entry->second.checked + cache_longest_life);
    return round->second;
  }

  void work(const std::vector<std::uint32_t>& pages, bool again) {
    while (!stop_.load() && !halted_.load()) {
      if (!tx_.open()) return stop();
      const std::size_t i = next_.fetch_add(1);
      if (i >= pages.size()) return;
      read(pages[i], again);
      std::lock_guard lock(mutex_);
      count_page();
    }
  }

  // A worker that throws ends the round as failed: its page was never read.
  void work_or_fail(const std::vector<std::uint32_t>& pages, bool again) {
    try {
      work(pages, again);
    } catch (...) {
      std::lock_guard lock(mutex_);
      failed_ = true;
      end_.cut_short = true;
      stop();
    }
  }

  // Reads `pages` a few at once; `again`: each is asked even while its answer is
  // fresh (it is of an older snapshot than the others).
  void run_workers(const std::vector<std::uint32_t>& pages, bool again) {
    halted_.store(false);
    if (pages.empty()) return;
    next_.store(0);
    std::vector<std::thread> helpers;
    const std::size_t workers = std::min<std::size_t>(price_sweep_workers, pages.size());
    for (std::size_t w = 1; w < workers; ++w) {
      try {
        helpers.emplace_back([this, &pages, again] { work_or_fail(pages, again); });
      } catch (...) {
        break;  // fewer helpers: the sweep just takes longer
      }
    }
    work_or_fail(pages, again);
    for (std::thread& helper : helpers) helper.join();
  }

  // The book is cut into pages once per snapshot (every Expires): a round whose
  // pages came from two snapshots can miss an order that moved across a page
  // boundary between them. So the pages must all name one snapshot, the newest
  // seen; older ones are asked again (a conditional request: cheap when a page did
  // not change), page 1 first when it is among them, since it says how many pages
  // there are. A page within page 1's count that is not there (a 404, or a later
  // page with no order) stopped the paging: the book may have shrunk since page 1
  // was read, or page 1's count was wrong (a proxy's slip, say). Page 1 is asked
  // once more when its answer's Expires has passed (before that the API answers it
  // from its cache, and its operators ask that it not be asked), and the round goes
  // on by its new count when that no longer holds the missing page; else, or when
  // a page is missing a second time, the round fails. A book that will not hold
  // still fails the round too.
  void agree_on_one_snapshot() {
    bool page_one_asked_again = false;
    for (std::size_t pass = 0; pass <= price_snapshot_passes; ++pass) {
      if (stopped()) return;
      std::vector<std::uint32_t> gone;
      {
        std::lock_guard lock(mutex_);
        gone.swap(gone_);
      }
      if (!gone.empty()) {
        const std::uint32_t first_gone = *std::min_element(gone.begin(), gone.end());
        if (!page_one_asked_again && page_one_expired()) {
          page_one_asked_again = true;
          read(1, false);
        }
        std::lock_guard lock(mutex_);
        if (!page_one_counted()) return fail_locked();
        if (first_gone <= *results_[0]->pages || pass == price_snapshot_passes) return page_missing_locked(first_gone);
        results_.resize(*results_[0]->pages);
        continue;
      }
      std::vector<std::uint32_t> unread;
      std::vector<std::uint32_t> older;
      bool first_older = false;
      {
        std::lock_guard lock(mutex_);
        if (!page_one_counted()) return fail_locked();
        results_.resize(*results_[0]->pages);
        const std::vector<double> snapshots = snapshots_of(results_);
        const double newest = *std::max_element(snapshots.begin(), snapshots.end());
        for (std::uint32_t i = 0; i < results_.size(); ++i) {
          if (!results_[i]) {
            unread.push_back(i + 1);  // not asked yet: the paging stopped before it
          } else if (snapshots[i] != 0 && snapshots[i] < newest) {
            older.push_back(i + 1);
          }
        }
        first_older = !older.empty() && older.front() == 1;
        // One snapshot, whose pages must also agree with page 1 on how many there
        // are: a page that names another count is of a book that changed while it
        // was read (or of a cache gone stale), and a round that took page 1's word
        // could miss a page. The next round starts again from page 1.
        if (older.empty() && unread.empty() && !counts_agree()) return book_changed_locked(BookChange::Count);
      }
      if (older.empty() && unread.empty()) return;  // one snapshot, one count
      if (pass == price_snapshot_passes) return book_changed(BookChange::Snapshot);
      if (first_older) {
        read(1, true);
        continue;
      }
      run_workers(unread, false);
      if (!halted_.load()) run_workers(older, true);
    }
  }

  void fail() {
    std::lock_guard lock(mutex_);
    fail_locked();
  }
  // Whether page 1 is read and says how many pages the book has (a page 1 asked
  // again may no longer say); mutex_ held.
  bool page_one_counted() {
    if (!results_[0]) return false;
    if (!results_[0]->pages) end_.book_not_whole = true;
    return results_[0]->pages.has_value();
  }
  // Whether the page after page 1's count held orders: the count was too small.
  bool count_too_small() const { return end_.named_too_few > 0; }
  // Whether page 1's answer is past its Expires: asked again, it may have changed.
  bool page_one_expired() {
    std::lock_guard lock(mutex_);
    return !results_.empty() && results_[0] && cache_use(results_[0]->entry, web_now()) != CacheUse::Fresh;
  }
  // Like a failed page: every type of the round failed, and nothing is stored.
  void fail_locked() { failed_ = true; }
  // The pages would not agree on one book: it changed while it was read, in this
  // way. A failed round, whose card says so.
  void book_changed(BookChange change) {
    std::lock_guard lock(mutex_);
    book_changed_locked(change);
  }
  void book_changed_locked(BookChange change) {
    end_.book_changed = change;
    failed_ = true;
  }
  // Page `page` of the count page 1 names was not there; mutex_ held, page 1 counted.
  void page_missing_locked(std::uint32_t page) {
    book_changed_locked(BookChange::Missing);
    end_.named_pages = *results_[0]->pages;
    end_.missing_page = page;
  }
  // Whether every page read that names the book's count names page 1's; mutex_
  // held, page 1 counted.
  bool counts_agree() {
    return std::all_of(results_.begin(), results_.end(), [&](const std::optional<HeldPage>& page) {
      return !page || !page->pages || *page->pages == *results_[0]->pages;
    });
  }

  // The gauge in types: the share of the pages read so far; mutex_ held.
  void count_page() {
    ++pages_done_;
    if (!progress_ || results_.empty()) return;
    const std::size_t done = std::min(pages_done_, results_.size());
    progress_->store(ids_.size() * done / results_.size());
  }

  // Reads one page into the round; `again`: asked even while its answer is fresh.
  void read(std::uint32_t page, bool again) {
    const std::string url = price_page_address(region_, page);
    const std::optional<HeldPage> held = held_page(url);
    std::optional<WebCacheEntry> entry;
    if (held) {
      entry = held->entry;
      if (again) entry->expires = 0;
    }
    CachedGet got = cached_get(url, entry);
    // A 304 to page 1 that names no count says nothing of how many pages the book
    // has now (it can grow or shrink at its end while page 1 stays as it was): page 1
    // is asked again plainly, for its X-Pages, never taken with the count it held.
    if (page == 1 && got.kind == CachedGet::Kind::Unchanged && !page_count(got.reply.pages))
      got = cached_get(url, std::nullopt);
    std::optional<HeldPage> now;
    // Every page of the book but its last holds a whole page of orders: a later page
    // with none is past the book's end, as one that answers 404 is (the API has
    // answered such a page with an empty list).
    bool past_the_end = page > 1 && got.reply.status == 404;
    if (got.kind == CachedGet::Kind::Body) {
      OrderPage orders = read_order_page(got.reply.body);
      past_the_end = past_the_end || (page > 1 && orders.is_array && orders.elements == 0);
      if (orders.is_array && !past_the_end) now = page_from_body(got, std::move(orders), page);
    } else if (got.kind == CachedGet::Kind::Unchanged && held) {
      now = page_after_304(*held, got);
    } else if (got.kind == CachedGet::Kind::Fresh && held) {
      now = held;
    }
    // A page 1 that does not say how many pages follow is not kept: the next round
    // asks it plainly.
    if (now && got.kind != CachedGet::Kind::Fresh && (page != 1 || now->pages)) hold_page(url, *now);

    std::lock_guard lock(mutex_);
    if (results_.size() < page) results_.resize(page);
    if (!now) {
      results_[page - 1].reset();
      if (past_the_end) {
        // Perhaps past a book that shrank since page 1, or past a count that was
        // wrong: no further page is asked until page 1 has been asked again.
        gone_.push_back(page);
        halted_.store(true);
        return;
      }
      page_failed_locked(got);
      return;
    }
    failures_in_row_ = 0;
    results_[page - 1] = std::move(now);
  }

  // A page's request failed (or waits): the round fails, and stops when the client
  // holds it or after price_failure_run failures in a row; mutex_ held.
  void page_failed_locked(const CachedGet& got) {
    failed_ = true;
    if (got.reply.wait == WebWait::None) {
      answer_failed_ = true;
      if (got.reply.tls != WebTls::None) {
        end_.tls = got.reply.tls;
        tls_error_ = got.reply.error;
      }
    } else {
      end_.wait = got.reply.wait;
    }
    end_.held_until = std::max(end_.held_until, got.reply.held_until);
    if (got.reply.held_back || ++failures_in_row_ >= price_failure_run || got.reply.held_until > 0) {
      end_.cut_short = true;
      stop();
    }
  }

  // Page 1's count can be too small and still agree with every page it names (a
  // proxy's slip: X-Pages 1 on a full page 1 of a longer book), and a round that took
  // it would price the hub from part of its book and drop the price of every type
  // past it. Only the last page may be short: when the last page of the count is
  // full, the page after it is asked once, plainly. A 404 or an empty list there
  // confirms the count; orders there fail the round as a book not read whole. So a
  // book that ends on a full page costs one request more, and no other does.
  void ask_past_the_count() {
    std::uint32_t after = 0;
    {
      std::lock_guard lock(mutex_);
      if (end_.cut_short || failed_ || results_.empty() || !results_.back() ||
          results_.back()->orders < price_orders_per_page || results_.size() >= price_page_limit)
        return;
      after = static_cast<std::uint32_t>(results_.size()) + 1;
    }
    if (!tx_.open()) return stop();
    const CachedGet got = cached_get(price_page_address(region_, after), std::nullopt);
    bool holds_orders = false;
    bool past_the_end = got.reply.status == 404;
    if (got.kind == CachedGet::Kind::Body) {
      const OrderPage orders = read_order_page(got.reply.body);
      past_the_end = past_the_end || (orders.is_array && orders.elements == 0);
      holds_orders = orders.is_array && orders.elements > 0;
    }
    std::lock_guard lock(mutex_);
    if (past_the_end) return;
    if (!holds_orders) return page_failed_locked(got);
    end_.book_not_whole = true;
    end_.named_too_few = after - 1;
    failed_ = true;
  }

  // What the pages say of each type, in batches; mutex_ not held (the workers are done).
  void finish() {
    const bool all_read = !results_.empty() && std::all_of(results_.begin(), results_.end(),
                                                           [](const auto& page) { return page.has_value(); });
    complete_ = !end_.cut_short && !failed_ && !held_stands_ && all_read && gone_.empty();
    // A wait tells the round's end only when nothing failed in it.
    if (answer_failed_ || !end_.cut_short) end_.wait = WebWait::None;
    std::uint64_t orders = 0;
    for (const std::optional<HeldPage>& page : results_) {
      if (!page) continue;
      end_.skipped_orders += page->skipped;
      orders += page->orders;
    }
    // A book of no order (a page 1 with none, as the API has answered for hours while
    // the region held thousands), or of under a tenth of the orders of the last
    // complete round, is one answer's slip far more often than a market that
    // emptied: it drops no price on its own word. (A first round has nothing to hold
    // it against.)
    if (complete_ && (orders == 0 || orders * 10 < orders_before_)) {
      end_.short_book = ShortBook{orders, orders_before_};
      complete_ = false;
    }
    // Its retry reads page 1 from the answer held while that is good, and so the same
    // book: after a short book, a page of the count that was not there, or orders
    // past the count, the round is asked again only once page 1 may have changed.
    if ((end_.short_book || end_.book_changed == BookChange::Missing || count_too_small()) && !results_.empty() &&
        results_[0] &&
        cache_use(results_[0]->entry, web_now()) == CacheUse::Fresh)
      end_.page_one_good_until =
          std::min(results_[0]->entry.expires, results_[0]->entry.checked + cache_longest_life);
    // The cards say it in plain words; the detail is for whoever reads the log.
    if (end_.tls != WebTls::None) std::fprintf(stderr, "Price round failed: %s\n", tls_error_.c_str());
    PriceMap lowest;
    double confirmed = std::numeric_limits<double>::infinity();
    if (complete_) {
      HashSet<std::uint64_t> wanted(ids_.begin(), ids_.end());
      for (const std::optional<HeldPage>& page : results_) {
        confirmed = std::min(confirmed, page->entry.checked);
        for (const auto& [type_id, price] : page->lowest) {
          if (!wanted.count(type_id)) continue;
          const auto [it, fresh] = lowest.emplace(type_id, price);
          if (!fresh) it->second = std::min(it->second, price);
        }
      }
      // Pages past the book's end are no answer of it any more.
      HeldPages& held = held_pages();
      std::lock_guard lock(held.mutex);
      std::erase_if(held.pages, [&](const auto& p) {
        const auto page = page_of(p.first);
        return page && page->first == region_ && page->second > results_.size();
      });
    }
    // A book that changed while it was read is read from a fresh page 1 next time,
    // whatever its answer's Expires says; after a page of its count that was not
    // there, page 1 is asked again only once its Expires has passed. So is the page
    // 1 of a short book, and plainly: it is no answer to stand on, and a 304 (a
    // proxy's, say, naming the tag of a whole page 1) must never keep it.
    const bool short_book = end_.short_book.has_value();
    if (short_book || (end_.book_changed != BookChange::None && end_.book_changed != BookChange::Missing)) {
      HeldPages& held = held_pages();
      std::lock_guard lock(held.mutex);
      if (const auto it = held.pages.find(price_page_address(region_, 1)); it != held.pages.end()) {
        if (short_book) {
          it->second.entry.etag.clear();
        } else {
          it->second.entry.expires = 0;
        }
      }
    }
    // The count of the last complete round stays through the failed ones after it.
    if (!ids_.empty() && !held_stands_)
      mark_ = PriceRoundMark{complete_, web_now(), complete_ ? orders : orders_before_};
    if (!end_.cut_short && progress_) progress_->store(ids_.size());
    PriceBatch batch;
    for (std::size_t i = 0; i < ids_.size() && !end_.cut_short; ++i) {
      const std::uint64_t type_id = ids_[i];
      if (held_stands_) {
        batch.settled.push_back(type_id);
      } else if (!complete_) {
        batch.failed.push_back(type_id);
      } else {
        batch.settled.push_back(type_id);
        if (const auto it = lowest.find(type_id); it != lowest.end()) {
          batch.prices[type_id] = it->second;
          batch.confirmed[type_id] = confirmed;
        } else {
          batch.unpriced.push_back(type_id);  // no sell order in the whole book
        }
      }
      if (batch.settled.size() + batch.failed.size() >= price_batch_size && i + 1 < ids_.size()) {
        if (!flush(std::exchange(batch, PriceBatch{}))) return;
      }
    }
    batch.end = end_;
    flush(std::move(batch));
  }

  // Stores the batch (with the last: the round's mark and, of a round that read the
  // whole book, the pages' new entries) and sends it; false once the pump no longer
  // wants it. Until the last batch is stored the region's round is marked not
  // complete, so a save between two batches never stands for a complete round.
  bool flush(PriceBatch batch) {
    const bool last = batch.end.has_value();
    if (!batch.prices.empty() || !batch.unpriced.empty() || (last && mark_)) {
      StoreGuard guard = lock_shared_store();
      // Checked under the store lock: a hub change drops the receiving end before
      // it clears the store, so nothing of the old hub is stored after that.
      if (!tx_.open()) return false;
      Store& store = guard.record();
      if (mark_ && !last) store.price_rounds[region_] = PriceRoundMark{false, mark_->at, orders_before_};
      for (const auto& [type_id, p] : batch.prices) store.prices[type_id] = p;
      for (const auto& [type_id, time] : batch.confirmed) store.price_times[type_id] = time;
      for (const std::uint64_t type_id : batch.unpriced) {
        store.prices.erase(type_id);
        store.price_times.erase(type_id);
      }
      if (mark_ && last) {
        store.price_rounds[region_] = *mark_;
        if (complete_) {
          // Only the answers the stored prices stand on; none past the book's end.
          const auto pages = static_cast<std::uint32_t>(results_.size());
          std::erase_if(store.web_cache, [&](const auto& e) {
            const auto page = page_of(e.first);
            return page && page->first == region_ && page->second > pages;
          });
          for (std::uint32_t i = 0; i < pages; ++i) store.web_cache[price_page_address(region_, i + 1)] = results_[i]->entry;
        }
        mark_.reset();
      }
      store_dirty.store(true, std::memory_order_release);
    }
    if (!tx_.send(std::move(batch))) return false;
    ++batches_sent_;
    if (const PriceBatchHook hook = batch_hook().load()) hook(batches_sent_);
    return true;
  }

  const std::vector<std::uint64_t>& ids_;
  const std::uint64_t region_;
  Sender<PriceBatch>& tx_;
  const PriceProgress progress_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> halted_{false};  // a page was not there: the workers take no further page
  bool held_stands_ = false;
  bool complete_ = false;
  std::uint64_t orders_before_ = 0;  // the orders of the region's last complete round (0: none known)
  std::optional<PriceRoundMark> mark_;  // stored with the last batch
  std::size_t batches_sent_ = 0;

  std::mutex mutex_;  // what follows, while the workers run
  std::vector<std::optional<HeldPage>> results_;  // by page, from 1
  std::vector<std::uint32_t> gone_;               // pages of page 1's count that were not there
  SweepEnd end_;
  bool failed_ = false;
  bool answer_failed_ = false;  // a page failed for real (not only held back by a wait)
  std::string tls_error_;       // the detail of a refused secure connection
  std::size_t failures_in_row_ = 0;
  std::size_t pages_done_ = 0;
};

}  // namespace

PriceProgress make_price_progress() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

std::string price_page_address(std::uint64_t region_id, std::uint32_t page) {
  return std::string(web_api_base) + "/markets/" + std::to_string(region_id) +
         "/orders/?order_type=sell&page=" + std::to_string(page);
}

OrderPage read_order_page(std::string_view body) {
  OrderPage out;
  const WebJson reply = read_web_array(body);
  if (!reply.ok) return out;
  out.is_array = true;
  out.elements = reply.doc.size();
  auto in_range = [](const std::optional<std::uint64_t>& n) { return n && *n >= 1 && *n <= order_number_limit; };
  PriceMap lowest;
  for (const nlohmann::json& order : reply.doc) {
    const nlohmann::json* buy = web_member(order, "is_buy_order");
    if (buy && buy->is_boolean() && buy->get<bool>()) continue;
    const std::optional<std::uint64_t> type_id = web_id(web_member(order, "type_id"));
    const nlohmann::json* price = web_member(order, "price");
    const nlohmann::json* quantity = web_member(order, "volume_remain");
    const double p = price && price->is_number() ? price->get<double>() : 0.0;
    if (!in_range(type_id) || !(p > 0) || !std::isfinite(p) || (quantity && !in_range(web_id(quantity)))) {
      ++out.skipped;
      continue;
    }
    const auto [it, fresh] = lowest.emplace(*type_id, p);
    if (!fresh) it->second = std::min(it->second, p);
  }
  out.lowest.assign(lowest.begin(), lowest.end());
  std::sort(out.lowest.begin(), out.lowest.end());
  return out;
}

std::optional<std::uint32_t> page_count(std::string_view x_pages) {
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(x_pages.data(), x_pages.data() + x_pages.size(), n);
  if (x_pages.empty() || end != x_pages.data() + x_pages.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return price_page_limit;
  if (error != std::errc() || n == 0) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, price_page_limit));
}

void run_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                     PriceProgress progress) {
  Sweep sweep(type_ids, region_id, tx, std::move(progress));
  sweep.run();
}

bool spawn_price_sweep(std::vector<std::uint64_t> type_ids, std::uint64_t region_id, Sender<PriceBatch> tx,
                       PriceProgress progress) {
  return start_job_thread([type_ids = std::move(type_ids), region_id, tx = std::move(tx),
                           progress = std::move(progress)]() mutable {
    run_price_sweep(std::move(type_ids), region_id, std::move(tx), std::move(progress));
  });
}

HeldPagesSize held_pages_size() {
  HeldPages& held = held_pages();
  std::lock_guard lock(held.mutex);
  HeldPagesSize size;
  for (const auto& [url, page] : held.pages) {
    ++size.pages;
    size.bytes += sizeof(page) + url.capacity() + page.entry.etag.capacity() +
                  page.lowest.capacity() * sizeof(page.lowest[0]) + 64;  // the map's node
  }
  return size;
}

void forget_held_pages_for_tests() {
  HeldPages& held = held_pages();
  std::lock_guard lock(held.mutex);
  held.pages.clear();
  held.current_region = held.previous_region = 0;
}

void forget_last_complete_count(std::uint64_t region_id) {
  StoreGuard guard = lock_shared_store();
  if (!guard.slot()) return;
  const auto round = guard.slot()->price_rounds.find(region_id);
  if (round == guard.slot()->price_rounds.end() || round->second.orders == 0) return;
  round->second.orders = 0;
  store_dirty.store(true, std::memory_order_release);
}

void set_price_batch_hook_for_tests(PriceBatchHook hook) { batch_hook().store(hook); }

}  // namespace korva
