// The themed combo box: where its list opens and how tall it grows, and the face's
// own text size and colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "support/gui_harness.h"
#include "support/tab_walk_fixture.h"
#include "text/text_styles.h"
#include "ui/theme.h"
#include "ui/themed.h"

namespace korva {
namespace {

TEST(ComboListPlacement, FitsBelowThenAboveThenTheLargerRoom) {
  struct Case {
    const char* what;
    float box_top, box_bottom, area_top, area_bottom, max_height;
    float height;
    bool above;
  };
  const Case cases[] = {
      {"room below", 100, 123, 0, 1008, 320, 320, false},
      {"a taller list still fits below", 100, 123, 0, 1008, 600, 600, false},
      {"exactly the room below", 0, 23, 0, 343, 320, 320, false},
      {"no room below, room above", 800, 823, 0, 1008, 320, 320, true},
      {"fits neither side: the larger room, below", 400, 423, 0, 1008, 600, 585, false},
      {"fits neither side: the larger room, above", 600, 623, 0, 1008, 700, 600, true},
      {"equal rooms go below", 100, 200, 0, 300, 150, 100, false},
      {"a box under the area opens above", 1100, 1123, 0, 1008, 320, 320, true},
      {"no room at all", 0, 23, 0, 23, 320, 0, false},
      {"an area that starts lower", 150, 173, 100, 500, 400, 327, false},
  };
  for (const Case& c : cases) {
    const ComboListPlacement p = place_combo_list(c.box_top, c.box_bottom, c.area_top, c.area_bottom, c.max_height);
    EXPECT_FLOAT_EQ(p.max_height, c.height) << c.what;
    EXPECT_EQ(p.above, c.above) << c.what;
  }
}

TEST(ComboBoxWidth, GrowsOnlyWhenAskedAndNeeded) {
  struct Case {
    const char* what;
    float width, face, height;
    bool grow;
    float want;
  };
  // Beside the face: 8 of padding, 2 of gap, the arrow (60 % of the height) and 6.
  const Case cases[] = {
      {"a face that fits", 170, 100, 24, true, 170},
      {"a wide face widens the box", 170, 146.8f, 24, true, 8 + 146.8f + 2 + 14.4f + 6},
      {"exactly the room", 170, 139.6f, 24, true, 170},
      {"a wide face without growing is cut", 170, 146.8f, 24, false, 170},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(combo_box_width(c.width, c.face, c.height, c.grow), c.want) << c.what;
}

// A combo box at the top left of the display holding `entries` entries.
void combo_with(int entries, const ComboOptions& options, const char* face = "face") {
  test::GuiHarness::in_window([&] {
    if (!begin_themed_combo("combo", face, 200, paint_combo_arrow, options)) return;
    for (int i = 0; i < entries; ++i) themed_combo_item("entry " + std::to_string(i), false);
    end_themed_combo();
  });
}

float open_list_height(int entries, const ComboOptions& options) {
  test::GuiHarness gui;
  const auto draw = [&] { combo_with(entries, options); };
  gui.click(ImVec2(100, 10), draw);
  gui.frame(draw);
  gui.frame(draw);
  const std::vector<ImRect> popups = test::shown_popups();
  return popups.size() == 1 ? popups.front().GetHeight() : -1.0f;
}

TEST(ThemedCombo, ListGrowsToItsOwnMaximum) {
  ComboOptions tall;
  tall.max_list_height = 600;
  ComboOptions short_list;
  short_list.max_list_height = 400;
  EXPECT_FLOAT_EQ(open_list_height(60, {}), kComboListHeight);
  EXPECT_FLOAT_EQ(open_list_height(60, tall), 600);
  EXPECT_FLOAT_EQ(open_list_height(60, short_list), 400);
  // A short list is as tall as its entries under any maximum.
  const float five = open_list_height(5, tall);
  EXPECT_GT(five, 0);
  EXPECT_LT(five, kComboListHeight);
  EXPECT_FLOAT_EQ(open_list_height(5, {}), five);
}

// The box of the vertices drawn in `colour` in the last frame's "surface" window.
ImRect vertices_in(Colour colour) {
  ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  const ImU32 col = to_imu32(colour);
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == col) box.Add(v.pos);
  return box;
}

TEST(ThemedCombo, FaceTakesItsOwnSizeAndColour) {
  test::GuiHarness gui;
  gui.no_pointer();
  ComboOptions strong;
  strong.face_size = 16;
  strong.face_colour = theme().strong_text;
  gui.frame([&] { combo_with(0, strong, "Hg"); });
  const ImRect big = vertices_in(theme().strong_text);
  const ImRect box(0, 0, 200, 16 + 3 * 2 + 2);  // the text, the padding and the border
  ASSERT_LT(big.Min.x, big.Max.x) << "no face drawn in the strong colour";
  EXPECT_TRUE(box.Contains(big));
  // The default face: the state's text colour at the button size, a smaller glyph box.
  gui.frame([&] { combo_with(0, {}, "Hg"); });
  EXPECT_FALSE(vertices_in(theme().strong_text).GetWidth() > 0);
  const ImRect normal = vertices_in(theme().inactive.foreground.colour);
  ASSERT_LT(normal.Min.x, normal.Max.x);
  EXPECT_GT(big.GetHeight(), normal.GetHeight());
  EXPECT_GT(big.GetWidth(), normal.GetWidth());
}

TEST(ThemedCombo, AGrowingBoxShowsAWideFaceWhole) {
  test::GuiHarness gui;
  gui.no_pointer();
  const char* wide = "WWWWWWWWWWWWWWWWWW..";
  ComboOptions grow;
  grow.face_colour = theme().strong_text;
  grow.grow_to_face = true;
  ComboOptions cut = grow;
  cut.grow_to_face = false;
  gui.frame([&] { combo_with(0, cut, wide); });
  const ImRect clipped = vertices_in(theme().strong_text);
  gui.frame([&] { combo_with(0, grow, wide); });
  const ImRect whole = vertices_in(theme().strong_text);
  const ImRect arrow = vertices_in(kComboArrowColour);
  EXPECT_GT(whole.Max.x, clipped.Max.x);
  EXPECT_GT(arrow.Min.x, 200);  // the arrow moved right with the box's edge
  EXPECT_LT(whole.Max.x, arrow.Min.x);
}

}  // namespace
}  // namespace korva
