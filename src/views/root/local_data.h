// The LOCAL DATA card's rules without drawing: what a typed path names, and moving
// the pilot file there (or to a folder chosen with Browse, or back to the default)
// with a line that says what happened.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
// field shows the new path and the note says where the file is now; otherwise the
// field is left as it was and the note says why nothing moved. The App's account of
// the pilot file follows either way.
void move_pilot_file_to(App& app, const std::filesystem::path& path);
// The typed path, confirmed with Enter: moved as a chosen folder is, or refused.
void use_typed_pilot_path(App& app);

// The card's description when no note stands: one of the two descriptions for the
// file at the current place (`file_there`: whether one stands there), or a reminder
// that a typed path is used only on Enter. Asks no disk.
inline constexpr std::string_view kTypedPathPending = "Press Enter to move the pilot file to the path typed above.";
std::string_view local_data_line(std::string_view input, const std::filesystem::path& current, bool file_there);

}  // namespace korva
