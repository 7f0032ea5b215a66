#include "map/map_text.h"

#include "map/map_draw.h"
#include "text/font_registry.h"
#include "text/rich_text_paint.h"
#include "text/text_scan.h"
#include "text/widget_probe.h"

namespace korva {

namespace {

ImWchar gui_char(char32_t c) {
  return c <= IM_UNICODE_CODEPOINT_MAX ? static_cast<ImWchar>(c) : static_cast<ImWchar>(IM_UNICODE_CODEPOINT_INVALID);
}

float font_scale(const ImFont* font, float size) {
  return font && font->FontSize > 0 ? size / font->FontSize : 1.0f;
}

// Calls f(byte, c, x, advance) for every character but carriage returns.
template <class F>
float walk_line(std::string_view text, const ImFont* font, float size, F&& f) {
  const float scale = font_scale(font, size);
  float x = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t byte = i;
    const char32_t c = next_scalar(text, i);
    if (c == '\r') continue;
    const float advance = font ? font->GetCharAdvance(gui_char(c)) * scale : 0.0f;
    f(byte, c, x, advance);
    x += advance;
  }
  return x;
}

}  // namespace

MapLine map_line(std::string_view text, FontFamily family, float size, Colour colour) {
  MapLine line;
  line.text = text;
  line.style.family = family;
  line.style.size = size;
  line.style.colour = colour;
  line.font = run_font(family, size);
  if (text.find('\n') != std::string_view::npos) {
    line.multi_row = true;
    line.size = map_text(text, family, size, colour).size;
    return line;
  }
  line.size = ImVec2(walk_line(text, line.font, size, [](std::size_t, char32_t, float, float) {}), size);
  return line;
}

float map_line_width(std::string_view text, FontFamily family, float size) {
  return map_line(text, family, size, Colour{}).size.x;
}

void paint_map_line(ImDrawList& list, ImVec2 origin, const MapLine& line) {
  if (line.multi_row) {
    paint_text_layout(list, origin, map_text(line.text, line.style.family, line.style.size, line.style.colour));
    return;
  }
  ImFont* font = line.font;
  if (!font || !font->ContainerAtlas) return;
  list.PushTextureID(font->ContainerAtlas->TexID);
  const ImVec4 clip = list._ClipRectStack.Size > 0 ? list._ClipRectStack.back() : ImVec4(-1e30f, -1e30f, 1e30f, 1e30f);
  const float size = line.style.size;
  if (clip.y - origin.y < size && clip.w - origin.y > 0) {
    const ImU32 colour = to_imu32(line.style.colour);
    std::size_t first = std::string_view::npos, end = 0;
    const float width = walk_line(line.text, font, size, [&](std::size_t byte, char32_t c, float x, float advance) {
      if (first == std::string_view::npos) first = byte;
      std::size_t next = byte;
      next_scalar(line.text, next);
      end = next;
      if (is_white_space(c)) return;
      const ImVec2 pos(origin.x + x, origin.y);
      if (pos.x > clip.z || pos.x + advance < clip.x - size) return;
      draw_glyph(list, *font, size, pos, colour, gui_char(c));
    });
    if (first != std::string_view::npos)
      probe_text(std::string_view(line.text).substr(first, end - first), line.style,
                 ImRect(origin, ImVec2(origin.x + width, origin.y + size)), list);
  }
  list.PopTextureID();
}

}  // namespace korva
