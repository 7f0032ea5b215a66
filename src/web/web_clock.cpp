/*
 * Every web_now call consults one atomic function pointer, so a clock set by set_web_clock takes
 * effect from the next reading.
 */
#include "web/web_clock.h"

#include <atomic>
#include <chrono>

namespace korva {
namespace {

double system_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::atomic<WebClockFunction> web_clock_function{nullptr};

}  // namespace

double web_now() {
  // Loaded once into a local, so a concurrent reset to null cannot fall between the test and the
  // call.
  const WebClockFunction clock = web_clock_function.load(std::memory_order_acquire);
  return clock ? clock() : system_seconds();
}

void set_web_clock(WebClockFunction clock) { web_clock_function.store(clock, std::memory_order_release); }

}  // namespace korva
