/*
 * Checks the layout and styling of text at two levels. The pure helpers, such as fit_bold_layout,
 * resolve_style and combo_arrow_triangle, are called directly and their results compared with
 * worked numbers. The drawing helpers run inside a GuiHarness frame while a ProbeRecording is
 * alive, and the recorded texts, with their rectangles and styles, are compared once the frame has
 * ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/gui_harness.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"

#include "support/fake_measure.h"

namespace korva {
namespace {

using test::HalfSizeMeasure;

// Leaves size, family and colour unset, so the style seen in a result must have come from the
// defaults.
StyledText unstyled(std::string text) {
  StyledText out;
  out.text = std::move(text);
  return out;
}

TEST(FitBoldText, ShrinksUntilWordsAndHeightFit) {
  struct Case {
    const char* text;
    float width, height;
    float size;
  };
  // HalfSizeMeasure makes a character half the size wide: "Vexor" takes 5 x 12.5 / 2 = 31.25, too
  // wide for 30, while 11.5 gives 28.75 and fits. The expected sizes lie whole units apart between
  // 12.5 and 7.5, and 7.5 is returned even when the text does not fit at that size.
  const Case cases[] = {
      {"", 100, 12.5f, 12.5f},        // one empty line fits half the height exactly
      {"", 100, 12.4f, 11.5f},
      {"Vexor", 100, 50, 12.5f},
      {"Vexor Navy Issue", 50, 100, 12.5f},  // three rows
      {"Vexor Navy Issue", 30, 100, 11.5f},  // "Vexor" is 31.25 wide at 12.5
      {"Supercalifragilistic", 10, 100, 7.5f},  // a word too wide at every size
      {"Vexor", 100, 0, 7.5f},                // no height at all
      {"Vexor Navy Issue", 200, 11, 10.5f},   // one row of 10.5 fits 11
  };
  for (const Case& c : cases) {
    HalfSizeMeasure m;
    const FittedText fit = fit_bold_layout(c.text, c.width, c.height, FontFamily::Bold, rgb(1, 2, 3), m);
    EXPECT_FLOAT_EQ(fit.size, c.size) << c.text << " " << c.width << "x" << c.height;
    // Stops before runs[0] is read; an empty text must still give a run that carries the style.
    ASSERT_FALSE(fit.layout.runs.empty());
    EXPECT_EQ(fit.layout.runs[0].style.family, FontFamily::Bold);
    EXPECT_EQ(fit.layout.runs[0].style.colour, rgb(1, 2, 3));
  }
}

TEST(TextStyles, StyledTextsFillOnlyTheirFields) {
  const StyledText tip = tip_text("hi");
  EXPECT_EQ(tip.colour, rgb(226, 205, 165));
  EXPECT_FALSE(tip.size || tip.family);
  const StyledText title = title_text("LOCAL DATA");
  EXPECT_EQ(title.size, 19.0f);
  EXPECT_EQ(title.colour, rgb(150, 255, 150));
  EXPECT_FALSE(title.family);
  const StyledText plain = style_text(12, false, "x", rgb(9, 9, 9));
  EXPECT_FALSE(plain.family);
  EXPECT_EQ(style_text(12, true, "x", rgb(9, 9, 9)).family, bold_family());
  EXPECT_EQ(bold_font(13).size, 13.0f);

  RunStyle defaults;
  defaults.colour = rgb(5, 5, 5);
  // The title's own size wins over the default, while its unset family falls back to the one
  // RunStyle starts with.
  const RunStyle resolved = resolve_style(title, defaults);
  EXPECT_EQ(resolved.size, 19.0f);
  EXPECT_EQ(resolved.family, FontFamily::Proportional);
  EXPECT_EQ(resolve_style(unstyled("x"), defaults).colour, rgb(5, 5, 5));
}

TEST(TextStyles, ComboArrowTriangle) {
  // Both triangles keep 2 units inside the 10 x 10 box. Flipping swaps y 2 and y 8 but keeps the
  // order of the points, which the loop compares by index.
  const auto down = combo_arrow_triangle(ImVec2(0, 0), ImVec2(10, 10), false);
  const auto up = combo_arrow_triangle(ImVec2(0, 0), ImVec2(10, 10), true);
  const ImVec2 want_down[] = {{2, 2}, {8, 2}, {5, 8}};
  const ImVec2 want_up[] = {{2, 8}, {8, 8}, {5, 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(down[i].x, want_down[i].x);
    EXPECT_FLOAT_EQ(down[i].y, want_down[i].y);
    EXPECT_FLOAT_EQ(up[i].x, want_up[i].x);
    EXPECT_FLOAT_EQ(up[i].y, want_up[i].y);
  }
}

TEST(TextStyles, PriceRowPiecesAndColours) {
  test::GuiHarness gui;
  struct Case {
    double value;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {{950.0, {"950.00", "ISK"}}, {1500000.0, {"1.50", "M", "ISK"}}};
  for (const Case& c : cases) {
    ProbeRecording recording;
    gui.frame([&] { test::GuiHarness::in_window([&] { show_isk_price(c.value); }); });
    const auto& texts = recording.probe().texts;
    ASSERT_EQ(texts.size(), c.pieces.size()) << c.value;
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].text, c.pieces[i]);
    EXPECT_EQ(texts.front().style.colour, rgb(90, 235, 110));
    EXPECT_EQ(texts.front().style.size, 15.0f);
    EXPECT_EQ(texts.back().style.colour, rgb(120, 190, 255));
    EXPECT_EQ(texts.back().style.size, 12.0f);
    EXPECT_EQ(texts.back().style.family, FontFamily::Proportional);
    // Side by side: no spacing before the letter, 4 units before "ISK", one bottom line.
    for (std::size_t i = 1; i < texts.size(); ++i) {
      const float gap = texts[i].rect.Min.x - texts[i - 1].rect.Max.x;
      // With three pieces the gap is 0 at i = 1 and 4 at i = 2; with two pieces i = 1 is already
      // the last.
      EXPECT_NEAR(gap, i + 1 == texts.size() ? 4.0f : 0.0f, 0.01f) << texts[i].text;
      EXPECT_FLOAT_EQ(texts[i].rect.Max.y, texts[0].rect.Max.y);
    }
  }
}

TEST(TextStyles, LabelsWrapAtTheAvailableWidth) {
  test::GuiHarness gui;
  ProbeRecording recording;
  ImVec2 size;
  gui.frame([&] {
    test::GuiHarness::in_window([&] {
      ImGui::BeginChild("narrow", ImVec2(120, 400));
      ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(rgb(7, 8, 9)));
      show_label(unstyled("several words that cannot share one row of this width"));
      ImGui::PopStyleColor();
      // Read before EndChild, which makes the child window itself the last item.
      size = ImGui::GetItemRectSize();
      ImGui::EndChild();
    });
  });
  const auto& texts = recording.probe().texts;
  ASSERT_GT(texts.size(), 2u);
  EXPECT_EQ(texts[0].style.colour, rgb(7, 8, 9));  // the GUI's text colour is the default
  EXPECT_EQ(texts[0].style.size, 15.0f);
  for (const ProbeText& t : texts) EXPECT_LE(t.rect.Max.x, 120.5f) << t.text;
  EXPECT_LE(size.x, 120);
  // Holds only if each recorded text is one full row: three rows give 45.
  EXPECT_FLOAT_EQ(size.y, 15.0f * texts.size());
}

}  // namespace
}  // namespace korva
