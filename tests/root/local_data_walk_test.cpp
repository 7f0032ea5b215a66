// The LOCAL DATA card driven as a player drives it, for every way a move ends (moved,
// refused, left as it was, replaced): the field shows where the pilot file really
// is, the note names it, and no path on the card breaks across rows, each whole on
// hover. The note goes at the next action on the card or after a minute. And the
// folder chooser: the window draws and answers while it is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "root/path_rows.h"
#include "shell/pilot_file_state.h"
#include "shell/window_commands.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/ui_harness.h"
#include "views/root/local_data.h"
#include "views/root/root_logic.h"
#include "views/root/root_sections.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

// A folder deep enough that its path is wider than any row of the card.
std::filesystem::path deep_folder(test::UiHarness& ui, std::string_view name) {
  std::filesystem::path folder = ui.data_home() / "home";
  for (int i = 0; i < 3; ++i) folder /= "a folder with a long name, as synced folders have them " + std::to_string(i);
  folder /= name;
  std::filesystem::create_directories(folder);
  return folder;
}

std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}
bool shows(test::UiHarness& ui, std::string_view text) {
  return squeezed(ui.probe().all_text()).find(squeezed(std::string(text))) != std::string::npos;
}

// Browse, answered with `folder`.
void browse_to(test::UiHarness& ui, const std::filesystem::path& folder) {
  ui.answer_folder_dialog(folder);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Browse"));
  ui.await_folder_chooser();
}

TEST(LocalDataWalk, EveryWayAMoveEndsShowsWhereThePilotFileIs) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  update_shared_store([](Store& s) { s.location = "Rens"; });
  const std::filesystem::path first = deep_folder(ui, "first");
  const std::filesystem::path synced = deep_folder(ui, "Sync");
  Store theirs;
  theirs.location = "Dodixie";
  ASSERT_EQ(write_pilot_file(theirs, synced / "pilot.korva"), SaveFault::None);

  struct Case {
    const char* what;
    std::function<void()> act;
    std::filesystem::path pilot_file;        // where the pilot file is afterwards
    std::vector<std::filesystem::path> named;  // the paths the note names
  };
  const std::filesystem::path refused = "/proc/self/korva/pilot.korva";
  const Case cases[] = {
      {"moved", [&] { browse_to(ui, first); }, first / "pilot.korva", {first / "pilot.korva"}},
      {"refused",
       [&] {
         ui.app().pilot_path_input.clear();
         ASSERT_TRUE(ui.type_into("##pilot_path", refused.string()));
         ui.key(ImGuiKey_Enter);
       },
       first / "pilot.korva",
       {refused, first / "pilot.korva"}},
      {"left as it was",
       [&] {
         // Typed this time: the field must not keep the path that was not taken.
         ui.app().pilot_path_input.clear();
         ASSERT_TRUE(ui.type_into("##pilot_path", synced.string()));
         ui.key(ImGuiKey_Enter);
         EXPECT_EQ(root_part(ui.app()).pilot_move_asked, (synced / "pilot.korva").string());
         // The question names the file found and the pilot file, and how to open the
         // file found instead.
         EXPECT_TRUE(shows(ui, "To open that file instead, close the app")) << ui.probe().all_text();
         test::expect_path_in_one_row(ui, (synced / "pilot.korva").string(), "the question");
         test::expect_path_in_one_row(ui, (first / "pilot.korva").string(), "the question");
         test::expect_path_in_one_row(ui, ui.app().location_file_path.string(), "the question");
         ASSERT_TRUE(ui.press(ControlKind::Button, kLeaveButton));
       },
       first / "pilot.korva",
       {first / "pilot.korva", synced / "pilot.korva"}},
      {"replaced",
       [&] {
         browse_to(ui, synced);
         ASSERT_TRUE(ui.press(ControlKind::Button, kReplaceButton));
       },
       synced / "pilot.korva",
       {synced / "pilot.korva", synced}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    ui.frame();
    EXPECT_EQ(pilot_store_path(), c.pilot_file);
    EXPECT_EQ(ui.app().pilot_path_input, c.pilot_file.string()) << "the field shows where the pilot file is";
    for (const std::filesystem::path& path : c.named) {
      EXPECT_NE(ui.app().pilot_path_note.find(path.string()), std::string::npos) << ui.app().pilot_path_note;
      test::expect_path_in_one_row(ui, path.string(), c.what);
    }
    // Also after another tab.
    ui.open_tab(Tab::Journal);
    ui.open_tab(Tab::Root);
    EXPECT_EQ(ui.app().pilot_path_input, c.pilot_file.string());
  }
  EXPECT_EQ(load_pilot_file(synced / "pilot.korva").location, "Rens");
}

// A folder that cannot be made at a move, typed or chosen with Browse: the note names
// it, the folder it was to be made in, and what to do, each path in one row; it says
// the pilot file stays where it is only when one is there.
TEST(LocalDataWalk, AFolderThatCannotBeMadeIsNamedWithWhatToDo) {
  struct Case {
    const char* what;
    std::function<void(test::UiHarness&, const std::filesystem::path&)> choose;
    bool saved = true;  // the pilot file written before
  };
  const auto typed = [](test::UiHarness& ui, const std::filesystem::path& folder) {
    ui.app().pilot_path_input.clear();
    ASSERT_TRUE(ui.type_into("##pilot_path", folder.string() + "/"));
    ui.key(ImGuiKey_Enter);
  };
  const Case cases[] = {
      {"typed", typed},
      {"browsed", [](test::UiHarness& ui, const std::filesystem::path& folder) { browse_to(ui, folder); }},
      {"typed before any save", typed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    if (c.saved) {
      update_shared_store([](Store& s) { s.location = "Jita"; });
      save_pilot_store_and_wait(true);
    }
    ui.open_tab(Tab::Root);
    const std::filesystem::path before = pilot_store_path();
    // A file stands where the folder's parent should be (as a read-only one does for
    // a player, whoever runs the test).
    const std::filesystem::path home = deep_folder(ui, "usb");
    std::ofstream(home / "stick") << "not a folder";
    const std::filesystem::path folder = home / "stick" / "KORVA";
    c.choose(ui, folder);
    ui.frame();
    EXPECT_EQ(pilot_store_path(), before);
    const std::string says = "Not moved to " + (folder / "pilot.korva").string() + ": the folder " + folder.string() +
                             " cannot be made in " + home.string() +
                             ": a file stands where a folder should be. Put that right, or choose another folder. " +
                             (c.saved ? "The pilot file stays at " + before.string() + "."
                                      : "The pilot file's place stays " + before.string() + "; no file is there yet.");
    EXPECT_EQ(ui.app().pilot_path_note, says);
    for (const std::filesystem::path& path : {folder, home, before})
      test::expect_path_in_one_row(ui, path.string(), "the note names it whole");
    EXPECT_FALSE(shows(ui, "the folder could not be created"));
  }
}

// A move's note stands until the next action on the card, or for a minute; then
// the card's description is back.
TEST(LocalDataWalk, AMovesNoteGoesAtTheNextActionOrAfterAMinute) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  const std::filesystem::path there = ui.data_home() / "home" / "there";
  std::filesystem::create_directories(there);
  struct Case {
    const char* what;
    std::function<void()> then;
  };
  const Case cases[] = {
      {"a minute passes",
       [&] {
         ui.frame();
         ASSERT_TRUE(ui.app().pilot_path_note_at);
         *ui.app().pilot_path_note_at -= kPilotPathNoteSeconds;
         ui.frame();
       }},
      {"Browse is pressed again, and the chooser cancelled", [&] { browse_to(ui, {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Default"));
    browse_to(ui, there);
    ASSERT_TRUE(shows(ui, "The pilot file is now")) << ui.probe().all_text();
    c.then();
    ui.frame();
    EXPECT_TRUE(ui.app().pilot_path_note.empty()) << ui.app().pilot_path_note;
    EXPECT_FALSE(shows(ui, "The pilot file is now"));
    EXPECT_TRUE(shows(ui, kPilotFileThere)) << ui.probe().all_text();
  }
}

// A run that started without a lock (the folder its pilot file's link leads to cannot
// be made), moved by Browse to a folder that can be locked: once the move had the
// lock, LOCAL DATA says where the pilot file is now and no longer that no lock could
// be had, without waiting for another save.
TEST(LocalDataWalk, AMoveThatTookTheLockEndsTheNoLockNotice) {
  test::UiHarness ui;
  const std::filesystem::path blocker = ui.data_home() / "blocker";
  std::ofstream(blocker) << "a file where a folder should be";
  std::filesystem::remove(default_pilot_store_path());
  std::filesystem::create_symlink(blocker / "Sync" / "pilot.korva", default_pilot_store_path());
  ASSERT_EQ(claim_local_data().result, Claim::Unlocked);
  note_pilot_file(ui.app());
  ui.app().pilot_notice_closed = true;
  ui.open_tab(Tab::Root);
  ASSERT_TRUE(shows(ui, "No lock could be had")) << ui.probe().all_text();
  const std::filesystem::path there = ui.data_home() / "home" / "there";
  std::filesystem::create_directories(there);
  browse_to(ui, there);
  EXPECT_TRUE(shows(ui, "The pilot file is now")) << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, "No lock could be had")) << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, "saves nothing until it holds the lock"));
  release_local_data();
}

// The folder chooser stays open until the test lets it answer: a stand-in that
// counts its starts and waits for a latch file, taken away again by each answer (or
// for the test's folder to go, after a failed test; two minutes only a hang takes).
void chooser_on_latch(test::UiHarness& ui, const std::filesystem::path& folder) {
  const std::filesystem::path dir = ui.data_home();
  const auto quoted = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
  const std::filesystem::path script = dir / "bin" / "zenity";
  std::ofstream(script) << "#!/bin/sh\necho started >> " << quoted(dir / "chooser-starts") << "\nn=0\nwhile [ ! -f "
                        << quoted(dir / "latch") << " ] && [ -d " << quoted(dir)
                        << " ] && [ $n -lt 6000 ]; do sleep 0.02; n=$((n+1)); done\nrm -f " << quoted(dir / "latch")
                        << "\nprintf '%s\\n' " << quoted(folder) << "\n";
  ::chmod(script.c_str(), 0755);
}
void open_latch(test::UiHarness& ui) { std::ofstream(ui.data_home() / "latch") << "go"; }
int chooser_starts(test::UiHarness& ui) {
  std::ifstream in(ui.data_home() / "chooser-starts");
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

TEST(FolderChooserWalk, TheWindowDrawsAndAnswersWhileTheChooserIsOpen) {
  test::UiHarness ui;
  root_part(ui.app()).log_section_open = true;  // the chat-log card's own Browse in sight
  ui.open_tab(Tab::Root);
  const std::filesystem::path chosen = ui.data_home() / "home" / "chosen";
  std::filesystem::create_directories(chosen);
  chooser_on_latch(ui, chosen);
  const std::filesystem::path before = pilot_store_path();

  ASSERT_TRUE(ui.press(ControlKind::Button, "Browse"));
  ui.frames_until([&] { return chooser_starts(ui) == 1; });
  // The frames go on, and the card says the chooser is open.
  ui.frame(20);
  EXPECT_TRUE(folder_chooser_open(ui.app().folder_ask));
  EXPECT_TRUE(shows(ui, "The folder chooser is open")) << ui.probe().all_text();
  EXPECT_EQ(pilot_store_path(), before);
  // A second Browse, on either card, starts nothing.
  std::vector<ProbeControl> browse;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.label == "Browse") browse.push_back(c);
  ASSERT_EQ(browse.size(), 2u);
  for (const ProbeControl& c : browse) ASSERT_TRUE(ui.press_control(c));
  ui.frame(5);
  EXPECT_EQ(chooser_starts(ui), 1);
  // The answer is taken as any job's: the pilot file moves once the chooser closes.
  open_latch(ui);
  ui.await_folder_chooser();
  EXPECT_EQ(pilot_store_path(), chosen / "pilot.korva");
  EXPECT_EQ(ui.app().pilot_path_input, (chosen / "pilot.korva").string());

  // POWER while a chooser is open closes the window.
  ASSERT_TRUE(ui.press(ControlKind::Button, "Browse"));
  ui.frames_until([&] { return chooser_starts(ui) == 2; });
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  const auto& log = ui.window().log;
  EXPECT_NE(std::find(log.begin(), log.end(), WindowCommandKind::Close), log.end());
  open_latch(ui);
}

}  // namespace
}  // namespace korva
