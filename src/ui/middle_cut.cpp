/*
 * Shortens long texts and paths and offers the whole text on hover. cut_in_middle counts
 * characters, while the drawing functions fit to a measured width. Each of those draws its text
 * first and then calls whole_text_on_hover, which works on the item just drawn, so nothing may be
 * drawn in between. show_path_lines repeats show_path_line in a scrolled region.
 */
#include "ui/middle_cut.h"

#include <algorithm>
#include <vector>

#include <imgui.h>

#include "json/utf8.h"
#include "text/response.h"
#include "text/rich_text_paint.h"
#include "text/widget_probe.h"
#include "ui/themed.h"
#include "ui/tooltip.h"

namespace korva {

std::string cut_in_middle(std::string_view text, std::size_t max_chars) {
  std::vector<std::size_t> starts;  // the byte where each character begins
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    const std::size_t n = utf8_sequence_length(text, i);
    // An ill-formed byte reports length 0; stepping by one keeps the loop moving.
    i += n == 0 ? 1 : n;
  }
  if (starts.size() <= max_chars) return std::string(text);
  // Without this the subtraction below would wrap round.
  if (max_chars == 0) return {};
  const std::size_t kept = max_chars - 1;  // the mark takes one
  // With max_chars 8, seven characters are kept, four in front and three behind: "abcdefghijkl"
  // becomes "abcd", the mark and "jkl". With 1 only the mark remains.
  const std::size_t head = (kept + 1) / 2;
  const std::size_t tail = kept - head;
  std::string out(text.substr(0, starts[head]));
  out += kMiddleCutMark;
  // With no tail the index would be starts.size(), one past the end.
  if (tail > 0) out += text.substr(starts[starts.size() - tail]);
  return out;
}

void whole_text_on_hover(std::string_view id, const std::string& whole, bool cut) {
  if (!cut) return;
  // The hash depends on the current ID stack, so rows sharing an id need an ID of their own pushed
  // around them.
  const ImGuiID item = ImGui::GetID(id.data(), id.data() + id.size());
  StyledText text;
  text.text = whole;
  show_tooltip(item_response(item), std::move(text));
}

void show_text_naming_paths(std::string_view id, std::string_view text, const std::vector<std::string>& paths,
                            float width, const PathTextLook& look) {
  GuiTextMeasure measure;
  const PathRows fitted = fit_naming_paths(text, paths, width, look.style, measure);
  // A little past the width: the rows were fitted with the same measure and must not
  // wrap again on a rounding.
  const TextLayout layout = layout_gui_text(plain_rich_text(fitted.text, look.style), width + 0.5f);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (!look.centred) {
    paint_text_layout(list, origin, layout);
  } else {
    for (const LaidRow& row : layout.rows) {
      // The full layout starts its rows at the left, so each row is laid out again alone to learn
      // its width, and painted at its original height.
      const TextLayout one = layout_gui_text(plain_rich_text(
          std::string_view(layout.text).substr(row.byte_begin, row.byte_end - row.byte_begin), look.style));
      // The fit allows a little more than the width, so a row may exceed it slightly; the floor
      // keeps it from starting left of the text.
      paint_text_layout(list, ImVec2(origin.x + std::max(0.0f, (width - one.size.x) * 0.5f), origin.y + row.top), one);
    }
  }
  // Painting into the draw list moves no cursor. This claims the space and is the item the hover
  // test looks at.
  ImGui::Dummy(ImVec2(width, std::max(layout.size.y, look.min_height)));
  if (!fitted.cut) return;
  std::vector<std::string_view> named;  // each path the text names, once
  std::string whole;
  for (const std::string& path : paths) {
    // An empty path would be found in every text.
    if (path.empty() || text.find(path) == std::string_view::npos) continue;
    if (std::find(named.begin(), named.end(), path) != named.end()) continue;
    named.push_back(path);
    whole += (whole.empty() ? "" : "\n") + path;
  }
  whole_text_on_hover(id, whole, true);
}

void show_path_line(std::string_view id, const std::string& path, float width, const RunStyle& style) {
  GuiTextMeasure measure;
  const std::string shown = cut_path_to_width(path, width, style, measure);
  add_text_layout(layout_gui_text(plain_rich_text(shown, style)));
  // Any difference from the full path means it was cut.
  whole_text_on_hover(id, path, shown != path);
}

void show_path_lines(std::string_view id, const std::vector<std::string>& paths, float width, std::size_t max_lines,
                     const RunStyle& style) {
  if (paths.empty()) return;
  const float line = layout_gui_text(plain_rich_text("Ag", style)).size.y;
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  // Gaps lie only between lines: three lines of 16 with a gap of 4 take 3 * 20 - 4 = 56.
  const auto height = [&](std::size_t lines) { return static_cast<float>(lines) * (line + gap) - gap; };
  const float room = begin_scrolled_rows(id, width, height(paths.size()), height(max_lines));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Every row uses the id "path"; the index keeps them apart.
    ImGui::PushID(static_cast<int>(i));
    show_path_line("path", paths[i], room, style);
    ImGui::PopID();
  }
  end_scrolled_rows();
}

void field_text_on_hover(std::string_view id, const std::string& text, float inner_width) {
  if (ImGui::IsItemActive()) return;
  GuiTextMeasure measure;
  RunStyle style;
  // ImGui draws a field's text at the current font size, so the text is measured at that size.
  style.size = ImGui::GetFontSize();
  whole_text_on_hover(id, text, text_width(text, style, measure) > inner_width);
}

}  // namespace korva
