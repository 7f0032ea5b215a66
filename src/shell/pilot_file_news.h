// What the watch on the pilot file says, taken in every frame, and the boxes it
// brings: a file on hold that changed and stood still is read again by itself, as
// TRY AGAIN reads it; another save of this same record that took the file's place
// under the window is offered at once (PILOT FILE CHANGED: READ IT NOW, KEEP
// WORKING); and after the restart that took such a file, the new start says so
// (PILOT FILE READ).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace korva {

// Takes what the watch said since the last frame (its channel, once closed, is
// dropped: the pump starts another). A held file read again that gives the record
// restarts the program on it, or on the way out lets the refused close go ahead;
// where both changed the same things, BOTH CHANGED asks. Another save of this record
// (its identity, bytes that are not what this run last read or wrote there) is
// offered once per change, and never while the file is on hold; anything else that
// stands there takes back an offer standing, and is left to the next save as before.
void take_pilot_file_news(App& app);

// The PILOT FILE READ box once after a restart that read the pilot file, or the
// PILOT FILE CHANGED box while another save of this record is offered: true when one
// was drawn. The offer goes once a save of this window has written the pilot file
// since the watch read it (that save kept it aside, and KEPT ASIDE says so), and it
// first comes only while no save of this window is under way.
bool show_changed_file_boxes(App& app);

// What the box says of the offered file: which, when it was written, and what each
// answer does.
std::string changed_file_text(const PilotFileNews& news);
// What the PILOT FILE READ box says after a restart that left `note`
// (restart_note), of the pilot file at `pilot`; nothing for a note it does not know.
std::optional<std::string> restart_told_text(std::string_view note, const std::filesystem::path& pilot);

// READ IT NOW with `answer` (Ask from the box, whose side from BOTH CHANGED): what the
// tabs hold is kept first, this run's changes since the last read or write are
// carried onto the file's record and written (read_changed_pilot_file), and the
// program restarts on it; where both changed the same things, BOTH CHANGED asks.
// When nothing was taken the box stays with the line that says why.
void read_changed_file(App& app, BothChangedAnswer answer);
// KEEP WORKING (the box's, or BOTH CHANGED's for the offered file): the change is
// answered, and the next save goes as before.
void keep_working_on_changed_file(App& app);
// Whether a save's "left as it is" notice is of the file the box offers, or offered
// and was answered for while no save wrote the pilot file since: told already.
bool left_file_told_by_box(const App& app);

}  // namespace korva
