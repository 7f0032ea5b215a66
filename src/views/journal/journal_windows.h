// The JOURNAL tab's two small windows: IMPORT CHARACTER (name field, IMPORT and
// CANCEL) and the DELETE RECORD warning.
//
// IMPORT closes the window and the import runs on; the record button opens the
// window again meanwhile, showing the running import ("IMPORTING...", the name
// fixed) with CANCEL IMPORT, which calls it off. The answer closes the window.
#pragma once

namespace korva {

struct App;

// Starts the import of the trimmed `import_name` on a thread of its own, with a new
// channel replacing `import_rx`; nothing for a blank name. True when it started.
bool begin_character_import(App& app);

void show_import_panel(App& app);
void show_delete_pilot_warning(bool& delete_window_open);

}  // namespace korva
