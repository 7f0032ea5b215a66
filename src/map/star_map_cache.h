// What the star map keeps between frames so that a frame allocates nothing and
// looks nothing up twice: per-edge and per-node colours, icons and label texts,
// description lookups, pack asset answers, legend widths, and scratch lists whose
// room is reused. Everything in it is derived: it is rebuilt when the map tables it
// was made from change (another App, other table sizes) and its feed-derived part
// when the feeds change (App's feeds_generation, bumped with every new owner table).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "json/hash_map.h"
#include "text/colour.h"
#include "text/font_registry.h"
#include "ui/texture_cache.h"

namespace korva {

// Every pack file the map may draw or ask about.
enum class MapAsset : std::uint8_t {
  CaldariNode, MinmatarNode, AmarrNode, GallenteNode, JovianNode, ConcordNode, AmmatarNode, KhanidNode,
  NoneNode, GuristasNode, AngelNode, OreNode, ThukkerNode, SanshaNode, IntakiNode, MixedNode,
  Clone, Research, Factory, Refining, Safe, Unsafe, Dangerous, Jumps, PlayerLocation, EnableLocation,
  Expand, Collapse, TickerFont, BoldFont, Count
};
std::string_view map_asset_path(MapAsset asset);

struct MapAssetSlot {
  bool asked = false;
  bool packed = false;
  bool resolved = false;
  Texture texture;
};

struct VisibleEdge {
  ImVec2 a, b;
  std::uint32_t edge = 0;
};

struct AreaLabel {
  std::string_view name;  // into the map's tables
  ImVec2 pos;
  Colour colour;
  std::size_t triangles = 0;
  std::uint64_t id = 0;
};

struct NodeLabel {
  std::uint32_t node = 0;
  ImVec2 pos;
};

struct StarMapCache {
  // What the tables were built from.
  const void* owner = nullptr;
  std::size_t built_edges = 0, built_nodes = 0, built_regions = 0, built_constellations = 0;
  std::uint64_t built_feeds = ~std::uint64_t{0};

  // Per map_edges entry: the two-colour core's colour at each end, and the
  // one-colour core of kinds 0 and 1 (traffic band, or grey without the feed).
  std::vector<ImU32> band_at_a, band_at_b, core;
  // Per system_nodes entry: "Name 0.9", its colour, the node's icon and whether
  // a militia occupies the system.
  std::vector<std::string> node_label;
  std::vector<ImU32> node_colour;
  std::vector<MapAsset> node_icon;
  std::vector<std::uint8_t> node_occupied;
  // Area id to its description (null: none) and to its colours.
  HashMap<std::uint64_t, const std::string*> con_desc, region_desc;
  HashMap<std::uint64_t, Colour> con_colour, region_colour;

  std::array<MapAssetSlot, static_cast<std::size_t>(MapAsset::Count)> assets{};

  // Legend widths (fixed texts in fixed fonts); 0 until measured.
  float legend_left = 0, legend_right = 0;
  float legend_hulls = 0, legend_sep = 0, legend_pods = 0;

  // Scratch lists of one frame.
  std::vector<VisibleEdge> visible_edges;
  std::vector<std::uint32_t> shadow0, shadow, core0, core1, bands;
  std::vector<ImVec2> points, inset_points;
  std::vector<AreaLabel> con_labels, region_labels;
  std::vector<NodeLabel> node_labels;
  std::vector<ImVec4> placed;  // constellation label boxes (left, top, right, bottom)
  std::string id_text;         // "conlbl" / "reglbl" + name
};

// Whether the pack holds the asset (asked once).
bool map_asset_packed(StarMapCache& cache, MapAsset asset);
// Paints the asset's texture over (min, max); the texture is looked up once.
void paint_map_asset(ImDrawList& dl, StarMapCache& cache, MapAsset asset, ImVec2 min, ImVec2 max,
                     ImU32 tint = IM_COL32_WHITE);
// The bold family when the pack has the bold font, else the proportional one.
FontFamily map_bold_family(StarMapCache& cache);

}  // namespace korva
