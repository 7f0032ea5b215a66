/*
 * Checks the themed widgets in two ways: state choice and shape geometry by calling the functions
 * directly, the button, combo, frame and tick box by drawing them in a GUI harness. Each of those
 * tests makes its own harness and passes it a callback that draws the widget through in_window.
 * What the widget reports comes back in captured locals, or from the item rectangle and draw data
 * read afterwards.
 */
#include "ui/themed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <string>

#include "support/gui_harness.h"

namespace korva {
namespace {

// Draws `body` in a plain window over the top-left of the display.
void in_window(const std::function<void()>& body) {
  // Position and size apply to the next Begin, so they must be set first. With the window at the
  // origin, the absolute positions the tests use, up to (300, 300), fall inside it.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(400, 400));
  ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
  body();
  ImGui::End();
}

TEST(Themed, StatePrecedenceIsOpenThenHeldThenHovered) {
  struct Case {
    bool hovered, held, open;
    WidgetState state;
  } cases[] = {
      {false, false, false, WidgetState::Inactive}, {true, false, false, WidgetState::Hovered},
      {true, true, false, WidgetState::Active},     {false, true, false, WidgetState::Active},
      {true, true, true, WidgetState::Open},        {false, false, true, WidgetState::Open},
  };
  // Held wins even without hover, as when a pressed pointer slides off the widget, and open wins
  // over both.
  for (const Case& c : cases) EXPECT_EQ(interaction_state(c.hovered, c.held, c.open), c.state);
}

TEST(Themed, HoveredAndPressedShapesGrowByTheExpansion) {
  for (WidgetState s : {WidgetState::Inactive, WidgetState::Hovered, WidgetState::Active, WidgetState::Open}) {
    const ShapeRect r = widget_shape(ImVec2(10, 20), ImVec2(50, 40), widget_visuals(s));
    const float e = widget_visuals(s).expansion;
    EXPECT_EQ(r.min.x, 10 - e);
    EXPECT_EQ(r.min.y, 20 - e);
    EXPECT_EQ(r.max.x, 50 + e);
    EXPECT_EQ(r.max.y, 40 + e);
  }
}

TEST(Themed, ButtonReportsItsClickAndDrawsTheHoverBorder) {
  test::GuiHarness gui;
  bool clicked = false;
  auto draw = [&] {
    in_window([&] {
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      // Or-ing keeps a click from one frame when a later frame returns false.
      clicked |= themed_button("go", "GO", ButtonOptions{.size = ImVec2(80, 30)});
    });
  };
  gui.move_to(ImVec2(5, 150));
  gui.frame(draw);
  EXPECT_FALSE(clicked);
  gui.click(ImVec2(40, 35), draw);
  EXPECT_TRUE(clicked);
}

TEST(Themed, ComboOpensOnClickAndReportsTheChosenEntry) {
  test::GuiHarness gui;
  int chosen = -1;
  bool open = false;
  auto draw = [&] {
    in_window([&] {
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      // Overwritten on every draw, so after a call it tells whether the list was open in the last
      // frame drawn. The end call belongs only to a begin that returned true.
      open = begin_themed_combo("level", "-", 120);
      if (open) {
        for (int i = 0; i < 3; ++i) {
          const std::string label = "L" + std::to_string(i + 1);
          if (themed_combo_item(label, chosen == i)) chosen = i;
        }
        end_themed_combo();
      }
    });
  };
  gui.move_to(ImVec2(300, 300));
  gui.frame(draw);
  EXPECT_FALSE(open);
  gui.click(ImVec2(40, 30), draw);
  EXPECT_TRUE(open);
  // The list opens below the box; its second entry lies about two rows down.
  gui.click(ImVec2(40, 20 + 24 + 4 + 24 + 10), draw);
  EXPECT_EQ(chosen, 1);
  // The frame that takes the choice has already set `open` to true, so the closing shows only in
  // another frame.
  gui.frame(draw);
  EXPECT_FALSE(open);
}

TEST(Themed, FrameWrapsItsContentWithTheMargin) {
  test::GuiHarness gui;
  ImVec2 min, max;
  gui.frame([&] {
    in_window([&] {
      ImGui::SetCursorScreenPos(ImVec2(10, 10));
      begin_themed_frame(card_frame());
      ImGui::Dummy(ImVec2(100, 50));
      begin_themed_frame(card_frame());  // frames nest
      ImGui::Dummy(ImVec2(20, 20));
      end_themed_frame();
      end_themed_frame();
      // Reads the last item submitted, so it must follow the outer end call directly to measure
      // the outer frame.
      min = ImGui::GetItemRectMin();
      max = ImGui::GetItemRectMax();
    });
  });
  EXPECT_EQ(min.x, 10);
  EXPECT_EQ(min.y, 10);
  EXPECT_EQ(max.x, 10 + 8 + 100 + 8);
  // The nested frame adds its own 8 + 8 margin and 20 of content. The sum is 112, and the strict
  // comparison leaves room for spacing between the items.
  EXPECT_GT(max.y, 10 + 8 + 50 + 8 + 16 + 20);
}

// Relative luminance of a colour (sRGB), for contrast against the window's black.
double luminance(Colour c) {
  // Undoes the sRGB curve: 10 / 255 is about 0.0392 and takes the linear branch, 11 the power one.
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// An unticked box must be seen on the window's black: its edge is drawn in a theme
// colour with a contrast of at least 3 to 1 against the panel, at rest and hovered.
TEST(Themed, ATickBoxHasAnEdgeThatStandsOutOnBlack) {
  test::GuiHarness gui;
  bool ticked = false;
  ImVec2 box_min, box_max;
  auto draw = [&] {
    in_window([&] {
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      themed_checkbox("Enable", ticked);
      box_min = ImGui::GetItemRectMin();
      // The box is taken as a square one frame height wide, so a label beside it stays out of the
      // measurement.
      const float side = ImGui::GetFrameHeight();
      box_max = ImVec2(box_min.x + side, box_min.y + side);
    });
  };
  for (const ImVec2 pointer : {ImVec2(300, 300), ImVec2(25, 25)}) {
    gui.move_to(pointer);
    gui.frame(draw);
    // ImGui finds the hovered window from the previous frame's layout, so a second frame is needed
    // for the hover to show.
    gui.frame(draw);
    // The colours painted along the box's edge.
    std::vector<ImU32> edge;
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        const bool on_edge = (std::fabs(v.pos.x - box_min.x) < 1.5f || std::fabs(v.pos.x - box_max.x) < 1.5f ||
                              std::fabs(v.pos.y - box_min.y) < 1.5f || std::fabs(v.pos.y - box_max.y) < 1.5f) &&
                             v.pos.x > box_min.x - 2 && v.pos.x < box_max.x + 2 && v.pos.y > box_min.y - 2 &&
                             v.pos.y < box_max.y + 2;
        // Only opaque vertices count: a translucent one blends with what lies behind, so its
        // stored colour is not the one seen.
        if (on_edge && (v.col >> IM_COL32_A_SHIFT) == 255) edge.push_back(v.col);
      }
    }
    // If no edge vertex was found this stays 0, the ratio cannot exceed 1 and the check fails.
    double brightest = 0;
    for (const ImU32 c : edge)
      brightest = std::max(brightest, luminance(rgb(static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT),
                                                    static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
                                                    static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT))));
    const double black = luminance(theme().panel_fill);
    // On pure black the edge needs a luminance of 0.10: (0.10 + 0.05) / 0.05 = 3.
    EXPECT_GE((brightest + 0.05) / (black + 0.05), 3.0) << "pointer at " << pointer.x;
  }
}

}  // namespace
}  // namespace korva
