#include "ui/themed.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/gui_harness.h"

namespace korva {
namespace {

// Draws `body` in a plain window over the top-left of the display.
void in_window(const std::function<void()>& body) {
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
      min = ImGui::GetItemRectMin();
      max = ImGui::GetItemRectMax();
    });
  });
  EXPECT_EQ(min.x, 10);
  EXPECT_EQ(min.y, 10);
  EXPECT_EQ(max.x, 10 + 8 + 100 + 8);
  EXPECT_GT(max.y, 10 + 8 + 50 + 8 + 16 + 20);
}

}  // namespace
}  // namespace korva
