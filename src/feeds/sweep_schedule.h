// When a sweep runs again. A round that went well waits for its kind's regular
// period, counted from the start of the last regular round; a round that failed
// (no network, the error limit, failures) is tried again sooner, after a delay
// that grows with each failed round in a row (1, 2, 5, 10, then every 30 minutes),
// never later than the next regular round and never before the error gate opens.
// A feed whose answers say how long they stay good (the hourly feeds) is due again
// when its answer's Expires has passed, not a period after its start: the answer
// held at a restart may already be most of an hour old. A round that stopped only
// because the client waits (a rate limit's reserve, a 429's Retry-After, the error
// limit) is no failure: it is tried again just after the wait (a minute at the
// soonest), and the failures in a row stay as they were.
#pragma once
#include <cstddef>

#include "web/web_cache.h"
#include "web/web_client.h"

namespace korva {

inline constexpr double sweep_retry_delays[] = {60.0, 120.0, 300.0, 600.0, 1800.0};

inline constexpr double answer_expiry_slack = 2.0;   // asked just after Expires, never a hair before it
// An answer good for seconds only, or a wait of seconds, is not asked again at once.
inline constexpr double answer_least_wait = 60.0;
inline constexpr double answer_longest_wait = cache_longest_life;  // nor is one that claims to stay good for ever left alone

struct SweepSchedule {
  double cycle_due = 0;  // start of the next regular round (GUI clock seconds)
  int failures = 0;      // failed rounds since the last good one
  // The last failed round and its retry (web clock seconds), while `failures` > 0,
  // or while the last round waited.
  double failed_at = 0;
  double retry_at = 0;
  WebWait wait = WebWait::None;  // the last round waited, for this reason
  WebTls tls = WebTls::None;     // the last failed round failed on the secure connection, for this reason
};

// The delay before the retry that follows `failures` failed rounds (1 or more).
double sweep_retry_delay(int failures);

// A regular round starts at `now`: returns its kind's next due time.
double start_regular_round(SweepSchedule& schedule, double now, double period);
// A round starts at `now`: the regular one when it is due (as start_regular_round),
// else a retry after a failed one, which leaves the regular round where it was and
// returns its due time.
double start_round(SweepSchedule& schedule, double now, double period);
// The round ended well: back to the regular schedule; returns the next due time.
double round_succeeded(SweepSchedule& schedule);
// The round ended with an answer that stays good for `fresh_for` more seconds: the
// next regular round is due just after that (within the least and longest waits);
// an answer without a lifetime (`fresh_for` <= 0) keeps the period counted from the
// round's start. Returns the next due time.
double round_answered(SweepSchedule& schedule, double now, double fresh_for);
// The round failed at `now`; `gate_opens_in` is how long the error gate stays shut
// (0 when open). Returns the next due time.
double round_failed(SweepSchedule& schedule, double now, double gate_opens_in);
// The round stopped at `now` because the client waits `wait_for` more seconds, for
// `wait` (nothing failed): it is due just after the wait. Returns the next due time.
double round_waited(SweepSchedule& schedule, double now, double wait_for, WebWait wait);

}  // namespace korva
