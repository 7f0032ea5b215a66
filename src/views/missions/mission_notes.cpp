#include "views/missions/mission_notes.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/theme.h"
#include "shell/widgets/text_styles.h"
#include "shell/widgets/themed.h"
#include "shell/widgets/widget_probe.h"

namespace korva {
namespace {

int resize_buffer(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

void push_note_actions(std::vector<PendingNoteAction>& pending, std::optional<std::size_t> pocket) {
  // Added from the right edge: Save stands at the right, Default at the left.
  struct Button {
    const char* label;
    NoteActionKind kind;
  };
  constexpr Button kButtons[] = {{"Save", NoteActionKind::Save},
                                 {"Reset", NoteActionKind::Reset},
                                 {"Default", NoteActionKind::Default}};
  const ImGuiStyle& style = ImGui::GetStyle();
  float x = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const float y = ImGui::GetCursorScreenPos().y;
  for (const Button& button : kButtons) {
    x -= ImGui::CalcTextSize(button.label).x + style.FramePadding.x * 2;
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    if (themed_button(button.label, button.label)) pending.push_back({button.kind, pocket});
    if (WidgetProbe* probe = active_probe()) {
      probe->texts.push_back({button.label, RunStyle{}, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax())});
    }
    x -= style.ItemSpacing.x;
  }
}

}  // namespace

void show_note_editor(const NoteKey& key, NoteEditBuffers& buffers, const std::string& current,
                      std::vector<PendingNoteAction>& pending) {
  auto entry = buffers.find(key);
  if (entry == buffers.end()) entry = buffers.emplace(key, current).first;
  std::string& text = entry->second;

  ImGui::PushID(key.mission_id.c_str());
  ImGui::PushID(key.pocket ? static_cast<int>(*key.pocket) : -1);
  const float row_top = ImGui::GetCursorScreenPos().y;
  ImGui::AlignTextToFramePadding();
  StyledText heading;
  heading.text = "Notes";
  heading.colour = theme().strong_text;
  show_label(heading, 80);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row_top));
  push_note_actions(pending, key.pocket);

  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
  const float height = ImGui::GetTextLineHeight() * 3 + 4;
  ImGui::InputTextMultiline("##note", text.data(), text.capacity() + 1, ImVec2(-FLT_MIN, height),
                            ImGuiInputTextFlags_CallbackResize, resize_buffer, &text);
  ImGui::PopStyleVar();
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace korva
