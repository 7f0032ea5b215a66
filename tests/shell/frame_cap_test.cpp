// Continuous frames wait out the rest of the display's interval when the swap does
// not (no vsync), so the MAIN tab's animation never spins the processor.
#include <gtest/gtest.h>

#include "shell/window_runner.h"

namespace korva {
namespace {

TEST(FrameCap, ContinuousFramesWaitOutTheRestOfTheirInterval) {
  struct Case {
    RepaintRequest request;
    double frame_seconds;  // how long the frame took, swap included
    WindowState state;
    double wait;
  };
  const WindowState focused{true, true}, beside{false, true}, hidden{true, false};
  const Case cases[] = {
      // The swap came back at once (no vsync): the rest of 1/60 s is waited out.
      {{std::nullopt, true}, 0.001, focused, 1.0 / 60 - 0.001},
      {{std::nullopt, true}, 0.0, focused, 1.0 / 60},
      // Beside the game, without the focus: 30 a second; where it cannot be seen: 4.
      {{std::nullopt, true}, 0.001, beside, 1.0 / 30 - 0.001},
      {{std::nullopt, true}, 0.001, hidden, 0.25 - 0.001},
      // The swap waited for the display (vsync holds) or the frame was slow: no extra wait.
      {{std::nullopt, true}, 1.0 / 60, focused, 0.0},
      {{std::nullopt, true}, 0.05, focused, 0.0},
      // Frames that only wait for input keep their own wait.
      {{0.25, false}, 0.001, focused, 0.25},
      {{0.1, false}, 0.001, hidden, 0.1},
  };
  for (const Case& c : cases) EXPECT_NEAR(frame_wait_seconds(c.request, c.frame_seconds, c.state), c.wait, 1e-12);
}

}  // namespace
}  // namespace korva
