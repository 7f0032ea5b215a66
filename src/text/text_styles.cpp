/*
 * Turns texts with optional size, family and colour into run styles, and run styles into layouts
 * shown in the current ImGui window. A styled text carries just the fields it fixes; resolve_style
 * fills the rest from the label defaults when show_label draws it. The shrinking name instead lays
 * its text out again at each smaller size and adds the layout it stops at. The price row measures
 * its pieces first, reserves one item for them and then paints them into it.
 */
#include "text/text_styles.h"

#include <algorithm>

#include "data_pack/data_pack.h"
#include "text/number_format.h"
#include "text/rich_text_paint.h"
#include "text/text_scan.h"
#include "text/widget_probe.h"

namespace korva {
namespace {

constexpr float kPriceUnitSize = 12.0f;
constexpr float kComboArrowShare = 0.6f;

}  // namespace

StyledText tip_text(std::string_view text) { return tip_text_owned(std::string(text)); }

StyledText tip_text_owned(std::string text) {
  StyledText out;
  out.text = std::move(text);
  out.colour = kTipTextColour;
  return out;
}

StyledText title_text(std::string_view text) {
  StyledText out;
  out.text = std::string(text);
  out.size = kTitleSize;
  out.colour = kTitleColour;
  return out;
}

StyledText style_text(float size, bool bold, std::string_view text, Colour colour) {
  StyledText out;
  out.text = std::string(text);
  out.size = size;
  out.colour = colour;
  // Left unset when not bold, so the defaults given to resolve_style decide the family.
  if (bold) out.family = bold_family();
  return out;
}

FontFamily bold_family() { return pack_has_asset("fonts/boldtext.ttf") ? FontFamily::Bold : FontFamily::Proportional; }

TextStyleSpec bold_font(float size) { return TextStyleSpec{size, bold_family()}; }

RunStyle resolve_style(const StyledText& text, const RunStyle& defaults) {
  RunStyle style = defaults;
  if (text.size) style.size = *text.size;
  if (text.family) style.family = *text.family;
  if (text.colour) style.colour = *text.colour;
  return style;
}

RunStyle label_defaults() {
  RunStyle style;
  // Read at each call, so a text colour pushed around the label takes effect.
  style.colour = from_imvec4(ImGui::GetStyleColorVec4(ImGuiCol_Text));
  return style;
}

Response show_label(const StyledText& text) { return show_label(text, ImGui::GetContentRegionAvail().x); }

Response show_label(const StyledText& text, float wrap_width) {
  return show_rich_label(plain_rich_text(text.text, resolve_style(text, label_defaults())), wrap_width);
}

// Words are measured apart from the layout, because a layout that is low enough does not show that
// each word fits the width. At the forced last size the result may still be too wide or too tall.
FittedText fit_bold_layout(std::string_view text, float width, float height, FontFamily family, Colour colour,
                           TextMeasure& measure, const FitSizes& sizes) {
  const std::vector<std::string_view> words = split_words(text);
  RunStyle style;
  style.family = family;
  style.colour = colour;
  for (float size = sizes.start;; size -= sizes.step) {
    style.size = size;
    TextLayout layout = layout_rich_text(plain_rich_text(text, style), width, measure);
    // Advances depend on the size, so this round's style is selected before the words are added
    // up.
    measure.select(style);
    bool words_fit = true;
    for (std::string_view word : words) {
      float w = 0;
      for (std::size_t i = 0; i < word.size();) w += measure.advance(next_scalar(word, i));
      if (w > width) {
        words_fit = false;
        break;
      }
    }
    // A step that is not above zero would never reach the last size, so the start size is then
    // final.
    const bool last = size <= sizes.last || !(sizes.step > 0);
    if ((words_fit && layout.size.y <= height) || last) return FittedText{size, std::move(layout)};
  }
}

Response fit_bold_text(std::string_view text, Colour colour) {
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  GuiTextMeasure measure;
  const FittedText fitted = fit_bold_layout(text, avail.x, avail.y / 2, bold_family(), colour, measure);
  return add_text_layout(fitted.layout);
}

TextLayout layout_text_line(std::string_view text, float size, Colour colour) {
  RunStyle style;
  style.size = size;
  style.colour = colour;
  return layout_gui_text(plain_rich_text(text, style), kNoWrap);
}

void show_isk_price(double value) {
  const IskPriceParts parts = split_isk_price(value);
  RunStyle number;
  number.family = bold_family();
  number.size = kPriceSize;
  number.colour = kPriceNumberColour;
  RunStyle suffix = number;
  suffix.colour = kPriceUnitColour;
  RunStyle unit;
  unit.size = kPriceUnitSize;
  unit.colour = kPriceUnitColour;

  // One item; the pieces sit side by side on a common bottom line.
  TextLayout pieces[3] = {layout_gui_text(plain_rich_text(parts.number, number)),
                          layout_gui_text(plain_rich_text(parts.suffix, suffix)),
                          layout_gui_text(plain_rich_text("ISK", unit))};
  const bool has_suffix = !parts.suffix.empty();
  // Pieces 40, 8 and 20 wide give 40 + 8 + 4 + 20 = 72, or 64 without a letter. This sum must
  // match the steps of x in the loop below.
  const float width = pieces[0].size.x + (has_suffix ? pieces[1].size.x : 0.0f) + kPriceUnitGap + pieces[2].size.x;
  float height = 0;
  for (const TextLayout& p : pieces) height = std::max(height, p.size.y);

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + width, pos.y + height));
  // The space is taken before the visibility test, so a row scrolled out of view still keeps its
  // place.
  ImGui::ItemSize(bb.GetSize());
  if (!ImGui::ItemAdd(bb, 0)) return;
  float x = pos.x;
  for (int i = 0; i < 3; ++i) {
    if (i == 1 && !has_suffix) continue;
    if (i == 2) x += kPriceUnitGap;
    // A lower piece moves down by the height it lacks: in a row 18 high, one 14 high starts 4
    // below the top.
    paint_text_layout(*window->DrawList, ImVec2(x, pos.y + height - pieces[i].size.y), pieces[i]);
    x += pieces[i].size.x;
  }
}

// For an icon from (0, 0) to (20, 10) the half sizes are 6 and 3 around (10, 5). Opening below
// gives (4, 2), (16, 2) and (10, 8), with the tip down because y grows downwards.
std::array<ImVec2, 3> combo_arrow_triangle(ImVec2 min, ImVec2 max, bool opens_above) {
  const float cx = (min.x + max.x) / 2, cy = (min.y + max.y) / 2;
  const float hw = (max.x - min.x) * kComboArrowShare / 2, hh = (max.y - min.y) * kComboArrowShare / 2;
  const float base = opens_above ? cy + hh : cy - hh;
  const float apex = opens_above ? cy - hh : cy + hh;
  return {ImVec2(cx - hw, base), ImVec2(cx + hw, base), ImVec2(cx, apex)};
}

void paint_combo_arrow(ImDrawList& list, ImVec2 min, ImVec2 max, bool opens_above) {
  const auto t = combo_arrow_triangle(min, max, opens_above);
  list.AddTriangleFilled(t[0], t[1], t[2], to_imu32(kComboArrowColour));
}

}  // namespace korva
