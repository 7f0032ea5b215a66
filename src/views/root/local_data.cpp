#include "views/root/local_data.h"

#include <cstdlib>
#include <system_error>

#include "database/unicode_text.h"
#include "store/store_operations.h"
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

void say_moved(const PilotMove& move, const std::filesystem::path& path, std::string& input, std::string& note) {
  if (move.moved) {
    input = path_text(path);
    note = "The pilot file is now " + input + ".";
    if (!move.kept_as.empty())
      note += " The file that was there is kept as " + path_text(move.kept_as.filename()) + " in " +
              path_text(move.kept_as.parent_path()) + ".";
  } else {
    note = "Not moved to " + path_text(path) + ": " + move.why + ". The pilot file stays where it was.";
  }
}

}  // namespace

void move_pilot_file_to(const std::filesystem::path& path, std::string& input, std::string& note, std::string& asked) {
  asked.clear();
  const PilotMove move = move_pilot_store_to(path, false);
  if (move.occupied) {
    asked = path.string();
    note.clear();
    return;
  }
  say_moved(move, path, input, note);
}

void answer_pilot_move(bool replace, std::string& input, std::string& note, std::string& asked) {
  const std::filesystem::path path = asked;
  asked.clear();
  if (path.empty()) return;
  if (!replace) {
    note = "Nothing changed: the pilot file stays where it was, and the file at " + path_text(path) +
           " is left as it is.";
    return;
  }
  say_moved(move_pilot_store_to(path, true), path, input, note);
}

std::string pilot_move_question(const std::filesystem::path& asked) {
  return "There is already a file at " + path_text(asked) +
         ". The app does not read it or merge it: replacing it keeps it aside beside it under a new name and writes "
         "the record open here in its place. Replace it, or leave everything as it is?";
}

void use_typed_pilot_path(std::string& input, std::string& note, std::string& asked) {
  const TypedPilotPath typed = typed_pilot_path(input);
  if (!typed.path) {
    asked.clear();
    note = typed.refusal;
    return;
  }
  move_pilot_file_to(*typed.path, input, note, asked);
}

std::string_view local_data_line(std::string_view input, const std::filesystem::path& current) {
  if (trim(input) != path_text(current)) return kTypedPathPending;
  return local_data_description(input);
}

}  // namespace korva
