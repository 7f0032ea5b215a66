/*
 * Plays the web API for tests: it builds JSON answers from made-up data and keeps the limits a
 * client has to respect, a token bucket for each route group and an error budget over a window.
 * Tests change its behaviour through setters that take the mutex, and handle() reads that state
 * under the same mutex for each request. A request passes the bucket, then the error budget, then
 * forced and standing failures, and only then gets a body, from a region's order book or from
 * route(). The private helpers take no lock themselves and rely on the caller holding it. Expiry,
 * buckets and error windows all run on web_now(), while the latency is a real sleep.
 */
#include "api_stand_in.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

#include <zlib.h>

#include "web/web_clock.h"

namespace korva::test {

// Drops the fraction of a second, so 100.9 is written as second 100 and a header can name a moment
// slightly before the exact time kept inside. gmtime_r fills a local struct, so server threads do
// not share a buffer.
std::string http_date(double web_time) {
  const std::time_t t = static_cast<std::time_t>(web_time);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

std::vector<std::uint64_t> type_ids_from(std::uint64_t first, std::size_t count) {
  std::vector<std::uint64_t> types(count);
  for (std::size_t i = 0; i < count; ++i) types[i] = first + i;
  return types;
}

// Each entry is one JSON object without a comma, since order_page() does the joining. Ids start at
// 7000000000, apart from the book's own at 6000000000, but they restart on each call, so two lists
// share ids.
std::vector<std::string> sell_orders(std::uint64_t type_id, double price, std::size_t count) {
  std::vector<std::string> orders(count);
  for (std::size_t i = 0; i < count; ++i)
    orders[i] = R"({"is_buy_order":false,"order_id":)" + std::to_string(7000000000 + i) + R"(,"price":)" +
                std::to_string(price) + R"(,"type_id":)" + std::to_string(type_id) + R"(,"volume_remain":1})";
  return orders;
}

namespace {

// "12000/15m" as the API writes it; a window that is no whole minute in seconds.
std::string limit_text(long tokens, double window) {
  // Whole seconds only: 900 gives "15m", 90 gives "90s".
  const long secs = static_cast<long>(window);
  return std::to_string(tokens) + "/" + (secs % 60 == 0 ? std::to_string(secs / 60) + "m" : std::to_string(secs) + "s");
}

}  // namespace

// Returns an empty string if zlib fails. The window bits 15 + 16 ask for a gzip wrapper instead of
// a zlib one, and deflateBound() sizes the buffer so that a single deflate() with Z_FINISH can
// complete.
std::string gzipped(const std::string& body) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, body.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return done == Z_STREAM_END ? out : std::string();
}

void ApiStandIn::serve(const WebTestNetwork& limits) {
  TestWebServer::get().serve([this](const httplib::Request& req, httplib::Response& res) { handle(req, res); },
                             limits);
}

std::function<void(const httplib::Request&, httplib::Response&)> ApiStandIn::handler() {
  return [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
}

// Stays in force until called with 0. A spent error budget and a forced answer both come before
// it.
void ApiStandIn::fail_with(int status) {
  std::lock_guard lock(mutex_);
  fail_status_ = status;
}

// Holds while web_now() is before until; status 0 ends it at once. The headers replace those of
// the same name that limit_headers() wrote.
void ApiStandIn::force(int status, std::map<std::string, std::string> headers, double until) {
  std::lock_guard lock(mutex_);
  forced_status_ = status;
  forced_headers_ = std::move(headers);
  forced_until_ = until;
}

// Errors already counted stay counted, and a window already open keeps its end; the new length
// applies from the next one.
void ApiStandIn::set_budget(int errors, double window) {
  std::lock_guard lock(mutex_);
  budget_ = errors;
  window_ = window;
}

// A region's book shows the new version only once its current snapshot expires, but the query for
// a single type shows it at once.
void ApiStandIn::set_market_version(int version) {
  std::lock_guard lock(mutex_);
  market_version_ = version;
}

void ApiStandIn::set_latency_ms(int ms) {
  std::lock_guard lock(mutex_);
  latency_ms_ = ms;
}

// Takes this many orders off the front of the book and adds as many new ones at the end, so later
// orders move to earlier places while the page count stays the same. Seen from the next snapshot
// on.
void ApiStandIn::set_market_shift(std::size_t filled) {
  std::lock_guard lock(mutex_);
  market_shift_ = filled;
}

// The hook runs without the mutex held, so it may call the setters of this object.
void ApiStandIn::before_answer(std::function<void(const httplib::Request&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void ApiStandIn::answer_everything_with_304(bool on) {
  std::lock_guard lock(mutex_);
  all_304_ = on;
}

void ApiStandIn::drop_last_modified_from_304(bool on) {
  std::lock_guard lock(mutex_);
  bare_304_ = on;
}

void ApiStandIn::drop_x_pages_from_304(bool on) {
  std::lock_guard lock(mutex_);
  countless_304_ = on;
}

// The text is sent as it stands, so it need not be a number; without a value page 1 carries no
// X-Pages at all. Other pages keep the true count.
void ApiStandIn::set_first_page_x_pages(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  first_page_override_ = true;
  first_page_x_pages_ = std::move(text);
}

void ApiStandIn::restore_first_page_x_pages() {
  std::lock_guard lock(mutex_);
  first_page_override_ = false;
}

// Page 0 means that no page fails, which is why status 0 clears the page too.
void ApiStandIn::fail_page(std::size_t page, int status) {
  std::lock_guard lock(mutex_);
  failing_page_ = status != 0 ? page : 0;
  failing_status_ = status;
}

void ApiStandIn::answer_past_the_end_with_empty_pages(bool on) {
  std::lock_guard lock(mutex_);
  empty_past_the_end_ = on;
}

void ApiStandIn::answer_page_1_empty(bool on) {
  std::lock_guard lock(mutex_);
  empty_page_1_ = on;
}

// These go on page 1 on top of its full share and do not count towards the number of pages.
void ApiStandIn::set_extra_orders(std::vector<std::string> orders) {
  std::lock_guard lock(mutex_);
  extra_orders_ = std::move(orders);
}

// Unlike the extra orders, these take places in the book and can add a page.
void ApiStandIn::set_orders_at_end(std::vector<std::string> orders) {
  std::lock_guard lock(mutex_);
  tail_orders_ = std::move(orders);
}

// Changes only the header: snapshots are still renewed on their own lifetime. Zero or less
// restores the normal times.
void ApiStandIn::set_expires_for_all(double expires) {
  std::lock_guard lock(mutex_);
  expires_for_all_ = expires;
}

// Makes the page's text differ in the next snapshot, and so its ETag, with the same orders and
// prices on it.
void ApiStandIn::touch_page(std::size_t page) {
  std::lock_guard lock(mutex_);
  ++touched_pages_[page];
}

// Keeps what was already spent, so a smaller limit can leave the bucket overdrawn at once.
void ApiStandIn::set_bucket(const std::string& group, long tokens, double window) {
  std::lock_guard lock(mutex_);
  Bucket& b = bucket(group);
  b.tokens = tokens;
  b.window = window;
}

// At least one order a type, because price_text() takes a remainder by this number.
void ApiStandIn::set_market(std::vector<std::uint64_t> types, std::size_t orders) {
  std::lock_guard lock(mutex_);
  market_types_ = std::move(types);
  market_orders_ = std::max<std::size_t>(orders, 1);
}

void ApiStandIn::spend(const std::string& group, long tokens) {
  std::lock_guard lock(mutex_);
  bucket(group).spent.emplace_back(web_now(), tokens);
}

// Can be negative, as the last answer let through may cost more than was left.
long ApiStandIn::bucket_remaining(const std::string& group) {
  std::lock_guard lock(mutex_);
  return remaining(bucket(group), web_now());
}

// The bare "/latest/" test has to come last, since it matches the paths of the other groups too.
// An empty result means the path is not metered.
std::string ApiStandIn::group_of(const std::string& path) {
  if (path.starts_with("/latest/markets/")) return "market";
  if (path.starts_with("/latest/universe/system_")) return "universe";
  if (path.starts_with("/latest/fw/")) return "faction-warfare";
  if (path.starts_with("/latest/")) return "character";
  return {};
}

ApiStandIn::Bucket& ApiStandIn::bucket(const std::string& group) {
  auto it = buckets_.find(group);
  if (it == buckets_.end()) {
    Bucket b;
    if (group == "market") b.tokens = market_tokens;
    it = buckets_.emplace(group, b).first;
  }
  return it->second;
}

// A sliding window: tokens spent at 100 with a window of 900 come back at 1000. Dropping from the
// front relies on entries being appended in time order.
long ApiStandIn::remaining(Bucket& b, double now) {
  while (!b.spent.empty() && b.spent.front().first + b.window <= now) b.spent.pop_front();
  long used = 0;
  for (const auto& [when, tokens] : b.spent) used += tokens;
  return b.tokens - used;
}

// The last copy of a type is the cheapest. For type 34 in region 10000002, version 0 and 46
// orders, copy 0 costs 34 + 0.27 + 0.5 = 34.77, while copy 45 wraps to 0 and costs 34.27. A reader
// that stops before the end of the book therefore gets a wrong lowest price.
std::string ApiStandIn::price_text(std::uint64_t region_id, std::uint64_t type_id, std::size_t k, int version,
                                   std::size_t orders) const {
  const double base = 0.25 + version + static_cast<double>(region_id % 100) / 100.0;
  return std::to_string(static_cast<double>(type_id) + base + 0.5 * static_cast<double>((k + 1) % orders));
}

// Parses the same text the book sends, so both have the same rounding. It uses the current
// settings, not those of a snapshot still being served, and leaves out orders the test added.
double ApiStandIn::lowest_price(std::uint64_t region_id, std::uint64_t type_id) {
  std::lock_guard lock(mutex_);
  return std::stod(price_text(region_id, type_id, market_orders_ - 1, market_version_, market_orders_));
}

// Rounds up, so at 1000 a page 2001 orders need 3 pages; an empty book still has one.
std::size_t ApiStandIn::Snapshot::pages() const {
  const std::size_t total = types.size() * orders + tail.size();
  return std::max<std::size_t>((total + orders_per_page - 1) / orders_per_page, 1);
}

// Freezes all settings of the book until it expires, so the pages of one region agree with each
// other however the test changes the market meanwhile. An expires of 0 marks a region not asked
// for before.
const ApiStandIn::Snapshot& ApiStandIn::snapshot(std::uint64_t region_id, double now) {
  Snapshot& book = snapshots_[region_id];
  if (book.expires == 0 || now >= book.expires) {
    book = Snapshot{.taken = now,
                    .expires = now + market_lifetime,
                    .version = market_version_,
                    .shift = market_shift_,
                    .types = market_types_,
                    .orders = market_orders_,
                    .extra = extra_orders_,
                    .tail = tail_orders_,
                    .touched = touched_pages_};
  }
  return book;
}

// False for a page outside 1 to pages(), with body left alone.
bool ApiStandIn::order_page(std::uint64_t region_id, const Snapshot& book, std::size_t page,
                            std::string& body) const {
  const std::size_t n = book.types.size();
  const std::size_t total = n * book.orders;
  if (page < 1 || page > book.pages()) return false;
  body = "[";
  if (page == 1)
    for (const std::string& order : book.extra) body += (body.size() > 1 ? "," : "") + order;
  const auto touched = book.touched.find(page);
  const unsigned touches = touched == book.touched.end() ? 0u : static_cast<unsigned>(touched->second);
  // Places [shift, total + shift + tail) of the book: order i < total is the first
  // book's order i, one past it is a new order, dearer than any, and the test's own
  // orders come last.
  const std::size_t first = book.shift + (page - 1) * orders_per_page;
  // With 2500 orders, a shift of 10 and 1000 a page, page 1 holds places 10 to 1009 and page 3
  // holds 2010 to 2509, the last ten of them new. Without types the total is 0 and every place
  // falls in the tail, so the remainder by n below is not reached.
  const std::size_t end = total + book.shift + book.tail.size();
  for (std::size_t i = first; i < std::min(end, first + orders_per_page); ++i) {
    if (i >= total + book.shift) {
      body += (body.size() > 1 ? "," : "") + book.tail[i - total - book.shift];
      continue;
    }
    // Types take turns, so the orders of one type are spread over the whole book: with 3 types,
    // place 4 is the second type's copy 1.
    const std::uint64_t type_id = book.types[i % n];
    const std::string price = i < total ? price_text(region_id, type_id, i / n, book.version, book.orders)
                                        : std::to_string(static_cast<double>(type_id) + 1000.5);
    if (body.size() > 1) body += ',';
    // The fields the sweep does not read vary from order to order, as the API's do.
    const std::uint64_t mix = (6000000000 + i) * 2654435761u;
    char issued[32];
    // Each touch moves the year on by one, which is what changes the page's text. Days stop at 28,
    // so the date exists in every month.
    std::snprintf(issued, sizeof issued, "%04u-%02u-%02uT%02u:%02u:%02uZ", 2026 + touches, unsigned(1 + mix % 12),
                  unsigned(1 + mix / 12 % 28), unsigned(mix / 336 % 24), unsigned(mix / 8064 % 60),
                  unsigned(mix / 483840 % 60));
    body += std::string(R"({"duration":)") + std::to_string(mix % 4 == 0 ? 90 : 30) + R"(,"is_buy_order":false,)" +
            R"("issued":")" + issued + R"(","location_id":)" + std::to_string(60000000 + mix % 15000) +
            R"(,"min_volume":1,"order_id":)" + std::to_string(6000000000 + i) + R"(,"price":)" + price +
            R"(,"range":"region","system_id":)" + std::to_string(30000000 + mix / 7 % 5000) + R"(,"type_id":)" +
            std::to_string(type_id) + R"(,"volume_remain":)" + std::to_string(1 + mix / 11 % 5000) +
            R"(,"volume_total":)" + std::to_string(5000 + mix / 13 % 5000) + "}";
  }
  body += "]";
  return true;
}

// Finds the busiest minute by moving j up until times[j] is less than 60 seconds before times[i],
// which needs the times sorted. Errors at 0, 30, 59 and 60 give 3, because the one at 0 no longer
// counts at 60.
ApiStandIn::Counts ApiStandIn::counts() {
  std::lock_guard lock(mutex_);
  Counts out = counts_;
  std::vector<double> times = error_times_;
  std::sort(times.begin(), times.end());
  for (std::size_t i = 0, j = 0; i < times.size(); ++i) {
    while (times[i] - times[j] >= 60.0) ++j;
    out.most_errors_in_a_minute = std::max(out.most_errors_in_a_minute, i - j + 1);
  }
  return out;
}

// Returns false for an unknown path, which handle() turns into a 404. The lifetime starts as the
// hourly one, and branches with another set their own.
bool ApiStandIn::route(const httplib::Request& req, std::string& body, double& lifetime) {
  const std::string& path = req.path;
  const std::string pilot = "/latest/characters/" + std::to_string(pilot_id) + "/";
  lifetime = hourly_lifetime;
  if (path == "/latest/universe/ids/") {
    body = R"({"characters":[{"id":)" + std::to_string(pilot_id) + R"(,"name":"Kiri Vance"}]})";
    return true;
  }
  if (path == pilot) {
    body = R"({"name":"Kiri Vance","birthday":"2010-05-03T12:00:00Z","race_id":1,"bloodline_id":1,)"
           R"("corporation_id":98000001,"description":"Pilot"})";
    return true;
  }
  if (path == pilot + "corporationhistory/") {
    body = R"([{"corporation_id":98000001},{"corporation_id":1000044}])";
    return true;
  }
  if (path == "/latest/corporations/1000044/") {
    // The faction's name changed at the 2026-07-21 schema.
    const bool enlisted = req.get_header_value("X-Compatibility-Date") >= "2026-07-21";
    // ISO dates compare correctly as text, and a missing header is an empty string, less than any
    // date, so such a request gets faction_id.
    body = std::string(R"({"name":"School of Applied Knowledge","description":"A school.",")") +
           (enlisted ? "enlisted_faction_id" : "faction_id") + "\":" + std::to_string(pilot_faction) + "}";
    return true;
  }
  if (path == "/latest/corporations/98000001/") {
    body = R"({"name":"Tarn Holdings"})";
    return true;
  }
  if (path.starts_with("/latest/markets/") && path.ends_with("/orders/") && req.has_param("type_id")) {
    const double type_id = std::stod(req.get_param_value("type_id"));
    body = R"([{"price":)" + std::to_string(type_id + 0.25 + market_version_) + R"(,"volume_remain":10}])";
    lifetime = market_lifetime;
    return true;
  }
  if (path == "/latest/universe/system_kills/") {
    body = R"([{"system_id":30000142,"npc_kills":1,"ship_kills":2,"pod_kills":3},)"
           R"({"system_id":30002813,"npc_kills":0,"ship_kills":5,"pod_kills":1}])";
    lifetime = hourly_lifetime;
    return true;
  }
  if (path == "/latest/universe/system_jumps/") {
    body = R"([{"system_id":30000142,"ship_jumps":40},{"system_id":30002813,"ship_jumps":7}])";
    lifetime = hourly_lifetime;
    return true;
  }
  if (path == "/latest/fw/systems/") {
    body = R"([{"solar_system_id":30002813,"occupier_faction_id":500001,"owner_faction_id":500001}])";
    lifetime = fw_lifetime;
    return true;
  }
  return false;
}

// The budget's window is fixed, not sliding: the first error opens it and later ones do not extend
// it. With 60 seconds, an error at 0 sets the end to 60, and one at 60 opens a new window.
void ApiStandIn::count_error(double now) {
  ++counts_.error_answers;
  error_times_.push_back(now);
  if (window_end_ <= now) {
    window_end_ = now + window_;
    window_errors_ = 0;
  }
  ++window_errors_;
}

void ApiStandIn::handle(const httplib::Request& req, httplib::Response& res) {
  int latency = 0;
  std::function<void(const httplib::Request&)> hook;
  {
    // Copied out so that the lock is free during the hook and the sleep; otherwise delayed
    // requests would wait for each other instead of overlapping.
    std::lock_guard lock(mutex_);
    latency = latency_ms_;
    hook = hook_;
  }
  if (hook) hook(req);
  if (latency > 0) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  std::lock_guard lock(mutex_);
  const double now = web_now();
  ++counts_.requests;
  if (!req.get_header_value("If-None-Match").empty()) ++counts_.conditional;
  const std::string group = group_of(req.path);
  if (group == "market") ++counts_.market_requests;
  Bucket* metered = group.empty() ? nullptr : &bucket(group);
  // Refused before spend exists, so a 429 costs no tokens, and it does not count against the error
  // budget either.
  if (metered && remaining(*metered, now) <= 0) {
    ++counts_.rate_limited;
    // remaining() has just dropped the expired entries, so the front is the oldest that still
    // counts. Spent at 100 with a window of 900, at 950.4 it has 49.6 seconds to go, sent as 50.
    const double back = metered->spent.front().first + metered->window - now;
    res.status = 429;
    res.set_header("Retry-After", std::to_string(static_cast<long>(std::ceil(std::max(back, 1.0)))));
    res.set_header("X-Ratelimit-Group", group);
    res.set_header("X-Ratelimit-Limit", limit_text(metered->tokens, metered->window));
    res.set_header("X-Ratelimit-Remaining", "0");
    res.set_header("X-Ratelimit-Used", "0");
    res.set_header("Date", http_date(now));
    res.set_content(R"({"error":"Too many requests"})", "application/json");
    return;
  }
  // Every answer of a metered group spends its tokens and says what is left.
  struct Spend {
    // The destructor does the accounting on every return below, once the status and body are set.
    // It is declared after the lock, so it runs while the mutex is still held.
    httplib::Response& res;
    Bucket* bucket;
    const std::string& group;
    double now;
    ApiStandIn& api;
    std::size_t raw = 0;
    ~Spend() {
      api.counts_.bytes += res.body.size();
      api.counts_.raw_bytes += raw;
      if (!bucket) return;
      // A 304 costs half of a full answer: 200 pages take 400 tokens when sent and 200 when
      // unchanged. Server errors are free, other errors the dearest.
      const long cost = res.status >= 500 ? 0 : res.status >= 400 ? 5 : res.status >= 300 ? 1 : 2;
      if (cost > 0) bucket->spent.emplace_back(now, cost);
      const long left = api.remaining(*bucket, now);
      if (group == "market") {
        api.counts_.market_tokens_spent += cost;
        api.counts_.least_market_remaining = std::min(api.counts_.least_market_remaining, left);
      }
      res.set_header("X-Ratelimit-Group", group);
      res.set_header("X-Ratelimit-Limit", limit_text(bucket->tokens, bucket->window));
      // An answer let through with 1 token left may cost 5, leaving -4; the header shows 0, while
      // least_market_remaining keeps the negative number.
      res.set_header("X-Ratelimit-Remaining", std::to_string(std::max(left, 0L)));
      res.set_header("X-Ratelimit-Used", std::to_string(cost));
    }
  } spend{res, metered, group, now, *this};
  auto send_body = [&](const std::string& body) {
    // The size before compression; the destructor takes the sent size from res.body.
    spend.raw = body.size();
    if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
      ++counts_.compressed;
      res.set_header("Content-Encoding", "gzip");
      // With its charset the server library leaves the type's bodies as they are.
      res.set_content(gzipped(body), "application/json; charset=utf-8");
    } else {
      res.set_content(body, "application/json; charset=utf-8");
    }
  };
  // Clearing first_420_ gives the next spent window its own second of grace.
  if (window_end_ <= now) {
    window_end_ = 0;
    window_errors_ = 0;
    first_420_ = 0;
  }
  const bool spent = window_end_ > now && window_errors_ >= budget_;
  // Called after count_error(), so Remain already includes the current error. Reset is rounded up
  // so that a client waiting that long does not return early; with no window open it gives the
  // full length.
  auto limit_headers = [&] {
    const int remain = std::max(budget_ - window_errors_, 0);
    const double reset = window_end_ > now ? std::ceil(window_end_ - now) : window_;
    res.set_header("X-ESI-Error-Limit-Remain", std::to_string(remain));
    res.set_header("X-ESI-Error-Limit-Reset", std::to_string(static_cast<long>(reset)));
    res.set_header("Date", http_date(now));
  };
  if (spent) {
    ++counts_.asked_while_spent;
    if (first_420_ == 0) first_420_ = now;
    // Requests within a second of the first 420 may have been on their way already, so only later
    // ones count as ignoring it.
    if (now - first_420_ > 1.0) ++counts_.asked_after_420;
    ++counts_.limited;
    count_error(now);
    res.status = 420;
    limit_headers();
    res.set_content(R"({"error":"This software has exceeded the error limit for ESI."})", "application/json");
    return;
  }
  if (forced_status_ != 0 && now < forced_until_) {
    res.status = forced_status_;
    if (forced_status_ >= 400) count_error(now);
    limit_headers();
    for (const auto& [name, value] : forced_headers_) {
      // set_header() adds a second header of the same name instead of replacing it, so the old one
      // has to go first.
      res.headers.erase(name);
      res.set_header(name, value);
    }
    res.set_content(R"({"error":"forced"})", "application/json");
    return;
  }
  if (fail_status_ != 0) {
    res.status = fail_status_;
    count_error(now);
    limit_headers();
    res.set_content(R"({"error":"Bad gateway"})", "application/json");
    return;
  }
  std::string body;
  double lifetime = 0;
  const std::string& path = req.path;
  // Without type_id the path asks for the whole region's book in pages; with it, route() answers
  // for the single type.
  const bool book = path.starts_with("/latest/markets/") && path.ends_with("/orders/") && !req.has_param("type_id");
  const Snapshot* cut = nullptr;
  bool found = false;
  if (book) {
    // 16 is the length of "/latest/markets/", and stoull() stops at the slash after the number.
    const std::uint64_t region_id = std::stoull(path.substr(16));
    const std::size_t page = req.has_param("page") ? std::stoul(req.get_param_value("page")) : 1;
    if (page == failing_page_ && failing_page_ != 0) {
      res.status = failing_status_;
      if (failing_status_ >= 400) count_error(now);
      limit_headers();
      res.set_content(R"({"error":"page failed"})", "application/json");
      return;
    }
    cut = &snapshot(region_id, now);
    found = order_page(region_id, *cut, page, body);
    // cut stays set here, so an empty page still carries the book's X-Pages and Expires.
    if ((!found && page > 1 && empty_past_the_end_) || (page == 1 && empty_page_1_)) {
      body = "[]";
      found = true;
    }
  } else {
    found = route(req, body, lifetime);
  }
  if (!found) {
    res.status = 404;
    ++counts_.not_found;
    count_error(now);
    limit_headers();
    res.set_content(R"({"error":"Not found"})", "application/json");
    return;
  }
  // Taken from the plain body, so it is the same whether or not the answer is compressed.
  const std::string etag = "\"" + std::to_string(std::hash<std::string>{}(body)) + "\"";
  limit_headers();
  res.set_header("ETag", etag);
  // All pages of a book expire together with their snapshot, whenever each was asked for; other
  // answers count from now.
  const double expires = expires_for_all_ > 0 ? expires_for_all_ : cut ? cut->expires : now + lifetime;
  if (cut) {
    const bool first = !req.has_param("page") || req.get_param_value("page") == "1";
    if (!first || !first_page_override_) {
      res.set_header("X-Pages", std::to_string(cut->pages()));
    } else if (first_page_x_pages_) {
      res.set_header("X-Pages", *first_page_x_pages_);
    }
    // The time the snapshot was taken, the same on all its pages, so pages of different snapshots
    // can be told apart to the second.
    res.set_header("Last-Modified", http_date(cut->taken));
  }
  res.set_header("Expires", http_date(expires));
  const std::string asked = req.get_header_value("If-None-Match");
  // A request without If-None-Match gives an empty string, which never equals the quoted ETag. The
  // headers set above go out with the 304 too, except those the test has dropped.
  if (asked == etag || all_304_) {
    ++counts_.not_modified;
    res.status = 304;
    if (bare_304_) res.headers.erase("Last-Modified");
    if (countless_304_) res.headers.erase("X-Pages");
    return;
  }
  res.status = 200;
  send_body(body);
}

}  // namespace korva::test
