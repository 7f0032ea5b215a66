// What the window says about the pilot file when something went wrong with it: at
// start, a file that cannot be read now (kept as it is, with a retry) or one that
// was not a pilot file (where the kept copy is); on the way out, a save that failed
// (the window stays, with the reason and the choices).
#pragma once
#include <optional>
#include <string>

#include "shell/app.h"
#include "store/pilot_store.h"

namespace korva {

struct FrameServices;

// The start notice for what the load found; nothing when the file was read.
std::optional<std::string> pilot_file_notice_text(const PilotFileStatus& status);
// Why a close was refused: the failed save's reason and path, or the file on hold.
std::string close_refused_text(const std::optional<SaveOutcome>& last, const PilotFileStatus& status, bool on_hold);

// The two windows, drawn over everything while they apply.
void show_pilot_notices(App& app, FrameServices& services);

// The row of the start notice's choices while the file is on hold: TRY AGAIN reads
// it again (the program restarts with it once it reads), START AFRESH keeps it
// aside and lets saves through. Also on the LOCAL DATA card.
void show_unread_file_choices();

// Saves and waits; true when nothing is left unsaved, so the window may close.
// Otherwise the window stays with the close-refused choices.
bool close_after_saving(App& app);

}  // namespace korva
