// The wall clock of the web client, its error gate and its cache: seconds since
// 1970 (UTC) on this machine's clock, with a fraction. Answers name their limits in
// this time (Expires, the error limit's reset), and the cache keeps it in the pilot
// file so that a restart still honours them. Tests put a clock of their own here.
#pragma once

namespace korva {

double web_now();

// nullptr restores the system clock. Safe to call while other threads read the clock.
using WebClockFunction = double (*)();
void set_web_clock(WebClockFunction clock);

}  // namespace korva
