// The error gate: one per process, shared by every job thread. The game's web API
// gives each client address a budget of error answers per time window and tells,
// in every answer, how much of it is left (X-ESI-Error-Limit-Remain) and when the
// window starts again (X-ESI-Error-Limit-Reset, seconds). A client that keeps
// asking once the budget is spent gets its address banned. So:
//  - an answer 420 (budget spent) or a Remain under error_limit_floor shuts the
//    gate until the reset has passed (60 s when a 420 names no time); while it is
//    shut no request goes out on any route. A 429 is a route group's rate limit
//    (web_budget.h), not the error limit: it holds that group only;
//  - at most max_requests_in_flight requests are out at once, fewer when the budget
//    left above the floor is smaller than that, so a burst of failures cannot spend
//    the budget past the floor.
#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>

namespace korva {

inline constexpr long error_limit_floor = 20;
inline constexpr int max_requests_in_flight = 6;
inline constexpr double default_limit_wait = 60.0;  // when a 420 names no time

// What one answer said about the budget.
struct LimitSignals {
  long status = 0;                    // 0: no answer came (a transport failure)
  std::optional<long> remain;         // X-ESI-Error-Limit-Remain
  std::optional<double> reset;        // X-ESI-Error-Limit-Reset, seconds from the answer
  std::optional<double> retry_after;  // Retry-After, seconds from the answer
};

class WebGate {
 public:
  struct Entry {
    bool admitted = false;
    double held_until = 0;  // when not admitted: the first instant a request may go out
  };

  // Before a request: takes one of the places in flight, waiting while they are all
  // taken; refused at once while the gate is shut. An admitted request must leave.
  Entry enter();
  // After the request: gives its place back and reads its answer's signals.
  void leave(const LimitSignals& signals);

  // The instant until which the gate is shut (in the past when it is open).
  double closed_until() const;
  int in_flight() const;
  // Callers of enter() waiting for a place now.
  int waiting() const;

  // Forgets everything (tests only).
  void reset_for_tests();

 private:
  int places(double now) const;  // requests allowed in flight now; lock held

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  double closed_until_ = 0;
  std::optional<long> remain_;  // as of the last answer that named it
  double remain_until_ = 0;     // when the window of that answer ends
  int in_flight_ = 0;
  int waiting_ = 0;
};

WebGate& web_gate();

}  // namespace korva
