// Brings the star map's cache up to date with the tables and feeds App holds.
#include "json/unicode_text.h"
#include "map/map_frame.h"
#include "map/star_map_cache.h"
#include "map/star_map_state.h"
#include "map_data/faction_colour_map.h"
#include "shell/app.h"
#include "ui/theme_colours.h"

namespace korva {

namespace {

// Indexed by occupier id minus 500001, so 500003 gives AmarrNode.
constexpr MapAsset kMilitiaIcons[4] = {MapAsset::CaldariNode, MapAsset::MinmatarNode, MapAsset::AmarrNode,
                                       MapAsset::GallenteNode};
// Indexed by faction id minus 500001: 500019 is entry 18, SanshaNode. Ids without an icon of their
// own hold NoneNode, which keeps the later ones in place.
constexpr MapAsset kFactionIcons[19] = {
    MapAsset::CaldariNode, MapAsset::MinmatarNode, MapAsset::AmarrNode,  MapAsset::GallenteNode,
    MapAsset::JovianNode,  MapAsset::ConcordNode,  MapAsset::AmmatarNode, MapAsset::KhanidNode,
    MapAsset::NoneNode,    MapAsset::GuristasNode, MapAsset::AngelNode,  MapAsset::NoneNode,
    MapAsset::NoneNode,    MapAsset::OreNode,      MapAsset::ThukkerNode, MapAsset::NoneNode,
    MapAsset::NoneNode,    MapAsset::NoneNode,     MapAsset::SanshaNode};

// An unknown region counts as faction 0, which faction_map_colour answers with its default recipe.
std::uint64_t region_faction(const MapDb& map, std::uint64_t region) {
  const auto it = map.regions.find(region);
  return it == map.regions.end() ? 0 : it->second.parent_id;
}

// The tables are keyed by upper-cased name, hence the conversion. The result points into the
// table, so the cached pointers last only as long as its entries stay put.
template <class Map>
const std::string* description(const Map& by_name, std::string_view name) {
  const auto it = by_name.find(to_upper(name));
  return it == by_name.end() ? nullptr : &it->second;
}

// What depends only on the map tables.
void build_tables(const App& app, StarMapCache& c) {
  const StarMapState& part = star_map_part(app);
  const MapDb& map = app.map;
  const std::size_t edges = part.map_edges.size();
  c.band_at_a.resize(edges);
  c.band_at_b.resize(edges);
  for (std::size_t i = 0; i < edges; ++i) {
    const ResolvedEdge& e = part.map_edges[i];
    // Each end shows the colour of the region at the other end.
    c.band_at_a[i] = to_imu32(faction_map_colour(region_faction(map, e.group_b), e.group_b));
    // An edge inside one region gets the same colour at both ends.
    c.band_at_b[i] = to_imu32(faction_map_colour(region_faction(map, e.group_a), e.group_a));
  }
  const std::size_t nodes = part.system_nodes.size();
  // Assigning empty strings matters on a rebuild: the label is appended to, so leftover text would
  // stay in front of it.
  c.node_label.assign(nodes, std::string());
  c.node_colour.resize(nodes);
  for (std::size_t i = 0; i < nodes; ++i) {
    const SystemNode& n = part.system_nodes[i];
    append_security_label(c.node_label[i], n.name, n.security, " ");
    c.node_colour[i] = to_imu32(security_colour(n.security));
  }
  // Cleared first so that areas gone from the map leave no entry behind.
  c.con_desc.clear();
  c.con_colour.clear();
  for (const auto& [id, entry] : map.constellations) {
    c.con_desc[id] = description(part.constellation_descs_by_name, entry.name);
    // A constellation's parent is its region and the region's parent is the faction, so the
    // faction is found in two steps. The region id still picks the shade, which gives all
    // constellations of a region one colour.
    const std::uint64_t region = entry.parent_id;
    c.con_colour[id] = lighten_channel_mix(faction_map_colour(region_faction(map, region), region));
  }
  c.region_desc.clear();
  for (const auto& [id, entry] : map.regions) c.region_desc[id] = description(part.region_descs_by_name, entry.name);
}

// What depends on the feeds and the owner table too.
void build_feed_tables(const App& app, StarMapCache& c) {
  const StarMapState& part = star_map_part(app);
  const MapDb& map = app.map;
  const auto jumps_it = app.feeds.find("system_jumps");
  const FeedMap* jumps = jumps_it == app.feeds.end() ? nullptr : &jumps_it->second;
  // Dereferences the feed without a check, so it may be called only when jumps is not null. A
  // system the feed does not list counts as 0 jumps.
  auto jumps_of = [&](std::uint64_t id) -> double {
    const auto it = jumps->find(id);
    return it == jumps->end() ? 0.0 : static_cast<double>(it->second);
  };
  c.core.resize(part.map_edges.size());
  for (std::size_t i = 0; i < part.map_edges.size(); ++i) {
    const ResolvedEdge& e = part.map_edges[i];
    // The quieter end decides the band: 120 jumps at one end and 15 at the other give 15.
    const double v = jumps ? std::min(jumps_of(e.system_a), jumps_of(e.system_b)) : 0.0;
    const Colour grey = e.kind == 0 ? colours::gate_grey : colours::region_gate_grey;
    c.core[i] = to_imu32(jumps ? traffic_band_colour(v) : grey);
  }
  const auto fw_it = app.feeds.find("fw_systems");
  const FeedMap* fw = fw_it == app.feeds.end() ? nullptr : &fw_it->second;
  const std::size_t nodes = part.system_nodes.size();
  c.node_icon.resize(nodes);
  c.node_occupied.resize(nodes);
  for (std::size_t i = 0; i < nodes; ++i) {
    const SystemNode& node = part.system_nodes[i];
    const auto reg = map.regions.find(node.region_id);
    std::optional<std::uint64_t> occupier;
    if (fw) {
      const auto it = fw->find(node.system_id);
      if (it != fw->end()) occupier = it->second;
    }
    // An occupier comes before everything else: one outside 500001 to 500004 leaves NoneNode and
    // does not fall back to the region. Without an occupier, the region name "Syndicate" is tested
    // before the faction, as otherwise the region's parent id would choose the icon.
    MapAsset icon = MapAsset::NoneNode;
    if (occupier) {
      if (*occupier >= 500001 && *occupier <= 500004) icon = kMilitiaIcons[*occupier - 500001];
    } else if (reg != map.regions.end() && reg->second.name == "Syndicate") {
      icon = MapAsset::IntakiNode;
    } else if (reg != map.regions.end() && reg->second.parent_id >= 500001 && reg->second.parent_id <= 500019) {
      icon = kFactionIcons[reg->second.parent_id - 500001];
    }
    c.node_icon[i] = icon;
    // Set for any occupier, even one that has no militia icon.
    c.node_occupied[i] = occupier.has_value();
  }
  c.region_colour.clear();
  // Only regions with outlines get a colour. One without an owner entry is coloured as faction 0,
  // still shaded by its own id.
  for (const auto& [id, polys] : map.region_polys) {
    const auto owner = app.fw_owners.find(id);
    c.region_colour[id] = faction_map_colour(owner == app.fw_owners.end() ? 0 : owner->second, id);
  }
}

}  // namespace

void refresh_star_map_cache(App& app) {
  StarMapState& part = star_map_part(app);
  StarMapCache& c = part.cache;
  // Compares the App's address and four table sizes, which is cheap enough for every frame; the
  // contents are not compared. The owner starts as null, so the first call builds everything.
  const bool tables = c.owner != &app || c.built_edges != part.map_edges.size() ||
                      c.built_nodes != part.system_nodes.size() || c.built_regions != app.map.regions.size() ||
                      c.built_constellations != app.map.constellations.size();
  if (tables) {
    build_tables(app, c);
    c.owner = &app;
    c.built_edges = part.map_edges.size();
    c.built_nodes = part.system_nodes.size();
    c.built_regions = app.map.regions.size();
    c.built_constellations = app.map.constellations.size();
  }
  // A table rebuild forces this one too, because the edge cores and node icons are parallel to the
  // map's edges and nodes and must match their new sizes.
  if (tables || c.built_feeds != app.feeds_generation) {
    build_feed_tables(app, c);
    c.built_feeds = app.feeds_generation;
  }
}

}  // namespace korva
