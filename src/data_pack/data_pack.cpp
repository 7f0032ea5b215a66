/*
 * Opens the blob linked into the executable and answers asset queries from the result. The asset
 * set is built from the pack, so asking for either one first opens the blob, and later calls reuse
 * the same objects.
 */
#include "data_pack/data_pack.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

#include "korva/key_pieces.h"

extern "C" {
// The end symbol lies one past the last byte, so the difference of the two addresses is the blob's
// size.
extern const std::uint8_t korva_pack_blob_begin[];
extern const std::uint8_t korva_pack_blob_end[];
}

namespace korva {

std::span<const std::uint8_t> embedded_pack_blob() {
  return {korva_pack_blob_begin, static_cast<std::size_t>(korva_pack_blob_end - korva_pack_blob_begin)};
}

DataPack load_data_pack() {
  PackKey key = combine_key_pieces(keys::kPackKeyPieceA, keys::kPackKeyPieceB);
  auto result = open_pack(embedded_pack_blob(), key);
  // Wiped before the result is looked at, so the key is cleared on the failure path as well, where
  // exit skips local destructors.
  sodium_memzero(key.data(), key.size());
  if (auto* error = std::get_if<PackError>(&result)) {
    const std::string message = pack_error_message(*error);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(EXIT_FAILURE);
  }
  return std::move(std::get<DataPack>(result));
}

const DataPack& data_pack() {
  static const DataPack pack = load_data_pack();  // once-guarded by the language
  return pack;
}

AssetSet build_packed_assets(const DataPack& pack) {
  AssetSet assets;
  constexpr std::string_view prefix = "assets/";
  for (const auto& [name, bytes] : pack) {
    if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      assets.insert(name.substr(prefix.size()));
    }
  }
  return assets;
}

const AssetSet& packed_assets() {
  static const AssetSet assets = build_packed_assets(data_pack());
  return assets;
}

bool pack_has_asset(std::string_view path) {
  const AssetSet& assets = packed_assets();
  return assets.find(std::string(path)) != assets.end();
}

std::optional<std::string> next_ui_asset_name(DataPack::const_iterator& it, DataPack::const_iterator end) {
  constexpr std::string_view prefix = "assets/ui";
  while (it != end) {
    // The reference outlives the step because advancing an iterator leaves the element in place.
    // Stepping before the test lets the next call resume after the returned name.
    const std::string& name = it->first;
    ++it;
    if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return name;
  }
  return std::nullopt;
}

}  // namespace korva
