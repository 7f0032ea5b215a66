#include "text/font_registry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "data_pack/data_pack.h"
#include "support/gui_harness.h"
#include "text/rich_text_paint.h"
#include "text/text_scan.h"

extern "C" {
extern const std::uint8_t korva_font_sans_begin[];
extern const std::uint8_t korva_font_sans_end[];
extern const std::uint8_t korva_font_mono_begin[];
extern const std::uint8_t korva_font_mono_end[];
}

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
  EXPECT_EQ(font_for(FontFamily::Bold, 12.4f), font_for(FontFamily::Bold, 12));
  EXPECT_EQ(font_for(FontFamily::Bold, 12.5f), font_for(FontFamily::Bold, 13));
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

// A family's faces as FreeType reads them, in the order the font takes glyphs from.
class FaceSet {
 public:
  explicit FaceSet(FontFamily family) {
    FT_Init_FreeType(&library_);
    const std::string entry(font_family_pack_entry(family));
    if (!entry.empty()) open(data_pack().at(entry).data(), data_pack().at(entry).size());
    if (family == FontFamily::Monospace)
      open(korva_font_mono_begin, static_cast<std::size_t>(korva_font_mono_end - korva_font_mono_begin));
    open(korva_font_sans_begin, static_cast<std::size_t>(korva_font_sans_end - korva_font_sans_begin));
  }
  ~FaceSet() {
    for (FT_Face f : faces_) FT_Done_Face(f);
    FT_Done_FreeType(library_);
  }
  // The advance of `c` at `size` pixels as the face sets it, unhinted.
  std::optional<float> advance(char32_t c, float size) const {
    for (FT_Face f : faces_) {
      const FT_UInt index = FT_Get_Char_Index(f, c);
      if (index == 0) continue;
      FT_Size_RequestRec request{};
      request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
      request.height = static_cast<FT_Long>(std::lround(size * 64));
      FT_Request_Size(f, &request);
      FT_Load_Glyph(f, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      return static_cast<float>(f->glyph->linearHoriAdvance) / 65536.0f;
    }
    return std::nullopt;
  }

 private:
  void open(const std::uint8_t* bytes, std::size_t size) {
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(library_, bytes, static_cast<FT_Long>(size), 0, &f) == 0) faces_.push_back(f);
  }
  FT_Library library_ = nullptr;
  std::vector<FT_Face> faces_;
};

// A line of 60 characters laid out and painted by the program's text layer at every
// size the views draw: each letter advances as the face does at that size (within a
// small fraction of a pixel), is painted where its advance puts it, and no space
// comes out narrower than half the face's space.
TEST(FontRegistry, LettersAreSetAtTheFacesOwnAdvanceAtEveryDrawnSize) {
  const std::string line = "Amarr unusual superior durability most FERNITE CARBIDE Damag";
  ASSERT_EQ(line.size(), 60u);
  struct Case {
    FontFamily family;
    std::vector<float> sizes;
  } cases[] = {
      {FontFamily::Proportional, {11, 12, 13, 13.5f, 14, 15, 16, 17, 20, 24}},
      {FontFamily::Bold, {7.5f, 8.5f, 9.5f, 10.5f, 11, 11.5f, 12.5f, 13, 15, 16, 20}},
      {FontFamily::Monospace, {11, 12, 13}},
      {FontFamily::Tabs, {15}},
  };
  test::GuiHarness gui;
  for (const Case& c : cases) {
    const FaceSet faces(c.family);
    for (float size : c.sizes) {
      SCOPED_TRACE(std::string(font_family_name(c.family)) + " at " + std::to_string(size));
      const TextLayout layout = layout_gui_text(plain_rich_text(line, RunStyle{c.family, size, rgb(255, 255, 255)}));
      ASSERT_EQ(layout.rows.size(), 1u);
      GuiTextMeasure measure;
      const std::vector<LaidGlyph> glyphs = row_glyphs(layout, layout.rows[0], measure);
      ASSERT_EQ(glyphs.size(), line.size());
      const float space = faces.advance(U' ', size).value_or(0);
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::optional<float> face = faces.advance(glyphs[i].c, size);
        ASSERT_TRUE(face);
        EXPECT_NEAR(glyphs[i].advance, *face, 0.05f) << "'" << static_cast<char>(glyphs[i].c) << "' at " << i;
        if (i + 1 < glyphs.size()) { EXPECT_NEAR(glyphs[i + 1].x - glyphs[i].x, *face, 0.05f) << i; }
        if (glyphs[i].c == U' ') { EXPECT_GE(glyphs[i].advance, space * 0.5f); }
      }
      // Painted at a fractional origin, each letter's quad stands at the pen its
      // advance gives it (its left bearing aside), not at a rounded one.
      const ImVec2 origin(10.37f, 20);
      std::vector<float> quad_left;
      gui.frame([&] {
        test::GuiHarness::in_window([&] {
          ImDrawList& list = *ImGui::GetWindowDrawList();
          const int first = list.VtxBuffer.Size;
          paint_text_layout(list, origin, layout);
          for (int v = first; v + 3 < list.VtxBuffer.Size; v += 4) quad_left.push_back(list.VtxBuffer[v].pos.x);
        });
      });
      ImFont* font = font_for(c.family, size);
      const float scale = size / font->FontSize;
      std::size_t q = 0;
      for (const LaidGlyph& g : glyphs) {
        if (is_white_space(g.c)) continue;
        const ImFontGlyph* drawn = font->FindGlyph(static_cast<ImWchar>(g.c));
        ASSERT_NE(drawn, nullptr);
        if (!drawn->Visible) continue;
        ASSERT_LT(q, quad_left.size());
        EXPECT_NEAR(quad_left[q] - drawn->X0 * scale, origin.x + g.x, 0.01f) << "'" << static_cast<char>(g.c) << "'";
        ++q;
      }
    }
  }
}

// On a desktop at 150 % or 200 % every font is baked at its size in the display's
// pixels (letters drawn from glyphs of that many pixels, sharp) and shown at its size
// in points: the toolkit's own text size and every line's width in points are those
// of 100 %. A change of scale bakes again and keeps the default font's family and size.
TEST(FontRegistry, FontsAreBakedAtTheDisplaysPixelsAndSetInPoints) {
  const std::string line = "Amarr unusual superior durability 1,234.56 ISK";
  struct Width {
    FontFamily family;
    float size;
    float width;   // at 100 %
    float height;  // of the 'H' glyph's picture at 100 %
  };
  std::vector<Width> at_one;
  {
    ImFontAtlas atlas;
    install_fonts(atlas, data_pack(), 1.0f);
    for (FontFamily family : kAllFamilies) {
      for (float size : baked_font_sizes(family)) {
        ImFont* font = font_for(family, size);
        const ImFontGlyph* h = font->FindGlyph('H');
        at_one.push_back({family, size, font->CalcTextSizeA(size, FLT_MAX, 0, line.c_str()).x, h->Y1 - h->Y0});
      }
    }
  }
  for (const float scale : {1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    ImFontAtlas atlas;
    install_fonts(atlas, data_pack(), scale);
    EXPECT_EQ(fonts_pixels_per_point(), scale);
    for (const Width& w : at_one) {
      SCOPED_TRACE(std::string(font_family_name(w.family)) + " " + std::to_string(w.size));
      ImFont* font = font_for(w.family, w.size);
      EXPECT_EQ(font->FontSize, std::round(w.size * scale));
      EXPECT_FLOAT_EQ(font->FontSize * font->Scale, w.size);
      EXPECT_NEAR(font->CalcTextSizeA(w.size, FLT_MAX, 0, line.c_str()).x, w.width, 0.05f);
      const ImFontGlyph* h = font->FindGlyph('H');
      // Hinting moves an edge by a pixel at the small sizes.
      EXPECT_GE(h->Y1 - h->Y0, w.height * scale * 0.8f);
      EXPECT_LE(h->Y1 - h->Y0, w.height * scale * 1.2f);
    }
    ImFont* kept = font_for(FontFamily::Bold, 13);
    ASSERT_TRUE(rebake_fonts(atlas, 1.0f, kept));
    EXPECT_EQ(kept, font_for(FontFamily::Bold, 13));
    EXPECT_EQ(kept->FontSize, 13);
  }
  // Back to the pack's fonts for the other tests.
  install_fonts(test::shared_font_atlas(), data_pack());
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
