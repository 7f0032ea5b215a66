// The INDUSTRY tab's views: the filter row, the placeholder without data, the item
// detail and the material groups.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "views/industry/industry_logic.h"
#include "views/prices/price_board.h"

namespace korva {

// The item detail's fixed sizes.
inline constexpr float kItemBlockWidth = 260.0f;
inline constexpr float kItemBlockHeight = 130.0f;
inline constexpr float kSummaryWidth = 170.0f;
inline constexpr float kItemGap = 8.0f;
inline constexpr float kItemDescriptionScroll = 108.0f;

// The CLASS, TYPE and SUBTYPE combo boxes; writes the three filters.
void show_industry_filters(App& app);
// "No industry data packed (db/industry.json)." below 24 units of space.
void show_no_industry_data();

// The detail row of the selected item, `description_width` being the description
// block's width; `picked` gets an item chosen in its list. The price line names
// the market hub the prices come from and says how old the price is.
// The item list: the matches (indices into `items`), their labels in the list, and the
// selected one's face.
struct ItemChoices {
  const std::vector<std::size_t>& matches;
  const std::vector<std::string>& rows;
  std::string_view face;
  const std::vector<IndustryItem>& items;
};
void show_industry_item(const IndustryItem& item, const TypeMap& types, const IdTextMap& hull_icons,
                        std::optional<std::size_t> selected, std::string_view description, const ItemChoices& choices,
                        std::optional<std::size_t>& picked, const PriceBoard& prices, float description_width);

// The item's materials in the groups of material_group_table, as priced blocks (an
// old price drawn dimmed).
void show_material_groups(const IndustryItem& item, const TypeMap& types, const PriceBoard& prices);

}  // namespace korva
