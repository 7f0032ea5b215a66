// A hold on the program's start that tests place from outside, to make a slow start
// (a slow disk, a loaded machine) happen when they choose.
#pragma once

namespace korva {

// KORVA_TEST_HOLD_START=<fifo>: waits until the fifo's writing end is closed. Returns
// at once when the variable is unset or empty, or the fifo cannot be opened.
void hold_start_for_tests();

}  // namespace korva
