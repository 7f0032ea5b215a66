/*
 * Judges the program's source tree against its layout rules by reading text; nothing is compiled.
 * read_tree loads the files under src/, the include folders and the two pages into a Tree, and the
 * checks work from that Tree without going back to the disk. A check returns its faults as lines
 * of text, and house_faults joins the lists. Includes are traced to files by includes_of, files to
 * rooms by room_of, and rooms to heights by floor_of, whose table decides which way an include may
 * point. figures_of counts rooms, arrows and circles instead of judging them.
 */
#include "layout/house.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace korva::layout {
namespace {

namespace fs = std::filesystem;

// Higher stands above. Rooms on one floor do not include each other.
const std::map<std::string, int>& floors() {
  static const std::map<std::string, int> table{
      {"", 100},  // main.cpp
      {"views/*", 90},    {"map", 90},     {"views/prices", 85}, {"shell", 80},
      {"map_data", 70},   {"ui", 60},      {"text", 50},         {"feeds", 40},
      {"web", 30},        {"chat_logs", 30}, {"threads", 25},    {"store", 20},
      {"database", 15},   {"data_pack", 12}, {"platform", 11},   {"json", 10},
  };
  return table;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string first_part(const std::string& path) { return path.substr(0, path.find('/')); }

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The text with its comments blanked out (line ends kept, so line numbers hold) and,
// unless `keep_strings`, the insides of its string and character literals too.
std::string without_comments(const std::string& text, bool keep_strings) {
  std::string out = text;
  const std::size_t n = text.size();
  // The test against n is needed: a backslash as the very last character inside a literal takes j
  // one past the end.
  const auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      const std::size_t end = text.find('\n', i);
      blank(i, end == std::string::npos ? n : end);
      i = end == std::string::npos ? n : end;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? n : end + 2;
      blank(i, stop);
      i = stop;
    } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      // The closing mark is built from the delimiter: R"re(ab)re" ends at )re", so a plain quote
      // or a bare )" inside does not end it. When the insides are blanked, the last quote stays.
      const std::size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = text.find(close, open);
      const std::size_t stop = end == std::string::npos ? n : end + close.size();
      if (!keep_strings) blank(open + 1, stop - 1);
      i = stop;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))))) {
      // Stepping two over a backslash keeps an escaped quote from ending the literal, and stopping
      // at a line end confines an unclosed one to its line. The apostrophe in 1'000 follows a
      // digit and so never gets here.
      std::size_t j = i + 1;
      while (j < n && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      if (!keep_strings) blank(i + 1, j);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool is_source(const std::string& path) {
  return path.ends_with(".cpp") || path.ends_with(".h");
}

// The folders at src/'s top: an include that starts with one of them means a file of src/.
std::set<std::string> top_folders(const Tree& tree) {
  std::set<std::string> tops;
  for (const auto& [path, text] : tree.files) {
    const std::string below = path.substr(4);
    if (below.find('/') != std::string::npos) tops.insert(first_part(below));
  }
  return tops;
}

bool climbs(const std::string& written) {
  return written == ".." || starts_with(written, "../") || written.find("/../") != std::string::npos;
}

std::string room_name(const std::string& room) { return room.empty() ? "src/ (main.cpp)" : "src/" + room + "/"; }

}  // namespace

std::vector<std::string> library_include_dirs(const std::string& cmake_lists) {
  std::vector<std::string> dirs;
  // The word boundary keeps out a target such as korva_tests. Just the words starting with
  // ${CMAKE_SOURCE_DIR} count, so keywords like PUBLIC drop out and ${CMAKE_SOURCE_DIR}/src
  // becomes src.
  const std::regex call(R"(target_include_directories\s*\(\s*korva\b([^)]*)\))");
  for (auto it = std::sregex_iterator(cmake_lists.begin(), cmake_lists.end(), call); it != std::sregex_iterator();
       ++it) {
    std::istringstream words((*it)[1].str());
    for (std::string word; words >> word;) {
      const std::string top = "${CMAKE_SOURCE_DIR}";
      if (!starts_with(word, top)) continue;
      dirs.push_back(normalised(word.substr(top.size())));
    }
  }
  return dirs;
}

// Works on the text without asking the disk: src/map/../ui/x.h becomes src/ui/x.h. A path that
// climbs above the top gives an empty string, which includes_of takes as no file.
std::string normalised(const std::string& path) {
  std::vector<std::string> parts;
  std::istringstream in(path);
  for (std::string part; std::getline(in, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

Tree read_tree(const fs::path& top) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(top / "src")) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), top).generic_string();
    if (is_source(path))
      tree.files[path] = read_file(entry.path());
    else
      tree.other_files.push_back(path);
  }
  tree.include_dirs = library_include_dirs(read_file(top / "CMakeLists.txt"));
  tree.readme = read_file(top / "README.md");
  tree.architecture = read_file(top / "ARCHITECTURE.md");
  return tree;
}

std::vector<Include> includes_of(const Tree& tree, const std::string& path) {
  const auto file = tree.files.find(path);
  if (file == tree.files.end()) return {};
  static const std::regex include(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
  std::vector<Include> found;
  // Strings are kept, because the name in a quoted include sits inside one; comments go, so an
  // include that is commented out is not found.
  const std::vector<std::string> lines = lines_of(without_comments(file->second, true));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_search(lines[i], m, include)) continue;
    Include inc{.written = m[2].str(), .angled = m[1].str() == "<", .line = static_cast<int>(i) + 1, .resolved = {}};
    // The first place that holds the file wins: "ui/x.h" in src/map/a.cpp tries src/map/ui/x.h,
    // then the include folders in CMakeLists order. What is found nowhere, such as a system
    // header, stays in the list with `resolved` empty.
    std::vector<std::string> places;
    if (!inc.angled) places.push_back(folder_of(path));
    for (const std::string& dir : tree.include_dirs) places.push_back(dir);
    for (const std::string& place : places) {
      const std::string candidate = normalised(place + "/" + inc.written);
      if (!candidate.empty() && tree.files.count(candidate) != 0) {
        inc.resolved = candidate;
        break;
      }
    }
    found.push_back(std::move(inc));
  }
  return found;
}

// src/views/journal/x.h gives views/journal. A file directly in src/ gives an empty room, and so
// does an empty path, so a caller must test `resolved` first or an unresolved include would pass
// for src/ itself.
std::string room_of(const std::string& path) {
  const std::string folder = folder_of(path);
  return starts_with(folder, "src/") ? folder.substr(4) : std::string();
}

const int* floor_of(const std::string& room) {
  const auto& table = floors();
  if (const auto it = table.find(room); it != table.end()) return &it->second;
  if (starts_with(room, "views/") && room.find('/', 6) == std::string::npos) return &table.at("views/*");
  return nullptr;
}

std::vector<std::string> rooms_of(const Tree& tree) {
  std::set<std::string> rooms;
  for (const auto& [path, text] : tree.files)
    if (!room_of(path).empty()) rooms.insert(room_of(path));
  return {rooms.begin(), rooms.end()};
}

std::vector<std::string> climbing_includes(const Tree& tree) {
  std::vector<std::string> faults;
  const std::set<std::string> tops = top_folders(tree);
  for (const auto& [path, text] : tree.files) {
    const std::string from_room = room_of(path);
    const int* from = floor_of(from_room);
    for (const Include& inc : includes_of(tree, path)) {
      const std::string where = path + ":" + std::to_string(inc.line) + ": " + (inc.angled ? "<" : "\"") +
                                inc.written + (inc.angled ? ">" : "\"");
      // An unresolved include is a fault only when its spelling points into src/: with a src/ui/
      // folder, "ui/gone.h" is reported and <vector> is passed over.
      if (inc.resolved.empty()) {
        // <map> is the standard header, "map/x.h" a file of src/map/.
        const bool in_a_room = inc.written.find('/') != std::string::npos && tops.count(first_part(inc.written)) != 0;
        if (climbs(inc.written) || in_a_room)
          faults.push_back(where + " names a file of src/ that is not there");
        continue;
      }
      const std::string to_room = room_of(inc.resolved);
      if (to_room == from_room) continue;
      const int* to = floor_of(to_room);
      if (from == nullptr || to == nullptr) continue;  // rooms_without_a_floor says so
      // Equal floors are a fault too: map and views/journal both stand at 90, so neither may
      // include the other, while ui at 60 may include text at 50.
      if (*to >= *from)
        faults.push_back(where + " reaches " + inc.resolved + ", on " +
                         (*to == *from ? "the same floor" : "a floor above"));
    }
  }
  return faults;
}

// climbing_includes passes over a room without a floor, so this check is what brings a new folder
// to notice.
std::vector<std::string> rooms_without_a_floor(const Tree& tree) {
  std::vector<std::string> faults;
  for (const std::string& room : rooms_of(tree))
    if (floor_of(room) == nullptr)
      faults.push_back(room_name(room) + " has no floor: add it to the table in tests/layout, to README's layout "
                       "and to ARCHITECTURE.md");
  return faults;
}

// Counts the files lying directly in a folder, sources or not, without those in its subfolders. A
// folder with exactly kMostFilesInAFolder files passes.
std::vector<std::string> crowded_folders(const Tree& tree) {
  std::map<std::string, int> counts;
  for (const auto& [path, text] : tree.files) ++counts[folder_of(path)];
  for (const std::string& path : tree.other_files) ++counts[folder_of(path)];
  std::vector<std::string> faults;
  for (const auto& [folder, count] : counts)
    if (count > kMostFilesInAFolder)
      faults.push_back(folder + "/ holds " + std::to_string(count) + " files, more than " +
                       std::to_string(kMostFilesInAFolder));
  return faults;
}

namespace {

// Every line of the files `in_scope` picks where `pattern` matches the code (comments
// and the insides of literals left out), as "path:line: line".
std::vector<std::string> lines_matching(const Tree& tree, const std::regex& pattern,
                                        const std::function<bool(const std::string&)>& in_scope,
                                        const std::string& what) {
  std::vector<std::string> faults;
  for (const auto& [path, text] : tree.files) {
    if (!in_scope(path)) continue;
    // The pattern is tried on the blanked text and the fault shows the original line. Each line is
    // tried alone, so a match cannot span a line break.
    const std::vector<std::string> code = lines_of(without_comments(text, false));
    const std::vector<std::string> shown = lines_of(text);
    for (std::size_t i = 0; i < code.size(); ++i)
      if (std::regex_search(code[i], pattern))
        faults.push_back(path + ":" + std::to_string(i + 1) + ": " + what + ": " +
                         (i < shown.size() ? shown[i] : code[i]));
  }
  return faults;
}

}  // namespace

std::vector<std::string> system_calls_outside_platform(const Tree& tree) {
  // An underscore is a word character, so \b does not let getenv match inside secure_getenv; that
  // name needs its own entry.
  static const std::regex calls(R"(\b(secure_getenv|getenv|posix_spawnp?|posix_spawn_\w+|inotify\w*)\b)");
  return lines_matching(
      tree, calls, [](const std::string& path) { return !starts_with(path, "src/platform/"); },
      "the operating system is reached through src/platform/ only");
}

std::vector<std::string> written_out_colours(const Tree& tree) {
  // A colour spelt with figures: rgb(...), Colour{...}, IM_COL32(...), ImColor(...),
  // from_premultiplied(...) or an ImVec4 pushed as a style colour.
  static const std::regex literal(
      R"((\brgb|\bIM_COL32|\bImColor|\bfrom_premultiplied)\s*\(\s*[0-9]|\bColour\s*\{\s*[0-9]|)"
      R"(\bPushStyleColor\s*\([^;]*\bImVec4\s*\(\s*[0-9.])");
  // The theme's own files hold the figures; rooms below the theme cannot see it.
  const int* theme_floor = floor_of("ui");
  return lines_matching(
      tree, literal,
      [theme_floor](const std::string& path) {
        const int* floor = floor_of(room_of(path));
        // Rooms from ui's 60 upwards are checked; text at 50, and a room without a floor, are not.
        // src/main.cpp is, since the empty room stands at 100.
        return !starts_with(path, "src/ui/theme") && floor != nullptr && *floor >= *theme_floor;
      },
      "a colour written out: name it in the theme (src/ui/theme*)");
}

std::vector<std::string> shell_naming_tab_arms(const Tree& tree) {
  static const std::regex arm_call(R"(\b(show|start|keep)_[a-z_]+_arm\b|\b[a-z]+_arm\(\))");
  return lines_matching(
      tree, arm_call,
      [](const std::string& path) {
        // The dot at the end limits the exemption to files named tab_dispatcher itself, so
        // src/shell/tab_dispatcher_more.cpp would be checked.
        return room_of(path) == "shell" && !starts_with(path, "src/shell/tab_dispatcher.");
      },
      "the shell reaches a tab only through its dispatcher table");
}

std::vector<std::string> rooms_missing_from_the_pages(const Tree& tree) {
  // README's table of test areas: the rows after its "| tests/ | rooms |" head.
  std::string table;
  bool in_table = false;
  for (const std::string& line : lines_of(tree.readme)) {
    // On a blank line the search gives npos; the clamp to the line's size yields an empty string
    // where substr would throw.
    const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (starts_with(trimmed, "| tests/ | rooms |")) {
      in_table = true;
    } else if (in_table && starts_with(trimmed, "|")) {
      table += trimmed + "\n";
    } else if (in_table) {
      break;
    }
  }
  std::vector<std::string> faults;
  for (const std::string& room : rooms_of(tree)) {
    // The backticks and the slash make the match exact, so a mention of `map_data/` does not count
    // for map.
    const std::string named = "`" + room + "/`";
    if (table.find(named) == std::string::npos)
      faults.push_back("README.md's table of test areas does not name " + named + " and the tests that cover it");
    if (tree.architecture.find(named) == std::string::npos)
      faults.push_back("ARCHITECTURE.md does not name " + named);
  }
  return faults;
}

std::vector<std::string> house_faults(const Tree& tree) {
  std::vector<std::string> all;
  // The checks share one signature, which lets one loop call them all. A new check takes effect
  // once it is named here, and the list sets the order of the faults.
  for (const auto& check : {climbing_includes, rooms_without_a_floor, crowded_folders, system_calls_outside_platform,
                            written_out_colours, shell_naming_tab_arms, rooms_missing_from_the_pages}) {
    for (std::string& fault : check(tree)) all.push_back(std::move(fault));
  }
  return all;
}

Figures figures_of(const Tree& tree) {
  Figures f;
  const std::vector<std::string> rooms = rooms_of(tree);
  f.rooms = static_cast<int>(rooms.size());
  std::set<int> floor_set;
  for (const std::string& room : rooms)
    if (const int* floor = floor_of(room)) floor_set.insert(*floor);
  f.floors = static_cast<int>(floor_set.size());

  std::map<std::string, std::set<std::string>> arrows;
  for (const auto& [path, text] : tree.files) {
    const std::string from = room_of(path);
    if (from.empty()) continue;
    for (const Include& inc : includes_of(tree, path)) {
      const std::string to = room_of(inc.resolved);
      if (inc.resolved.empty() || to.empty() || to == from) continue;
      // An arrow is a pair of rooms, so ten includes from map to ui make one arrow.
      if (!arrows[from].insert(to).second) continue;
      ++f.arrows;
      const int* a = floor_of(from);
      const int* b = floor_of(to);
      // Unlike climbing_includes, this counts an arrow to or from a room without a floor as going
      // up.
      if (a == nullptr || b == nullptr || *b >= *a) ++f.arrows_up;
    }
  }

  // Circles: the strongly connected groups of more than one room (Tarjan).
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& room) {
    index[room] = low[room] = next++;
    stack.push_back(room);
    on_stack.insert(room);
    // arrows[room] adds an empty set for a room that includes nothing. Deeper visits may add such
    // entries while this loop runs, which a std::map allows without moving the existing ones.
    for (const std::string& to : arrows[room]) {
      if (index.count(to) == 0) {
        visit(to);
        low[room] = std::min(low[room], low[to]);
      } else if (on_stack.count(to) != 0) {
        // A room already seen but off the stack belongs to a finished group and must not lower
        // `low`.
        low[room] = std::min(low[room], index[to]);
      }
    }
    // Equality marks the first room reached of its group, with the rest above it on the stack. If
    // a and b include each other, a gets 0 and b gets 1 with low 0; b returns here, then a takes
    // both off: size 2, one circle.
    if (low[room] != index[room]) return;
    int size = 0;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      on_stack.erase(member);
      ++size;
    } while (member != room);
    if (size > 1) ++f.circles;
  };
  for (const std::string& room : rooms)
    if (index.count(room) == 0) visit(room);

  std::map<std::string, int> counts;
  for (const auto& [path, text] : tree.files) ++counts[folder_of(path)];
  for (const std::string& path : tree.other_files) ++counts[folder_of(path)];
  for (const auto& [folder, count] : counts) {
    // Strictly greater over a sorted map: of two folders with the same count, the first by name is
    // kept.
    if (count > f.largest_folder_files) {
      f.largest_folder = folder;
      f.largest_folder_files = count;
    }
  }
  return f;
}

}  // namespace korva::layout
