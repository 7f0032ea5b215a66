// The ROOT tab's rules without drawing: hub labels and the hub change, the LOCAL
// DATA description and the failed-save warning, and the chat-log folder's Local-log count and status line.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat_logs/chat_log_follower.h"
#include "store/pilot_store.h"
#include "views/root/root_state.h"

namespace korva {

struct App;

// "JITA - THE FORGE": the row's hub and region in capitals (rows above 4 show 4).
std::string hub_label(std::uint64_t index);

// Switches the market hub: drops every price held (in App and the pilot store),
// ends a running sweep, gives the gauge a fresh counter, makes the next sweep start
// at once and saves. Choosing the current hub changes nothing; false then.
bool change_market_hub(App& app, std::uint64_t index);

inline constexpr std::string_view kPilotFileMissing = "Not written yet. It appears once there is something to keep.";
inline constexpr std::string_view kPilotFileThere =
    "Compressed and encrypted. Holds the market sweep, gate traffic and kill history alongside your record, journal "
    "and notes. Deleting a pilot clears their half and leaves the rest.";
// The LOCAL DATA description for the path typed in the field.
std::string_view local_data_description(std::string_view path_text);
// While the last save failed: "Last save failed at 14:03:12: the folder could not be
// created (/path/pilot.korva). Changes are kept in memory and saved again when
// possible." (local time); nothing once a save succeeded or before any save.
std::optional<std::string> failed_save_text(const std::optional<SaveOutcome>& last);

// The files RESET DEVICE leaves unless ticked (reset_device_files), none ticked; read
// once, when its window opens.
std::vector<ResetFileLine> reset_aside_file_list();

// A path as text, invalid Unicode replaced.
std::string path_text(const std::filesystem::path& path);

// "12 Local logs, newest Local_....txt" ("1 Local log, ..."), or why there is none, from a listing of
// the folder.
std::string local_log_count_text(const LocalLogListing& listing);
// The count text for the folder typed: from the running follower's last listing of
// it (it lists the folder off the interface thread whenever the folder changes);
// empty for no folder or while no listing of that folder has come.
std::string local_log_count_text(const App& app);
// Whose log the follower reads: "Following the Local log of Ria Ashdown" (the
// header's Listener, else the file's name), "No Local log of Ria Ashdown here yet"
// for an imported pilot none of whose logs is in the folder; empty before the
// follower has said.
std::string followed_log_text(const App& app);
// The status note and the count text as one line.
std::string chatlog_status_line(std::string_view status, std::string_view count);

}  // namespace korva
