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

void move_pilot_file_to(const std::filesystem::path& path, std::string& input, std::string& note) {
  std::string why;
  if (move_pilot_store(path, &why)) {
    input = path_text(path);
    note = "The pilot file is now " + input + ".";
  } else {
    note = "Not moved to " + path_text(path) + ": " + why + ". The pilot file stays where it was.";
  }
}

void use_typed_pilot_path(std::string& input, std::string& note) {
  const TypedPilotPath typed = typed_pilot_path(input);
  if (!typed.path) {
    note = typed.refusal;
    return;
  }
  move_pilot_file_to(*typed.path, input, note);
}

std::string_view local_data_line(std::string_view input, const std::filesystem::path& current) {
  if (trim(input) != path_text(current)) return kTypedPathPending;
  return local_data_description(input);
}

}  // namespace korva
