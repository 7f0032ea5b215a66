// Where the pilot file and the program's other local files live.
#pragma once
#include <filesystem>
#include <vector>

namespace korva {

inline constexpr const char* kDataFolderName = "korva-db";
inline constexpr const char* kPilotFileName = "pilot.korva";
inline constexpr const char* kLocationFileName = "store_location.txt";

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

// The pilot file's path: the trimmed text of the location file when it can be read,
// is valid UTF-8 and names an absolute path; otherwise the default path.
std::filesystem::path pilot_store_path();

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

// Writes the path (as UTF-8, unrepresentable characters replaced) as the whole text
// of the location file, atomically. It neither moves nor saves the pilot file.
// Returns whether the file was written.
bool set_pilot_store_location(const std::filesystem::path& path);

}  // namespace korva
