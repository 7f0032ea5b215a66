// What the window says about the pilot file when something went wrong with it: at
// start, a file that cannot be read now (kept as it is, with a retry where waiting
// can help), one that was not a pilot file (where the kept copy is), or local data
// no lock could be had on; on the way out, a save that failed (the window stays,
// with the reason and the choices). Every box fits the window: paths are cut in the
// middle, whole on hover.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "ui/theme_colours.h"

namespace korva {

struct FrameServices;

// What the boxes about the pilot file share: their width and title colour; a text
// at least `min_height` tall, in which no row breaks inside one of `paths`, and under
// `id` the paths it names show whole while it is hovered, when any had to be cut to
// its row; the room kept
// under a box's buttons for what a press of one of them gave (`rows`, begun at
// `top`), so that the box keeps its size when a line appears and a second press
// lands where the first did; and an instant as "2024-06-01 14:05 UTC".
inline constexpr float kNoticeWidth = 420;
inline constexpr Colour kNoticeTitle = colours::warning_title;
void notice_text(std::string_view id, const std::string& text, const std::vector<std::filesystem::path>& paths,
                 std::optional<Colour> colour = std::nullopt, float min_height = 0);
void keep_note_room(float top, int rows);
std::string utc_minute_text(std::chrono::system_clock::time_point when);

// The longest a system's account of a failed lock may stand in a notice, in
// characters (about four lines). Paths stand whole in the notices' texts: where a
// text is drawn, a path is cut in the middle only to fit its row (ui/middle_cut.h).
inline constexpr std::size_t kNoticeWhyChars = 220;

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
// Under the start notice's buttons, after START AFRESH did not go ahead: why, and
// where a folder is read-only or not the player's to write, that folder and what to
// do; nothing otherwise. The paths it may name, to be drawn whole.
std::optional<std::string> afresh_refused_text(const PilotFileStatus& status);
std::vector<std::filesystem::path> afresh_refused_paths(const PilotFileStatus& status);
// What TRY AGAIN found, from the status the read left (`on_hold`: saves still wait):
// read at last, kept aside as no pilot file (naming the copy), left exactly as it is
// (naming where), or still unreadable, with the cause.
std::string read_again_text(const PilotFileStatus& status, bool on_hold);
// What a save kept aside because it stood where the pilot file goes: which file,
// where it is kept, and how to open it instead (only one that opens can be).
std::string kept_aside_text(const KeptAside& kept);
// What several files a save kept aside in this run hold and how to open one (where one
// opens); the box lists them under it.
std::string kept_aside_text(std::span<const KeptAside> kept);
// The start's words for the files kept aside that lie on disk (`found`, newest first):
// how many, the newest with its time (UTC) and what it is, and how to open one
// instead of the pilot file at `pilot`, said only of those that open; nothing for none.
std::optional<std::string> kept_files_notice_text(const std::vector<KeptFile>& found,
                                                  const std::filesystem::path& pilot);
// A kept file's time and why it was kept: "last written 2024-06-01 14:05 UTC: a move
// put the record in its place."
std::string kept_file_text(const KeptFile& kept);
// How to open a kept file (`which`: "it", "one", ...) instead of the pilot file at
// `pilot`, keeping a copy of that first: it holds the record open now.
std::string open_kept_instead_text(std::string_view which, const std::filesystem::path& pilot);
// The files kept aside on disk are looked for again off the interface thread (a save
// kept one, the pilot file moved); the answer lands in `app.kept_found` in a later
// frame (show_pilot_notices takes it).
void look_again_for_kept_files(App& app);
// The line for a location file that was there but not used: which, why and the
// pilot file used instead; nothing when it was used (or there is none).
std::optional<std::string> location_notice_text(const LocationRead& location);
// What the start notice and LOCAL DATA say of the pilot file for the App's account
// of it: the location file not used, then what the load found while it matters (a
// file on hold, one kept aside); nothing when all is well.
std::optional<std::string> pilot_file_notice(const App& app);
// The notice while no lock on the local data could be had: the cause, and what the
// player can do about it.
std::string unlocked_notice_text(const LockRefusal& refusal);
// Why a close was refused, and what the box's buttons do: the failed save's reason
// and path, or the file on hold; `retry`: TRY AGAIN is offered.
std::string close_refused_text(const std::optional<SaveOutcome>& last, const PilotFileStatus& status, bool on_hold,
                               bool retry);

// The windows, drawn over everything while they apply: TRY AGAIN's question where
// both the file and this run changed the same things, a close refused (which closes
// the program once a later save leaves nothing unsaved), the start notice (with the
// files kept aside that lie on disk), and the files a save kept aside since (all in
// one box, until OK).
void show_pilot_notices(App& app, FrameServices& services);

// Reads the file on hold again, as TRY AGAIN does (a press, or the watch once the
// file changed and stood still): what the tabs hold is kept first and this run's own
// changes are carried onto the record read (retry_pilot_file_read); where both
// changed the same things, BOTH CHANGED asks (`app.both_changed`). `taken` once the
// record read is the one in memory (`closing`: on the way out, where the close
// follows; otherwise the program restarts with it), and the line that says why not,
// when there is one. Nothing is said while BOTH CHANGED asks.
struct ReadAgainSaid {
  bool taken = false;
  std::string said;
};
// `by_itself`: no one pressed for it (the watch asked), and a restart says so.
ReadAgainSaid read_file_again(App& app, BothChangedAnswer answer, bool closing, bool by_itself = false);

// The row of the start notice's choices while the file is on hold: TRY AGAIN reads
// it again, offered only where waiting can help; START AFRESH keeps it aside and lets
// saves through, offered only where it can be set aside. Also on the LOCAL DATA card.
// TRY AGAIN keeps what the tabs hold, then carries this run's own changes onto the
// record read (retry_pilot_file_read; where both changed, the BOTH CHANGED box asks
// whose to keep), and the program restarts with it, or closes while a close is
// refused. `said`: what it found when it did neither (empty while the box asks).
enum class UnreadChoice { None, ReadAgain, StartAfresh };
UnreadChoice show_unread_file_choices(App& app, std::string& said);

// CHOOSE ANOTHER FOLDER, wherever it is offered: a press asks for the folder
// chooser (ask_for_folder with the box's own `asker`), and a later frame takes its
// answer here: the record saved as "pilot.korva" in the folder chosen (a file
// already there is never replaced). Nothing while no answer waits or when the
// chooser was cancelled; when none could be shown, the line that says how else to
// choose. The App's account of the pilot file follows the move; a move that worked
// sets the LOCAL DATA field and note, one that did not gives the line that says why.
struct FolderMove {
  bool moved = false;
  std::string refusal;  // "Not saved in <folder>: <why>."
  std::vector<std::filesystem::path> paths;  // every path the refusal may name, to draw whole
};
std::optional<FolderMove> take_another_folder(App& app, ChooserFor asker);

// On the way out, after a save that wrote: whether a file a save kept aside is yet
// to be told of (`app.closing_after_kept`); then the KEPT ASIDE box says which and
// where, and its OK closes the program.
bool close_waits_for_kept(App& app);

// What the box says of a pilot file changed by something else that a save with
// nothing of the player's left as it is (pilot_file_left): which file, that it stays
// as it is and is read at the next start, and what a change made here before then
// does.
std::string left_file_text(const PilotFileLeft& left);
// On the way out, after a save: whether such a file is yet to be told of
// (`app.closing_after_left`); then the box says so once, and its OK closes the
// program. Asked again (POWER pressed again), it waits no more.
bool close_waits_for_left_file(App& app);

// Saves and waits; true when nothing is left unsaved and nothing kept aside is yet
// to be told of, so the window may close. Otherwise the window stays with the
// close-refused choices, or with the KEPT ASIDE boxes.
bool close_after_saving(App& app);

}  // namespace korva
