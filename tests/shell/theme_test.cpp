/*
 * Pins the theme's colours and sizes, both in the table of widget states and in the ImGui style it
 * is applied to. The style tests work on local ImGuiStyle objects, so no ImGui context is created
 * here. Applying the theme also leaves a mark that style_has_theme can detect, and applying it
 * again must change nothing.
 */
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/gui_harness.h"

namespace korva {
namespace {

ImVec4 rgb_vec(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

// Compares with a small float tolerance, since channels are divided by 255; the label tells which
// colour failed.
void expect_colour(const ImVec4& got, const ImVec4& want, const char* what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
  EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

// Active differs from Hovered only in its fill. Open mixes two rows: fill and border from Hovered,
// foreground from Inactive, and no expansion.
TEST(Theme, WidgetStatesFollowTheTable) {
  struct Case {
    WidgetState state;
    Colour fill, border, foreground;
    float expansion;
  } cases[] = {
      {WidgetState::NonInteractive, rgb(0, 0, 0), rgb(60, 150, 80), rgb(150, 220, 160), 0},
      {WidgetState::Inactive, rgb(14, 40, 20), rgb(110, 30, 30), rgb(150, 255, 160), 0},
      {WidgetState::Hovered, rgb(20, 58, 28), rgb(180, 50, 45), rgb(200, 255, 205), 1},
      {WidgetState::Active, rgb(26, 76, 36), rgb(180, 50, 45), rgb(200, 255, 205), 1},
      {WidgetState::Open, rgb(20, 58, 28), rgb(180, 50, 45), rgb(150, 255, 160), 0},
  };
  for (const Case& c : cases) {
    const WidgetVisuals& v = widget_visuals(c.state);
    EXPECT_EQ(v.fill, c.fill);
    EXPECT_EQ(v.border.colour, c.border);
    EXPECT_EQ(v.foreground.colour, c.foreground);
    EXPECT_EQ(v.border.width, 1.0f);
    EXPECT_EQ(v.rounding, 3.0f);
    EXPECT_EQ(v.expansion, c.expansion);
  }
}

TEST(Theme, ApplyingMarksTheStyleAndCarriesTheColours) {
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  // ImGui's dark colours have a window background that is not opaque black, so the mark is absent
  // before the theme is applied.
  EXPECT_FALSE(style_has_theme(style));
  apply_theme(style);
  EXPECT_TRUE(style_has_theme(style));
  expect_colour(style.Colors[ImGuiCol_WindowBg], rgb_vec(0, 0, 0), "panel fill");
  expect_colour(style.Colors[ImGuiCol_PopupBg], rgb_vec(10, 16, 12), "window fill");
  expect_colour(style.Colors[ImGuiCol_Border], rgb_vec(80, 190, 105), "window stroke");
  expect_colour(style.Colors[ImGuiCol_Text], rgb_vec(150, 220, 160), "default text");
  expect_colour(style.Colors[ImGuiCol_TextSelectedBg], rgb_vec(26, 76, 36), "selection");
  EXPECT_EQ(style.WindowRounding, 3.0f);
  EXPECT_EQ(style.PopupRounding, 3.0f);
  // The marker is exactly opaque black: a nearly black or see-through fill is lost.
  style.Colors[ImGuiCol_WindowBg].w = 0.99f;
  EXPECT_FALSE(style_has_theme(style));
}

TEST(Theme, ApplyingTwiceEqualsOnceAndKeepsTheStartSpacing) {
  ImGuiStyle once;
  apply_start_spacing(once);
  apply_theme(once);
  ImGuiStyle twice = once;
  apply_theme(twice);
  // Comparing the whole struct catches a field that is scaled or added to instead of set, such as
  // a padding that grows on each call.
  EXPECT_EQ(std::memcmp(&once, &twice, sizeof(ImGuiStyle)), 0);
  EXPECT_EQ(twice.WindowPadding.x, 8.0f);
  EXPECT_EQ(twice.WindowPadding.y, 8.0f);
  EXPECT_FLOAT_EQ(twice.ItemSpacing.y, 4.35f);
  // The start spacing changes only the vertical gap; the horizontal one keeps ImGui's default.
  EXPECT_EQ(twice.ItemSpacing.x, ImGuiStyle().ItemSpacing.x);
}

TEST(Theme, ClearColourIsTransparent) {
  // Alpha must be zero as well, since opaque black would also have zero in its three colour
  // channels.
  for (float c : clear_color()) EXPECT_EQ(c, 0.0f);
}

}  // namespace
}  // namespace korva
