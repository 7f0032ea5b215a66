/*
 * Measures, paints and adds rich text with ImGui's fonts. A label is laid out through
 * GuiTextMeasure, takes its room at the window's cursor and is then painted row by row, the glyphs
 * of each visible row being measured again. Measuring and painting both get their fonts from
 * run_font, which keeps the advances in step with the glyphs drawn. While a probe is active, the
 * painted text is also recorded with its style and rectangle.
 */
#include "text/rich_text_paint.h"

#include <algorithm>
#include <cfloat>

#include "text/font_registry.h"
#include "text/text_scan.h"
#include "text/widget_probe.h"

namespace korva {

ImFont* run_font(FontFamily family, float size) {
  if (ImFont* font = font_for(family, size)) return font;
  return ImGui::GetFont();
}

namespace {

// A code point above ImGui's limit becomes its invalid-character code. With 16-bit characters a
// plain cast would turn 0x1F600 into 0xF600, a different character.
ImWchar gui_char(char32_t c) {
  return c <= IM_UNICODE_CODEPOINT_MAX ? static_cast<ImWchar>(c) : static_cast<ImWchar>(IM_UNICODE_CODEPOINT_INVALID);
}

// A LaidGlyph keeps only its first byte, so the character is decoded once more to find where it
// stops.
std::uint32_t glyph_byte_end(const TextLayout& layout, const LaidGlyph& g) {
  std::size_t i = g.byte;
  next_scalar(layout.text, i);
  return static_cast<std::uint32_t>(i);
}

// Calls f(first, end) for each stretch [first, end) of a row's glyphs in one run.
template <class F>
void for_each_run_span(const std::vector<LaidGlyph>& glyphs, F&& f) {
  std::size_t i = 0;
  while (i < glyphs.size()) {
    std::size_t j = i;
    while (j < glyphs.size() && glyphs[j].run == glyphs[i].run) ++j;
    f(i, j);
    i = j;
  }
}

// Records each run's piece of a painted row.
void record_row(const ImDrawList& list, ImVec2 origin, const TextLayout& layout, const LaidRow& row,
                const std::vector<LaidGlyph>& glyphs) {
  // The recorded text keeps the white space at its end; only the box is trimmed.
  for_each_run_span(glyphs, [&](std::size_t i, std::size_t j) {
    const LaidGlyph& first = glyphs[i];
    const std::uint32_t end = glyph_byte_end(layout, glyphs[j - 1]);
    // White space at the end of a run shows nothing: the box ends at its last mark.
    std::size_t marked = j;
    while (marked > i + 1 && is_white_space(glyphs[marked - 1].c)) --marked;
    // A stretch of nothing but white space still gets the box of its first character, because
    // marked stops at i + 1.
    const LaidGlyph& last = glyphs[marked - 1];
    const ImVec2 min(origin.x + first.x, origin.y + layout.glyph_top(row, first));
    const ImVec2 max(origin.x + last.x + last.advance, origin.y + row.top + row.height);
    probe_text(std::string_view(layout.text).substr(first.byte, end - first.byte), layout.runs[first.run].style,
               ImRect(min, max), list);
  });
}

// Slants the vertices added since first_vertex. y grows downwards, so a point 10 units above the
// baseline moves right by 2 and one below it moves left.
void shear_since(ImDrawList& list, int first_vertex, float baseline) {
  for (int v = first_vertex; v < list.VtxBuffer.Size; ++v) {
    ImDrawVert& vert = list.VtxBuffer[v];
    vert.pos.x += (baseline - vert.pos.y) * kItalicSlant;
  }
}

}  // namespace

void GuiTextMeasure::select(const RunStyle& style) {
  font_ = run_font(style.family, style.size);
  size_ = style.size;
  // GetCharAdvance answers for the font's own size: a 20-unit font used for a 15-unit run needs
  // its advances scaled by 0.75.
  scale_ = font_ && font_->FontSize > 0 ? style.size / font_->FontSize : 1.0f;
}

float GuiTextMeasure::advance(char32_t c) const {
  return font_ ? font_->GetCharAdvance(gui_char(c)) * scale_ : 0.0f;
}

TextLayout layout_gui_text(const RichText& text, float wrap_width) {
  GuiTextMeasure measure;
  return layout_rich_text(text, wrap_width, measure);
}

std::vector<ImRect> range_rects(const TextLayout& layout, std::uint32_t begin, std::uint32_t end) {
  GuiTextMeasure measure;
  // The fourth argument selects the overload in rich_text.h, which does the work.
  return range_rects(layout, begin, end, measure);
}

std::optional<std::uint32_t> byte_at_point(const TextLayout& layout, ImVec2 point) {
  GuiTextMeasure measure;
  return byte_at_point(layout, point, measure);
}

void paint_text_layout(ImDrawList& list, ImVec2 origin, const TextLayout& layout) {
  // Without runs there is no font to take the texture from, and font_of(0) would read past the
  // vector.
  if (layout.runs.empty()) return;
  std::vector<ImFont*> fonts(layout.runs.size(), nullptr);
  // Looks a font up once per run, not once per glyph.
  auto font_of = [&](std::uint32_t run) {
    if (!fonts[run]) fonts[run] = run_font(layout.runs[run].style.family, layout.runs[run].style.size);
    return fonts[run];
  };
  ImFont* first_font = font_of(0);
  if (!first_font || !first_font->ContainerAtlas) return;
  // Bound from the first run's font for the whole layout, so the other runs' fonts must share its
  // atlas.
  list.PushTextureID(first_font->ContainerAtlas->TexID);

  const ImVec4 clip = list._ClipRectStack.Size > 0 ? list._ClipRectStack.back() : ImVec4(-1e30f, -1e30f, 1e30f, 1e30f);
  const bool probe = active_probe() != nullptr;
  GuiTextMeasure measure;
  // The clip rectangle is in screen coordinates, the rows count from the layout's top.
  const auto [first_row, end_row] = rows_between(layout, clip.y - origin.y, clip.w - origin.y);
  for (std::size_t r = first_row; r < end_row; ++r) {
    const LaidRow& row = layout.rows[r];
    const std::vector<LaidGlyph> glyphs = row_glyphs(layout, row, measure);
    // Comes before the horizontal test below, so the record also holds glyphs left or right of the
    // clip rectangle.
    if (probe) record_row(list, origin, layout, row, glyphs);
    for (const LaidGlyph& g : glyphs) {
      if (is_white_space(g.c)) continue;
      const RunStyle& style = layout.runs[g.run].style;
      ImFont* font = font_of(g.run);
      const ImVec2 pos(origin.x + g.x, origin.y + layout.glyph_top(row, g));
      // The left side gets a font size of slack, since slanted ink can reach past the glyph's
      // advance.
      if (pos.x > clip.z || pos.x + g.advance < clip.x - style.size) continue;
      // Noted before drawing, so that the shear touches this glyph's vertices alone.
      const int first_vertex = list.VtxBuffer.Size;
      draw_glyph(list, *font, style.size, pos, to_imu32(style.colour), gui_char(g.c));
      if (style.italic) shear_since(list, first_vertex, pos.y + font->Ascent * style.size / font->FontSize);
    }
    // Underlines: one line per stretch of an underlined run, along the row's bottom.
    const float y = origin.y + row.top + row.height - 0.5f;
    for_each_run_span(glyphs, [&](std::size_t i, std::size_t j) {
      const RunStyle& style = layout.runs[glyphs[i].run].style;
      if (!style.underline) return;
      // White space at the end is underlined too, unlike the trimmed box in record_row.
      const LaidGlyph& last = glyphs[j - 1];
      list.AddLine(ImVec2(origin.x + glyphs[i].x, y), ImVec2(origin.x + last.x + last.advance, y),
                   to_imu32(style.colour), 1.0f);
    });
  }
  list.PopTextureID();
}

void paint_font_text(ImDrawList& list, ImFont* font, float size, ImVec2 at, Colour colour, std::string_view text) {
  if (font == nullptr || text.empty()) return;
  list.AddText(font, size, at, to_imu32(colour), text.data(), text.data() + text.size());
  if (active_probe() == nullptr) return;
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  // An ImFont does not tell its family, so the record keeps the default one.
  RunStyle style;
  style.size = size;
  style.colour = colour;
  probe_text(text, style, ImRect(at, ImVec2(at.x + s.x, at.y + s.y)), list);
}

Response add_text_layout(const TextLayout& layout) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return {};
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + layout.size.x, pos.y + layout.size.y));
  ImGui::ItemSize(layout.size);
  // ItemSize has already taken the room, so a label clipped away still moves the cursor and keeps
  // the scroll height. The id 0 means the label takes no press itself; is_click then goes by where
  // the press landed.
  if (!ImGui::ItemAdd(bb, 0)) return {};
  paint_text_layout(*window->DrawList, pos, layout);
  // Reads ImGui's last item, so no other item may be added between ItemAdd and this call.
  return item_response();
}

Response show_rich_label(const RichText& text) { return show_rich_label(text, ImGui::GetContentRegionAvail().x); }

Response show_rich_label(const RichText& text, float wrap_width) { return add_text_layout(layout_gui_text(text, wrap_width)); }

}  // namespace korva
