// The program's look: one record of colours, strokes and roundings, written onto
// the GUI style as far as the style can carry it (`apply_theme`). What the style
// cannot say (a border and text colour per widget state, hover expansion) is drawn
// by the themed widget layer (ui/themed.h) straight from this record.
#pragma once
#include <array>

#include <imgui.h>

#include "text/colour.h"

namespace korva {

struct Stroke {
  float width;
  Colour colour;
};

// The look of a widget in one state.
struct WidgetVisuals {
  Colour fill;        // fill and weak fill alike
  Stroke border;
  Stroke foreground;  // text and icons
  float rounding;
  float expansion;    // how far the shape grows past the widget's rectangle
};

enum class WidgetState { NonInteractive, Inactive, Hovered, Active, Open };

struct Theme {
  WidgetVisuals non_interactive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;
  WidgetVisuals open;
  Colour selection_fill;
  Stroke selection_stroke;
  Colour hyperlink;
  Colour faint_background;    // striping, subtle fills
  Colour extreme_background;  // text edits, scroll tracks
  Colour code_background;
  Colour warning;
  Colour error;
  Colour window_fill;
  Stroke window_stroke;
  float window_rounding;
  float menu_rounding;
  float window_margin;
  Colour panel_fill;  // also the theme's marker in the GUI style
  Stroke text_cursor;
  float cursor_blink_on;   // seconds
  float cursor_blink_off;
  Colour default_text;  // labels
  Colour strong_text;   // strong labels
};

const Theme& theme();
const WidgetVisuals& widget_visuals(WidgetState state);

// Writes the theme into `style`: the visuals start again from the GUI's dark
// colours, then take the theme's. Sizes and spacing outside the visuals are left
// alone, so running it again never changes a style that already carries it.
void apply_theme(ImGuiStyle& style);
void apply_theme();  // onto the current context's style
// True when `style` carries the theme (its panel fill is opaque black).
bool style_has_theme(const ImGuiStyle& style);

// The start-up spacing on top of the GUI's defaults: window and menu margins 8,
// vertical item spacing of the design (4.35). Set once, not part of apply_theme.
void apply_start_spacing(ImGuiStyle& style);

// The window's clear colour: fully transparent, so the desktop shows through
// wherever the frame draws nothing.
std::array<float, 4> clear_color();

}  // namespace korva
