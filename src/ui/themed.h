// The program's buttons, combo boxes, frames and cards, drawn from the theme record
// (ui/theme.h): fill, border and text colour per state, rounding 3 and the hover
// expansion, none of which the GUI style can carry per state. Every view draws these
// widgets through this layer. Labels are drawn as plain text, never as a format.
#pragma once
#include <optional>
#include <string_view>

#include <imgui.h>

#include "text/font_registry.h"
#include "ui/theme.h"

namespace korva {

// The state a widget is drawn in: open beats held, held beats hovered.
WidgetState interaction_state(bool hovered, bool held, bool open);

// The rectangle a widget's shape covers: its own, grown by the state's expansion.
struct ShapeRect {
  ImVec2 min;
  ImVec2 max;
};
ShapeRect widget_shape(ImVec2 min, ImVec2 max, const WidgetVisuals& visuals);
// Fill and border of a widget's shape.
void paint_widget_shape(ImDrawList& list, ImVec2 min, ImVec2 max, const WidgetVisuals& visuals);

struct ButtonOptions {
  ImVec2 size{0, 0};        // 0 on an axis: the label's size plus the button padding
  float font_size = 15;     // the button text style
  FontFamily family = FontFamily::Proportional;
  std::optional<Colour> text_colour{};  // else the state's foreground colour
  bool selected = false;    // drawn in the selection colours
};
// A button; true on the frame it is clicked. `id` names it among its siblings.
bool themed_button(std::string_view id, std::string_view label, const ButtonOptions& options = {});

// A tick box and its label (a label of "##..." shows none): the box in the state's
// fill with an edge that stands out on the window's black at any scale (the cards'
// green, the tick's colour under the pointer), the tick in the selection stroke.
// True on the frame it was toggled.
bool themed_checkbox(const char* label, bool& value);

// The painter of a combo box's arrow icon: the icon rectangle and whether the list
// opens above the box.
using ComboArrowPainter = void (*)(ImDrawList& list, ImVec2 min, ImVec2 max, bool opens_above);

// How tall a combo box's list grows before it scrolls, unless the box says otherwise.
inline constexpr float kComboListHeight = 320.0f;

// What a combo box may change of its usual look.
struct ComboOptions {
  float max_list_height = kComboListHeight;
  std::optional<float> face_size;      // the face's text size; else the button text style
  std::optional<Colour> face_colour;   // the face's text colour; else the state's foreground
  bool grow_to_face = false;           // wider than asked when the face's text needs it
};

// The width a combo box takes: `width`, or, growing to its face, as wide as the face
// text of `face_width` needs beside the padding and the arrow of a box `height` tall.
float combo_box_width(float width, float face_width, float height, bool grow_to_face);

// Where a combo box's list opens and how tall it may grow, from the box's top and
// bottom edges and the top and bottom of the area the list must stay in: below when
// `max_height` fits there, else above when it fits there, else on the side with more
// room (below on a tie), no taller than that room.
struct ComboListPlacement {
  float max_height;
  bool above;
};
ComboListPlacement place_combo_list(float box_top, float box_bottom, float area_top, float area_bottom,
                                    float max_height);

// A combo box showing `preview`, `width` wide (0: the available width). Returns true
// while its list is open; then add the entries with themed_combo_item and close with
// end_themed_combo.
bool begin_themed_combo(std::string_view id, std::string_view preview, float width,
                        ComboArrowPainter arrow = nullptr, const ComboOptions& options = {});
// An entry of the open list, as wide as the list. `trailing_width` units (and the
// item spacing before them) stay free at its right end for what the caller adds after
// it on the same line, so the row never widens the list. In a disabled block
// (BeginDisabled) the entry is greyed out and cannot be picked. A label cut short of
// `full_text` shows the whole text on hover. The list opens scrolled to the selected
// entry. A press outside the open list closes it and is also the press it was aimed
// at; Escape closes it.
bool themed_combo_item(std::string_view label, bool selected, float trailing_width = 0.0f,
                       std::string_view full_text = {});
void end_themed_combo();

// A group frame or card around what is drawn between begin and end.
struct FrameStyle {
  Colour fill;
  Stroke border;
  float rounding;
  ImVec2 inner_margin;
};
// The theme's card: no fill, the non-interactive border, rounding 3, margin 8.
FrameStyle card_frame();
void begin_themed_frame(const FrameStyle& style);
void end_themed_frame();

// A region `width` wide of its own (under `id`) for rows the caller draws between
// begin and end, `content_height` tall in all: as tall as that up to `max_height`,
// scrolled inside past that, so a long list stays inside its window. Returns the
// width the rows may take (less the scroll bar's, when there is one).
float begin_scrolled_rows(std::string_view id, float width, float content_height, float max_height);
void end_scrolled_rows();

// A floating window in the theme's window fill, stroke and rounding.
bool begin_themed_window(const char* title, bool* open, ImGuiWindowFlags flags = 0);
void end_themed_window();

}  // namespace korva
