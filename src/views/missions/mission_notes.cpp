#include "views/missions/mission_notes.h"

#include <cfloat>
#include <string>

#include <imgui.h>

#include "text/font_registry.h"
#include "text/text_styles.h"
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

// Each button gets an explicit width, so the row can be laid out from its right edge.
float note_button_width(const char* label) {
  const TextStyleSpec spec = text_style(TextStyle::Button);
  ImFont* font = font_for(spec.family, spec.size);
  const float text = font != nullptr ? font->CalcTextSizeA(spec.size, FLT_MAX, 0.0f, label).x : 0.0f;
  return text + 2 * kButtonSidePadding;
}

// Added from the right edge: Save stands at the right, Default at the left.
void push_note_actions(std::vector<PendingNoteAction>& pending, std::optional<std::size_t> pocket) {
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
}

// The heading row: "Notes" at the left, the three buttons at the right.
void show_note_buttons(std::vector<PendingNoteAction>& pending, std::optional<std::size_t> pocket) {
  const float row_top = ImGui::GetCursorScreenPos().y;
  ImGui::AlignTextToFramePadding();
  StyledText heading;
  heading.text = "Notes";
  heading.colour = theme().strong_text;
  show_label(heading, kHeadingWrap);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
  push_note_actions(pending, pocket);
}

}  // namespace

void show_note_editor(const NoteKey& key, NoteEditBuffers& buffers, const std::string& current,
                      std::vector<PendingNoteAction>& pending) {
  auto entry = buffers.find(key);
  if (entry == buffers.end()) entry = buffers.emplace(key, current).first;

  // Every button and field of this note lives under the note's own key.
  const std::string store_key = note_store_key(key.mission_id, key.pocket);
  ImGui::PushID(store_key.c_str());
  show_note_buttons(pending, key.pocket);
  const float height = ImGui::GetTextLineHeight() * kEditorRows + 4;
  const std::string field_id = "##notes " + store_key;
  text_area(field_id.c_str(), entry->second, ImVec2(-FLT_MIN, height));
  ImGui::PopID();
}

}  // namespace korva
