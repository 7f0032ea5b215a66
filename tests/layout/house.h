// The house as the layout test reads it: the source files of src/ with their text,
// each include resolved as the compiler resolves it, and the checks that hold every
// room to its floor. The checks take the files as values, so a test can hand them a
// planted tree without touching the real one.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korva::layout {

// Paths are relative to the source tree's top, with '/': "src/views/root/local_data.cpp".
struct Tree {
  std::map<std::string, std::string> files;  // every .cpp and .h under src/, with its text
  std::vector<std::string> other_files;      // the rest of src/ (resources), by path
  std::vector<std::string> include_dirs;     // the library's include folders inside the tree, in order
  std::string readme;                        // README.md
  std::string architecture;                  // ARCHITECTURE.md
};

// Reads the tree at `top`: src/'s sources, the include folders the library target
// gets in CMakeLists.txt, and the two pages that describe the rooms.
Tree read_tree(const std::filesystem::path& top);

// The include folders of `target_include_directories(korva ...)` in a CMakeLists.txt
// text that lie inside the source tree (`${CMAKE_SOURCE_DIR}/src` gives "src").
std::vector<std::string> library_include_dirs(const std::string& cmake_lists);

// "a/./b/../c" gives "a/c"; a path that climbs above its start gives "".
std::string normalised(const std::string& path);

struct Include {
  std::string written;   // as written between the quotes or brackets
  bool angled = false;   // <...> rather than "..."
  int line = 0;
  std::string resolved;  // the tree file it names, empty when none
};

// The includes of one file, each resolved as the compiler does: "..." beside the
// including file first, then the include folders in order; <...> the include folders.
std::vector<Include> includes_of(const Tree& tree, const std::string& path);

// The room of a file: its folder under src/ ("views/root"; "" for src/main.cpp).
std::string room_of(const std::string& path);
// The floor a room stands on (higher stands above); null for a room without one.
const int* floor_of(const std::string& room);
// Every room of the code, as floors() names them ("views/root", not "views/*").
std::vector<std::string> rooms_of(const Tree& tree);

// Each check returns its faults, one line each naming the file and what is wrong.
std::vector<std::string> climbing_includes(const Tree& tree);      // up, sideways, unresolved
std::vector<std::string> rooms_without_a_floor(const Tree& tree);
std::vector<std::string> crowded_folders(const Tree& tree);        // more files than a sitting's reading
std::vector<std::string> system_calls_outside_platform(const Tree& tree);
std::vector<std::string> written_out_colours(const Tree& tree);
std::vector<std::string> shell_naming_tab_arms(const Tree& tree);
std::vector<std::string> rooms_missing_from_the_pages(const Tree& tree);

// Every check's faults together.
std::vector<std::string> house_faults(const Tree& tree);

// What the house looks like, for the report.
struct Figures {
  int rooms = 0;
  int floors = 0;
  int arrows = 0;       // distinct includes from one room into another
  int arrows_up = 0;    // of them, onto the same floor or one above
  int circles = 0;      // groups of rooms that reach each other round a loop
  std::string largest_folder;
  int largest_folder_files = 0;
};
Figures figures_of(const Tree& tree);

constexpr int kMostFilesInAFolder = 30;

}  // namespace korva::layout
