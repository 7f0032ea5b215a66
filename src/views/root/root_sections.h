// The ROOT tab's settings: the RESET DEVICE button and warning, and the MARKET
// NETWORK, LOCAL DATA and chat-log cards.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/folder_picker.h"
#include "store/store_operations.h"
#include "views/root/root_state.h"

namespace korva {

struct App;

inline constexpr float kRootCardWidth = 560;

void show_reset_device_button(bool& reset_window_open);
// `aside_files`: the files that stay unless ticked, each with whether it is ticked to
// be erased too (filled when the window opens, reset_aside_file_list).
// `erase_left`: what an erase could not remove (kept in the App, set by the erase);
// `erase_refused`: why it deleted nothing, until the window closes.
// The RESET DEVICE window's text width; each listed file's path stands on one line of
// it, and a long list scrolls inside the window.
inline constexpr float kResetWarningWidth = 300;
void show_reset_warning(bool& reset_window_open, std::vector<ResetFileLine>& aside_files,
                        std::vector<EraseLeftover>& erase_left, std::optional<std::string>& erase_refused);
void show_market_section(App& app);
void show_local_data_card(App& app);

// What RESET DEVICE erases and what it leaves.
inline constexpr std::string_view kResetDeviceWarning =
    "This erases everything the app keeps on this computer: the pilot file with your notes, journal entries, "
    "imported character, prices and map history, every copy of it the app made (the files left in folders it was "
    "moved from, unfinished saves), and the app's own files in its data folder (its settings and the older files it "
    "imports). Then the app restarts. Files the app set aside and files it did not make stay unless you tick them "
    "below; a pilot file it could not read, folders and your game chat logs are not touched. It cannot be undone.";
inline constexpr std::string_view kResetAsideFilesNote =
    "Set aside by the app, kept unless you tick them: another pilot's file found where the pilot file was moved, a "
    "file the app could not read, files that took the pilot file's place while the app ran, and files found where "
    "it was moved from that are not its copies:";
inline constexpr std::string_view kResetOtherFilesNote =
    "Not made by the app, in its data folder, kept unless you tick them (a sync tool's conflict copy may hold your "
    "other computer's record):";
inline constexpr std::string_view kResetReadNext = "Not this record's own copy: the next start reads it.";
// The LOCAL DATA card's words over its list of the files kept aside on disk (`left`:
// those not removed): how many, how to open one instead of the pilot file at
// `pilot`, said only of those that open (the list marks the others), and that one
// can be removed.
inline constexpr std::string_view kKeptCannotOpen = "cannot be opened";
std::string kept_files_list_text(const std::vector<KeptFile>& left, const std::filesystem::path& pilot);
// `count_text` and `followed_text`: what the running follower told of the folder
// (local_log_count_text, followed_log_text), shown under the folder's field, with the
// files they name in `named_files` (never broken across rows). `chooser`: the
// window's folder chooser, which the card's Browse and its tick box ask for.
void show_chatlog_section(bool& log_read, std::string& log_dir, std::string& log_dir_status, bool& log_section_open,
                          FolderAsk& chooser, std::string_view count_text = {}, std::string_view followed_text = {},
                          const std::vector<std::string>& named_files = {});
// The chat-log card's notes about the folder chooser; each stands under the field.
inline constexpr std::string_view kNoFolderChosen = "no folder chosen: press Browse, or type its path into the field above";
inline constexpr std::string_view kNoChooser =
    "no folder chooser answered (zenity or kdialog): type the folder's path into the field above";
inline constexpr std::string_view kChooserOpen = "the folder chooser is open";

// Begins a section card centred in the available width (at most 560 wide), its
// widgets in an id scope of their own named `id`; its content width is returned.
// end_root_card closes it.
float begin_root_card(std::string_view id);
void end_root_card();

}  // namespace korva
