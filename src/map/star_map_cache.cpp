/*
 * Tells whether the pack holds a map asset and paints its texture, keeping both answers in the
 * caller's StarMapCache. The enum value indexes the path table and the cache slots alike. Presence
 * and texture have separate flags, so either can be asked for first.
 */
#include "map/star_map_cache.h"

#include "data_pack/data_pack.h"

namespace korva {

namespace {

// Entries must stand in the order of MapAsset. The assertion below catches a missing or extra
// path, but not two that are swapped.
constexpr std::string_view kAssetPaths[] = {
    "ui/caldarinode.png", "ui/minmatarnode.png", "ui/amarrnode.png", "ui/gallentenode.png",  "ui/joviannode.png",
    "ui/concordnode.png", "ui/ammatarnode.png",  "ui/khanidnode.png", "ui/nonenode.png",     "ui/guristasnode.png",
    "ui/angelnode.png",   "ui/orenode.png",      "ui/thukkernode.png", "ui/sanshanode.png",  "ui/intakinode.png",
    "ui/mixednode.png",   "ui/clone.png",        "ui/research.png",   "ui/factory.png",      "ui/refining.png",
    "ui/safe.png",        "ui/unsafe.png",       "ui/dangerous.png",  "ui/jumps.png",        "ui/playerlocation.png",
    "ui/enablelocation.png", "expand.png",       "collapse.png",      "fonts/tickertext.ttf", "fonts/boldtext.ttf"};
static_assert(std::size(kAssetPaths) == static_cast<std::size_t>(MapAsset::Count));

}  // namespace

std::string_view map_asset_path(MapAsset asset) { return kAssetPaths[static_cast<std::size_t>(asset)]; }

bool map_asset_packed(StarMapCache& cache, MapAsset asset) {
  MapAssetSlot& slot = cache.assets[static_cast<std::size_t>(asset)];
  // The flag is separate from the answer so that "not in the pack" is remembered too, and the pack
  // is not asked again every frame.
  if (!slot.asked) {
    slot.packed = pack_has_asset(map_asset_path(asset));
    slot.asked = true;
  }
  return slot.packed;
}

void paint_map_asset(ImDrawList& dl, StarMapCache& cache, MapAsset asset, ImVec2 min, ImVec2 max, ImU32 tint) {
  MapAssetSlot& slot = cache.assets[static_cast<std::size_t>(asset)];
  if (!slot.resolved) {
    slot.texture = pack_texture(map_asset_path(asset));
    slot.resolved = true;
  }
  paint_texture(dl, slot.texture, min, max, tint);
}

FontFamily map_bold_family(StarMapCache& cache) {
  return map_asset_packed(cache, MapAsset::BoldFont) ? FontFamily::Bold : FontFamily::Proportional;
}

}  // namespace korva
