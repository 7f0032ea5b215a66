/*
 * Turns a typed path into a pilot file path, moves the pilot file there, and removes kept files
 * the player has chosen. A move runs through move_pilot_file_to; if a file already stands at the
 * target, the path waits in `pilot_move_asked` until answer_pilot_move either repeats the move
 * with replacement or drops it. A removal is asked, then answered, then run on a job thread, and
 * take_kept_removals has to be called on later frames to collect the result. The pending questions
 * and answers live in RootState, the pilot path and its note in App.
 */
#include "views/root/local_data.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "json/unicode_text.h"
#include "platform/user_folders.h"
#include "shell/app.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "threads/job_thread.h"
#include "views/root/root_logic.h"
#include "views/root/root_state.h"

namespace korva {

// Gives back either a path or a refusal, not both. The order matters: "~" is expanded before the
// test for a full path, so "~/x" can pass while "x" and "~name/x" are refused as not absolute.
TypedPilotPath typed_pilot_path(std::string_view text) {
  std::string typed(trim(text));
  if (typed.empty()) return {std::nullopt, "Type the path of a folder or of a .korva file first."};
  if (typed == "~" || typed.starts_with("~/")) {
    const std::optional<std::filesystem::path> home = home_folder();
    if (!home || !home->is_absolute()) return {std::nullopt, "The home folder is not known: type the full path."};
    // Only the "~" is dropped and the slash stays: with the home folder /home/p, "~/eve" becomes
    // /home/p/eve and "~" alone becomes /home/p.
    typed = home->string() + typed.substr(1);
  }
  // Built from char8_t so that the bytes are read as UTF-8.
  const std::filesystem::path path{std::u8string(typed.begin(), typed.end())};
  if (!path.is_absolute()) return {std::nullopt, "Type a full path, starting with /."};
  std::error_code ec;
  // A trailing slash means a folder even if none exists yet. The error_code form does not throw: a
  // path that cannot be looked up counts as no folder and goes on to the name test. An existing
  // folder called x.korva is still taken as a folder.
  if (typed.ends_with('/') || std::filesystem::is_directory(path, ec)) return {pilot_file_in(path), {}};
  // The comparison is exact, so "pilot.KORVA" is refused. So is a file named just ".korva",
  // because a name that only starts with a dot has no extension.
  if (path.extension() != ".korva")
    return {std::nullopt, "A pilot file's name ends in .korva: type a folder, or a name such as pilot.korva."};
  return {path, {}};
}

namespace {

// Tries the move and tells the App what came of it.
PilotMove try_move(App& app, const std::filesystem::path& path, bool replace) {
  // Read before the move, so that note_pilot_move gets the outcome as it stood beforehand even if
  // the move records a new one.
  const std::optional<SaveOutcome> before = last_save_outcome();
  const PilotMove move = move_pilot_store_to(path, replace);
  note_pilot_move(app, move.moved, path, before);
  if (move.moved || !move.kept_as.empty()) look_again_for_kept_files(app);  // beside the new place, or kept there
  return move;
}

// After a move that did not happen: the field shows where the pilot file is.
void show_current_path(App& app) { app.pilot_path_input = path_text(app.pilot_path); }

// Whether a pilot file stands at the current place, as this run knows it: one was
// there at start and was neither missing nor set aside, or a save has written it since.
bool pilot_file_stands(const App& app) {
  // An outcome counts only if it is for the current place; one for an earlier path proves nothing
  // about this one. Any other fault falls through to what was learnt at start.
  const std::optional<SaveOutcome> last = last_save_outcome();
  if (last && last->path == app.pilot_path && (last->fault == SaveFault::None || last->fault == SaveFault::LeftAsIs))
    return true;
  return app.pilot_file_there && app.pilot_status.state != PilotRead::SetAside && !app.pilot_status.missing;
}

// Where the record stays after a move that did not happen (`current`: the place).
std::string stays_text(const App& app, const std::string& current) {
  if (pilot_file_stands(app)) return "The pilot file stays at " + current + ".";
  return "The pilot file's place stays " + current + "; no file is there yet.";
}

// Reports a finished try, moved or not. `kept_as` is looked at in both branches, because a try can
// fail after the file at the target was renamed aside, and the player must still be told where it
// went.
void say_moved(App& app, const PilotMove& move, const std::filesystem::path& path) {
  const std::string target = path_text(path);
  if (move.moved) {
    app.pilot_path_input = target;
    std::string note = "The pilot file is now " + target + ".";
    std::vector<std::string> paths{target};
    if (!move.kept_as.empty()) {
      const std::string folder = path_text(move.kept_as.parent_path());
      note += " The file that was there is kept as " + path_text(move.kept_as.filename()) + " in " + folder + ".";
      paths.push_back(folder);
    }
    set_pilot_path_note(app, std::move(note), std::move(paths));
    return;
  }
  show_current_path(app);
  const std::string current = path_text(app.pilot_path);
  std::string note = "Not moved to " + target + ": " + move.why + ". " + stays_text(app, current);
  std::vector<std::string> paths{target, current};
  for (const std::filesystem::path& named : move.named) paths.push_back(path_text(named));
  if (move.put_back) note += " The file that was there is back under its own name.";
  if (!move.kept_as.empty()) {
    const std::string folder = path_text(move.kept_as.parent_path());
    note += " The file that was there is kept as " + path_text(move.kept_as.filename()) + " in " + folder +
            "; RESET DEVICE lists it.";
    paths.push_back(folder);
  }
  set_pilot_path_note(app, std::move(note), std::move(paths));
}

}  // namespace

void clear_pilot_path_note(App& app) { set_pilot_path_note(app, {}); }

void age_pilot_path_note(App& app, double now) {
  if (app.pilot_path_note.empty()) return;
  // The first call that finds a note without a time stamps it, so the minute runs from that call:
  // stamped at 100, the note goes on the first call at 160 or later.
  if (!app.pilot_path_note_at) app.pilot_path_note_at = now;
  if (now - *app.pilot_path_note_at >= kPilotPathNoteSeconds) clear_pilot_path_note(app);
}

void move_pilot_file_to(App& app, const std::filesystem::path& path) {
  RootState& part = root_part(app);
  // An earlier question is dropped first, so a later answer cannot act on the path of a previous
  // try.
  part.pilot_move_asked.clear();
  // The first try is made without leave to replace. If the target is occupied, only the question
  // is set up and the typed field keeps its text.
  const PilotMove move = try_move(app, path, false);
  if (move.occupied) {
    part.pilot_move_asked = path.string();
    clear_pilot_path_note(app);
    return;
  }
  say_moved(app, move, path);
}

void answer_pilot_move(App& app, bool replace) {
  RootState& part = root_part(app);
  // Copied before the stored path is cleared. Clearing it before acting means a second answer
  // finds an empty path and returns.
  const std::filesystem::path path = part.pilot_move_asked;
  part.pilot_move_asked.clear();
  if (path.empty()) return;
  if (!replace) {
    show_current_path(app);
    const std::string current = path_text(app.pilot_path);
    const std::string found = path_text(path);
    set_pilot_path_note(app, "Nothing changed: the file at " + found + " is left as it is. " + stays_text(app, current),
                        {current, found});
    return;
  }
  say_moved(app, try_move(app, path, true), path);
}

std::string pilot_move_question(const std::filesystem::path& asked, const std::filesystem::path& current,
                                const std::filesystem::path& location_file) {
  return "There is already a file at " + path_text(asked) + ", and the app does not read it or merge it. " +
         std::string(kReplaceButton) + " renames that file aside in its folder and writes the record open here, now at " +
         path_text(current) + ", in its place; " + std::string(kLeaveButton) +
         " changes nothing.\nTo open that file instead, close the app, then copy it over " + path_text(current) +
         " or write its path into " + path_text(location_file) + ".";
}

void use_typed_pilot_path(App& app) {
  RootState& part = root_part(app);
  const TypedPilotPath typed = typed_pilot_path(app.pilot_path_input);
  if (!typed.path) {
    // What was typed stays readable in the note; the field shows where the file is.
    const std::string tried(trim(app.pilot_path_input));
    part.pilot_move_asked.clear();
    // This overwrites the input that `tried` was copied from, so the copy has to come first.
    show_current_path(app);
    const std::string current = path_text(app.pilot_path);
    set_pilot_path_note(app,
                        (tried.empty() ? std::string() : "Not moved to " + tried + ". ") + typed.refusal + " " +
                            stays_text(app, current),
                        {tried, current});
    return;
  }
  move_pilot_file_to(app, *typed.path);
}

void ask_to_remove_kept_file(App& app, const KeptFile& file) {
  RootState& part = root_part(app);
  // Only one question stands at a time: asking about a second file replaces the first.
  part.kept_remove_asked = file;
  part.kept_note.clear();
  part.kept_note_paths.clear();
}

void answer_kept_removal(App& app, bool remove) {
  RootState& part = root_part(app);
  // Takes the question and clears it in one step, so answering twice cannot start two jobs for one
  // file.
  const std::optional<KeptFile> asked = std::exchange(part.kept_remove_asked, std::nullopt);
  if (!asked || !remove) return;
  auto [tx, rx] = make_channel<KeptRemoval>();
  // Each removal has its own receiver, so several can run at once. The job owns the sender and its
  // own copy of the file's entry, and does not touch App.
  part.kept_removals.push_back(std::move(rx));
  start_job_thread([tx = std::move(tx), file = *asked]() mutable { tx.send(remove_kept_file(file)); });
}

// Compares by path and asks no disk, so a removed file disappears from the result before the
// folder is listed again.
std::vector<KeptFile> kept_files_left(const App& app) {
  const std::vector<std::filesystem::path>& removed = root_part(app).kept_removed;
  std::vector<KeptFile> left;
  for (const KeptFile& file : app.kept_found)
    if (std::find(removed.begin(), removed.end(), file.path) == removed.end()) left.push_back(file);
  return left;
}

void take_kept_removals(App& app) {
  RootState& part = root_part(app);
  for (auto it = part.kept_removals.begin(); it != part.kept_removals.end();) {
    KeptRemoval answer;
    // Does not wait: a job still running leaves its receiver in the list for a later frame.
    const PollState state = it->try_recv(answer);
    if (state == PollState::Empty) {
      ++it;
      continue;
    }
    // erase returns the next entry, so the `continue` lines below must not advance `it`
    // themselves.
    it = part.kept_removals.erase(it);
    // A channel that ended without an answer is dropped and leaves no note.
    if (state != PollState::Message) continue;
    const std::string name = path_text(answer.path.filename());
    const std::string folder = path_text(answer.path.parent_path());
    part.kept_note_paths = {folder};
    if (!answer.removed) {
      part.kept_note = name + " in " + folder + " was not removed: " + answer.why + ". It stays as it is.";
      continue;
    }
    part.kept_note = "Removed " + name + " from " + folder + ".";
    // Added before the notice is rebuilt, because kept_files_left reads this list.
    part.kept_removed.push_back(answer.path);
    // The start notice, while it stands, tells only of those left.
    if (!app.kept_start_text.empty())
      app.kept_start_text = kept_files_notice_text(kept_files_left(app), app.pilot_path).value_or(std::string());
  }
  // Once the list is read again, a removed file is no longer in it.
  std::erase_if(part.kept_removed, [&](const std::filesystem::path& path) {
    // With a and b found and a removed, a stays in this list; once a new listing finds only b, a
    // is dropped. A file that later appears at the same path is then shown again.
    return std::none_of(app.kept_found.begin(), app.kept_found.end(), [&](const KeptFile& f) { return f.path == path; });
  });
}

std::string kept_remove_question(const KeptFile& file) {
  return "Remove " + path_text(file.path.filename()) + " from " + path_text(file.path.parent_path()) +
         "? It is deleted from the disk for good, not moved to a bin, and nothing else is touched. It was " +
         kept_file_text(file) + (file.opens ? " It is a pilot file this app can open." : "") + " " +
         std::string(kRemoveKeptButton) + " removes it; " + std::string(kKeepKeptButton) + " changes nothing.";
}

std::string_view local_data_line(std::string_view input, const std::filesystem::path& current, bool file_there) {
  // Compared as text, not as files: another spelling of the same place, such as one with "/./" in
  // it, still counts as a path waiting for Enter.
  if (trim(input) != path_text(current)) return kTypedPathPending;
  return file_there ? kPilotFileThere : kPilotFileMissing;
}

}  // namespace korva
