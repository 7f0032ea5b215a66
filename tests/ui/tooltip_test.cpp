#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/gui_harness.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/tooltip.h"

namespace korva {
namespace {

void expect_vec(ImVec2 got, ImVec2 want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
}

TEST(TooltipPlacement, SidesAndLimitsInEveryCorner) {
  const ImRect b(0, 0, 800, 600);
  struct Case {
    const char* where;
    ImVec2 pointer;
    bool below, right;
    ImVec2 anchor, pivot;
    float max_height;
  };
  const Case cases[] = {
      {"middle", {400, 300}, true, true, {418, 318}, {0, 0}, 282},  // ties go below and right
      {"top-left", {10, 10}, true, true, {28, 28}, {0, 0}, 572},
      {"top-right", {790, 10}, true, false, {772, 28}, {1, 0}, 572},
      {"bottom-left", {10, 590}, false, true, {28, 572}, {0, 1}, 572},
      {"bottom-right", {790, 590}, false, false, {772, 572}, {1, 1}, 572},
  };
  for (const Case& c : cases) {
    const TipPlacement p = place_tooltip(b, c.pointer);
    EXPECT_EQ(p.below, c.below) << c.where;
    EXPECT_EQ(p.right, c.right) << c.where;
    expect_vec(p.anchor, c.anchor, c.where);
    expect_vec(p.pivot, c.pivot, c.where);
    EXPECT_FLOAT_EQ(p.max_width, 380) << c.where;
    EXPECT_FLOAT_EQ(p.max_height, c.max_height) << c.where;
    // A card of 200 x 100 stays inside, its near corner 18 units from the pointer.
    const ImRect r = tooltip_rect(p, ImVec2(200, 100), b);
    EXPECT_TRUE(b.Contains(r)) << c.where;
    EXPECT_FLOAT_EQ(c.right ? r.Min.x : r.Max.x, c.anchor.x) << c.where;
    EXPECT_FLOAT_EQ(c.below ? r.Min.y : r.Max.y, c.anchor.y) << c.where;
  }
}

TEST(TooltipPlacement, ClampsAndFloors) {
  // 100 units from both side edges: the room is 82, the width still 140, and the
  // card is moved back inside.
  const ImRect narrow(0, 0, 200, 600);
  const TipPlacement p = place_tooltip(narrow, ImVec2(100, 300));
  EXPECT_FLOAT_EQ(p.max_width, 140);
  const ImRect r = tooltip_rect(p, ImVec2(140, 80), narrow);
  EXPECT_FLOAT_EQ(r.Min.x, 60);
  EXPECT_FLOAT_EQ(r.Max.x, 200);
  // Larger than the bounds: the top-left corner stays inside.
  EXPECT_FLOAT_EQ(tooltip_rect(p, ImVec2(300, 80), narrow).Min.x, 0);

  // 30 above the bottom edge, 20 below the top: rooms 12 and 2, height floor 60.
  const TipPlacement low = place_tooltip(ImRect(0, 0, 800, 50), ImVec2(400, 20));
  EXPECT_TRUE(low.below);
  EXPECT_FLOAT_EQ(low.max_height, 60);

  // Never set: infinite rooms.
  const TipPlacement free = place_tooltip(unbounded_rect(), ImVec2(5, 5));
  EXPECT_FLOAT_EQ(free.max_width, 380);
  EXPECT_TRUE(std::isinf(free.max_height));
  expect_vec(tooltip_rect(free, ImVec2(50, 50), unbounded_rect()).Min, ImVec2(23, 23), "unbounded");

}

TEST(TooltipPlacement, ABodyLargerThanItsRoomScrollsWithABarInsideTheCard) {
  // Room: 380 wide, a body of at most 282 high; the margin frames the body.
  const TipPlacement mid = place_tooltip(ImRect(0, 0, 800, 600), ImVec2(400, 300));
  const TipPlacement free = place_tooltip(unbounded_rect(), ImVec2(5, 5));
  struct Case {
    const char* what;
    const TipPlacement& placement;
    ImVec2 body, size;
    bool scrolls_x, scrolls_y;
  };
  const Case cases[] = {
      {"small", mid, {50, 20}, {66, 36}, false, false},
      {"tall and narrow: the bar beside the body", mid, {100, 1000}, {122, 298}, false, true},
      {"tall and wide", mid, {500, 1000}, {380, 298}, true, true},
      {"one wide row: the bar below it", mid, {500, 20}, {380, 42}, true, false},
      {"a wide row at the height limit also scrolls down", mid, {500, 280}, {380, 298}, true, true},
      {"no limits", free, {50, 2000}, {66, 2016}, false, false},
  };
  for (const Case& c : cases) {
    const CardFit fit = fit_tooltip_card(c.placement, c.body, 6);
    expect_vec(fit.size, c.size, c.what);
    EXPECT_EQ(fit.scrolls_x, c.scrolls_x) << c.what;
    EXPECT_EQ(fit.scrolls_y, c.scrolls_y) << c.what;
  }
}

class HoverCard : public ::testing::Test {
 protected:
  void SetUp() override { set_tooltip_bounds(ImRect(0, 0, 895, 1008)); }
  void TearDown() override { set_tooltip_bounds(unbounded_rect()); }

  // A 100 x 40 button at (300, 500); returns the cards of the last of `frames`.
  WidgetProbe hover(ImVec2 pointer, const std::string& text, int frames = 2) {
    WidgetProbe last;
    for (int i = 0; i < frames; ++i) {
      gui.pointer(pointer);
      ProbeRecording recording;
      gui.frame([&] {
        test::GuiHarness::in_window([&] {
          ImGui::SetCursorScreenPos(ImVec2(300, 500));
          ImGui::Button("hover me", ImVec2(100, 40));
          button_id = ImGui::GetItemID();
          const Response r = item_response();
          const Response back = show_tooltip(r, tip_text(text));
          EXPECT_EQ(back.id, r.id);
          EXPECT_EQ(back.hovered, r.hovered);
        });
      });
      last = recording.probe();
    }
    return last;
  }

  test::GuiHarness gui;
  ImGuiID button_id = 0;
};

TEST_F(HoverCard, ShownOnlyWhileHoveredAtItsPlace) {
  const WidgetProbe shown = hover(ImVec2(350, 520), "Short text");
  ASSERT_EQ(shown.cards.size(), 1u);
  const ProbeCard& card = shown.cards[0];
  EXPECT_EQ(card.id, tooltip_id(button_id));
  EXPECT_NE(card.id, button_id);
  EXPECT_EQ(card.text, "Short text");
  // More room above than below (520 > 488) and to the right (527 > 332).
  EXPECT_FLOAT_EQ(card.rect.Min.x, 368);
  EXPECT_FLOAT_EQ(card.rect.Max.y, 502);
  EXPECT_LT(card.rect.GetWidth(), 140);  // a short text keeps the card narrow
  // The card's text is drawn in the hover-card colour.
  const ProbeText* text = shown.find_text("Short text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->style.colour, rgb(226, 205, 165));
  EXPECT_TRUE(card.rect.Contains(text->rect));
  // The GUI window of the card sits in the tooltip layer at the computed place.
  char name[32];
  std::snprintf(name, sizeof name, "##tip_%08X", card.id);
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Flags & ImGuiWindowFlags_Tooltip);
  EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoMouseInputs);
  expect_vec(window->Pos, card.rect.Min, "window");

  EXPECT_TRUE(hover(ImVec2(100, 100), "Short text").cards.empty());  // not hovered
  gui.no_pointer();
  EXPECT_TRUE(hover(ImVec2(-FLT_MAX, -FLT_MAX), "Short text").cards.empty());
}

TEST_F(HoverCard, ATextTallerThanItsRoomScrollsWithTheWheelOverItsWidget) {
  std::string long_text;
  for (int i = 0; i < 1500; ++i) long_text += std::to_string(i) + " ";
  // Pointer 60 units above the bottom edge: the card opens above with room 502.
  // Beneath the button, a window that could scroll too.
  const auto frame = [&](float wheel) {
    gui.pointer(ImVec2(350, 520));
    ImGui::GetIO().MouseWheel = wheel;
    ProbeRecording recording;
    gui.frame([&] {
      test::GuiHarness::in_window([&] {
        ImGui::SetCursorScreenPos(ImVec2(300, 500));
        ImGui::Button("hover me", ImVec2(100, 40));
        show_tooltip(item_response(), tip_text(long_text));
        ImGui::Dummy(ImVec2(10, 3000));
      });
    });
    return recording.probe();
  };
  frame(0);
  const WidgetProbe top = frame(0);
  ASSERT_EQ(top.cards.size(), 1u);
  const ImRect r = top.cards[0].rect;
  EXPECT_LE(r.GetWidth(), 380);  // wrapped at 380 - 16 less the bar, then shrunk to its rows
  EXPECT_GT(r.GetWidth(), 300);
  EXPECT_FLOAT_EQ(r.GetHeight(), 502 + 16);
  EXPECT_GE(r.Min.y, 0);
  ASSERT_FALSE(top.texts.empty());
  EXPECT_EQ(top.texts.front().text.substr(0, 2), "0 ");
  // Rows past the room are not drawn.
  for (const ProbeText& t : top.texts) EXPECT_LT(t.rect.Min.y, r.Max.y);

  // Three notches down: the card shows later rows; the window beneath stays.
  frame(-3);
  frame(0);
  const WidgetProbe scrolled = frame(0);
  ASSERT_FALSE(scrolled.texts.empty());
  EXPECT_NE(scrolled.texts.front().text, top.texts.front().text);
  EXPECT_FLOAT_EQ(ImGui::FindWindowByName("surface")->Scroll.y, 0);
  // Shown anew, it starts at its top again.
  gui.pointer(ImVec2(100, 100));
  gui.frame([] { test::GuiHarness::in_window([] {}); });
  frame(0);
  EXPECT_EQ(frame(0).texts.front().text, top.texts.front().text);
}

TEST_F(HoverCard, DrawnBodyStaysInsideTheBounds) {
  set_tooltip_bounds(ImRect(0, 0, 420, 560));
  ImRect card;
  for (int i = 0; i < 3; ++i) {
    gui.pointer(ImVec2(350, 520));
    ProbeRecording recording;
    gui.frame([&] {
      test::GuiHarness::in_window([&] {
        ImGui::SetCursorScreenPos(ImVec2(300, 500));
        ImGui::Button("body", ImVec2(100, 40));
        show_tooltip_body(item_response(), [&](float width) {
          // The room to the left, less the margins; once the body is known to be
          // taller than the room, less the scroll bar too.
          EXPECT_FLOAT_EQ(width, 332 - 16 - (i > 1 ? kTipScrollbar : 0));
          for (int line = 0; line < 60; ++line) show_label(tip_text("line " + std::to_string(line)));
        });
      });
    });
    if (i == 0) continue;  // the first frame finds no hovered window yet
    ASSERT_EQ(recording.probe().cards.size(), 1u);
    card = recording.probe().cards[0].rect;
  }
  EXPECT_GE(card.Min.x, 0);
  EXPECT_LE(card.Max.x, 420);
  EXPECT_GE(card.Min.y, 0);
  // Above the pointer, the body cut at the room (520 - 18); with its frame the card
  // is 16 taller than the room, so it is moved down to the top edge.
  EXPECT_FLOAT_EQ(card.GetHeight(), 502 + 16);
  EXPECT_FLOAT_EQ(card.Min.y, 0);
  EXPECT_LE(card.GetWidth(), 332);
}

}  // namespace
}  // namespace korva
