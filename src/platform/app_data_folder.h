// Where the operating system keeps per-user roaming application data.
#pragma once
#include <filesystem>
#include <optional>

namespace korva {

// $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share when
// $HOME is absolute; nothing when neither is known. The folder may not exist yet.
std::optional<std::filesystem::path> roaming_app_data_folder();

}  // namespace korva
