// When a sweep runs again. A round that went well waits for its kind's regular
// period, counted from the start of the last regular round; a round that failed
// (no network, the error limit, failures) is tried again sooner, after a delay
// that grows with each failed round in a row (1, 2, 5, 10, then every 30 minutes),
// never later than the next regular round and never before the error gate opens.
#pragma once
#include <cstddef>

namespace korva {

inline constexpr double sweep_retry_delays[] = {60.0, 120.0, 300.0, 600.0, 1800.0};

struct SweepSchedule {
  double cycle_due = 0;  // start of the next regular round (GUI clock seconds)
  int failures = 0;      // failed rounds since the last good one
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
// The round failed at `now`; `gate_opens_in` is how long the error gate stays shut
// (0 when open). Returns the next due time.
double round_failed(SweepSchedule& schedule, double now, double gate_opens_in);

}  // namespace korva
