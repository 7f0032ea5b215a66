// The JOURNAL tab's two small windows: IMPORT CHARACTER (name field, IMPORT and
// CANCEL) and the DELETE RECORD warning.
//
// IMPORT closes the window and the import runs on; the record button opens the
// window again meanwhile, showing the running import ("IMPORTING...", the name
// fixed) with CANCEL IMPORT, which calls it off. The answer closes the window.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// What DELETE RECORD erases and what it leaves.
inline constexpr std::string_view kDeleteRecordWarning =
    "This erases the loaded pilot along with your notes, journal entries and mission reports, then restarts the "
    "app. They go from the pilot file and from every copy the app made of it (files left in folders it was moved "
    "from, unfinished saves, older loose files). Files the app set aside (another pilot's file found where the "
    "pilot file was moved, a file it could not read) are kept. Market prices, gate traffic, kill history and your "
    "settings stay in the pilot file. It cannot be undone.";

struct App;

// Starts the import of the trimmed `import_name` on a thread of its own, with a new
// channel replacing `import_rx`; nothing for a blank name. True when it started.
bool begin_character_import(App& app);

void show_import_panel(App& app);
// `erase_refused`: why the last erase deleted nothing, until the window closes.
void show_delete_pilot_warning(bool& delete_window_open, std::optional<std::string>& erase_refused);

}  // namespace korva
