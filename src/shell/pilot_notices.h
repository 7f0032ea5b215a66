// What the window says about the pilot file when something went wrong with it: at
// start, a file that cannot be read now (kept as it is, with a retry where waiting
// can help), one that was not a pilot file (where the kept copy is), or local data
// no lock could be had on; on the way out, a save that failed (the window stays,
// with the reason and the choices). Every box fits the window: paths are cut in the
// middle, whole on hover.
#pragma once
#include <optional>
#include <string>

#include "shell/app.h"
#include "store/pilot_store.h"

namespace korva {

struct FrameServices;

// The longest a path may stand in a notice, in characters (about two lines).
inline constexpr std::size_t kNoticePathChars = 110;

// Whether a failure with this system error can clear by waiting or by the player
// putting something right outside the program (access, a disk, a network folder);
// not for one that stays as long as the path does (a link loop, a name too long).
bool waiting_can_help(int error);
// Whether reading the file on hold again can help: not for a file that is no pilot
// file at all (a document at a place of the player's), which only another folder
// does.
bool read_again_can_help(const PilotFileStatus& status);

// The start notice for what the load found; nothing when the file was read.
std::optional<std::string> pilot_file_notice_text(const PilotFileStatus& status);
// What a save kept aside because it stood where the pilot file goes: which file,
// where it is kept, and how to open it instead.
std::string kept_aside_text(const KeptAside& kept);
// The notice while no lock on the local data could be had.
std::string unlocked_notice_text(const std::string& why);
// Why a close was refused: the failed save's reason and path, or the file on hold;
// `retry`: TRY AGAIN is offered.
std::string close_refused_text(const std::optional<SaveOutcome>& last, const PilotFileStatus& status, bool on_hold,
                               bool retry);

// The windows, drawn over everything while they apply: a close refused, the start
// notice, and each file kept aside since (one at a time, until OK).
void show_pilot_notices(App& app, FrameServices& services);

// The row of the start notice's choices while the file is on hold: TRY AGAIN reads
// it again (the program restarts with it once it reads), offered only where waiting
// can help; START AFRESH keeps it aside and lets saves through. Also on the LOCAL
// DATA card.
void show_unread_file_choices(App& app);

// Where the player pressed Save (MISSIONS' notes, a JOURNAL change): the save that
// failed since, as a warning line at `wrap` width; nothing once one wrote.
void show_failed_save_since(App& app, std::optional<std::chrono::system_clock::time_point>& pressed_at, float wrap);

// Saves and waits; true when nothing is left unsaved, so the window may close.
// Otherwise the window stays with the close-refused choices.
bool close_after_saving(App& app);

}  // namespace korva
