#include "views/root/local_data.h"

#include <cstdlib>
#include <system_error>

#include "database/unicode_text.h"
#include "shell/app.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "shell/widgets/middle_cut.h"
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

void move_pilot_file_to(App& app, const std::filesystem::path& path) {
  std::string why;
  const std::optional<SaveOutcome> before = last_save_outcome();
  const bool moved = move_pilot_store(path, &why);
  note_pilot_move(app, moved, path, before);
  const std::string shown = cut_in_middle(path_text(path), kNoticePathChars);
  if (moved) {
    app.pilot_path_input = path_text(path);
    app.pilot_path_note = "The pilot file is now " + shown + ".";
  } else {
    app.pilot_path_note = "Not moved to " + shown + ": " + why + ". The pilot file stays where it was.";
  }
}

void use_typed_pilot_path(App& app) {
  const TypedPilotPath typed = typed_pilot_path(app.pilot_path_input);
  if (!typed.path) {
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
