// The one click rule of every control, and the drag of an area that pans, through
// real GUI frames: a press and a release over the same control without a drag past
// the threshold is a click; a press that turns into a drag pans and clicks nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/gui_harness.h"
#include "text/response.h"

namespace korva {
namespace {

// One frame with the pointer at `at` and the primary button held or not, drawing
// `draw` in a window over the display.
void frame_at(test::GuiHarness& gui, bool down, ImVec2 at, const std::function<void()>& draw) {
  gui.pointer(at);
  if (down) {
    gui.press();
  } else {
    gui.release();
  }
  gui.frame([&] { test::GuiHarness::in_window(draw); });
}

// Two buttons side by side, A at (100, 100) and B at (300, 100), 150 x 60 each, and
// a picture (an item without a press of its own) at (100, 300).
struct Clicks {
  int a = 0, b = 0, picture = 0;
  int a_on_press = 0;  // clicks counted in a frame that pressed the button
};

class ClickRule : public ::testing::Test {
 protected:
  void frame(bool down, ImVec2 at) {
    frame_at(gui, down, at, [&] {
      ImGui::SetCursorScreenPos(ImVec2(100, 100));
      ImGui::InvisibleButton("a", ImVec2(150, 60));
      const Response a = item_response();
      clicks.a += a.clicked;
      clicks.a_on_press += a.clicked && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
      ImGui::SetCursorScreenPos(ImVec2(300, 100));
      ImGui::InvisibleButton("b", ImVec2(150, 60));
      clicks.b += item_response().clicked;
      const ImRect picture(ImVec2(100, 300), ImVec2(160, 360));
      const ImGuiID id = ImGui::GetID("picture");
      ImGui::SetCursorScreenPos(picture.Min);
      ImGui::ItemSize(picture.GetSize());
      ImGui::ItemAdd(picture, id);
      clicks.picture += item_response(id).clicked;
    });
  }
  // Pressed at `from`, moved through `path`, released at its end.
  Clicks gesture(ImVec2 from, const std::vector<ImVec2>& path) {
    clicks = {};
    frame(false, from);
    frame(true, from);
    for (ImVec2 p : path) frame(true, p);
    frame(false, path.empty() ? from : path.back());
    frame(false, path.empty() ? from : path.back());
    return clicks;
  }

  test::GuiHarness gui;
  Clicks clicks;
};

TEST_F(ClickRule, OnlyAPressAndReleaseInPlaceOverTheSameControlClicks) {
  struct Case {
    const char* what;
    ImVec2 from;
    std::vector<ImVec2> path;
    int a, b, picture;
  };
  const Case cases[] = {
      {"pressed and released on A", {150, 130}, {}, 1, 0, 0},
      {"a few units of wobble", {150, 130}, {{153, 131}, {148, 129}}, 1, 0, 0},
      {"pressed on A, released on B", {150, 130}, {{250, 130}, {350, 130}}, 0, 0, 0},
      {"pressed on B, released on A", {350, 130}, {{250, 130}, {150, 130}}, 0, 0, 0},
      {"dragged 40 along A and released on it", {120, 130}, {{140, 130}, {160, 130}}, 0, 0, 0},
      {"dragged away and back onto A", {150, 130}, {{150, 200}, {150, 130}}, 0, 0, 0},
      {"pressed and released on the picture", {130, 330}, {}, 0, 0, 1},
      {"pressed beside the picture, released on it", {130, 400}, {{130, 330}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Clicks got = gesture(c.from, c.path);
    EXPECT_EQ(got.a, c.a) << c.what;
    EXPECT_EQ(got.b, c.b) << c.what;
    EXPECT_EQ(got.picture, c.picture) << c.what;
    EXPECT_EQ(got.a_on_press, 0) << c.what << ": the press alone is no click";
  }
}

TEST_F(ClickRule, TheToolkitsOwnButtonResultDropsAReleaseAfterADrag) {
  int clicked = 0;
  const auto run = [&](ImVec2 to) {
    clicked = 0;
    for (const auto& [down, at] : std::vector<std::pair<bool, ImVec2>>{
             {false, {150, 130}}, {true, {150, 130}}, {true, to}, {false, to}, {false, to}}) {
      frame_at(gui, down, at, [&] {
      ImGui::SetCursorScreenPos(ImVec2(100, 100));
      clicked += released_click(ImGui::Button("button", ImVec2(150, 60)));
      });
    }
    return clicked;
  };
  EXPECT_EQ(run(ImVec2(152, 131)), 1);
  EXPECT_EQ(run(ImVec2(200, 131)), 0);
}

// An area that pans, with a control on it in a region of its own (as a chain node
// is): dragged from the control it pans once past the threshold, dragged on the
// area it pans from the first unit, and the control is not clicked.
TEST(PanDrag, FromTheAreaAndFromAControlOnIt) {
  test::GuiHarness gui;
  ImVec2 pan(0, 0);
  int node_clicks = 0;
  const auto frame = [&](bool down, ImVec2 at) {
    frame_at(gui, down, at, [&] {
      ImGui::SetCursorScreenPos(ImVec2(50, 50));
      ImGui::BeginChild("graph", ImVec2(600, 400));
      const ImVec2 origin = ImGui::GetCursorScreenPos();
      ImGui::InvisibleButton("area", ImVec2(600, 400));
      const ImVec2 d = pan_drag_delta(ImGui::GetItemID(), ImRect(origin, ImVec2(origin.x + 600, origin.y + 400)));
      pan.x += d.x;
      pan.y += d.y;
      ImGui::SetCursorScreenPos(ImVec2(100, 100));
      ImGui::BeginChild("node", ImVec2(190, 70));
      ImGui::InvisibleButton("card", ImVec2(190, 70));
      node_clicks += item_response().clicked;
      ImGui::EndChild();
      ImGui::EndChild();
    });
  };
  const auto drag = [&](ImVec2 from, float step, int steps) {
    pan = ImVec2(0, 0);
    node_clicks = 0;
    frame(false, from);
    frame(true, from);
    for (int i = 1; i <= steps; ++i) frame(true, ImVec2(from.x + step * static_cast<float>(i), from.y));
    frame(false, ImVec2(from.x + step * static_cast<float>(steps), from.y));
  };
  drag(ImVec2(400, 300), 2, 5);  // on the area: every unit counts
  EXPECT_FLOAT_EQ(pan.x, 10);
  // From the node: the moves below the 6-unit threshold (2 and 4 units out) only
  // decide that it is a drag; from the one reaching it on, the chain follows.
  drag(ImVec2(150, 130), 2, 5);
  EXPECT_FLOAT_EQ(pan.x, 10 - 4);
  EXPECT_EQ(node_clicks, 0);
  drag(ImVec2(150, 130), 1, 2);  // within the threshold: no pan, a click
  EXPECT_FLOAT_EQ(pan.x, 0);
  EXPECT_EQ(node_clicks, 1);
  drag(ImVec2(700, 600), 10, 5);  // begun outside the area
  EXPECT_FLOAT_EQ(pan.x, 0);
}

}  // namespace
}  // namespace korva
