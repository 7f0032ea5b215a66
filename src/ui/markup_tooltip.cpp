/*
 * Shows game markup in a hover card by giving the tooltip code a callback that lays the text out
 * at the width it is handed.
 */
#include "ui/markup_tooltip.h"

#include "text/game_markup.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/tooltip.h"

namespace korva {

Response show_markup_tooltip(const Response& response, std::string_view text) {
  if (text.empty()) return response;
  return show_tooltip_body(response, [text](float width) {
    show_rich_label(layout_game_markup(text, 13, kTipTextColour), width);
  });
}

}  // namespace korva
