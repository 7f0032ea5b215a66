/*
 * Lays out styled text with the GUI's fonts and checks both the measured sizes and the vertices
 * that painting produces, all inside real GUI frames. Measuring needs only a running frame, while
 * painting also needs a current window, because the helper reads that window's draw list. Painted
 * results are compared by vertex count, position and colour, at four vertices per quad.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/gui_harness.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"

namespace korva {
namespace {

// Paints into the current window's list and returns the vertices it added.
std::vector<ImDrawVert> painted(const TextLayout& layout, ImVec2 origin) {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  // The window's list may already hold vertices, so the size before painting marks where this
  // call's own begin. They are copied out because a later paint can grow the buffer and move its
  // storage.
  const int first = list.VtxBuffer.Size;
  paint_text_layout(list, origin, layout);
  return std::vector<ImDrawVert>(list.VtxBuffer.Data + first, list.VtxBuffer.Data + list.VtxBuffer.Size);
}

TEST(RichTextPaint, MeasuresLikeTheGuiFonts) {
  test::GuiHarness gui;
  gui.frame([&] {
    for (FontFamily family : {FontFamily::Proportional, FontFamily::Bold, FontFamily::Headers}) {
      for (float size : {11.0f, 13.0f, 15.0f, 19.0f}) {
        const char* text = "Angel Extravaganza, 1,234.50 ISK";
        // No family is passed here, so only the height and the single row are checked for this
        // layout, not its width.
        const TextLayout layout = layout_text_line(text, size, rgb(1, 1, 1));
        RunStyle style;
        style.family = family;
        style.size = size;
        const TextLayout in_family = layout_gui_text(plain_rich_text(text, style));
        ImFont* font = run_font(family, size);
        const ImVec2 want = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
        EXPECT_NEAR(in_family.size.x, want.x, 0.01f) << int(family) << " " << size;
        EXPECT_FLOAT_EQ(in_family.size.y, want.y);
        EXPECT_FLOAT_EQ(layout.size.y, size);
        EXPECT_EQ(layout.rows.size(), 1u);
      }
    }
  });
}

TEST(RichTextPaint, ItalicsSlantAndUnderlinesDraw) {
  test::GuiHarness gui;
  gui.frame([&] {
    test::GuiHarness::in_window([&] {
      RunStyle upright;
      upright.size = 15;
      RunStyle slanted = upright;
      slanted.italic = true;
      RunStyle underlined = upright;
      underlined.underline = true;
      underlined.colour = rgb(120, 180, 230);

      const auto a = painted(layout_gui_text(plain_rich_text("I", upright)), ImVec2(100, 100));
      const auto b = painted(layout_gui_text(plain_rich_text("I", slanted)), ImVec2(100, 100));
      ASSERT_EQ(a.size(), 4u);  // one glyph quad
      ASSERT_EQ(b.size(), a.size());
      // Same rows, shifted right the more the higher above the baseline.
      float top_shift = 0, bottom_shift = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_FLOAT_EQ(a[i].pos.y, b[i].pos.y);
        const float shift = b[i].pos.x - a[i].pos.x;
        // The row starts at y 100 and is 15 tall, so a limit of 105 separates the quad's top
        // corners from its bottom ones.
        if (a[i].pos.y < 105) top_shift = shift;
        else bottom_shift = shift;
      }
      EXPECT_GT(top_shift, 1.5f);
      EXPECT_LT(bottom_shift, top_shift);

      // The underline adds a line in the run's colour along the row's bottom.
      const TextLayout line = layout_gui_text(plain_rich_text("link", underlined));
      const auto c = painted(line, ImVec2(100, 200));
      const auto plain = painted(layout_gui_text(plain_rich_text("link", upright)), ImVec2(100, 200));
      ASSERT_EQ(c.size(), plain.size() + 4);
      // The bar is expected after the glyphs, so its quad is the last four vertices.
      const ImDrawVert* bar = &c[c.size() - 4];
      EXPECT_EQ(bar->col, to_imu32(rgb(120, 180, 230)));
      EXPECT_NEAR(bar->pos.y, 200 + line.size.y, 2.0f);
    });
  });
}

TEST(RichTextPaint, OnlyVisibleRowsArePainted) {
  test::GuiHarness gui;
  std::string many;
  // Each of the 20000 lines ends in a line feed, and the last one opens an empty row, hence 20001
  // rows.
  for (int i = 0; i < 20000; ++i) many += "row " + std::to_string(i) + "\n";
  const RichText rich = plain_rich_text(many, RunStyle{});
  gui.frame([&] {
    test::GuiHarness::in_window([&] {
      const TextLayout layout = layout_gui_text(rich, 400);
      ASSERT_EQ(layout.rows.size(), 20001u);
      const auto vertices = painted(layout, ImVec2(0, -15.0f * 10000));  // row 10000 at the top
      // The display shows about 1008 / 15 rows of up to 9 glyphs.
      EXPECT_GT(vertices.size(), 60u * 4);
      // 70 * 9 * 4 is 2520 vertices; painting every row would add at least 20000 * 4 * 4 = 320000.
      EXPECT_LT(vertices.size(), 70u * 9 * 4);
    });
  });
}

}  // namespace
}  // namespace korva
