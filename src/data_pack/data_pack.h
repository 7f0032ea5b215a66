// The process-wide data pack carried inside the executable, and the set of its
// asset paths. Both are built once on first use and read-only afterwards.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "data_pack/pack_format.h"

namespace korva {

using AssetSet = std::unordered_set<std::string>;

// The embedded blob.
std::span<const std::uint8_t> embedded_pack_blob();

// The pack map; the first call opens the embedded blob (load_data_pack), and a
// pack that fails stops the program with its message on standard error.
const DataPack& data_pack();
DataPack load_data_pack();

// Asset paths: names beginning "assets/" with those 7 bytes cut off.
AssetSet build_packed_assets(const DataPack& pack);
const AssetSet& packed_assets();
// True when "assets/" + path is a pack entry ("ui/frame.png", byte for byte).
bool pack_has_asset(std::string_view path);

// Steps `it` on to the next name of at least 9 bytes that begins "assets/ui" and
// returns a copy of it, or nothing once the names are exhausted.
std::optional<std::string> next_ui_asset_name(DataPack::const_iterator& it, DataPack::const_iterator end);

}  // namespace korva
