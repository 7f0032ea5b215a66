// The program's window on a desktop scaled as X desktops scale it (Xft.dpi): its
// 895 x 1008 points are 1790 x 2016 pixels at 200 % and 1343 x 1512 at 150 %, the
// GUI lays out in points, a click at a control's place in points lands on it, and
// the text is drawn at the display's own resolution.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_impl_glfw.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "frame_capture.h"
#include "shell/program.h"
#include "text/widget_probe.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "support/x_desktop.h"

namespace korva {
namespace {

struct ScaledRun {
  int window_w = 0, window_h = 0, framebuffer_w = 0, framebuffer_h = 0;
  ImVec2 display, framebuffer_scale;
  bool root_shown = false, pinned = false;
  test::Capture root;  // the ROOT tab, after the clicks
};

// Clicks the ROOT tab's cell and then the always-on-top pin at their places in
// points, as the window system delivers a click, and takes a picture of ROOT.
ScaledRun run_at_dpi(int dpi) {
  EXPECT_TRUE(test::set_x_desktop_dpi(dpi));
  ScaledRun run;
  std::optional<ImVec2> root_cell, pin;
  std::unique_ptr<ProbeRecording> recording;
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    GLFWwindow* w = glfwGetCurrentContext();
    if (n == 1) recording = std::make_unique<ProbeRecording>();  // records frame 2
    if (n == 2) {
      if (const ProbeControl* c = recording->probe().find_control(ControlKind::Button, "ROOT"))
        root_cell = c->rect.GetCenter();
      if (const ProbeControl* c = recording->probe().find_control(ControlKind::Toggle, "pin")) pin = c->rect.GetCenter();
      recording.reset();
      glfwGetWindowSize(w, &run.window_w, &run.window_h);
      glfwGetFramebufferSize(w, &run.framebuffer_w, &run.framebuffer_h);
      run.display = ImGui::GetIO().DisplaySize;
      run.framebuffer_scale = ImGui::GetIO().DisplayFramebufferScale;
    }
    auto click = [&](const std::optional<ImVec2>& at, int from) {
      if (!at) return;
      if (n == from) {
        const ImVec2 screen = test::points_to_screen(w, *at);
        glfwSetCursorPos(w, screen.x, screen.y);
      }
      if (n == from + 2) ImGui_ImplGlfw_MouseButtonCallback(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
      if (n == from + 3) ImGui_ImplGlfw_MouseButtonCallback(w, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    };
    click(root_cell, 3);
    if (n == 8) run.root_shown = app.current_tab == Tab::Root;
    click(pin, 8);
    if (n == 13) run.pinned = app.always_on_top;
    if (n == 15) window.close();
  };
  probe.after_render = [&](App&, int n) {
    if (n == 14) run.root = test::capture_frame();
  };
  EXPECT_EQ(run_program(probe), 0);
  test::set_x_desktop_dpi(0);
  EXPECT_TRUE(root_cell && pin) << "the ROOT cell and the pin were drawn";
  return run;
}

// Of the text's pixels (brighter than the background) in a block of the ROOT tab's
// licence lines, the share that is neither background nor full ink: the letters'
// edges. Drawn at the display's resolution, the strokes have cores of full ink
// twice as wide at 200 % and the edges stay a pixel: the share falls. Letters of 100 %
// enlarged would have it rise.
double edge_share(const test::Capture& frame, float pixels_per_point) {
  const int x0 = static_cast<int>(180 * pixels_per_point), x1 = static_cast<int>(840 * pixels_per_point);
  const int y0 = static_cast<int>(460 * pixels_per_point), y1 = static_cast<int>(600 * pixels_per_point);
  int brightest = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) brightest = std::max({brightest, int{frame.at(x, y)[0]}, int{frame.at(x, y)[1]}});
  int ink = 0, edge = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int v = std::max(frame.at(x, y)[0], frame.at(x, y)[1]);
      if (v <= 25) continue;
      ++ink;
      if (v < brightest * 3 / 4) ++edge;
    }
  }
  return ink > 0 ? static_cast<double>(edge) / ink : 1.0;
}

class ScaledWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    reset_shared_store_for_tests();
  }
  void TearDown() override { test::set_x_desktop_dpi(0); }
  test::TempDir data;
};

TEST_F(ScaledWindow, AtTwiceTheScaleTheWindowIsTwiceThePixelsLaidOutInPointsWithSharpText) {
  const ScaledRun twice = run_at_dpi(192);
  EXPECT_EQ(twice.window_w, 1790);
  EXPECT_EQ(twice.window_h, 2016);
  EXPECT_EQ(twice.framebuffer_w, 1790);
  EXPECT_EQ(twice.framebuffer_h, 2016);
  EXPECT_EQ(twice.display.x, 895);
  EXPECT_EQ(twice.display.y, 1008);
  EXPECT_EQ(twice.framebuffer_scale.y, 2);
  EXPECT_TRUE(twice.root_shown) << "a click at the ROOT cell's place in points";
  EXPECT_TRUE(twice.pinned) << "a click at the pin's place in points";
  ASSERT_EQ(twice.root.width, 1790);

  reset_shared_store_for_tests();
  const ScaledRun once = run_at_dpi(96);
  EXPECT_EQ(once.window_w, 895);
  EXPECT_EQ(once.display.x, 895);
  EXPECT_TRUE(once.root_shown);
  ASSERT_EQ(once.root.width, 895);
  const double sharp = edge_share(twice.root, 2), plain = edge_share(once.root, 1);
  EXPECT_LT(sharp, plain - 0.08) << "200 %: " << sharp << ", 100 %: " << plain;
}

TEST_F(ScaledWindow, AtOneAndAHalfTheWindowIsWholePointsOfItsPixels) {
  const ScaledRun run = run_at_dpi(144);
  EXPECT_EQ(run.window_w, 1343);
  EXPECT_EQ(run.window_h, 1512);
  EXPECT_EQ(run.display.x, 895);
  EXPECT_EQ(run.display.y, 1008);
  EXPECT_FLOAT_EQ(run.framebuffer_scale.y, 1.5f);
  EXPECT_TRUE(run.root_shown);
  EXPECT_TRUE(run.pinned);
}

}  // namespace
}  // namespace korva
