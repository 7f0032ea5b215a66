// The source tree is the architecture: every folder of src/ is a room standing on a
// floor, and a file includes only from its own room or from a floor below. Read from
// the code's own #include lines, so a new include that climbs, a new folder without a
// floor or a folder grown past a newcomer's reading fails here with its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/paths.h"

namespace korva {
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

constexpr std::size_t kMostFilesInAFolder = 30;

struct SourceFile {
  std::string path;  // relative to src/, with '/'
  std::string room;  // its folder, relative to src/
  std::vector<std::string> includes;  // quoted includes naming a file of src/
};

std::string room_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const int* floor_of(const std::string& room) {
  const auto& table = floors();
  if (const auto it = table.find(room); it != table.end()) return &it->second;
  if (room.rfind("views/", 0) == 0 && room.find('/', 6) == std::string::npos) return &table.at("views/*");
  return nullptr;
}

std::vector<SourceFile> read_sources() {
  const fs::path src = test::source_dir() / "src";
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext == ".cpp" || ext == ".h") names.insert(fs::relative(entry.path(), src).generic_string());
  }
  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<SourceFile> files;
  for (const std::string& name : names) {
    SourceFile file{.path = name, .room = room_of(name), .includes = {}};
    std::ifstream in(src / name);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, include) && names.count(m[1].str()) != 0) file.includes.push_back(m[1].str());
    }
    files.push_back(std::move(file));
  }
  return files;
}

TEST(Rooms, EveryIncludePointsDownAFloor) {
  const std::vector<SourceFile> files = read_sources();
  ASSERT_GT(files.size(), 100u) << "the source tree was not found";
  for (const SourceFile& file : files) {
    const int* from = floor_of(file.room);
    ASSERT_NE(from, nullptr) << "src/" << file.room << " has no floor: add it to the table in this test, "
                             << "to README's layout and to the architecture page";
    for (const std::string& target : file.includes) {
      const std::string room = room_of(target);
      if (room == file.room) continue;
      const int* to = floor_of(room);
      ASSERT_NE(to, nullptr) << "src/" << room << " has no floor";
      EXPECT_LT(*to, *from) << file.path << " includes " << target << ", on "
                            << (*to == *from ? "the same floor" : "a floor above");
    }
  }
}

TEST(Rooms, NoFolderHoldsMoreThanANewcomerReadsInOneSitting) {
  std::map<std::string, std::size_t> counts;
  for (const auto& entry : fs::recursive_directory_iterator(test::source_dir() / "src")) {
    if (entry.is_regular_file()) ++counts[entry.path().parent_path().generic_string()];
  }
  for (const auto& [folder, count] : counts) EXPECT_LE(count, kMostFilesInAFolder) << folder;
}

// The shell names the tabs' arms in its dispatcher table and nowhere else; what it
// needs of a tab beyond drawing it goes through the hooks the arm returns.
TEST(Rooms, TheShellReachesTheTabsOnlyThroughItsTable) {
  const std::regex arm_call(R"(\b(show|start|keep)_[a-z_]+_arm\b|\b[a-z]+_arm\(\))");
  for (const SourceFile& file : read_sources()) {
    if (file.room != "shell" || file.path.rfind("shell/tab_dispatcher.", 0) == 0) continue;
    std::ifstream in(test::source_dir() / "src" / file.path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      EXPECT_FALSE(std::regex_search(line, arm_call)) << file.path << ":" << number << ": " << line;
    }
  }
}

}  // namespace
}  // namespace korva
