#include "views/missions/mission_notes.h"

#include <cfloat>
#include <string>

#include <imgui.h>

#include "text/fit_text.h"
#include "text/font_registry.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/middle_cut.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/themed.h"
#include "views/missions/mission_frames.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

constexpr float kHeadingWrap = 80.0f;
constexpr int kEditorRows = 3;
constexpr float kButtonSidePadding = 8.0f;
constexpr float kRowLineSize = 13.0f;

// Each button gets an explicit width, so the row can be laid out from its right edge.
float note_button_width(const char* label) {
  const TextStyleSpec button_font = text_style(TextStyle::Button);
  ImFont* font = font_for(button_font.family, button_font.size);
  const float text = font != nullptr ? font->CalcTextSizeA(button_font.size, FLT_MAX, 0.0f, label).x : 0.0f;
  return text + 2 * kButtonSidePadding;
}

// Added from the right edge: Save stands at the right, Default at the left. Returns
// where the leftmost button begins.
float push_note_actions(std::vector<PendingNoteAction>& pending, std::optional<std::size_t> pocket) {
  struct Button {
    const char* label;
    NoteActionKind kind;
  };
  constexpr Button kButtons[] = {{"Save", NoteActionKind::Save},
                                 {"Reset", NoteActionKind::Reset},
                                 {"Default", NoteActionKind::Default}};
  const ImGuiStyle& style = ImGui::GetStyle();
  float x = region_right();
  const float y = ImGui::GetCursorScreenPos().y;
  for (const Button& button : kButtons) {
    ButtonOptions options;
    options.size.x = note_button_width(button.label);
    x -= options.size.x;
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    if (themed_button(button.label, button.label, options)) pending.push_back({button.kind, pocket});
    x -= style.ItemSpacing.x;
  }
  return x + style.ItemSpacing.x;
}

// The line in the room between the heading's end and the buttons, on one row.
void show_row_line(const std::string& text, float left, float right, float row_top) {
  const float room = right - left;
  if (room <= 0) return;
  RunStyle style;
  style.size = kRowLineSize;
  style.colour = theme().warning;
  GuiTextMeasure measure;
  const std::string shown = cut_at_end_to_width(text, room, style, measure);
  const TextLayout layout = layout_gui_text(plain_rich_text(shown, style));
  const float row_height = ImGui::GetFrameHeight();
  ImGui::SetCursorScreenPos(ImVec2(left, row_top + std::max(0.0f, (row_height - layout.size.y) * 0.5f)));
  add_text_layout(layout);
  whole_text_on_hover("save_failed", text, shown != text);
}

// The heading row: "Notes" at the left, the three buttons at the right, and the
// line between them when there is one.
void show_note_buttons(std::vector<PendingNoteAction>& pending, std::optional<std::size_t> pocket,
                       const std::string* line) {
  const float row_top = ImGui::GetCursorScreenPos().y;
  ImGui::AlignTextToFramePadding();
  StyledText heading;
  heading.text = "Notes";
  heading.colour = theme().strong_text;
  const float heading_end = show_label(heading, kHeadingWrap).rect.Max.x;
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
  const float buttons_left = push_note_actions(pending, pocket);
  if (line == nullptr) return;
  // Within the row: what follows starts where it does without the line.
  const ImVec2 below = ImGui::GetCursorScreenPos();
  const float gap = ImGui::GetStyle().ItemSpacing.x * 2;
  show_row_line(*line, heading_end + gap, buttons_left - gap, row_top);
  ImGui::SetCursorScreenPos(below);
}

}  // namespace

void show_note_editor(const NoteKey& key, NoteEditBuffers& buffers, const std::string& current,
                      std::vector<PendingNoteAction>& pending, const NoteRowLine* line) {
  auto entry = buffers.find(key);
  if (entry == buffers.end()) entry = buffers.emplace(key, current).first;

  // Every button and field of this note lives under the note's own key.
  const std::string store_key = note_store_key(key.mission_id, key.pocket);
  ImGui::PushID(store_key.c_str());
  show_note_buttons(pending, key.pocket, line != nullptr && line->key == key ? &line->text : nullptr);
  const float height = ImGui::GetTextLineHeight() * kEditorRows + 4;
  const std::string field_id = "##notes " + store_key;
  text_area(field_id.c_str(), entry->second, ImVec2(-FLT_MIN, height));
  ImGui::PopID();
}

}  // namespace korva
