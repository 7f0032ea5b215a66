// The MINING tab's views: the filter row, the ore detail and the category chooser.
#pragma once
#include <optional>
#include <string_view>

#include "shell/app.h"

namespace korva {

void show_mining_filters(App& app);
// The detail of the selected family; `clicked_grade` gets a grade button's slot.
void show_ore_list(const OreFamily& family, const PriceMap& prices, const MiningDb& mining, std::size_t selected_grade,
                   std::optional<std::size_t>& clicked_grade, const OreGrade* shown);
void show_ore_categories(App& app);

// Shared by the MINING and INDUSTRY views: the red "PRICE FEED UPDATING" line.
void show_price_feed_updating(float size);
// The framed, scrolling green description box, `width` wide and `height` of text.
void show_description_box(const char* id, float width, float height, std::string_view text,
                          std::string_view empty_text);
// A label in the GUI's weak (disabled) text colour.
void show_weak_label(std::string_view text);

}  // namespace korva
