// A stand-in for the game's web API that behaves like the real one, served by the
// local HTTPS server: keep-alive connections; Expires, Date and ETag on every
// answer, 304 to a matching If-None-Match; an error budget per window
// (X-ESI-Error-Limit-Remain and -Reset on every answer) after which every request
// is answered 420 until the window ends; and a bucket of tokens per route group
// with the published costs (2xx 2, 3xx 1, 4xx 5, 5xx and 429 none) over a floating
// window, X-Ratelimit-Group/-Limit/-Remaining/-Used on every answer of a group, and
// 429 with Retry-After once a group's bucket is empty. The region-wide market
// orders come in pages of 1,000 with X-Pages; the character import's routes are
// served too, the corporation in the schema of the X-Compatibility-Date sent. It
// counts what a client must never do: ask while the budget is spent, or run a
// bucket empty. Times are the web clock's, so a test's own clock drives expiry,
// windows and buckets.
//
// As the API's cache does, each region's book is cut into pages once per
// snapshot: the first request after the last snapshot's Expires takes a new one
// of the book as it is then, and every page answers from it with the same
// Last-Modified and Expires until that Expires; a change of the book (version,
// shift, orders) shows only in the next snapshot. Bodies go gzipped to a request
// that accepts gzip.
//
// It can also misbehave as proxies, caches and broken answers do: a 304 to any
// request (one that named no entity tag, or another one), 304s without Last-Modified (RFC 9110 does not require
// it) or without X-Pages, a book's page 1 without X-Pages or with a garbled or wrong one, orders of its own
// making on page 1 (a price of zero or below, say), and one Expires for every answer
// whatever the route's lifetime. A book can grow or shrink at its end while its
// page 1 stays as it was (orders of the test's making after the last), and one of
// its later pages can fail on its own (a 503 of one cache node); a page past a
// book's end can answer an empty list instead of 404.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "test_network.h"
#include "web/web_client.h"

namespace korva::test {

std::string http_date(double web_time);
// The type ids first, first + 1, ... (`count` of them), for a market and a priced set.
std::vector<std::uint64_t> type_ids_from(std::uint64_t first, std::size_t count);
// `count` sell orders of one type at one price, as the API writes them.
std::vector<std::string> sell_orders(std::uint64_t type_id, double price, std::size_t count);
// The bytes as a gzip stream.
std::string gzipped(const std::string& body);

class ApiStandIn {
 public:
  // The routes and how long their answers stay good.
  static constexpr double market_lifetime = 300;
  static constexpr double fw_lifetime = 1800;
  static constexpr double hourly_lifetime = 3600;
  static constexpr std::size_t orders_per_page = 1000;
  // The published bucket of the market routes.
  static constexpr long market_tokens = 12000;
  static constexpr double market_window = 900;
  static constexpr long other_tokens = 600;  // each other group
  // The character the import routes know.
  static constexpr std::uint64_t pilot_id = 2112000001;
  static constexpr std::uint64_t pilot_faction = 500001;

  // The route group of a request path ("market", "universe", "faction-warfare",
  // "character"), empty for the image server.
  static std::string group_of(const std::string& path);
  // The lowest sell price of `type_id` in `region_id` (with the market version).
  double lowest_price(std::uint64_t region_id, std::uint64_t type_id);

  // Serves on the test server (replacing its handler) with the client limits given.
  void serve(const WebTestNetwork& limits = {});
  // What answers each request, for a server of the caller's own.
  std::function<void(const httplib::Request&, httplib::Response&)> handler();

  // Every answer fails with `status` (0: answers normally); the budget still counts.
  void fail_with(int status);
  // Until `until` (web clock), every answer is `status` with these extra headers
  // (an injected 420 or 429); then the answers are normal again.
  void force(int status, std::map<std::string, std::string> headers, double until);
  void set_budget(int errors, double window);
  // The price of every market answer grows by this (so its tag changes).
  void set_market_version(int version);
  // Each answer waits this long first (real milliseconds).
  void set_latency_ms(int ms);
  // The first `filled` orders of every region's book are gone, and as many new
  // ones, dearer than any, come after the last: every order that stays moves
  // `filled` places towards page 1.
  void set_market_shift(std::size_t filled);
  // Called with each request before it is answered, outside the stand-in's lock
  // (so it may change the market or move the test's clock).
  void before_answer(std::function<void(const httplib::Request&)> hook);
  // Every request is answered 304, whatever entity tag it names or none (a caching
  // proxy's fault).
  void answer_everything_with_304(bool on);
  // 304s carry no Last-Modified.
  void drop_last_modified_from_304(bool on);
  // 304s carry no X-Pages.
  void drop_x_pages_from_304(bool on);
  // Page 1 of a book sends this X-Pages text, or none at all; until restored, when it
  // sends the count again.
  void set_first_page_x_pages(std::optional<std::string> text);
  void restore_first_page_x_pages();
  // Page `page` of every book answers `status` (0: answers again), the others as ever.
  void fail_page(std::size_t page, int status);
  // A page past a book's end answers 200 with an empty list (naming the book's
  // count), as the API once did, instead of 404.
  void answer_past_the_end_with_empty_pages(bool on);
  // Page 1 of every book answers 200 with an empty list (naming the book's count),
  // its later pages as ever.
  void answer_page_1_empty(bool on);
  // Orders (JSON objects, as the API writes them) put first on page 1 of every book
  // from the next snapshot on.
  void set_extra_orders(std::vector<std::string> orders);
  // Orders (JSON objects, as the API writes them) put after the last of every book
  // from the next snapshot on, paged as the others: a thousand of them are a page
  // more, and none again takes those pages away.
  void set_orders_at_end(std::vector<std::string> orders);
  // Every answer names this Expires (web clock), whatever its route's lifetime; 0:
  // each route's own.
  void set_expires_for_all(double expires);
  // Page `page` of every book answers another body from the next snapshot on (its
  // orders' issue dates change, not their prices), so its entity tag changes.
  void touch_page(std::size_t page);
  // The bucket of a route group (tokens per window of seconds).
  void set_bucket(const std::string& group, long tokens, double window);
  // The types every region sells, each with `orders` sell orders; order k of a type
  // is its lowest when k is the last, so a type's lowest order sits on the later
  // pages.
  void set_market(std::vector<std::uint64_t> types, std::size_t orders);
  // Another program on this address spends `tokens` of a group's bucket now.
  void spend(const std::string& group, long tokens);
  // What a group's bucket holds now.
  long bucket_remaining(const std::string& group);

  struct Counts {
    std::size_t requests = 0;
    std::size_t error_answers = 0;      // status 400 or more, 420s included
    std::size_t limited = 0;            // 420s for a spent budget
    std::size_t asked_while_spent = 0;  // requests that came while the budget was spent
    // ... of them, those that came more than a second after the window's first 420
    // (so not merely in flight when it went out)
    std::size_t asked_after_420 = 0;
    std::size_t not_modified = 0;
    std::size_t not_found = 0;          // 404s: a route or a page of a book that is not there
    std::size_t conditional = 0;        // requests with If-None-Match
    std::size_t most_errors_in_a_minute = 0;
    std::size_t rate_limited = 0;       // 429s for an empty bucket
    std::size_t market_requests = 0;
    long market_tokens_spent = 0;
    std::size_t bytes = 0;              // bodies served, as sent (compressed when asked so)
    std::size_t raw_bytes = 0;          // the same bodies uncompressed
    std::size_t compressed = 0;         // answers sent gzipped
    long least_market_remaining = market_tokens;  // the lowest the market bucket fell
  };
  Counts counts();

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  // The body and lifetime of a route; false for an unknown one.
  bool route(const httplib::Request& req, std::string& body, double& lifetime);
  // One cut of a region's book into pages, good until `expires`.
  struct Snapshot {
    double taken = 0;
    double expires = 0;
    int version = 0;
    std::size_t shift = 0;
    std::vector<std::uint64_t> types;
    std::size_t orders = 1;
    std::vector<std::string> extra;
    std::vector<std::string> tail;
    std::map<std::size_t, int> touched;
    std::size_t pages() const;
  };
  // The snapshot that answers a request to the region at `now`.
  const Snapshot& snapshot(std::uint64_t region_id, double now);
  // A page of a snapshot of the region-wide sell orders; false past the last page.
  bool order_page(std::uint64_t region_id, const Snapshot& book, std::size_t page, std::string& body) const;
  // The price of order k of a type, as the answers write it.
  std::string price_text(std::uint64_t region_id, std::uint64_t type_id, std::size_t k, int version,
                         std::size_t orders) const;
  void count_error(double now);
  struct Bucket {
    long tokens = other_tokens;
    double window = market_window;
    std::deque<std::pair<double, long>> spent;
  };
  Bucket& bucket(const std::string& group);
  long remaining(Bucket& b, double now);

  std::mutex mutex_;
  int fail_status_ = 0;
  int forced_status_ = 0;
  std::map<std::string, std::string> forced_headers_;
  double forced_until_ = 0;
  int budget_ = 100;
  double window_ = 60;
  double window_end_ = 0;
  double first_420_ = 0;  // of the current window
  int window_errors_ = 0;
  int market_version_ = 0;
  int latency_ms_ = 0;
  std::size_t market_shift_ = 0;
  std::map<std::uint64_t, Snapshot> snapshots_;
  std::function<void(const httplib::Request&)> hook_;
  std::map<std::string, Bucket> buckets_;
  std::vector<std::uint64_t> market_types_;
  std::size_t market_orders_ = 1;
  bool all_304_ = false;
  bool bare_304_ = false;
  bool countless_304_ = false;
  bool first_page_override_ = false;
  std::optional<std::string> first_page_x_pages_;
  std::vector<std::string> extra_orders_;
  std::vector<std::string> tail_orders_;
  double expires_for_all_ = 0;
  std::map<std::size_t, int> touched_pages_;
  std::size_t failing_page_ = 0;
  int failing_status_ = 0;
  bool empty_past_the_end_ = false;
  bool empty_page_1_ = false;
  Counts counts_;
  std::vector<double> error_times_;
};

}  // namespace korva::test
