// Where the pilot file and the program's other local files live.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korva {

inline constexpr const char* kDataFolderName = "korva-db";
inline constexpr const char* kPilotFileName = "pilot.korva";
inline constexpr const char* kLocationFileName = "store_location.txt";
// The most the location file is read to: far more than a path and a few lines
// besides; a larger file is not used (every save reads it again).
inline constexpr std::uint64_t kMaxLocationFileBytes = 64 * 1024;

struct DataFolder {
  std::filesystem::path dir;
  // False when the roaming application-data folder could not be found and the
  // folder is "./korva-db" in the working folder.
  bool found = false;
};

// Finds the data folder and creates it (with its missing parents) when needed; a
// creation error is ignored. Nothing is cached.
DataFolder find_data_folder();
std::filesystem::path app_data_dir();
// The pilot file's name inside a folder: the default place, or one the player chose.
std::filesystem::path pilot_file_in(const std::filesystem::path& folder);
std::filesystem::path default_pilot_store_path();
std::filesystem::path store_location_path();

// The pilot file's path: the first line of the location file (after a byte-order
// mark, which is no part of it; CR LF line ends too), trimmed, when the file can be
// read, is at most kMaxLocationFileBytes, is valid UTF-8 without a NUL byte (which
// would end the path where the system reads it) and names by a full path (or one
// from "~/") a place that can hold a pilot file; otherwise the default path (a
// relative path is never used: it names another file from a launcher than from a
// terminal). A
// place in /proc, /sys or /dev is never used; what stands at the place (a folder, a
// device) is judged at the run's first reading, and again whenever the same text
// was refused for it: a folder that appears later at the place in use makes the
// saves there fail, and say so, rather than go elsewhere.
std::filesystem::path pilot_store_path();

// The location file as it was read now: the pilot file to use, and, when the file is
// there and names something but is not used, why, as a clause that follows its name
// ("it names /dev/null, which is a device or a pipe, not a file").
struct LocationRead {
  std::filesystem::path pilot;
  std::string unused{};
  std::filesystem::path file{};  // the location file read
};
LocationRead read_store_location();
// The last reading, from memory (for the notices: no frame reads the disk).
LocationRead last_store_location();
// The next reading is the run's first again (tests only).
void forget_location_readings_for_tests();

// Why no pilot file can be kept at `path`, as a clause that follows "which": what
// stands there, where its links lead, is not a file ("is a folder, not a file"), or
// it lies in /proc, /sys or /dev, which hold only the system's own entries. Nothing
// when a pilot file can be kept there (a file, or nothing yet).
std::optional<std::string> not_a_pilot_place(const std::filesystem::path& path);

// The temporary file of a save: the pilot file's path with its extension replaced
// by "korva.tmp" ("pilot.korva" -> "pilot.korva.tmp", "pilot" -> "pilot.korva.tmp").
std::filesystem::path temp_store_path(const std::filesystem::path& pilot_path);
// The temporary file a save of the pilot file at `pilot_path` is named from: made
// from the file the save actually replaces (where a link leads), beside that file.
// The write, the clean-up at start and the erases all go by it.
std::filesystem::path pilot_temp_path(const std::filesystem::path& pilot_path);
// The temporary files that saves of that pilot file left behind (a save cut short),
// and nothing else.
std::vector<std::filesystem::path> pilot_temp_files(const std::filesystem::path& pilot_path);

// The text of a location file that reads back as exactly `path` (its UTF-8 path);
// nothing when no text does: a path that is not valid UTF-8, holds a line break or a
// NUL byte, begins or ends in white space, or is not absolute. (Whether a start then uses the
// place, one in /proc say, is the reading's to judge.)
std::optional<std::string> location_text_of(const std::filesystem::path& path);
// Why the location file cannot name `path` ("its path is not valid UTF-8 text, so
// store_location.txt cannot name it"); nothing when it can, or for the default place,
// which a blank location file names.
std::optional<std::string> unnameable_place(const std::filesystem::path& path);

// Writes the location file, atomically: the path's text when it reads back as that
// path, blank for the default place when it cannot (a data folder whose path is not
// UTF-8 or holds a line break); a text that would read back as another place is
// never written (false). It neither moves nor saves the pilot file. Returns whether
// the file was written.
bool set_pilot_store_location(const std::filesystem::path& path);

}  // namespace korva
