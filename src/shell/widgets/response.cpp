#include "shell/widgets/response.h"

namespace korva {

Response item_response() { return item_response(ImGui::GetItemID()); }

Response item_response(ImGuiID id) {
  Response r;
  r.id = id;
  r.hovered = ImGui::IsItemHovered();
  r.clicked = r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  r.rect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  return r;
}

}  // namespace korva
