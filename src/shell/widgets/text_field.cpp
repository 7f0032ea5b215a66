#include "shell/widgets/text_field.h"

#include <algorithm>

#include "shell/widgets/widget_probe.h"

namespace korva {
namespace {

int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

}  // namespace

bool text_field(const char* id, std::string& text, const char* hint, ImVec2 size, ImFont* font) {
  if (font) ImGui::PushFont(font);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
  const float line = ImGui::GetTextLineHeight();
  if (size.y > 0) {
    // A one-line field is as tall as its font plus margins; centre the text in the asked height.
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, std::max(2.0f, (size.y - line) * 0.5f)));
  }
  ImGui::SetNextItemWidth(size.x > 0 ? size.x : ImGui::GetContentRegionAvail().x);
  const bool edited = ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                                               ImGuiInputTextFlags_CallbackResize, grow_string, &text);
  probe_control(ControlKind::TextField, id);
  ImGui::PopStyleVar();
  if (font) ImGui::PopFont();
  return edited;
}

bool text_area(const char* id, std::string& text, ImVec2 size) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
  const bool edited = ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, size,
                                                ImGuiInputTextFlags_CallbackResize, grow_string, &text);
  probe_control(ControlKind::TextField, id);
  ImGui::PopStyleVar();
  return edited;
}

}  // namespace korva
