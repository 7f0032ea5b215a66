// The MINING tab's views: the filter row, the ore detail and the category chooser.
#pragma once
#include <optional>

#include "views/mining/mining_state.h"
#include "views/prices/price_board.h"

namespace korva {

// The SECURITY and MINERAL combo boxes; writes mining_space and mining_mineral.
void show_mining_filters(MiningState& part);
// The detail of the selected family; `clicked_grade` gets a grade button's slot.
void show_ore_list(const OreFamily& family, const PriceBoard& prices, const MiningDb& mining, std::size_t selected_grade,
                   std::optional<std::size_t>& clicked_grade, const OreGrade* shown);
// The four tile sections; a click on a lit tile selects its family (and an ice tile's
// grade). With `reveal_classified` the tile area scrolls to the CLASSIFIED section.
void show_ore_categories(MiningState& part, bool reveal_classified = false);

}  // namespace korva
