// The checks against small planted houses: a house that keeps every rule passes, and
// each planted fault (a climb by any spelling of an include, a sideways include, a
// folder without a floor, the platform's calls or a written-out colour elsewhere) is
// found and named.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "layout/house.h"
#include "support/paths.h"

namespace korva {
namespace {

using layout::Tree;

// The second column is what names the rooms: the last row pairs `database/` with `json/`, so a
// test folder need not share its room's name. Every room folder in sound_house() has an entry
// here, and a room added there needs one too, or ASoundHousePasses fails.
constexpr const char* kReadme = R"(# House
  | tests/ | rooms |
  |---|---|
  | `industry/`, `root/` | `views/industry/`, `views/root/` |
  | `map/` | `map/` |
  | `shell/` | `shell/` |
  | `ui/` | `ui/` |
  | `text/` | `text/` |
  | `web/` | `web/` |
  | `chat_logs/` | `chat_logs/` |
  | `store/` | `store/` |
  | `platform/` | `platform/` |
  | `database/` | `json/` |

Below the table.
)";

// Lists the same rooms as kReadme's second column, each in backticks with a closing slash, the
// form in which the faults quote a missing room. The two pages are checked separately, so a new
// room has to be added to both.
constexpr const char* kArchitecture =
    "`views/industry/` `views/root/` `map/` `shell/` `ui/` `text/` `web/` `chat_logs/` `store/` `platform/` "
    "`json/`\n";

// A house that keeps every rule, with what the checks must let pass: comments and
// strings that name a forbidden call or colour, colours below the theme, includes of
// files outside src/.
Tree sound_house() {
  Tree tree;
  // With this one folder, "shell/app.h" written anywhere resolves to src/shell/app.h once nothing
  // matches beside the including file.
  tree.include_dirs = {"src"};
  tree.readme = kReadme;
  tree.architecture = kArchitecture;
  // The includes here run downwards only, for example main.cpp to shell, shell to ui and ui to
  // text. "korva/key_pieces.h" matches no entry in this map and must still pass, whereas the
  // "ui/missing.h" plant must not. `<views/../ui/theme.h>` and "../../ui/theme.h" are roundabout
  // but legal ways down to src/ui/theme.h.
  tree.files = {
      {"src/main.cpp", "#include \"shell/app.h\"\n#include <cstdio>\nint main() {}\n"},
      {"src/shell/app.h", "#pragma once\n#include <map>\n#include \"ui/theme.h\"\n#include \"korva/key_pieces.h\"\n"},
      {"src/shell/app.cpp", "#include \"app.h\"\n// no getenv here: the platform reads HOME\n"
                            "const char* what = \"rgb(1, 2, 3) and getenv\";\n"},
      {"src/views/industry/industry_logic.h", "#pragma once\n#include \"shell/app.h\"\n"},
      {"src/views/industry/industry_view.cpp",
       "#include \"industry_logic.h\"\n#include \"../../ui/theme.h\"\n#include <imgui.h>\n"
       "void draw() { fill(colours::panel_fill); }\n"},
      {"src/views/root/local_data.cpp", "#include \"platform/user_folders.h\"\nauto home = home_folder();\n"},
      {"src/map/star_map.cpp", "#include \"../shell/app.h\"\n#include <views/../ui/theme.h>\n"},
      {"src/ui/theme.h", "#pragma once\n#include \"text/colour.h\"\ninline constexpr Colour panel_fill = rgb(18, 26, 20);\n"},
      {"src/ui/tooltip.cpp", "#include \"ui/theme.h\"\n/* IM_COL32(0, 0, 0, 255) */\n"},
      {"src/text/colour.h", "#pragma once\ninline constexpr Colour kDefault = rgb(150, 220, 160);\n"},
      {"src/web/web_client.cpp", "#include \"json/json_reader.h\"\n"},
      {"src/chat_logs/chat_log_follower.h", "#pragma once\n#include \"platform/file_watcher.h\"\n"},
      {"src/store/pilot_store.cpp", "#include \"platform/user_folders.h\"\n"},
      {"src/platform/user_folders.h", "#pragma once\n"},
      {"src/platform/user_folders.cpp", "#include <cstdlib>\nconst char* h = std::getenv(\"HOME\");\n"},
      {"src/platform/file_watcher.h", "#pragma once\n#include <sys/inotify.h>\n"},
      {"src/json/json_reader.h", "#pragma once\n"},
  };
  return tree;
}

// Starts each fault on its own indented line and gives "" for an empty list, so a comparison with
// "" prints the faults themselves when it fails.
std::string listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += "\n  " + fault;
  return text;
}

// This is the baseline for the planted cases: since the untouched house yields no fault at all,
// whatever a plant turns up comes from that plant.
TEST(PlantedHouse, ASoundHousePasses) { EXPECT_EQ(listed(layout::house_faults(sound_house())), ""); }

TEST(PlantedHouse, EveryPlantedFaultIsFoundAndNamed) {
  struct Plant {
    const char* what;
    std::function<void(Tree&)> plant;
    // Matched as a substring of all the faults joined together, so it can be a whole line or only
    // the telling part, such as "on a floor above".
    std::string named;  // a fault names this
  };
  // The returned function keeps its own copies of path and text, because it runs long after put()
  // has returned. It replaces the file's whole text, or adds the file if the path is new, so line
  // numbers in the expected faults count from the start of the planted text.
  const auto put = [](std::string path, std::string text) {
    return [path, text](Tree& tree) { tree.files[path] = text; };
  };
  const std::vector<Plant> plants = {
      {"a relative climb, resolved beside the file", put("src/ui/tooltip.cpp", "#include \"../shell/app.h\"\n"),
       "src/ui/tooltip.cpp:1: \"../shell/app.h\" reaches src/shell/app.h, on a floor above"},
      {"a relative climb from a tab that lands on no file",
       put("src/views/industry/industry_view.cpp", "#include \"../shell/app.h\"\n"),
       "src/views/industry/industry_view.cpp:1: \"../shell/app.h\" names a file of src/ that is not there"},
      {"an angle-bracket climb through the include folder",
       put("src/store/pilot_store.cpp", "#include <views/industry/industry_logic.h>\n"),
       "src/store/pilot_store.cpp:1: <views/industry/industry_logic.h> reaches src/views/industry/industry_logic.h"},
      {"an angle-bracket include that climbs by a relative path",
       put("src/json/json_reader.h", "#  include <json/../web/../shell/app.h>\n"), "on a floor above"},
      {"one tab into another", put("src/views/industry/industry_view.cpp", "#include \"../root/local_data.cpp\"\n"),
       "reaches src/views/root/local_data.cpp, on the same floor"},
      {"web into chat_logs", put("src/web/web_client.cpp", "#include \"chat_logs/chat_log_follower.h\"\n"),
       "src/web/web_client.cpp:1: \"chat_logs/chat_log_follower.h\" reaches src/chat_logs/chat_log_follower.h, on the same floor"},
      {"an include of a file src/ does not hold", put("src/shell/app.cpp", "#include \"ui/missing.h\"\n"),
       "\"ui/missing.h\" names a file of src/ that is not there"},
      {"a new folder without a floor", put("src/widgets/button.cpp", "#include \"ui/theme.h\"\n"),
       "src/widgets/ has no floor"},
      {"getenv in a tab", put("src/views/root/local_data.cpp", "const char* home = std::getenv(\"HOME\");\n"),
       "src/views/root/local_data.cpp:1: the operating system is reached through src/platform/ only"},
      {"secure_getenv in the store", put("src/store/pilot_store.cpp", "auto x = secure_getenv(\"XDG_DATA_HOME\");\n"),
       "src/store/pilot_store.cpp:1: the operating system"},
      {"posix_spawn in the shell", put("src/shell/app.cpp", "\n  posix_spawnp(&pid, \"zenity\", nullptr, nullptr, argv, env);\n"),
       "src/shell/app.cpp:2: the operating system"},
      {"inotify in the follower", put("src/chat_logs/chat_log_follower.h", "#include <sys/inotify.h>\n"),
       "src/chat_logs/chat_log_follower.h:1: the operating system"},
      {"an rgb colour in a view", put("src/views/industry/industry_view.cpp", "void f() { fill(rgb(18, 26, 20)); }\n"),
       "src/views/industry/industry_view.cpp:1: a colour written out"},
      {"an IM_COL32 colour in the shell", put("src/shell/app.cpp", "auto c = IM_COL32(22, 22, 22, 255);\n"),
       "src/shell/app.cpp:1: a colour written out"},
      {"an ImVec4 style colour in a view",
       put("src/views/root/local_data.cpp", "ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ImVec4(0, 0, 0, 0));\n"),
       "src/views/root/local_data.cpp:1: a colour written out"},
      {"a Colour record spelt out in the map", put("src/map/star_map.cpp", "const Colour shade = Colour{0, 0, 0, 191};\n"),
       "src/map/star_map.cpp:1: a colour written out"},
      {"a colour written out in the theme's own room, outside its files",
       put("src/ui/tooltip.cpp", "constexpr Colour kTipFill = rgb(10, 16, 12);\n"), "src/ui/tooltip.cpp:1: a colour"},
      {"a tab that the pages do not name", put("src/views/fleet/fleet_view.cpp", "#include \"shell/app.h\"\n"),
       "README.md's table of test areas does not name `views/fleet/`"},
      {"a room the architecture page leaves out", [](Tree& tree) { tree.architecture = "`map/`\n"; },
       "ARCHITECTURE.md does not name `views/industry/`"},
      {"a folder past a sitting's reading",
       [](Tree& tree) {
         // Adds part_0.h to part_30.h, 31 files, next to the json_reader.h already in the room: 32
         // in all, against the limit of 30.
         for (int i = 0; i < 31; ++i) tree.files["src/json/part_" + std::to_string(i) + ".h"] = "#pragma once\n";
       },
       "src/json/ holds 32 files, more than 30"},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.what);
    // A fresh house for each plant keeps one fault from hiding or causing another.
    Tree tree = sound_house();
    p.plant(tree);
    const std::string faults = listed(layout::house_faults(tree));
    // Only the named fault has to be present; others may accompany it. The cut-down architecture
    // page, for instance, leaves out more rooms than the one looked for. EXPECT lets the remaining
    // plants run after a miss.
    EXPECT_NE(faults.find(p.named), std::string::npos) << faults;
  }
}

TEST(PlantedHouse, IncludesResolveAsTheCompilerResolvesThem) {
  Tree tree = sound_house();
  // Gives shell a theme.h of its own, so the bare name "theme.h" has a match beside frame.cpp that
  // differs from src/ui/theme.h.
  tree.files["src/shell/theme.h"] = "#pragma once\n";
  tree.files["src/shell/frame.cpp"] = "#include \"theme.h\"\n#include <theme.h>\n#include <ui/theme.h>\n#include \"./../ui//theme.h\"\n";
  std::vector<std::string> resolved;
  for (const layout::Include& inc : layout::includes_of(tree, "src/shell/frame.cpp")) resolved.push_back(inc.resolved);
  EXPECT_EQ(resolved, (std::vector<std::string>{"src/shell/theme.h", "", "src/ui/theme.h", "src/ui/theme.h"}))
      << "quotes look beside the file first, brackets only in the include folders";

  struct Case {
    const char* path;
    const char* normal;
  };
  // The third path steps back over src and then once more, past its own start, so the result is
  // empty. The fourth shows that doubled and trailing slashes vanish.
  for (const Case& c : {Case{"a/./b/../c", "a/c"}, Case{"src/views/x/../../shell/app.h", "src/shell/app.h"},
                        Case{"src/../../etc/passwd", ""}, Case{"a//b/", "a/b"}})
    EXPECT_EQ(layout::normalised(c.path), c.normal) << c.path;
}

TEST(PlantedHouse, TheIncludeFoldersAreTheLibrarysFromCMakeLists) {
  // Only the two paths under the source directory survive; the generated folder's variable and the
  // system path are dropped, and the list is followed onto its second line. The korva_test_support
  // call guards against matching the target by prefix, which would let "tests" into the result.
  EXPECT_EQ(layout::library_include_dirs(
                "add_library(korva STATIC ${KORVA_SOURCES})\n"
                "target_include_directories(korva PUBLIC ${CMAKE_SOURCE_DIR}/src ${KORVA_GEN_DIR}\n"
                "  ${CMAKE_SOURCE_DIR}/src/views /usr/include/imgui)\n"
                "target_include_directories(korva_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)\n"),
            (std::vector<std::string>{"src", "src/views"}));
  // An include folder deeper in src/ makes a short spelling of a tab's file reach it.
  Tree tree = sound_house();
  // The order matters for the search: "industry/industry_logic.h" is tried beside pilot_store.cpp,
  // then as src/industry/..., and is found only under src/views. That makes it a climb from store
  // into a tab.
  tree.include_dirs = {"src", "src/views"};
  tree.files["src/store/pilot_store.cpp"] = "#include \"industry/industry_logic.h\"\n";
  EXPECT_NE(listed(layout::climbing_includes(tree)).find("reaches src/views/industry/industry_logic.h"),
            std::string::npos);
}

// The same checks read from disk: a planted tree in a scratch folder, never in src/.
TEST(PlantedHouse, ATreeOnDiskIsReadWithItsIncludeFolders) {
  test::TempDir dir;
  // An ofstream creates no folders, so the parents are made first. The stream is a temporary that
  // closes at the end of its statement, so the text is on disk before read_tree() looks; writing
  // the same path again replaces the old text.
  const auto write = [&](const std::string& path, const std::string& text) {
    std::filesystem::create_directories((dir.path() / path).parent_path());
    std::ofstream(dir.path() / path) << text;
  };
  const Tree sound = sound_house();
  for (const auto& [path, text] : sound.files) write(path, text);
  // read_tree() takes the include folders from this file, so sound.include_dirs is not carried
  // over by the loop above and has to be expressed here.
  write("CMakeLists.txt", "target_include_directories(korva PUBLIC ${CMAKE_SOURCE_DIR}/src /usr/include/imgui)\n");
  write("README.md", sound.readme);
  write("ARCHITECTURE.md", sound.architecture);
  // The copy on disk must pass before anything is planted, so that the fault found next can be put
  // down to the rewritten tooltip.cpp.
  EXPECT_EQ(listed(layout::house_faults(layout::read_tree(dir.path()))), "");
  write("src/ui/tooltip.cpp", "#include <shell/app.h>\n");
  // The tree is read again because a Tree is a value holding the texts as they were at the time of
  // reading.
  EXPECT_NE(listed(layout::climbing_includes(layout::read_tree(dir.path()))).find("src/ui/tooltip.cpp:1: <shell/app.h>"),
            std::string::npos);
}

}  // namespace
}  // namespace korva
