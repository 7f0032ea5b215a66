#include "views/root/local_data.h"

#include <cstdlib>
#include <system_error>

#include "json/unicode_text.h"
#include "shell/app.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "ui/middle_cut.h"
#include "views/root/root_logic.h"

namespace korva {

TypedPilotPath typed_pilot_path(std::string_view text) {
  std::string typed(trim(text));
  if (typed.empty()) return {std::nullopt, "Type the path of a folder or of a .korva file first."};
  if (typed == "~" || typed.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return {std::nullopt, "The home folder is not known: type the full path."};
    typed = std::string(home) + typed.substr(1);
  }
  const std::filesystem::path path{std::u8string(typed.begin(), typed.end())};
  if (!path.is_absolute()) return {std::nullopt, "Type a full path, starting with /."};
  std::error_code ec;
  if (typed.ends_with('/') || std::filesystem::is_directory(path, ec)) return {pilot_file_in(path), {}};
  if (path.extension() != ".korva")
    return {std::nullopt, "A pilot file's name ends in .korva: type a folder, or a name such as pilot.korva."};
  return {path, {}};
}

namespace {

// Tries the move and tells the App what came of it.
PilotMove try_move(App& app, const std::filesystem::path& path, bool replace) {
  const std::optional<SaveOutcome> before = last_save_outcome();
  const PilotMove move = move_pilot_store_to(path, replace);
  note_pilot_move(app, move.moved, path, before);
  return move;
}

void say_moved(App& app, const PilotMove& move, const std::filesystem::path& path) {
  const std::string shown = cut_in_middle(path_text(path), kNoticePathChars);
  if (move.moved) {
    app.pilot_path_input = path_text(path);
    app.pilot_path_note = "The pilot file is now " + shown + ".";
    if (!move.kept_as.empty())
      app.pilot_path_note += " The file that was there is kept as " + path_text(move.kept_as.filename()) + " in " +
                             cut_in_middle(path_text(move.kept_as.parent_path()), kNoticePathChars) + ".";
  } else {
    app.pilot_path_note = "Not moved to " + shown + ": " + move.why + ". The pilot file stays where it was.";
    if (move.put_back) app.pilot_path_note += " The file that was there is back under its own name.";
    if (!move.kept_as.empty())
      app.pilot_path_note += " The file that was there is kept as " + path_text(move.kept_as.filename()) + " in " +
                             cut_in_middle(path_text(move.kept_as.parent_path()), kNoticePathChars) +
                             "; RESET DEVICE lists it.";
  }
}

}  // namespace

void move_pilot_file_to(App& app, const std::filesystem::path& path) {
  app.pilot_move_asked.clear();
  const PilotMove move = try_move(app, path, false);
  if (move.occupied) {
    app.pilot_move_asked = path.string();
    app.pilot_path_note.clear();
    return;
  }
  say_moved(app, move, path);
}

void answer_pilot_move(App& app, bool replace) {
  const std::filesystem::path path = app.pilot_move_asked;
  app.pilot_move_asked.clear();
  if (path.empty()) return;
  if (!replace) {
    app.pilot_path_note = "Nothing changed: the pilot file stays where it was, and the file at " +
                          cut_in_middle(path_text(path), kNoticePathChars) + " is left as it is.";
    return;
  }
  say_moved(app, try_move(app, path, true), path);
}

std::string pilot_move_question(const std::filesystem::path& asked) {
  return "There is already a file at " + cut_in_middle(path_text(asked), kNoticePathChars) +
         ". The app does not read it or merge it: replacing it keeps it aside beside it under a new name and writes "
         "the record open here in its place. Replace it, or leave everything as it is?";
}

void use_typed_pilot_path(App& app) {
  const TypedPilotPath typed = typed_pilot_path(app.pilot_path_input);
  if (!typed.path) {
    app.pilot_move_asked.clear();
    app.pilot_path_note = typed.refusal;
    return;
  }
  move_pilot_file_to(app, *typed.path);
}

std::string_view local_data_line(std::string_view input, const std::filesystem::path& current, bool file_there) {
  if (trim(input) != path_text(current)) return kTypedPathPending;
  return file_there ? kPilotFileThere : kPilotFileMissing;
}

}  // namespace korva
