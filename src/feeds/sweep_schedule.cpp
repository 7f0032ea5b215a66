#include "feeds/sweep_schedule.h"

#include <algorithm>
#include <iterator>

namespace korva {

double sweep_retry_delay(int failures) {
  const std::size_t last = std::size(sweep_retry_delays) - 1;
  const std::size_t i = failures <= 1 ? 0 : std::min(static_cast<std::size_t>(failures - 1), last);
  return sweep_retry_delays[i];
}

double start_regular_round(SweepSchedule& schedule, double now, double period) {
  schedule.cycle_due = now + period;
  return schedule.cycle_due;
}

double start_round(SweepSchedule& schedule, double now, double period) {
  return now >= schedule.cycle_due ? start_regular_round(schedule, now, period) : schedule.cycle_due;
}

double round_succeeded(SweepSchedule& schedule) {
  schedule.failures = 0;
  schedule.failed_at = schedule.retry_at = 0;
  schedule.wait = WebWait::None;
  schedule.tls = WebTls::None;
  return schedule.cycle_due;
}

double round_answered(SweepSchedule& schedule, double now, double fresh_for) {
  if (fresh_for > 0)
    schedule.cycle_due = now + std::clamp(fresh_for + answer_expiry_slack, answer_least_wait, answer_longest_wait);
  return round_succeeded(schedule);
}

double round_failed(SweepSchedule& schedule, double now, double gate_opens_in) {
  ++schedule.failures;
  schedule.wait = WebWait::None;
  schedule.tls = WebTls::None;
  const double retry = std::min(now + sweep_retry_delay(schedule.failures), std::max(schedule.cycle_due, now));
  return std::max(retry, now + gate_opens_in);
}

double round_waited(SweepSchedule& schedule, double now, double wait_for, WebWait wait) {
  schedule.wait = wait;
  schedule.tls = WebTls::None;
  // A wait of seconds only, or none, asked again and again, is no loop either.
  return now + std::max(wait_for + answer_expiry_slack, answer_least_wait);
}

}  // namespace korva
