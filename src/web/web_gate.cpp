#include "web/web_gate.h"

#include <algorithm>
#include <chrono>

#include "web/web_client.h"
#include "web/web_clock.h"

namespace korva {

WebGate::Entry WebGate::enter() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const double now = web_now();
    if (now < closed_until_) return Entry{false, closed_until_};
    if (in_flight_ < places(now)) {
      ++in_flight_;
      return Entry{true, 0};
    }
    // A place frees when a request ends; the gate can shut meanwhile, and the
    // window can pass, so look again now and then.
    ++waiting_;
    freed_.wait_for(lock, std::chrono::milliseconds(50));
    --waiting_;
  }
}

void WebGate::leave(const LimitSignals& signals) {
  {
    std::lock_guard lock(mutex_);
    const double now = web_now();
    if (in_flight_ > 0) --in_flight_;
    // A reset past the longest wait an answer can ask is held to it.
    const std::optional<double> reset =
        signals.reset ? std::optional<double>(std::clamp(*signals.reset, 0.0, web_longest_wait)) : std::nullopt;
    if (signals.remain && reset) {
      remain_ = signals.remain;
      remain_until_ = now + *reset;
      if (*signals.remain < error_limit_floor) closed_until_ = std::max(closed_until_, remain_until_);
    }
    if (signals.status == 420) {
      const double wait = reset ? *reset : default_limit_wait;
      closed_until_ = std::max(closed_until_, now + wait);
    }
  }
  freed_.notify_all();
}

int WebGate::places(double now) const {
  if (!remain_ || now >= remain_until_) return max_requests_in_flight;
  const long above_floor = *remain_ - error_limit_floor;
  return static_cast<int>(std::clamp<long>(above_floor, 1, max_requests_in_flight));
}

double WebGate::closed_until() const {
  std::lock_guard lock(mutex_);
  return closed_until_;
}

int WebGate::in_flight() const {
  std::lock_guard lock(mutex_);
  return in_flight_;
}

int WebGate::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void WebGate::reset_for_tests() {
  std::lock_guard lock(mutex_);
  closed_until_ = 0;
  remain_.reset();
  remain_until_ = 0;
}

WebGate& web_gate() {
  static WebGate* gate = new WebGate;  // never destroyed: detached jobs may still use it at exit
  return *gate;
}

}  // namespace korva
