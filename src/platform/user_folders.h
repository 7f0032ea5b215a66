// The user's own folders: the home folder and the Documents folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// $HOME when it is set and not empty, else the home folder of the password database;
// nothing when neither is known.
std::optional<std::filesystem::path> home_folder();

// The user's login name: $USER when it is set and not empty, else the name of the
// password database; nothing when neither is known.
std::optional<std::string> login_name();

// The Documents folder as the desktop names it: what `xdg-user-dir DOCUMENTS` prints
// when that tool runs and prints an absolute path, else XDG_DOCUMENTS_DIR of
// user-dirs.dirs (in $XDG_CONFIG_HOME, else ~/.config), else ~/Documents. Nothing when
// none of these is known.
std::optional<std::filesystem::path> documents_folder();

// The folder that user-dirs.dirs text assigns to `key` (for example
// "XDG_DOCUMENTS_DIR"): the last line of the form KEY="$HOME/..." or KEY="/...",
// with backslash escapes undone and $HOME replaced by `home`. Nothing when no line
// assigns it such a value.
std::optional<std::filesystem::path> user_dir_from_config(std::string_view text, std::string_view key,
                                                          const std::filesystem::path& home);

}  // namespace korva
