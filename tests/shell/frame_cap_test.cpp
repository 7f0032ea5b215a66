// Continuous frames wait out the rest of the display's interval when the swap does
// not (no vsync), so the MAIN tab's animation never spins the processor; idle frames
// count their own time in their wait.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>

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
      // Frames that only wait for input wait what is left of their wait, aimed a
      // little early: a frame of 30 ms asking for a repaint in a quarter second is
      // followed by 0.2 s, so the idle tabs draw more than four frames a second; a
      // frame longer than its wait, none.
      {{0.25, false}, 0.001, focused, 0.25 - kRepaintAim - 0.001},
      {{0.25, false}, 0.03, beside, 0.25 - kRepaintAim - 0.03},
      {{std::nullopt, false}, 0.03, focused, 0.25 - kRepaintAim - 0.03},
      {{0.1, false}, 0.001, hidden, 0.1 - kRepaintAim - 0.001},
      {{0.25, false}, 0.3, focused, 0.0},
      {{0.01, false}, 0.0, focused, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(frame_wait_seconds(c.request, c.frame_seconds, c.state), c.wait, 1e-12);
}

// A frame that came late (the wait ran over, events were handled first) counts its
// wait from when it was due, so the lateness never adds up over the frames; one that
// input brought early, or one after a stall, from when it came.
TEST(FrameCap, TheNextWaitCountsFromWhenTheFrameWasDue) {
  struct Case {
    double due, woke;
    double began;
  } cases[] = {
      {10.0, 10.0, 10.0},
      {10.0, 10.004, 10.0},   // the wait ran 4 ms over
      {10.0, 10.25, 10.0},    // late by as much as the tolerance
      {10.0, 9.9, 9.9},       // input came first
      {10.0, 11.0, 11.0},     // a stall: no frames to catch up
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(frame_began(c.due, c.woke, kLongestEventWait), c.began) << c.woke;
  // Idle frames that each wake 5 ms late and spend 20 ms on events and drawing:
  // the frames still come every quarter second less the aim, not 25 ms later each.
  double due = 0, began = 0;
  const RepaintRequest idle{0.25, false};
  for (int frame = 0; frame < 40; ++frame) {
    const double woke = due + (frame > 0 ? 0.005 : 0.0);
    began = frame > 0 ? frame_began(due, woke, kLongestEventWait) : woke;
    const double swapped = woke + 0.02;
    due = swapped + frame_wait_seconds(idle, swapped - began, WindowState{});
  }
  EXPECT_NEAR(due, 40 * (0.25 - kRepaintAim), 1e-9);
}

// The window's size and the toolkit's input in points at the desktop's scale: on X11
// (screen coordinates are pixels) 895 x 1008 points are 1790 x 2016 pixels at 200 %,
// and on Wayland (screen coordinates are points) the window keeps 895 x 1008.
TEST(DisplayScale, TheWindowAndThePointerAreMeasuredInPoints) {
  struct Extent {
    int points;
    DisplayScale scale;
    int screen;
  } extents[] = {
      {895, {1, 1}, 895}, {1008, {1, 1}, 1008}, {895, {2, 1}, 1790}, {1008, {2, 1}, 2016},
      {895, {1.5f, 1}, 1343}, {1008, {1.5f, 1}, 1512}, {895, {2, 2}, 895}, {895, {0, 0}, 895},
  };
  for (const Extent& e : extents) EXPECT_EQ(screen_extent(e.points, e.scale), e.screen) << e.points;

  struct Input {
    ImVec2 screen;        // the window's size as the back end gives it
    float per_screen;     // the back end's framebuffer scale
    ImVec2 mouse;
    float pixels_per_point;
    ImVec2 points, framebuffer_scale, mouse_points;
  } inputs[] = {
      // 100 % on X11: exactly as the back end gave it.
      {{895, 1008}, 1, {100.5f, 200}, 1, {895, 1008}, {1, 1}, {100.5f, 200}},
      {{1790, 2016}, 1, {200, 401}, 2, {895, 1008}, {2, 2}, {100, 200.5f}},
      // 1343 pixels at 150 % are 895 whole points; the scale takes the fraction.
      {{1343, 1512}, 1, {1343, 1512}, 1.5f, {895, 1008}, {1343.0f / 895, 1.5f}, {895, 1008}},
      // Wayland: the back end already counts in points.
      {{895, 1008}, 2, {100, 200}, 2, {895, 1008}, {2, 2}, {100, 200}},
      // No pointer over the window stays none.
      {{1790, 2016}, 1, {-FLT_MAX, -FLT_MAX}, 2, {895, 1008}, {2, 2}, {-FLT_MAX, -FLT_MAX}},
  };
  ImGuiContext* context = ImGui::CreateContext();
  for (const Input& c : inputs) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = c.screen;
    io.DisplayFramebufferScale = ImVec2(c.per_screen, c.per_screen);
    io.MousePos = c.mouse;
    to_points(io, c.pixels_per_point);
    SCOPED_TRACE(c.pixels_per_point);
    EXPECT_EQ(io.DisplaySize.x, c.points.x);
    EXPECT_EQ(io.DisplaySize.y, c.points.y);
    EXPECT_FLOAT_EQ(io.DisplayFramebufferScale.x, c.framebuffer_scale.x);
    EXPECT_FLOAT_EQ(io.DisplayFramebufferScale.y, c.framebuffer_scale.y);
    EXPECT_FLOAT_EQ(io.MousePos.x, c.mouse_points.x);
    EXPECT_FLOAT_EQ(io.MousePos.y, c.mouse_points.y);
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace korva
