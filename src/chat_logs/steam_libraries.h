// Where Steam keeps its games: the library folders listed in a Steam root's
// steamapps/libraryfolders.vdf, Valve's nested "key" "value" / "key" { ... } text.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace korva {

// The library paths the text lists, in its order: each entry of the top-level
// "libraryfolders" block that is a block with a "path" value, or (older files) a
// numbered key with the path as its value. Nothing when the text does not read as a
// whole (an unclosed quote or block, a stray brace, a key without a value).
std::optional<std::vector<std::filesystem::path>> steam_library_folders(std::string_view vdf);

}  // namespace korva
