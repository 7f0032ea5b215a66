// The program's hover card: shown while its widget is hovered, near the pointer and
// inside tooltip_bounds, in the GUI's tooltip layer, taking no pointer input (but a
// card with controls).
#pragma once
#include <functional>

#include <imgui.h>

#include "text/response.h"
#include "text/text_styles.h"
#include "ui/theme_colours.h"
#include "ui/tooltip_placement.h"

namespace korva {

inline constexpr Colour kTipFill = colours::tip_fill;
inline constexpr Colour kTipBorder = colours::tip_border;
inline constexpr float kTipBorderWidth = 1.0f;

// The card's GUI id: the widget's id combined with "__tip".
ImGuiID tooltip_id(ImGuiID widget_id);

// Shows `text` (wrapped at the card's width) while the widget is hovered and the
// pointer position is known. Returns the response unchanged. A card taller than its
// room scrolls: it shows a thin scroll bar and the wheel turned over the widget
// scrolls the card instead of what lies beneath the widget.
Response show_tooltip(const Response& response, StyledText text);

// The same card with a drawn body: `body` is called inside the card with the width
// it may use; what it draws beyond the card's room scrolls as above (across too,
// for a row that does not wrap).
Response show_tooltip_body(const Response& response, const std::function<void(float width)>& body);

// The same card for a body that holds controls (a button): shown while the widget
// is hovered, as the others are, but taking the pointer; once the pointer leaves the
// widget the card stays where it is while the pointer is on it or on its way there
// (in the box around the widget and the card), so its controls can be pressed.
// `response.rect` must be the widget's rectangle.
Response show_card_with_controls(const Response& response, const std::function<void(float width)>& body);

}  // namespace korva
