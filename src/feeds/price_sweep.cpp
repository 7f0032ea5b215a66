#include "feeds/price_sweep.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "feeds/feed_tables.h"
#include "feeds/job_thread.h"
#include "feeds/web_cache.h"
#include "feeds/web_client.h"
#include "feeds/web_clock.h"
#include "feeds/web_values.h"
#include "store/pilot_store.h"

namespace korva {
namespace {

// What one page's answer held, with the entry of that answer.
struct HeldPage {
  WebCacheEntry entry;
  std::uint32_t pages = 1;  // the X-Pages of that answer
  std::vector<std::pair<std::uint64_t, double>> lowest;
};

// The pages read in this process, by address (never destroyed: a detached sweep
// may still use them at exit).
struct HeldPages {
  std::mutex mutex;
  std::map<std::string, HeldPage> pages;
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

constexpr std::string_view per_type_orders = "/orders/?order_type=sell&type_id=";

class Sweep {
 public:
  Sweep(const std::vector<std::uint64_t>& ids, std::uint64_t region, Sender<PriceBatch>& tx, PriceProgress progress)
      : ids_(ids), region_(region), tx_(tx), progress_(std::move(progress)) {}

  void run() {
    if (!tx_.open()) return;
    if (ids_.empty()) return finish();
    if (restarted_within_expires()) {
      held_stands_ = true;
      if (progress_) progress_->store(ids_.size());
      return finish();
    }
    read(1);
    std::uint32_t pages = 0;
    {
      std::lock_guard lock(mutex_);
      if (results_.empty() || !results_[0]) {
        // Nothing of the region was learnt: the round did not get under way.
        end_.cut_short = true;
        return finish();
      }
      pages = results_[0]->pages;
      results_.resize(pages);
      count_page();
    }
    next_ = 2;
    run_workers(pages);
    finish();
  }

 private:
  void stop() { stop_.store(true); }

  // No page of the region is held in this process, but its first page's answer is
  // still fresh and the store holds the prices of this region: a restart within
  // the region's Expires, where those prices stand.
  bool restarted_within_expires() const {
    const std::string first = price_page_address(region_, 1);
    if (held_page(first)) return false;
    StoreGuard guard = lock_shared_store();
    if (!guard.slot()) return false;
    const Store& store = *guard.slot();
    const auto entry = store.web_cache.find(first);
    return entry != store.web_cache.end() && cache_use(entry->second, web_now()) == CacheUse::Fresh &&
           !store.prices.empty() && trade_hub(store.market).region_id == region_;
  }

  void work(std::uint32_t pages) {
    while (!stop_.load()) {
      if (!tx_.open()) return stop();
      const std::uint32_t page = next_.fetch_add(1);
      if (page > pages) return;
      read(page);
      std::lock_guard lock(mutex_);
      count_page();
    }
  }

  void run_workers(std::uint32_t pages) {
    std::vector<std::thread> helpers;
    const std::size_t workers = std::min<std::size_t>(price_sweep_workers, std::max<std::uint32_t>(pages - 1, 1));
    for (std::size_t w = 1; w < workers; ++w) {
      try {
        helpers.emplace_back([this, pages] { work_or_fail(pages); });
      } catch (...) {
        break;  // fewer helpers: the sweep just takes longer
      }
    }
    work_or_fail(pages);
    // Every helper is joined whatever the work above did.
    for (std::thread& helper : helpers) helper.join();
  }

  // A worker whose work throws stops, and the round ends as a failure: the other
  // workers stop too and the prices already held stand.
  void work_or_fail(std::uint32_t pages) {
    try {
      work(pages);
    } catch (...) {
      stop();
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
  }

  // The gauge in types: the share of the pages read so far; mutex_ held.
  void count_page() {
    ++pages_done_;
    if (!progress_ || results_.empty()) return;
    const std::size_t done = std::min(pages_done_, results_.size());
    progress_->store(ids_.size() * done / results_.size());
  }

  void read(std::uint32_t page) {
    const std::string url = price_page_address(region_, page);
    const std::optional<HeldPage> held = held_page(url);
    CachedGet got = cached_get(url, held ? std::optional<WebCacheEntry>(held->entry) : std::nullopt);
    std::optional<HeldPage> now;
    if (got.kind == CachedGet::Kind::Body) {
      OrderPage orders = read_order_page(got.reply.body);
      if (orders.is_array) now = HeldPage{got.entry, page_count(got.reply.pages), std::move(orders.lowest)};
    } else if (got.kind != CachedGet::Kind::Failed) {
      now = *held;
      now->entry = got.entry;
      if (got.kind == CachedGet::Kind::Unchanged && !got.reply.pages.empty())
        now->pages = page_count(got.reply.pages);
    }
    if (now && got.kind != CachedGet::Kind::Fresh) hold_page(url, *now);

    std::lock_guard lock(mutex_);
    if (results_.size() < page) results_.resize(page);
    if (!now) {
      failed_ = true;
      end_.held_until = std::max(end_.held_until, got.reply.held_until);
      if (got.reply.held_back || ++failures_in_row_ >= price_failure_run || got.reply.held_until > 0) {
        end_.cut_short = true;
        stop();
      }
      return;
    }
    failures_in_row_ = 0;
    if (got.kind != CachedGet::Kind::Fresh) entries_.emplace_back(url, now->entry);
    results_[page - 1] = std::move(now);
  }

  // What the pages say of each type, in batches; mutex_ not held (the workers are done).
  void finish() {
    const bool all_read = !results_.empty() && std::all_of(results_.begin(), results_.end(),
                                                           [](const auto& page) { return page.has_value(); });
    const bool complete = !end_.cut_short && !failed_ && !held_stands_ && all_read;
    PriceMap lowest;
    double confirmed = std::numeric_limits<double>::infinity();
    if (complete) {
      HashSet<std::uint64_t> wanted(ids_.begin(), ids_.end());
      for (const std::optional<HeldPage>& page : results_) {
        confirmed = std::min(confirmed, page->entry.checked);
        for (const auto& [type_id, price] : page->lowest) {
          if (!wanted.count(type_id)) continue;
          const auto [it, fresh] = lowest.emplace(type_id, price);
          if (!fresh) it->second = std::min(it->second, price);
        }
      }
    }
    if (!end_.cut_short && progress_) progress_->store(ids_.size());
    PriceBatch batch;
    for (std::size_t i = 0; i < ids_.size() && !end_.cut_short; ++i) {
      const std::uint64_t type_id = ids_[i];
      if (held_stands_) {
        batch.settled.push_back(type_id);
      } else if (!complete) {
        batch.failed.push_back(type_id);
      } else {
        batch.settled.push_back(type_id);
        if (const auto it = lowest.find(type_id); it != lowest.end()) {
          batch.prices[type_id] = it->second;
          batch.confirmed[type_id] = confirmed;
        }
      }
      if (batch.settled.size() + batch.failed.size() >= price_batch_size && i + 1 < ids_.size()) {
        if (!flush(std::exchange(batch, PriceBatch{}))) return;
      }
    }
    batch.end = end_;
    flush(std::move(batch));
  }

  // Stores the batch (and the pages' new entries, with the first) and sends it;
  // false once the pump no longer wants it.
  bool flush(PriceBatch batch) {
    if (!batch.confirmed.empty() || !entries_.empty()) {
      StoreGuard guard = lock_shared_store();
      // Checked under the store lock: a hub change drops the receiving end before
      // it clears the store, so nothing of the old hub is stored after that.
      if (!tx_.open()) return false;
      Store& store = guard.record();
      for (const auto& [type_id, p] : batch.prices) store.prices[type_id] = p;
      for (const auto& [type_id, time] : batch.confirmed) store.price_times[type_id] = time;
      if (!entries_.empty()) {
        // The answers of the type-by-type form, from before, are never asked again.
        std::erase_if(store.web_cache, [](const auto& e) { return e.first.find(per_type_orders) != std::string::npos; });
      }
      for (auto& [url, entry] : entries_) store.web_cache[url] = std::move(entry);
      store_dirty.store(true, std::memory_order_release);
    }
    entries_.clear();
    return tx_.send(std::move(batch));
  }

  const std::vector<std::uint64_t>& ids_;
  const std::uint64_t region_;
  Sender<PriceBatch>& tx_;
  const PriceProgress progress_;
  std::atomic<std::uint32_t> next_{2};
  std::atomic<bool> stop_{false};
  bool held_stands_ = false;

  std::mutex mutex_;  // what follows, while the workers run
  std::vector<std::optional<HeldPage>> results_;  // by page, from 1
  std::vector<std::pair<std::string, WebCacheEntry>> entries_;
  SweepEnd end_;
  bool failed_ = false;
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
  PriceMap lowest;
  for (const nlohmann::json& order : reply.doc) {
    const std::optional<std::uint64_t> type_id = web_id(web_member(order, "type_id"));
    const nlohmann::json* price = web_member(order, "price");
    const nlohmann::json* buy = web_member(order, "is_buy_order");
    if (!type_id || !price || !price->is_number() || (buy && buy->is_boolean() && buy->get<bool>())) continue;
    const double p = price->get<double>();
    if (!std::isfinite(p)) continue;
    const auto [it, fresh] = lowest.emplace(*type_id, p);
    if (!fresh) it->second = std::min(it->second, p);
  }
  out.lowest.assign(lowest.begin(), lowest.end());
  std::sort(out.lowest.begin(), out.lowest.end());
  return out;
}

std::uint32_t page_count(std::string_view x_pages) {
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(x_pages.data(), x_pages.data() + x_pages.size(), n);
  if (error != std::errc() || end != x_pages.data() + x_pages.size() || n == 0) return 1;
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

void forget_held_pages_for_tests() {
  HeldPages& held = held_pages();
  std::lock_guard lock(held.mutex);
  held.pages.clear();
}

}  // namespace korva
