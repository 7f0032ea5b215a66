/*
 * Draws a missing price's reason with a hover card, or weak text for an old price.
 */
#include "views/prices/price_lines.h"

#include <imgui.h>

#include "text/text_styles.h"
#include "ui/detail_box.h"
#include "ui/tooltip.h"

namespace korva {

void show_missing_price(std::string_view id, PriceLack lack, std::string_view detail, float size) {
  show_label(style_text(size, true, price_lack_text(lack), kMissingPriceColour));
  // Hashes exactly the view's characters, so `id` need not end in a zero byte.
  show_tooltip(item_response(ImGui::GetID(id.data(), id.data() + id.size())), tip_text(detail));
}

void show_price_age(const PriceAge& age, float size) {
  const std::string text = price_age_text(age);
  if (!text.empty()) show_weak_label(text, size);
}

}  // namespace korva
