/*
 * Tests which pack image is chosen and at what size, then how it is drawn. fit_image_size and
 * type_icon_path are called directly; the rest runs through the PackImageGui fixture, which draws
 * frames and reads a ProbeRecording for the images, texts and cards they produced. Image bytes are
 * registered under their asset URI before the frame that shows them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/gui_harness.h"
#include "support/png_bytes.h"
#include "text/widget_probe.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/tooltip.h"

namespace korva {
namespace {

using test::png_of;

TEST(PackImages, FitKeepsTheAspect) {
  // The longer side is scaled to the asked size and the other by the same factor: 300 x 100 at 30
  // has factor 0.1 and gives 30 x 10. Small images grow as well, and 0 x 0, which has no aspect,
  // gives the full square.
  const struct {
    float w, h, size;
    ImVec2 shown;
  } cases[] = {
      {64, 32, 20, {20, 10}}, {32, 64, 20, {10, 20}}, {8, 8, 30, {30, 30}}, {0, 0, 22, {22, 22}}, {300, 100, 30, {30, 10}},
  };
  for (const auto& c : cases) {
    const ImVec2 s = fit_image_size(c.w, c.h, c.size);
    EXPECT_FLOAT_EQ(s.x, c.shown.x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(s.y, c.shown.y) << c.w << "x" << c.h;
  }
}

TEST(PackImages, TypeIconFallbacks) {
  TypeMap types;
  types[34] = TypeInfo{"Tritanium", "", 18};
  types[35] = TypeInfo{"Pyerite", "", 0};
  struct Case {
    std::uint64_t id;
    std::set<std::string> packed;
    const char* path;
  };
  const Case cases[] = {
      {34, {"types/34.png", "types/group_18.png"}, "types/34.png"},  // own icon first
      {34, {"types/group_18.png"}, "types/group_18.png"},
      {34, {}, "types/34.png"},                                      // neither: its own path
      {35, {"types/group_0.png"}, "types/35.png"},                   // group 0 is no group
      {99, {"types/group_18.png"}, "types/99.png"},                  // unknown id
  };
  for (const Case& c : cases) {
    // The set holds std::string and has no transparent comparator, so the string_view must be
    // copied into a string for the lookup.
    const auto packed = [&](std::string_view p) { return c.packed.count(std::string(p)) > 0; };
    EXPECT_EQ(type_icon_path(types, c.id, packed), c.path) << c.id;
  }
}

// The tooltip bounds are set through a free function, not on the harness, so TearDown puts the
// unbounded rectangle back for the tests that follow.
class PackImageGui : public ::testing::Test {
 protected:
  void SetUp() override { set_tooltip_bounds(ImRect(0, 0, 895, 1008)); }
  void TearDown() override { set_tooltip_bounds(unbounded_rect()); }
  test::GuiHarness gui;
};

TEST_F(PackImageGui, ImagesAreShownAtTheirFittedSize) {
  register_image_bytes(pack_asset_uri("test/wide.png"), png_of(64, 32));
  ProbeRecording recording;
  Response wide, missing;
  gui.frame([&] {
    test::GuiHarness::in_window([&] {
      wide = show_pack_image(pack_image("test/wide.png", 20));
      missing = show_pack_image(pack_image("test/none.png", 20));
    });
  });
  const auto& images = recording.probe().images;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].path, "test/wide.png");
  EXPECT_FLOAT_EQ(images[0].rect.GetWidth(), 20);
  EXPECT_FLOAT_EQ(images[0].rect.GetHeight(), 10);
  EXPECT_EQ(images[1].path, "test/none.png");  // drawn as the placeholder, at the size
  // Only the larger side is checked, so the placeholder may have any aspect.
  EXPECT_FLOAT_EQ(std::max(images[1].rect.GetWidth(), images[1].rect.GetHeight()), 20);
  EXPECT_NE(wide.id, missing.id);
  EXPECT_NE(wide.id, 0u);
}

TEST_F(PackImageGui, FactionIconCard) {
  TextMap texts;
  texts["Mordu's Legion"] = "Mercenaries. They fight for pay.";
  auto hover_icon = [&](const std::string& faction) {
    WidgetProbe last;
    // Dear ImGui picks the hovered window from those of earlier frames, so a first frame alone
    // cannot see the hover. Each round has its own recording, and the last one is what the caller
    // gets.
    for (int i = 0; i < 3; ++i) {
      gui.pointer(ImVec2(105, 105));
      ProbeRecording recording;
      gui.frame([&] {
        test::GuiHarness::in_window([&] {
          ImGui::SetCursorScreenPos(ImVec2(100, 100));
          show_faction_icon(faction, 30, texts);
        });
      });
      last = recording.probe();
    }
    return last;
  };

  const WidgetProbe legion = hover_icon("Mordu's Legion");
  ASSERT_EQ(legion.images.size(), 1u);
  // The path is the name in lower case, with an underscore for the space and the apostrophe
  // dropped.
  EXPECT_EQ(legion.images[0].path, "factions/mordus_legion.png");
  ASSERT_EQ(legion.cards.size(), 1u);
  const ProbeText* name = legion.find_text("Mordu's Legion");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->style.colour, theme().strong_text);
  const ProbeText* first = legion.find_text("Mercenaries.");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->style.colour, rgb(226, 205, 165));
  ASSERT_NE(legion.find_text("They fight for pay."), nullptr);
  // Screen y grows downwards, so the description has to start below the name.
  EXPECT_GT(first->rect.Min.y, name->rect.Min.y);

  const WidgetProbe unknown = hover_icon("Nobody");
  ASSERT_EQ(unknown.cards.size(), 1u);
  EXPECT_EQ(unknown.texts.size(), 1u);  // the name alone
  EXPECT_EQ(unknown.images[0].path, "factions/nobody.png");
}

TEST_F(PackImageGui, EmptyTileFillsTheWidth) {
  // Whole-unit spacing: the GUI floors the cursor after each item, so a fractional
  // spacing would move the measured bottom edge by its fraction.
  ImGui::GetStyle().ItemSpacing.y = 4;
  ImVec2 size;
  gui.frame([&] {
    test::GuiHarness::in_window([&] {
      ImGui::BeginChild("cell", ImVec2(150, 200));
      draw_empty_tile();
      // Taken while the child is still open: after EndChild the last item would be the 150 x 200
      // child, not the tile.
      size = ImGui::GetItemRectSize();
      ImGui::EndChild();
    });
  });
  EXPECT_FLOAT_EQ(size.x, 150);
  EXPECT_FLOAT_EQ(size.y, 66);
}

}  // namespace
}  // namespace korva
