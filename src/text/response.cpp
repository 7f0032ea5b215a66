#include "text/response.h"

namespace korva {
namespace {

bool dragged_past_threshold() { return ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left); }

// Whether `window` is `area_window` or lies inside it.
bool inside_window(const ImGuiWindow* window, const ImGuiWindow* area_window) {
  for (; window != nullptr; window = window->ParentWindow)
    if (window == area_window) return true;
  return false;
}

}  // namespace

Response item_response() { return item_response(ImGui::GetItemID()); }

Response item_response(ImGuiID id) {
  Response r;
  r.id = id;
  r.hovered = ImGui::IsItemHovered();
  r.rect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  r.clicked = is_click(id, r.rect, r.hovered);
  return r;
}

bool is_click(ImGuiID id, const ImRect& rect, bool hovered) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!hovered || !g.IO.MouseReleased[ImGuiMouseButton_Left] || dragged_past_threshold()) return false;
  const ImGuiID pressed_on = g.ActiveIdPreviousFrame;
  if (id != 0 && pressed_on == id) return true;
  // Nothing took the press, or only the window under it (a press on no item starts
  // a window move, even in a window that cannot move).
  const ImGuiWindow* window = g.ActiveIdPreviousFrameWindow;
  const bool free_press = pressed_on == 0 || (window != nullptr && pressed_on == window->MoveId);
  return free_press && rect.Contains(g.IO.MouseClickedPos[ImGuiMouseButton_Left]);
}

bool released_click(bool pressed) {
  // A keyboard activation has no drag to judge.
  return pressed && !(ImGui::GetIO().MouseReleased[ImGuiMouseButton_Left] && dragged_past_threshold());
}

ImVec2 pan_drag_delta(ImGuiID area_id, const ImRect& area) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = g.IO;
  if (!io.MouseDown[ImGuiMouseButton_Left] || g.ActiveId == 0) return ImVec2(0, 0);
  if (g.ActiveId == area_id) return io.MouseDelta;
  const bool on_a_control_inside = inside_window(g.ActiveIdWindow, g.CurrentWindow) &&
                                   area.Contains(io.MouseClickedPos[ImGuiMouseButton_Left]);
  if (!on_a_control_inside || !dragged_past_threshold()) return ImVec2(0, 0);
  return io.MouseDelta;
}

}  // namespace korva
