#include "views/root/root_state.h"
// The LOCAL DATA card's rules without drawing: what a typed path names, and moving
// the pilot file there (or to a folder chosen with Browse, or back to the default)
// with a line that says what happened.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/kept_files.h"

namespace korva {

struct App;

// The pilot file a typed path names: a folder (existing, or written with a trailing
// "/") takes "pilot.korva" inside it; a file's name must end in ".korva". A leading
// "~/" is the home folder. Otherwise why it cannot be used.
struct TypedPilotPath {
  std::optional<std::filesystem::path> path;
  std::string refusal;
};
TypedPilotPath typed_pilot_path(std::string_view text);

// Moves the pilot file to `path` (checked, written, remembered). On success the
// field shows the new path and the note says where the file is now (and where the
// file that was there is kept); otherwise the field shows where the pilot file still
// is and the note says why nothing moved and where it stays. When a file is already
// at `path`, nothing changes yet: the tab's `pilot_move_asked` takes the path and the card
// asks (pilot_move_question). The App's account of the pilot file follows either way.
void move_pilot_file_to(App& app, const std::filesystem::path& path);
// The player's answer to that question: replace the file there (it is set aside
// and named) or leave everything as it is (the field and the note then say where the
// pilot file is). `pilot_move_asked` is cleared either way.
void answer_pilot_move(App& app, bool replace);
inline constexpr std::string_view kReplaceButton = "REPLACE IT";
inline constexpr std::string_view kLeaveButton = "LEAVE EVERYTHING";
// The question, naming the file found at `asked` and the pilot file at `current`,
// and how to open the file found instead (`location_file`: store_location.txt).
std::string pilot_move_question(const std::filesystem::path& asked, const std::filesystem::path& current,
                                const std::filesystem::path& location_file);
// The typed path, confirmed with Enter: moved as a chosen folder is, or refused.
void use_typed_pilot_path(App& app);
// The card's note (set_pilot_path_note) goes a minute after it was first shown, or at
// the next action on the card.
void clear_pilot_path_note(App& app);
// A note stays this long after it was first shown.
inline constexpr double kPilotPathNoteSeconds = 60;
// Stamps a note first shown at `now` (GUI seconds) and clears one shown for a minute.
void age_pilot_path_note(App& app, double now);

// Removing one of the kept files the card lists: asked first, by a question that
// names it (kept_remove_question), and changing nothing until the player answers;
// REMOVE IT removes that one file off the interface thread (remove_kept_file) and a
// later frame takes the answer (take_kept_removals): a removed file's row says so,
// the start notice no longer tells of it, and a line under the list says how it
// went, until the next question. KEEP IT changes nothing.
void ask_to_remove_kept_file(App& app, const KeptFile& file);
void answer_kept_removal(App& app, bool remove);
void take_kept_removals(App& app);
inline constexpr std::string_view kRemoveKeptButton = "REMOVE IT";
inline constexpr std::string_view kKeepKeptButton = "KEEP IT";
std::string kept_remove_question(const KeptFile& file);
// The kept files on disk as this run knows them: those found less those removed.
std::vector<KeptFile> kept_files_left(const App& app);

// The card's description when no note stands: one of the two descriptions for the
// file at the current place (`file_there`: whether one stands there), or a reminder
// that a typed path is used only on Enter. Asks no disk.
inline constexpr std::string_view kTypedPathPending = "Press Enter to move the pilot file to the path typed above.";
std::string_view local_data_line(std::string_view input, const std::filesystem::path& current, bool file_there);

}  // namespace korva
