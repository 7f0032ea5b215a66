#include "shell/font_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/gui_harness.h"
#include "shell/pack/data_pack.h"

namespace korva {
namespace {

constexpr FontFamily kAllFamilies[] = {FontFamily::Proportional, FontFamily::Monospace, FontFamily::Tabs,
                                       FontFamily::Headers,      FontFamily::Ticker,    FontFamily::Bold};

TEST(FontRegistry, NearestBakedSizeRoundsToTheClosestAndTiesUp) {
  const float sizes[] = {11, 13, 15, 20};
  struct Case {
    float asked, baked;
  } cases[] = {{1, 11}, {11, 11}, {11.9f, 11}, {12, 13}, {14, 15}, {16, 15}, {17.5f, 20}, {19, 20}, {99, 20}};
  for (const Case& c : cases) EXPECT_EQ(nearest_baked_size(sizes, c.asked), c.baked) << c.asked;
}

TEST(FontRegistry, TextStylesAreTheFiveSizes) {
  struct Case {
    TextStyle style;
    float size;
    FontFamily family;
  } cases[] = {{TextStyle::Heading, 24, FontFamily::Proportional},
               {TextStyle::Body, 15, FontFamily::Proportional},
               {TextStyle::Button, 15, FontFamily::Proportional},
               {TextStyle::Small, 11, FontFamily::Proportional},
               {TextStyle::Monospace, 13, FontFamily::Monospace}};
  for (const Case& c : cases) {
    EXPECT_EQ(text_style(c.style).size, c.size);
    EXPECT_EQ(text_style(c.style).family, c.family);
  }
}

TEST(FontRegistry, PackFontsAreBakedPerFamilyAndSize) {
  test::shared_font_atlas();
  std::vector<ImFont*> seen;
  for (FontFamily family : kAllFamilies) {
    EXPECT_TRUE(font_family_loaded(family)) << font_family_name(family);
    for (float size : baked_font_sizes(family)) {
      ImFont* font = font_for(family, size);
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(font->FontSize, size);
      for (ImFont* other : seen) EXPECT_NE(font, other) << font_family_name(family) << " " << size;
      seen.push_back(font);
    }
  }
  // Sizes between baked ones answer with the nearest baked font.
  EXPECT_EQ(font_for(FontFamily::Bold, 12.4f), font_for(FontFamily::Bold, 12.5f));
  EXPECT_EQ(font_for(TextStyle::Monospace), font_for(FontFamily::Monospace, 13));
}

TEST(FontRegistry, GlyphsCoverTheDatabaseScriptsInEveryFamily) {
  test::shared_font_atlas();
  // Latin-1, Latin Extended, Greek, Cyrillic, punctuation, arrows, symbols.
  const ImWchar glyphs[] = {0x00E9, 0x0160, 0x01FF, 0x03A9, 0x0416, 0x2014, 0x2026, 0x2192, 0x25B2, 0x2605};
  for (FontFamily family : kAllFamilies) {
    ImFont* font = font_for(family, baked_font_sizes(family).front());
    for (ImWchar g : glyphs) {
      EXPECT_NE(font->FindGlyphNoFallback(g), nullptr) << font_family_name(family) << " U+" << std::hex << g;
    }
  }
}

TEST(FontRegistry, GeneraltextGlyphsSitLowerByAFractionOfTheSize) {
  test::shared_font_atlas();
  ImFont* body = font_for(FontFamily::Proportional, 15);
  ASSERT_GE(body->ConfigDataCount, 2);  // generaltext, then the built-in sans behind it
  EXPECT_NEAR(body->ConfigData[0].GlyphOffset.y, 0.9f, 1e-4f);
  EXPECT_EQ(body->ConfigData[1].GlyphOffset.y, 0.0f);
  EXPECT_EQ(font_for(FontFamily::Bold, 15)->ConfigData[0].GlyphOffset.y, 0.0f);
}

TEST(FontRegistry, MonospaceAdvancesAreEqual) {
  test::shared_font_atlas();
  ImFont* mono = font_for(FontFamily::Monospace, 13);
  EXPECT_EQ(mono->FindGlyph('i')->AdvanceX, mono->FindGlyph('W')->AdvanceX);
  ImFont* prop = font_for(FontFamily::Proportional, 13);
  EXPECT_LT(prop->FindGlyph('i')->AdvanceX, prop->FindGlyph('W')->AdvanceX);
}

TEST(FontRegistry, APackWithoutFontsFallsBackToTheBuiltInFaces) {
  ImFontAtlas atlas;
  DataPack empty;
  empty["assets/ui/frame.png"] = Bytes{1, 2, 3};
  install_fonts(atlas, empty);
  EXPECT_TRUE(font_family_loaded(FontFamily::Proportional));
  EXPECT_TRUE(font_family_loaded(FontFamily::Monospace));
  for (FontFamily family : {FontFamily::Tabs, FontFamily::Headers, FontFamily::Ticker, FontFamily::Bold}) {
    EXPECT_FALSE(font_family_loaded(family));
    EXPECT_EQ(font_for(family, 15), font_for(FontFamily::Proportional, 15));
  }
  ImFont* body = font_for(FontFamily::Proportional, 15);
  EXPECT_EQ(body->ConfigData[0].GlyphOffset.y, 0.0f);
  EXPECT_NE(body->FindGlyphNoFallback(0x0416), nullptr);
  // Back to the pack's fonts for the other tests.
  install_fonts(test::shared_font_atlas(), data_pack());
}

}  // namespace
}  // namespace korva
