// Where the game's Local logs are looked for: the desktop's Documents folder, the
// home folder, Steam's Proton prefixes and libraries, the game's Flatpak and Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "chat_logs/chat_log_folders.h"
#include "chat_logs/steam_libraries.h"
#include "platform/user_folders.h"
#include "support/paths.h"
#include "support/scratch_files.h"

namespace korva {
namespace {

using test::ScopedEnv;
using test::write_bytes;
using test::write_script;

// The order of the list decides only among equals: a folder with a Local log wins from any place
// in it, then the first folder that exists, then nothing.
TEST(ChatLogFolders, TheSearchTakesAFolderHoldingLocalLogsBeforeAnEmptyOne) {
  test::TempDir dir;
  const auto empty = dir.path() / "Documents/EVE/logs/Chatlogs";
  const auto other_logs = dir.path() / "OneDrive/Documents/EVE/logs/Chatlogs";
  const auto proton = dir.path() / "pfx/Documents/EVE/logs/Chatlogs";
  // The path named missing further down is left out here on purpose, so the last pick has no
  // folder to fall back on.
  for (const auto& folder : {empty, other_logs, proton}) std::filesystem::create_directories(folder);
  // Both folders hold one chat log, but only the second name starts with a Local channel's word
  // (the German one), so a search that took any .txt file would stop at other_logs.
  write_bytes(other_logs / "Corp_20261216_040506_1.txt", "x");
  write_bytes(proton / "Lokal_20261216_040506_1.txt", "x");
  const auto missing = dir.path() / "missing";
  EXPECT_EQ(pick_chat_log_folder({missing, empty, other_logs, proton}), proton);
  EXPECT_EQ(pick_chat_log_folder({missing, empty, other_logs}), empty) << "else the first folder there";
  EXPECT_EQ(pick_chat_log_folder({missing}), std::nullopt);
  EXPECT_TRUE(holds_local_logs(proton));
  EXPECT_FALSE(holds_local_logs(other_logs));
}

// Every path below `dir`, sorted, to see that nothing was created.
std::vector<std::filesystem::path> paths_below(const std::filesystem::path& dir) {
  // The iterator does not follow directory links by default, so a linked Steam folder shows up as
  // one entry. Its order is unspecified; sorting makes two snapshots of the same tree compare
  // equal.
  std::vector<std::filesystem::path> all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) all.push_back(entry.path());
  std::sort(all.begin(), all.end());
  return all;
}

// The first entries: the Documents folder's, then the home folder's two.
std::vector<std::filesystem::path> first_candidates(std::size_t count) {
  // Cut to the shorter of the two lengths, because resize to a larger count would pad the list
  // with empty paths.
  std::vector<std::filesystem::path> all = chat_log_folder_candidates();
  all.resize(std::min(all.size(), count));
  return all;
}

// Builds up the sources of the Documents folder one at a time in a single scratch home. Each step
// leaves the earlier files in place, so each expectation also shows which source outranks which.
TEST(ChatLogFolders, FollowTheDocumentsAndHomeFolders) {
  test::TempDir dir;
  const auto home = dir.path() / "home";
  const auto config = dir.path() / "config";
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(bin);
  ScopedEnv home_env("HOME", home.string());
  ScopedEnv config_env("XDG_CONFIG_HOME", config.string());
  // With only the scratch bin folder on PATH, an xdg-user-dir installed on the machine cannot
  // answer in place of the test's script.
  ScopedEnv path("PATH", bin.string());
  const std::filesystem::path tail = std::filesystem::path("EVE") / "logs" / "Chatlogs";
  const auto in_home = home / "Documents" / tail;
  const auto in_onedrive = home / "OneDrive" / "Documents" / tail;

  // Neither tool nor settings file: the Documents folder is ~/Documents, listed once.
  EXPECT_EQ(first_candidates(2), (std::vector<std::filesystem::path>{in_home, in_onedrive}));

  // The settings file moves the Documents folder to Dokumente. The plain ~/Documents is then no
  // longer a duplicate, so it appears as an entry of its own and the list grows from two to three.
  write_bytes(config / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(first_candidates(3),
            (std::vector<std::filesystem::path>{home / "Dokumente" / tail, in_home, in_onedrive}));

  // The settings file still says Dokumente, so /srv/papers in first place shows that the tool's
  // answer comes before the file's.
  write_script(bin / "xdg-user-dir", "[ \"$1\" = DOCUMENTS ] && echo /srv/papers\n");
  EXPECT_EQ(first_candidates(3),
            (std::vector<std::filesystem::path>{std::filesystem::path("/srv/papers") / tail, in_home, in_onedrive}));

  // The script is replaced by one with an unusable answer, and the result falls back to the
  // settings file rather than straight to ~/Documents.
  write_script(bin / "xdg-user-dir", "echo relative/path\n");
  EXPECT_EQ(documents_folder(), home / "Dokumente") << "a relative answer is not taken";
}

std::filesystem::path home_flatpak_data(const std::filesystem::path& home) {
  return home / ".var/app/com.eveonline.EveOnline/data";
}

// Each case lays out a scratch home, then compares the complete candidate list, order included.
// Most of the expected folders do not exist, as candidates are listed whether or not they are
// there.
TEST(ChatLogFolders, LookInsideProtonAndWinePrefixes) {
  const std::filesystem::path tail = std::filesystem::path("EVE") / "logs" / "Chatlogs";
  // The path from a Steam folder or library down to the logs is the same for each of them, so an
  // expected entry is written as library / proton.
  const std::filesystem::path proton =
      std::filesystem::path("steamapps/compatdata/8500/pfx/drive_c/users/steamuser/Documents") / tail;
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path& home, const std::filesystem::path& games)> lay_out;
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path& home,
                                                     const std::filesystem::path& games)>
        expected_after_home;  // everything after ~/Documents and ~/OneDrive/Documents
  };
  // The three Steam roots in the order they are tried. A library named by a root's own list comes
  // right after that root, which is why the cases below insert at different places.
  const auto roots = [&](const std::filesystem::path& home) {
    return std::vector<std::filesystem::path>{home / ".steam/steam" / proton, home / ".local/share/Steam" / proton,
                                              home / ".var/app/com.valvesoftware.Steam/.local/share/Steam" / proton};
  };
  const auto wine = [&](const std::filesystem::path& home) {
    return home / ".wine/drive_c/users/ria/Documents" / tail;
  };
  const auto flatpak = home_flatpak_data;
  // After the Steam roots: the game's Flatpak (its usual prefix while it holds none), then Wine.
  const auto last = [&](const std::filesystem::path& home) {
    return std::vector<std::filesystem::path>{flatpak(home) / "prefix/drive_c/users/steamuser/Documents" / tail,
                                              wine(home)};
  };
  // The nested list format, in which each numbered block holds a "path". The library goes in
  // unescaped, which works as long as the scratch path has no quote or backslash.
  const auto vdf = [](const std::filesystem::path& library) {
    return "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() +
           "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"8500\"\t\t\"1\"\n\t\t}\n\t}\n}\n";
  };
  const std::vector<Case> cases = {
      {"no Steam at all: every root is still tried, then Wine",
       [](auto&, auto&) {},
       [&](auto& home, auto&) {
         auto all = roots(home);
         for (auto& p : last(home)) all.push_back(p);
         return all;
       }},
      {"native Steam: ~/.steam/steam links to ~/.local/share/Steam, listed once",
       [](auto& home, auto&) {
         // Both names lead to one folder here, so the expected list keeps the first,
         // ~/.steam/steam, and drops ~/.local/share/Steam.
         std::filesystem::create_directories(home / ".local/share/Steam/steamapps");
         std::filesystem::create_directories(home / ".steam");
         std::filesystem::create_directory_symlink(home / ".local/share/Steam", home / ".steam/steam");
       },
       [&](auto& home, auto&) {
         std::vector<std::filesystem::path> all{home / ".steam/steam" / proton,
                                                home / ".var/app/com.valvesoftware.Steam/.local/share/Steam" / proton};
         for (auto& p : last(home)) all.push_back(p);
         return all;
       }},
      {"Flatpak Steam with a second library",
       [&](auto& home, auto& games) {
         const auto root = home / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
         std::filesystem::create_directories(root / "steamapps");
         write_bytes(root / "steamapps/libraryfolders.vdf", vdf(games));
       },
       [&](auto& home, auto& games) {
         auto all = roots(home);
         // The list lies in the third root, the Flatpak's, so its library follows all three roots.
         all.push_back(games / proton);
         for (auto& p : last(home)) all.push_back(p);
         return all;
       }},
      {"older list format, a relative path left out, and a library listed twice",
       [&](auto& home, auto& games) {
         const auto root = home / ".local/share/Steam";
         std::filesystem::create_directories(root / "steamapps");
         // In this format a number leads straight to a path. TimeNextStatsReport has a value but
         // is no library, and "games/." is the same folder as "games", so entries 1 and 3 give one
         // candidate. The games folder is never created, so the two must be matched without it
         // being there.
         write_bytes(root / "steamapps/libraryfolders.vdf",
                     "// written by Steam\n\"LibraryFolders\" { \"TimeNextStatsReport\" \"1\" \"1\" \"" +
                         games.string() + "\" \"2\" \"relative/lib\" \"3\" \"" + games.string() + "/.\" }");
       },
       [&](auto& home, auto& games) {
         auto all = roots(home);
         // The list belongs to the second root, so its library goes to index 2, before the
         // Flatpak's Steam root.
         all.insert(all.begin() + 2, games / proton);
         for (auto& p : last(home)) all.push_back(p);
         return all;
       }},
      {"the game's own Flatpak: every user of every Wine prefix in its data folder",
       [&](auto& home, auto&) {
         // Four folders give two candidates: Public is not taken as a user, and cache has no
         // drive_c and so is no Wine prefix.
         std::filesystem::create_directories(flatpak(home) / "prefix/drive_c/users/steamuser");
         std::filesystem::create_directories(flatpak(home) / "prefix/drive_c/users/Public");
         std::filesystem::create_directories(flatpak(home) / "staging_prefix/drive_c/users/ria");
         std::filesystem::create_directories(flatpak(home) / "cache");
       },
       [&](auto& home, auto&) {
         // last() is not used here, since the prefixes found stand in for the usual one it names;
         // only the Wine entry is added from it, by hand.
         auto all = roots(home);
         all.push_back(flatpak(home) / "prefix/drive_c/users/steamuser/Documents" / tail);
         all.push_back(flatpak(home) / "staging_prefix/drive_c/users/ria/Documents" / tail);
         all.push_back(wine(home));
         return all;
       }},
      {"a malformed list is skipped",
       [&](auto& home, auto& games) {
         const auto root = home / ".local/share/Steam";
         std::filesystem::create_directories(root / "steamapps");
         // The first 40 characters end two characters into the quoted path, leaving the string and
         // both braces open. The expected list therefore has the three roots and no library.
         write_bytes(root / "steamapps/libraryfolders.vdf", vdf(games).substr(0, 40));
       },
       [&](auto& home, auto&) {
         auto all = roots(home);
         for (auto& p : last(home)) all.push_back(p);
         return all;
       }},
  };
  // A new scratch folder for each case keeps one layout's links and lists from adding candidates
  // to the next.
  for (const Case& c : cases) {
    test::TempDir dir;
    const auto home = dir.path() / "home";
    const auto games = dir.path() / "games";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(dir.path() / "bin");
    ScopedEnv home_env("HOME", home.string());
    ScopedEnv config_env("XDG_CONFIG_HOME", (dir.path() / "config").string());
    ScopedEnv path("PATH", (dir.path() / "bin").string());
    // No case creates ~/.wine, so the user folder expected there can only come from the
    // environment. Fixing USER to ria makes the result independent of who runs the tests.
    ScopedEnv user("USER", "ria");
    c.lay_out(home, games);
    std::vector<std::filesystem::path> expected{home / "Documents" / tail, home / "OneDrive/Documents" / tail};
    for (auto& p : c.expected_after_home(home, games)) expected.push_back(p);
    // Taken after the layout is written and before the search runs, so any difference afterwards
    // comes from the search itself.
    const std::vector<std::filesystem::path> before = paths_below(dir.path());
    EXPECT_EQ(chat_log_folder_candidates(), expected) << c.name;
    EXPECT_EQ(paths_below(dir.path()), before) << c.name << ": nothing is created";
  }
}

// Two kinds of nothing are kept apart. Well-formed text without libraries, such as an empty text
// or another top-level key, gives an empty list; text with an open brace or quote, a stray brace,
// no block or 100 nested braces gives nullopt. In the second case the doubled backslash is an
// escape, so the path reads D:\Games.
TEST(SteamLibraries, ReadTheLibraryList) {
  const std::vector<std::pair<std::string, std::optional<std::vector<std::filesystem::path>>>> cases = {
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" \"label\" \"\" } \"1\" { \"path\" \"/b c\" } }",
       std::vector<std::filesystem::path>{"/a", "/b c"}},
      {"\"libraryfolders\" { \"1\" \"D:\\\\Games\" }", std::vector<std::filesystem::path>{"D:\\Games"}},
      {"\"other\" { \"0\" { \"path\" \"/a\" } }", std::vector<std::filesystem::path>{}},
      {"", std::vector<std::filesystem::path>{}},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a\" }", std::nullopt},
      {"\"libraryfolders\" { \"0\" { \"path\" \"/a } }", std::nullopt},
      {"\"libraryfolders\" } {", std::nullopt},
      {"\"libraryfolders\"", std::nullopt},
      {std::string(100, '{'), std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(steam_library_folders(text), expected) << text;
}

// The value must be quoted and, once $HOME is filled in, absolute. $HOME counts only as a whole
// name, so $HOMEX/a is refused; of two settings the later wins, giving /b; a longer key or a
// commented line does not match.
TEST(ChatLogFolders, ReadTheUserDirsSettings) {
  const std::filesystem::path home = "/home/pilot";
  const std::vector<std::pair<std::string, std::optional<std::filesystem::path>>> cases = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", home / "Documents"},
      {"  XDG_DOCUMENTS_DIR=\"$HOME\"", home},
      {"XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"\n", "/data/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=/unquoted\n", std::nullopt},
      {"XDG_DOCUMENTS_DIRX=\"/a\"\n# XDG_DOCUMENTS_DIR=\"/b\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"/unterminated\n", std::nullopt},
  };
  // The home folder is passed in, so these cases need no environment set up and no folder on disk.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(user_dir_from_config(text, "XDG_DOCUMENTS_DIR", home), expected) << text;
}

}  // namespace
}  // namespace korva
