#include "ui/middle_cut.h"

#include <vector>

#include <imgui.h>

#include "json/utf8.h"
#include "text/response.h"
#include "ui/tooltip.h"

namespace korva {

std::string cut_in_middle(std::string_view text, std::size_t max_chars) {
  std::vector<std::size_t> starts;  // the byte where each character begins
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    const std::size_t n = utf8_sequence_length(text, i);
    i += n == 0 ? 1 : n;
  }
  if (starts.size() <= max_chars) return std::string(text);
  if (max_chars == 0) return {};
  const std::size_t kept = max_chars - 1;  // the mark takes one
  const std::size_t head = (kept + 1) / 2;
  const std::size_t tail = kept - head;
  std::string out(text.substr(0, starts[head]));
  out += kMiddleCutMark;
  if (tail > 0) out += text.substr(starts[starts.size() - tail]);
  return out;
}

void whole_text_on_hover(std::string_view id, const std::string& whole, bool cut) {
  if (!cut) return;
  const ImGuiID item = ImGui::GetID(id.data(), id.data() + id.size());
  StyledText text;
  text.text = whole;
  show_tooltip(item_response(item), std::move(text));
}

}  // namespace korva
