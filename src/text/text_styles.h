// The program's text styles and small text widgets: styled texts (hover-card text,
// titles, sized or bold text), the bold font choice, the self-shrinking bold name,
// one-line layouts, plain labels, the price row and the combo-box arrow.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "text/colour.h"
#include "text/font_registry.h"
#include "text/response.h"
#include "text/rich_text.h"

namespace korva {

inline constexpr Colour kTipTextColour = rgb(226, 205, 165);
inline constexpr Colour kTitleColour = rgb(150, 255, 150);
inline constexpr float kTitleSize = 19.0f;
inline constexpr Colour kComboArrowColour = rgb(90, 235, 110);
inline constexpr Colour kPriceNumberColour = rgb(90, 235, 110);
inline constexpr Colour kPriceUnitColour = rgb(120, 190, 255);
inline constexpr float kPriceSize = 15.0f;
inline constexpr float kPriceUnitGap = 4.0f;

// A text in one style; fields left empty take the label defaults (15 points,
// proportional family, the GUI's current text colour).
struct StyledText {
  std::string text;
  std::optional<float> size;
  std::optional<FontFamily> family;
  std::optional<Colour> colour;
};

StyledText tip_text(std::string_view text);
StyledText tip_text_owned(std::string text);
StyledText title_text(std::string_view text);
// At that size and colour; bold uses the bold family when packed, else the
// proportional family.
StyledText style_text(float size, bool bold, std::string_view text, Colour colour);

// The family bold text is drawn in: `Bold` when "fonts/boldtext.ttf" is packed.
FontFamily bold_family();
TextStyleSpec bold_font(float size);

// The run style of a styled text over the given defaults.
RunStyle resolve_style(const StyledText& text, const RunStyle& defaults);
// Body size, proportional family, the GUI's current text colour (needs a context).
RunStyle label_defaults();

// A label of the styled text, wrapped at the available width or at `wrap_width`.
Response show_label(const StyledText& text);
Response show_label(const StyledText& text, float wrap_width);

// The self-shrinking bold name: the first of 12.5, 11.5, ... points at which every
// word fits `width` and the text wrapped at `width` is at most `height` tall;
// 7.5 (the first size at or below 8) is always taken.
struct FittedText {
  float size = 0;
  TextLayout layout;
};
// The sizes tried: from `start` down by `step`; a size at or below `last` is always taken.
struct FitSizes {
  float start = 12.5f;
  float step = 1.0f;
  float last = 8.0f;
};
FittedText fit_bold_layout(std::string_view text, float width, float height, FontFamily family, Colour colour,
                           TextMeasure& measure, const FitSizes& sizes = {});
// Adds the fitted name in the space left in the current window (its width, half its
// height).
Response fit_bold_text(std::string_view text, Colour colour);

// The text on one line, no wrapping, proportional family, in the GUI's fonts; the
// caller paints it (paint_text_layout).
TextLayout layout_text_line(std::string_view text, float size, Colour colour);

// The price row: the number (bold, green), its letter (bold, blue) when there is one,
// 4 units of space and "ISK" at 12 points in blue.
void show_isk_price(double value);

// The combo-box arrow: a filled triangle 60 % of the icon rectangle, pointing down
// when the list opens below and up when it opens above.
std::array<ImVec2, 3> combo_arrow_triangle(ImVec2 min, ImVec2 max, bool opens_above);
void paint_combo_arrow(ImDrawList& list, ImVec2 min, ImVec2 max, bool opens_above);

}  // namespace korva
