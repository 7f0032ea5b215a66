// What a widget reports after it was added: its GUI id, whether the pointer is over
// it, whether it was clicked and its rectangle. Hover cards and clicks are chained
// on it.
//
// One click rule for every control: the primary button pressed over the control
// and released over the same control, without the pointer travelling past the
// toolkit's drag threshold in between. A press that turns into a drag is no click,
// so an area that pans by dragging can be dragged from the controls on it.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

namespace korva {

struct Response {
  ImGuiID id = 0;
  bool hovered = false;
  bool clicked = false;  // a click by the rule above, completed this frame
  ImRect rect;
};

// The response of the GUI's last added item (current window). `id` names items that
// have no id of their own (labels, images) so their hover cards can be told apart.
Response item_response();
Response item_response(ImGuiID id);

// The click rule for the control `id` over `rect`, hovered now: true in the frame of
// the release. A control that takes no press of its own (an image) counts a press
// that landed inside its rectangle while no other control took it.
bool is_click(ImGuiID id, const ImRect& rect, bool hovered);
// The rule applied to the toolkit's own button result (pressed and released over
// the same button): a release after a drag past the threshold is dropped.
bool released_click(bool pressed);

// The pointer's movement this frame for an area that pans by dragging, called in the
// area's window right after the area's own item (`area_id`, over `area`) was added:
// the whole movement while the area itself is held, and, for a press on a control
// inside the area (a card, a button), the movement once the drag has passed the
// threshold. (0, 0) otherwise.
ImVec2 pan_drag_delta(ImGuiID area_id, const ImRect& area);

}  // namespace korva
