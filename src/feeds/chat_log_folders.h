// Helping the user point the program at folders: the places where the game usually
// keeps its chat logs, and the desktop's folder chooser.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace korva {

// The usual chat-log folders, in the order to try them: the Documents folder's
// EVE/logs/Chatlogs (when the Documents folder is known), then the home folder's
// Documents/EVE/logs/Chatlogs and OneDrive/Documents/EVE/logs/Chatlogs ("." standing
// for an unknown home folder); then the same folder inside the game's Proton prefix
// of each Steam root (~/.steam/steam, ~/.local/share/Steam, the Flatpak Steam's) and
// of each library the root's steamapps/libraryfolders.vdf lists, and last inside the
// default Wine prefix (~/.wine, the login name's user). Each folder once; nothing
// here creates a folder or tests whether it exists.
std::vector<std::filesystem::path> chat_log_folder_candidates();

// Shows the folder chooser and waits for it; the chosen folder, or nothing when it
// was cancelled or no chooser could be shown.
std::optional<std::filesystem::path> browse_for_folder();

// What a chooser's printed text means: decoded as UTF-8 (invalid sequences replaced)
// and trimmed; nothing when empty; the parent folder when it names an existing file
// (nothing when it has none); else the text itself as a path.
std::optional<std::filesystem::path> folder_from_chooser_output(std::string_view printed);

}  // namespace korva
