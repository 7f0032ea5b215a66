// The INDUSTRY tab's views: the filter row, the placeholder without data, the item
// detail and the material groups.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "views/industry/industry_logic.h"

namespace korva {

inline constexpr float kItemBlockWidth = 260.0f;
inline constexpr float kItemBlockHeight = 130.0f;
inline constexpr float kSummaryWidth = 170.0f;
inline constexpr float kItemGap = 8.0f;
inline constexpr float kItemDescriptionScroll = 108.0f;

void show_industry_filters(App& app);
void show_no_industry_data();

// The detail row of the selected item; `picked` gets an item chosen in its list.
void show_industry_item(float block_width, float block_height, const IndustryItem& item, const TypeMap& types,
                        const IdTextMap& hull_icons, const std::vector<IndustryItem>& items,
                        std::optional<std::size_t> selected, std::string_view description, float summary_width,
                        const std::vector<std::size_t>& matches, std::optional<std::size_t>& picked,
                        const PriceMap& prices, float gap, float text_width, float scroll_height,
                        std::string_view hub_name);

void show_material_groups(const IndustryItem& item, const TypeMap& types, const PriceMap& prices);

}  // namespace korva
