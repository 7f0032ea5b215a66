/*
 * Checks the window's drag arithmetic, the event loop's wait and the main window's options,
 * calling the functions directly without opening a window.
 */
#include "shell/window_commands.h"

#include <gtest/gtest.h>

#include "shell/window_runner.h"

namespace korva {
namespace {

TEST(WindowDrag, TheWindowKeepsItsOffsetFromThePointer) {
  // The window starts at (100, 50) with the pointer at (130, 60), an offset of (30, 10). Pointer
  // (130.6, 59.4) gives (100.6, 49.4), which must round to (101, 49), not truncate.
  const WindowDrag drag{100, 50, 130.0, 60.0};
  struct Case {
    double px, py;
    int x, y;
  } cases[] = {{130, 60, 100, 50}, {140, 60, 110, 50}, {100, 20, 70, 10}, {130.6, 59.4, 101, 49}, {-70, -40, -100, -50}};
  for (const Case& c : cases) {
    int x = 0, y = 0;
    dragged_window_position(drag, c.px, c.py, x, y);
    EXPECT_EQ(x, c.x) << c.px;
    EXPECT_EQ(y, c.y) << c.py;
  }
}

TEST(WindowRunner, WaitsAtMostAQuarterSecondAndNotAtAllForContinuousFrames) {
  struct Case {
    RepaintRequest request;
    double wait;
  } cases[] = {
      {{std::nullopt, false}, 0.25}, {{0.25, false}, 0.25}, {{0.1, false}, 0.1},
      {{3.0, false}, 0.25},          {{-1.0, false}, 0.0},  {{0.25, true}, 0.0},
  };
  // No request waits the full 0.25, 3.0 is capped to it, -1.0 becomes 0, and the continuous flag
  // overrides any delay.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(event_wait_seconds(c.request), c.wait);
}

TEST(WindowRunner, TheMainWindowIsFixedTransparentAndUndecorated) {
  auto icon = decode_window_icon();
  // Stops here if decoding failed, since std::get would throw on the other alternative.
  ASSERT_TRUE(std::holds_alternative<RgbaImage>(icon));
  const RgbaImage& image = std::get<RgbaImage>(icon);
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 32);
  const WindowOptions options = main_window_options(image);
  EXPECT_EQ(options.title, "KORVA-DB");
  EXPECT_EQ(options.app_name, "KORVA-DB");
  EXPECT_EQ(options.width, 895);
  EXPECT_EQ(options.height, 1008);
  EXPECT_TRUE(options.transparent);
  EXPECT_FALSE(options.decorated);
  EXPECT_EQ(options.icon.pixels.size(), 32u * 32u * 4u);
}

}  // namespace
}  // namespace korva
