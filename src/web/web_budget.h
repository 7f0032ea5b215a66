// The rate limits of the web API's route groups. Besides its error limit (web_gate.h)
// the API meters each group of routes with a bucket of tokens per floating window
// (X-Ratelimit-Group, X-Ratelimit-Limit such as "12000/15m", X-Ratelimit-Remaining,
// X-Ratelimit-Used on every answer of a metered route; an answer costs 2 tokens, a
// 304 1, a 4xx 5, a 5xx none; a token comes back a window after it was spent). An
// empty bucket answers 429 with Retry-After, for that group only.
//
// So, per group, as learnt from its answers:
//  - a reserve of the bucket is never spent by this program: once what is left
//    above it would not pay for the requests out, the group waits until tokens it
//    spent come back, and at the latest until a window has passed since the
//    answer that said so (every token spent before it is back by then, whoever
//    spent it: another program on this address may share the bucket); the next
//    answer tells the bucket anew;
//  - once what is left above the reserve is under half of the bucket, requests
//    are spread so that it would last a whole window, ever further apart as it
//    falls;
//  - a 429 holds that group, and no other, until its Retry-After (a 429 of a
//    route no answer has named, such as the image server's, holds that route);
//  - a window past a day (web_longest_wait) counts as a day.
// A route is known by its address with its numbers and its query taken out, and
// belongs to the group its last answer named; a route no answer has named yet is
// not paced (its first answer names it).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

inline constexpr double rate_limit_reserve_share = 0.1;   // of the bucket, kept back
inline constexpr long rate_limit_reserve_least = 10;       // tokens, for a small bucket
inline constexpr long rate_limit_request_cost = 2;         // what an answer with a body costs
inline constexpr double rate_limit_default_wait = 60.0;    // a 429 naming no time
// A request waits (on its own thread) for a pause of its group up to this long;
// past it, it is not sent and says until when its group is held.
inline constexpr double rate_limit_longest_pause = 5.0;

// What one answer said about its group.
struct RateSignals {
  long status = 0;  // 0: no answer came
  std::string group;
  std::optional<long> limit;       // tokens per window
  std::optional<double> window;    // seconds
  std::optional<long> remaining;
  std::optional<long> used;        // what this answer cost
  std::optional<double> retry_after;
};

// "12000/15m" -> 12000 tokens per 900 s; "150/1h"; nullopt for anything else.
struct RateLimitText {
  long tokens = 0;
  double window = 0;
};
std::optional<RateLimitText> parse_rate_limit(std::string_view text);

// The route of an address: its path with every run of digits as "{}", no query.
std::string route_of(std::string_view url);

class RouteBudgets {
 public:
  struct Entry {
    bool admitted = false;
    double not_before = 0;  // when not admitted: the first instant the request may go out
    bool limited = false;   // ... and it waits for a 429's Retry-After (not just pacing)
    std::string group;      // the group that holds it
    long remaining = 0;     // its tokens left, as last heard
    long limit = 0;
  };

  // Before a request on `route` at `now`: admitted (and counted as out), or the
  // instant it may go.
  Entry enter(const std::string& route, double now);
  // After an admitted request: its entry and its answer's signals.
  void leave(const Entry& entered, const std::string& route, const RateSignals& signals, double now);

  // The instant until which `group` is held by a 429 (in the past when it is not).
  double held_until(const std::string& group) const;
  // The group `route` belongs to, when an answer has named it.
  std::optional<std::string> group_of(const std::string& route) const;

  void reset_for_tests();

 private:
  struct Bucket {
    long limit = 0;
    double window = 0;
    long remaining = 0;       // as of the last answer
    double heard_at = 0;      // when that answer came
    bool heard = false;       // a Remaining has come at all
    double held_until = 0;    // a 429's Retry-After
    double last_sent = -1e18;
    int in_flight = 0;
    std::deque<std::pair<double, long>> spent;  // (when, tokens) of this program's answers
  };
  // What the bucket is thought to hold at `now`: the last heard Remaining plus the
  // tokens of this program's that came back since.
  static long expected_remaining(const Bucket& b, double now);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> groups_;  // route -> group
  std::map<std::string, Bucket> buckets_;      // group -> its bucket
};

RouteBudgets& route_budgets();

}  // namespace korva
