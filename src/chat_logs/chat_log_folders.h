// Where the game usually keeps its chat logs, and whether a folder holds Local logs.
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
// of each library the root's steamapps/libraryfolders.vdf lists, then inside the
// game's own Flatpak (~/.var/app/com.eveonline.EveOnline/data: every Wine prefix
// there and every user of it, else its usual prefix), and last inside the default
// Wine prefix (~/.wine, the login name's user). Each folder once; nothing here
// creates a folder (only the Flatpak's data folder is looked into).
std::vector<std::filesystem::path> chat_log_folder_candidates();

// True when the folder holds at least one Local log (it is listed until the first).
bool holds_local_logs(const std::filesystem::path& folder);
// Of the candidate folders, the first that holds Local logs, else the first that
// exists as a folder; nothing when none exists.
std::optional<std::filesystem::path> pick_chat_log_folder(const std::vector<std::filesystem::path>& candidates);

}  // namespace korva
