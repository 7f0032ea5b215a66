/*
 * Decides what the tab lists and how its height is shared, without drawing anything. Both planet
 * lookups rest on collect_raw_inputs: a planet type supplies a commodity when its resources and
 * the raw inputs overlap. colonies_heights and grip_graph_height apply the same limits, one to the
 * height shown and the other to the wanted height that is kept.
 */
#include "views/colonies/colonies_logic.h"

#include <algorithm>
#include <set>

#include "views/colonies/colonies_walks.h"

namespace korva {

CommodityColumns build_commodity_columns(const PiDb& pi, const TypeMap& types, std::string_view planet_type) {
  std::set<std::uint64_t> resources;
  // A planet type that is not in the map leaves this set empty, and with it all five lists.
  if (const auto found = pi.planets.find(std::string(planet_type)); found != pi.planets.end())
    resources.insert(found->second.begin(), found->second.end());
  CommodityColumns columns;
  for (const auto& [id, commodity] : pi.commodities) {
    // The tier indexes an array of five below.
    if (commodity.tier > 4) continue;
    bool listed = false;
    if (commodity.tier == 0) {
      listed = resources.count(id) > 0;
    } else {
      std::set<std::uint64_t> raw;
      collect_raw_inputs(pi, id, raw, 0);
      listed = std::any_of(raw.begin(), raw.end(), [&](std::uint64_t r) { return resources.count(r) > 0; });
    }
    if (listed) columns[commodity.tier].emplace_back(id, std::string(lookup_type_name(types, id)));
  }
  // std::string compares its chars as unsigned bytes, a prefix first.
  for (auto& column : columns)
    std::stable_sort(column.begin(), column.end(),
                     [](const CommodityEntry& a, const CommodityEntry& b) { return a.second < b.second; });
  return columns;
}

std::vector<std::string> planet_type_names(const PiDb& pi) {
  std::vector<std::string> names;
  names.reserve(pi.planets.size());
  for (const auto& entry : pi.planets) names.push_back(entry.first);
  return names;
}

Colour dimmed_tier_colour(std::uint8_t tier) {
  const Colour c = kTierLooks[std::min<std::size_t>(tier, 4)].colour;
  // The cast drops the fraction: a channel of 101 becomes 60.
  const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(255.0f, v * 0.6f)); };
  return rgb(dim(c.r), dim(c.g), dim(c.b));
}

float pi_card_height(float width, bool frame_picture) {
  if (!frame_picture) return 54.0f;
  // The height follows widths from about 153 to 244; a width of 200 gives about 70.8.
  return std::clamp(width / 2.826f, 54.0f, 86.4f);
}

// Eight dots have seven gaps: a card 120 wide gives (90 - 10) / 7, about 11.4.
float planet_dot_spacing(float card_width) { return std::clamp((card_width * 0.75f - 10) / 7, 11.0f, 13.0f); }

std::vector<std::string> supplying_planet_types(const PiDb& pi, std::uint64_t type_id) {
  std::set<std::uint64_t> raw;
  collect_raw_inputs(pi, type_id, raw, 0);
  std::vector<std::string> names;
  for (const auto& [name, ids] : pi.planets)
    if (std::any_of(ids.begin(), ids.end(), [&](std::uint64_t id) { return raw.count(id) > 0; })) names.push_back(name);
  return names;
}

ColoniesHeights colonies_heights(float available, float wanted_graph) {
  ColoniesHeights h;
  h.graph_max = std::max(available - kSeparatorHeight - kGripHeight, kMinGraphHeight);
  // The cap leaves the caller's wanted height as it was, so the pane grows back with the window.
  // With 136 or less available, the pane keeps its 120 and the tiers get 0.
  h.graph = std::min(h.graph_max, std::max(kMinGraphHeight, wanted_graph));
  h.tiers = std::max(available - h.graph - kSeparatorHeight - kGripHeight, 0.0f);
  return h;
}

float grip_graph_height(float wanted_graph, float drag_dy, float available) {
  const float graph_max = std::max(available - kSeparatorHeight - kGripHeight, kMinGraphHeight);
  // With 600 available and 220 wanted, a drag of -30 gives 250; 584 is the most.
  return std::min(graph_max, std::max(kMinGraphHeight, wanted_graph - drag_dy));
}

}  // namespace korva
