// Rich text through the GUI: measuring with the program's fonts, painting a layout
// into a draw list (underlines as lines, italics as slanted glyphs), and adding a
// layout as a label item.
#pragma once
#include <imgui.h>

#include "text/response.h"
#include "text/rich_text.h"

namespace korva {

// The font a run is drawn with: the registry's font of the family nearest the size,
// or the GUI's current font before the registry has fonts (headless tests).
ImFont* run_font(FontFamily family, float size);

// Measures in the fonts of run_font, scaled to each run's size.
class GuiTextMeasure final : public TextMeasure {
 public:
  void select(const RunStyle& style) override;
  float line_height() const override { return size_; }
  float advance(char32_t c) const override;

 private:
  ImFont* font_ = nullptr;
  float size_ = 0;
  float scale_ = 1;
};

// layout_rich_text measured with the GUI's fonts.
TextLayout layout_gui_text(const RichText& text, float wrap_width = kNoWrap);

// Hit areas measured with the GUI's fonts (see rich_text.h).
std::vector<ImRect> range_rects(const TextLayout& layout, std::uint32_t begin, std::uint32_t end);
std::optional<std::uint32_t> byte_at_point(const TextLayout& layout, ImVec2 point);

// Horizontal shear of italic glyphs: x moves by this much per unit above the baseline.
inline constexpr float kItalicSlant = 0.2f;

// Paints the layout with its top-left at `origin`; rows outside the list's clip
// rectangle are skipped.
void paint_text_layout(ImDrawList& list, ImVec2 origin, const TextLayout& layout);

// One line of text in a font of the registry, painted with its top-left at `at` and
// recorded for the tests like every painted run.
void paint_font_text(ImDrawList& list, ImFont* font, float size, ImVec2 at, Colour colour, std::string_view text);

// Adds the layout as one label item at the cursor and paints it.
Response add_text_layout(const TextLayout& layout);
// Lays the text out wrapped at the available width (or `wrap_width`) and adds it.
Response show_rich_label(const RichText& text);
Response show_rich_label(const RichText& text, float wrap_width);

}  // namespace korva
