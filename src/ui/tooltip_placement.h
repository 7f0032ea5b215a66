// Where a hover card goes: the pure placement of a card near the pointer inside a
// bounding rectangle, and the rectangle per thread that every card stays inside.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

namespace korva {

inline constexpr float kTipGap = 18.0f;        // pointer to card corner, on both axes
inline constexpr float kTipMinWidth = 140.0f;
inline constexpr float kTipMaxWidth = 380.0f;
inline constexpr float kTipMinHeight = 60.0f;
inline constexpr float kTipMargin = 8.0f;      // inside the card's frame
inline constexpr float kTipRounding = 3.0f;
inline constexpr float kTipScrollbar = 6.0f;   // the bar of a card that scrolls

// The rectangle hover cards stay inside: unbounded until the window frame sets it
// (at the start of every frame, to its content area). One per thread.
ImRect tooltip_bounds();
void set_tooltip_bounds(const ImRect& bounds);
ImRect unbounded_rect();

struct TipPlacement {
  bool below = true;
  bool right = true;
  ImVec2 anchor;      // the card's corner nearest the pointer goes here
  ImVec2 pivot;       // which corner that is: (0,0) top-left ... (1,1) bottom-right
  float max_width = kTipMaxWidth;   // of the whole card
  float max_height = kTipMinHeight; // of the card's body (the text), frame excluded
};

// The side, anchor and size limits for a pointer inside `bounds`. The room on each
// side is the distance to that edge minus the gap; the card goes below unless there
// is more room above and to the right unless there is more room to the left.
TipPlacement place_tooltip(const ImRect& bounds, ImVec2 pointer);

// The card's rectangle for its size: at the anchor, then moved back inside the
// bounds where it would stick out (a card larger than the bounds keeps its
// top-left corner inside them).
ImRect tooltip_rect(const TipPlacement& placement, ImVec2 size, const ImRect& bounds);

// The card for a body that measures `body`: the body framed by the margin on every
// side, at most the maximum width, its body at most the maximum height. A body
// larger than that on an axis scrolls on it, with a scroll bar `bar` units thick
// inside the card (which then takes the bar's room from the body).
struct CardFit {
  ImVec2 size;
  bool scrolls_x = false;
  bool scrolls_y = false;
};
CardFit fit_tooltip_card(const TipPlacement& placement, ImVec2 body, float bar);

}  // namespace korva
