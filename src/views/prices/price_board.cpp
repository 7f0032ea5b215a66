/*
 * Gathers the app's price data into a PriceBoard and answers from it what a view may say about one
 * price or a sum of prices. For each type the held price, its age and the reason it is missing are
 * separate questions, each answered by a lookup in the maps and sets the board points to. The sum
 * functions ask the same questions part by part and keep the worst answer or count the reasons.
 * The text functions then turn ages and lacks into short labels and longer hover lines, with the
 * retry time and the cause of a failed round.
 */
#include "views/prices/price_board.h"

#include <algorithm>

#include "feeds/price_words.h"
#include "json/unicode_text.h"
#include "shell/app.h"
#include "store/feed_tables.h"
#include "ui/clock_text.h"
#include "web/web_clock.h"
#include "web/web_words.h"

namespace korva {

PriceBoard price_board(const App& app) {
  const TradeHub& hub = trade_hub(app.market_hub);
  // The board borrows the app's maps and sets through pointers, so it must not outlive the app.
  // While price_rx is set a round is running, and how the last one ended is masked with neutral
  // values; named_too_few needs no mask, as it is read only together with book_not_whole.
  return PriceBoard{
      .prices = &app.prices,
      .times = &app.price_times,
      .pending = &app.price_outstanding,
      .hub_name = hub.hub_name,
      .now = web_now(),
      .failed = &app.price_failed,
      // While a round runs, the retry of what failed in it is not planned yet.
      .retry_at = app.price_rx ? 0.0 : app.price_report.retry_at,
      .region_name = hub.region_name,
      .wait = app.price_rx ? WebWait::None : app.price_report.wait,
      .tls = app.price_rx ? WebTls::None : app.price_report.tls,
      .book_not_whole = !app.price_rx && app.price_report.book_not_whole,
      .named_too_few = app.price_report.named_too_few,
      .book_changed = app.price_rx ? BookChange::None : app.price_report.book_changed,
      .named_pages = app.price_report.named_pages,
      .missing_page = app.price_report.missing_page,
      .short_book = app.price_rx ? std::nullopt : app.price_report.short_book,
  };
}

std::optional<double> board_price(const PriceBoard& board, std::uint64_t type_id) {
  if (!board.prices) return std::nullopt;
  const auto it = board.prices->find(type_id);
  if (it == board.prices->end()) return std::nullopt;
  return it->second;
}

bool price_pending(const PriceBoard& board, std::uint64_t type_id) {
  return board.pending && board.pending->count(type_id) > 0;
}

PriceAge price_age(const PriceBoard& board, std::uint64_t type_id) {
  // The empty iterator only gives the expression a value when there are no times; the next line
  // tests the pointer first and so does not compare it.
  const auto it = board.times ? board.times->find(type_id) : PriceTimeMap::const_iterator{};
  if (!board.times || it == board.times->end()) return PriceAge{PriceAgeKind::Unknown, 0};
  // The limit is 46800 seconds, 13 hours, and is inclusive: a price confirmed at 100000 is current
  // up to 146800. A time ahead of now counts as current too.
  if (board.now - it->second <= price_current_for) return PriceAge{PriceAgeKind::Current, it->second};
  return PriceAge{PriceAgeKind::Old, it->second};
}

PriceAge oldest_price_age(const PriceBoard& board, std::span<const std::uint64_t> type_ids) {
  // The oldest part's own age already says whether the sum is current.
  PriceAge oldest;
  // The default age has time 0, which would win against real times, so the first part must replace
  // it. Current ages carry their time as well, so they compare with old ones. An empty list gives
  // Current.
  bool first = true;
  for (const std::uint64_t type_id : type_ids) {
    const PriceAge age = price_age(board, type_id);
    if (age.kind == PriceAgeKind::Unknown) return age;
    if (first || age.time < oldest.time) oldest = age;
    first = false;
  }
  return oldest;
}

bool price_failed(const PriceBoard& board, std::uint64_t type_id) {
  return board.failed && board.failed->count(type_id) > 0;
}

PriceLack price_lack(const PriceBoard& board, std::uint64_t type_id) {
  // Pending is tested before failed, so a type that failed earlier and is being asked for again
  // reads as updating.
  if (price_pending(board, type_id)) return PriceLack::Updating;
  // The same failed set covers both cases: the board's wait tells whether the round stopped to
  // wait or the request really failed.
  if (price_failed(board, type_id)) return board.wait != WebWait::None ? PriceLack::Waiting : PriceLack::Failed;
  return PriceLack::NoOrder;
}

std::optional<PriceLack> sum_price_lack(const PriceBoard& board, std::span<const std::uint64_t> type_ids) {
  std::optional<PriceLack> lack;
  for (const std::uint64_t type_id : type_ids) {
    if (board_price(board, type_id)) continue;
    const PriceLack part = price_lack(board, type_id);
    // A smaller enum value wins, so one part without a sell order and one failed part give Failed.
    // Reordering PriceLack would change the result.
    if (!lack || part < *lack) lack = part;  // the order of PriceLack is the order of telling
  }
  return lack;
}

std::string price_age_text(const PriceAge& age) {
  switch (age.kind) {
    case PriceAgeKind::Current: return {};
    case PriceAgeKind::Unknown: return "AGE UNKNOWN";
    case PriceAgeKind::Old:
      // A negative time is raised to 0 first, as converting a negative double to an unsigned
      // integer is undefined.
      return "AS OF " + format_month_day_time_at(static_cast<std::uint64_t>(age.time > 0 ? age.time : 0));
  }
  return {};
}

std::string hub_price_label(std::string_view hub_name, const PriceAge& age) {
  const std::string hub = to_upper(hub_name);
  switch (age.kind) {
    case PriceAgeKind::Current: return hub + " CURRENT";
    case PriceAgeKind::Old: return hub + " " + price_age_text(age);
    case PriceAgeKind::Unknown: return hub + " PRICE, AGE UNKNOWN";
  }
  return hub;
}

std::string_view price_lack_text(PriceLack lack) {
  switch (lack) {
    case PriceLack::Updating: return kPriceFeedUpdating;
    case PriceLack::Waiting: return kPriceFeedWaiting;
    case PriceLack::Failed: return kPriceFeedFailed;
    case PriceLack::NoOrder: return kNoPrice;
  }
  return kNoPrice;
}

namespace {

// When the feed tries again, with its date when that is not today (UTC).
std::string retry_time(const PriceBoard& board) {
  // Callers check that retry_at is above 0 before coming here, so the cast gets a positive value;
  // now is clamped for the same reason.
  return format_time_on_day_at(static_cast<std::uint64_t>(board.retry_at),
                               static_cast<std::uint64_t>(std::max(board.now, 0.0))) +
         " UTC";
}

std::string retry_words(const PriceBoard& board) {
  // Here 0 means that no retry is planned yet, as price_board sets it during a round. The words
  // start in lower case and have no full stop because callers put them inside a sentence.
  if (board.retry_at <= 0) return "the feed tries again when the running round has ended";
  return "the feed tries again at " + retry_time(board);
}

std::string ask_again_words(const PriceBoard& board) {
  if (board.retry_at <= 0) return "the feed asks again when the running round has ended";
  return "the feed asks again at " + retry_time(board);
}

// Why the last round failed, when it is known: a refused secure connection, or a
// book that could not be read whole, changed while it was read or held too few
// orders; empty otherwise.
std::string failure_cause(const PriceBoard& board) {
  // The first cause that applies is the only one told, with a refused connection ahead of any
  // trouble with the book.
  if (board.tls != WebTls::None) return std::string(tls_sentence(board.tls));
  if (board.book_not_whole) return book_not_whole_sentence(board.named_too_few);
  if (board.short_book) return short_book_sentence(*board.short_book, board.region_name);
  return book_change_sentence(board.book_changed, board.named_pages, board.missing_page);
}

std::string failure_words(const PriceBoard& board) {
  const std::string cause = failure_cause(board);
  // The cause is a whole sentence, so the retry follows as a new one; without a cause a general
  // sentence carries it.
  if (!cause.empty()) return cause + " So " + retry_words(board) + ".";
  return "The request for this price failed (offline, or the market did not answer); " + retry_words(board) + ".";
}

std::string region_words(const PriceBoard& board) {
  return board.region_name.empty() ? std::string("the hub's region") : std::string(board.region_name);
}

}  // namespace

std::string price_lack_detail(const PriceBoard& board, PriceLack lack) {
  switch (lack) {
    case PriceLack::Updating: return "A price round is running; this price comes when it reaches this item.";
    case PriceLack::Waiting:
      return "Nothing failed: the feed waits, as " + std::string(wait_reason(board.wait)) + "; " +
             ask_again_words(board) + ".";
    case PriceLack::Failed: return failure_words(board);
    case PriceLack::NoOrder: return "No sell order for this item anywhere in " + region_words(board) + ".";
  }
  return {};
}

std::string sum_lack_detail(const PriceBoard& board, std::span<const std::uint64_t> type_ids,
                            std::string_view parts_word) {
  // Indexed by the value of PriceLack, from Updating at 0 to NoOrder at 3. A new reason needs a
  // larger array and a part line of its own below.
  std::size_t counts[4] = {0, 0, 0, 0};
  std::size_t missing = 0;
  for (const std::uint64_t type_id : type_ids) {
    // A type id listed twice counts twice, both here and in the total taken from the list's size.
    if (board_price(board, type_id)) continue;
    ++counts[static_cast<std::size_t>(price_lack(board, type_id))];
    ++missing;
  }
  std::string text = std::to_string(missing) + " of " + std::to_string(type_ids.size()) + " " +
                     std::string(parts_word) + (missing == 1 ? " has" : " have") + " no price:";
  const char* separator = " ";
  // Reasons with a count of 0 are left out, and the separator turns into "; " after the first one
  // written. One failed and one without an order among 9 materials start "2 of 9 materials have no
  // price: 1 failed, ".
  auto part = [&](std::size_t n, const std::string& words) {
    if (n == 0) return;
    text += separator + std::to_string(n) + " " + words;
    separator = "; ";
  };
  part(counts[0], "still to come from the running round");
  // The words are built before part sees the count, so wait_reason is also called when nothing
  // waits.
  part(counts[1], "waiting, as " + std::string(wait_reason(board.wait)) + "; " + ask_again_words(board));
  part(counts[2], "failed, " + retry_words(board));
  part(counts[3], std::string(counts[3] == 1 ? "has" : "have") + " no sell order in " + region_words(board));
  // The cause belongs to the round and not to a single part, so it is added once, after the list,
  // and only when some part failed.
  const std::string cause = counts[2] > 0 ? failure_cause(board) : std::string();
  return text + "." + (cause.empty() ? "" : " " + cause);
}

}  // namespace korva
