// A button with its own fill, border and label style, for the JOURNAL and ROOT tabs
// whose buttons carry colours of their own. Parts left unset take the theme's
// state visuals. The label goes through the text layer, so it is plain text.
#pragma once
#include <optional>
#include <string_view>

#include <imgui.h>

#include "text/colour.h"

namespace korva {

struct ButtonLook {
  float font_size = 15;
  bool bold = false;
  std::optional<Colour> text{};
  std::optional<Colour> fill{};
  std::optional<Colour> border{};  // 1 unit wide
};

// True on the frame it is clicked; `id` names it among its siblings.
bool look_button(std::string_view id, std::string_view label, ImVec2 size, const ButtonLook& look);

// A window titled in the given style, anchored at the centre of the display (or,
// with `top`, centred across with its top that far below the display's), not
// collapsible, sized to its content unless `fixed_size` is given; false while its
// body should not be drawn. Call end_centred_window() whenever it returned.
bool begin_centred_window(const char* title, bool* open, float title_size, bool bold_title,
                          std::optional<Colour> title_colour, std::optional<ImVec2> fixed_size = std::nullopt,
                          std::optional<float> top = std::nullopt);
void end_centred_window();

}  // namespace korva
