// What a widget reports after it was added: its GUI id, whether the pointer is over
// it and its rectangle. Hover cards and clicks are chained on it.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

namespace korva {

struct Response {
  ImGuiID id = 0;
  bool hovered = false;
  bool clicked = false;  // primary button pressed over it this frame
  ImRect rect;
};

// The response of the GUI's last added item (current window). `id` names items that
// have no id of their own (labels, images) so their hover cards can be told apart.
Response item_response();
Response item_response(ImGuiID id);

}  // namespace korva
