// The files kept aside as a player meets them: those that lie on disk are told at
// every start and listed in LOCAL DATA; several kept in one run are told in one box
// with one OK. The way out of the program when its closing save kept a file aside
// (another computer's save had taken the pilot file's place, and the player had
// changed something since): the window says which file and where before it closes,
// and its OK saves again only when the player changed something since, so two
// computers saving over one synced folder never keep the window open.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "shell/app_constructor.h"
#include "shell/pilot_notices.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
#include "store/store_json.h"
#include "store/store_operations.h"
#include "views/root/local_data.h"
#include "views/root/root_sections.h"
#include "views/root/root_state.h"
#include "root/path_rows.h"
#include "support/gui_harness.h"
#include "support/notice_walk.h"
#include "support/ui_harness.h"

namespace korva {
namespace {

using test::shows;

std::filesystem::path pilot(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db" / "pilot.korva"; }

// A sync tool's way: written beside the file, then renamed over it.
void rename_over(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path beside = file.string() + ".syncing";
  {
    std::ofstream out(beside, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(beside, file);
}

std::vector<std::filesystem::path> other_files(const std::filesystem::path& pilot_file) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(pilot_file.parent_path()))
    if (entry.path().filename().string().starts_with(pilot_file.filename().string() + ".other-"))
      found.push_back(entry.path());
  return found;
}

// Another computer's save of this record, renamed over the running window's file:
// this program's own bytes of an earlier state, which this run no longer takes for
// its own once it saved since.
std::vector<std::uint8_t> another_computers_save(test::UiHarness& ui) {
  ui.frame();
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  const std::vector<std::uint8_t> theirs = test::file_bytes(pilot(ui));
  update_shared_store([](Store& s) { s.location = "Amarr"; });
  save_pilot_store_and_wait(true);
  ui.frame(2);
  rename_over(pilot(ui), theirs);  // the other computer saved
  return theirs;
}

// A change of the player's own, not yet saved: the closing save writes it, keeping
// aside what took the pilot file's place.
void type_a_note() {
  update_shared_store([](Store& s) { s.notes["m1"] = "Typed before closing."; });
}

enum class WayOut { Power, WindowManager };

void go_out(test::UiHarness& ui, WayOut way) {
  if (way == WayOut::Power) {
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  } else {
    EXPECT_FALSE(close_after_saving(ui.app())) << "the window stays to say what was kept";
  }
  ui.frame(2);
}

TEST(WayOutWalk, TheClosingSaveSaysWhatItKeptAsideAndOkClosesWithoutSavingAgain) {
  for (const WayOut way : {WayOut::Power, WayOut::WindowManager}) {
    SCOPED_TRACE(way == WayOut::Power ? "POWER" : "the window manager's close");
    test::UiHarness ui;
    const std::vector<std::uint8_t> theirs = another_computers_save(ui);
    type_a_note();
    go_out(ui, way);
    EXPECT_FALSE(test::window_closed(ui)) << "the window says what its last save kept aside first";
    ASSERT_EQ(other_files(pilot(ui)).size(), 1u);
    const std::filesystem::path kept = other_files(pilot(ui))[0];
    EXPECT_TRUE(shows(ui, "It was not written over: it is kept as " + kept.filename().string()))
        << ui.probe().all_text();
    test::expect_path_in_one_row(ui, kept.parent_path().string(), "the box names where it is kept");
    EXPECT_TRUE(shows(ui, "OK closes KORVA-DB now."));

    // The other computer saves once more meanwhile; nothing of the player's changed
    // here, so OK closes without another save, which would keep another copy.
    rename_over(pilot(ui), theirs);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(other_files(pilot(ui)).size(), 1u) << "no new copy at each OK";
    EXPECT_EQ(test::file_bytes(pilot(ui)), theirs) << "the other computer's file is left as it is";
    EXPECT_FALSE(unsaved_changes());
  }
}

// A change of the player's own made while the box stood is saved by its OK; that save
// says in turn what it kept aside, and the next OK closes.
TEST(WayOutWalk, AChangeMadeUnderTheBoxIsSavedByItsOk) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  type_a_note();
  go_out(ui, WayOut::Power);
  ASSERT_EQ(other_files(pilot(ui)).size(), 1u);
  update_shared_store([](Store& s) { s.journal = {{"k", "Last words", "Typed under the box.", false, "YC 128"}}; });
  rename_over(pilot(ui), theirs);
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame(2);
  EXPECT_FALSE(test::window_closed(ui)) << "that save kept the other computer's file aside again, and says so";
  EXPECT_EQ(other_files(pilot(ui)).size(), 2u);
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame();
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 1u) << "the change is on disk";
  EXPECT_EQ(other_files(pilot(ui)).size(), 2u);
}

// Closed with its own box, the KEPT ASIDE window leaves the program running.
TEST(WayOutWalk, ClosingTheBoxKeepsTheProgramRunning) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  type_a_note();
  go_out(ui, WayOut::Power);
  ASSERT_TRUE(ui.press(ControlKind::Button, "close KEPT ASIDE"));
  ui.frame(2);
  EXPECT_FALSE(test::window_closed(ui));
  EXPECT_FALSE(shows(ui, "KEPT ASIDE"));
  // The next way out, with nothing new kept aside, closes at once.
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui));
}

// Only a kept file that opens is offered to be used instead: an empty file a sync tool
// put in the pilot file's place, copied over it, would only be held again at the next
// start. Several kept in one run are offered so only when one of them opens.
TEST(WayOutWalk, OnlyAKeptFileThatOpensIsOfferedToBeUsedInstead) {
  struct Case {
    const char* name;
    bool theirs_kept;  // a save keeps another computer's save first
    int empty_files;   // then empty files take the pilot file's place, each kept by the next save
    const char* offer;  // nullptr: no way to use one instead is told
    const char* instead;
  };
  const Case cases[] = {
      {"another computer's save", false, 0, "To use that file instead", nullptr},
      {"an empty file", false, 1, nullptr, "LOCAL DATA lists it and can remove it."},
      {"two empty files", false, 2, nullptr, "None is a pilot file this app can open; LOCAL DATA lists them"},
      {"another computer's save, then an empty file", true, 1, "To use one of them instead", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::UiHarness ui;
    another_computers_save(ui);
    int typed = 0;
    const auto type_and_save = [&typed] {
      update_shared_store([n = ++typed](Store& s) { s.notes["m" + std::to_string(n)] = "Typed meanwhile."; });
      save_pilot_store_and_wait(true);
    };
    if (c.theirs_kept) type_and_save();
    for (int i = 0; i < c.empty_files; ++i) {
      if (i > 0) type_and_save();
      rename_over(pilot(ui), {});
    }
    type_a_note();
    go_out(ui, WayOut::Power);
    ASSERT_TRUE(shows(ui, "written over")) << "the box tells what was kept: " << ui.probe().all_text();
    const bool offered = shows(ui, "close KORVA-DB, keep a copy of pilot.korva elsewhere");
    EXPECT_EQ(offered, c.offer != nullptr) << ui.probe().all_text();
    if (c.offer != nullptr) EXPECT_TRUE(shows(ui, c.offer)) << ui.probe().all_text();
    if (c.instead != nullptr) EXPECT_TRUE(shows(ui, c.instead)) << ui.probe().all_text();
  }
}

// The program started again on the data as it is now.
void start_again(test::UiHarness& ui) {
  reset_shared_store_for_tests();
  ui.app() = new_app();
  ASSERT_TRUE(ui.frames_until_started());
  ui.frame();
}

// The box drawn over the tabs keeps within the program's window and clear of the tab
// bar (POWER is one of its cells).
void expect_clear_of_the_tab_bar(test::UiHarness& ui, const char* box) {
  const ImGuiWindow* window = ImGui::FindWindowByName(box);
  ASSERT_NE(window, nullptr);
  const ProbeControl* power = ui.probe().find_control(ControlKind::Button, "POWER");
  ASSERT_NE(power, nullptr);
  EXPECT_FALSE(window->Rect().Overlaps(power->visible))
      << box << " runs down to y " << window->Rect().Max.y << ", the tab bar is at y " << power->visible.Min.y;
  EXPECT_GE(window->Rect().Min.y, 0.0f);
}

// A pilot file's bytes, as another computer saves them.
std::vector<std::uint8_t> pilot_file_bytes(const Store& record) {
  StoreKey key;
  build_store_key(key);
  return seal_store_envelope(write_store_json(record), key);
}

// A record saved as the pilot file: its folder, where kept files lie beside it.
std::filesystem::path save_a_record(test::UiHarness& ui) {
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  return pilot(ui).parent_path();
}

// Kept files another run left beside the pilot file, written at the given times:
// a pilot file, or a file that is none.
struct Kept {
  std::string name;
  std::int64_t seconds;
  bool pilot_file = true;
};
void lay_kept_files(const std::filesystem::path& dir, const std::vector<Kept>& kept) {
  Store theirs;
  theirs.location = "Amarr";
  for (const Kept& k : kept) {
    const std::vector<std::uint8_t> bytes =
        k.pilot_file ? pilot_file_bytes(theirs) : std::vector<std::uint8_t>{'a', ' ', 'p', 'h', 'o', 't', 'o'};
    {
      std::ofstream out(dir / k.name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::last_write_time(
        dir / k.name, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(k.seconds))));
  }
}

// Three files another computer's saves left beside the pilot file in an earlier run:
// the start says how many, names the newest with its time and how to open it (the
// pilot file kept first), and LOCAL DATA lists them all.
TEST(WayOutWalk, AStartBesideKeptFilesTellsOfThemAndLocalDataListsThem) {
  test::UiHarness ui;
  const std::filesystem::path dir = save_a_record(ui);
  const std::vector<Kept> kept = {
      {"pilot.korva.other-20240101T000000Z", 1704067200},
      {"pilot.korva.other-20240601T140501Z", 1717250701},  // written last
      {"pilot.korva.other-20240301T000000Z", 1709251200},
  };
  lay_kept_files(dir, kept);
  const std::vector<std::uint8_t> newest = test::file_bytes(dir / kept[1].name);
  start_again(ui);
  ASSERT_TRUE(shows(ui, "3 files the app kept aside lie on disk")) << ui.probe().all_text();
  EXPECT_TRUE(shows(ui, "The newest is pilot.korva.other-20240601T140501Z in"));
  test::expect_path_in_one_row(ui, dir.string(), "the notice names the newest one's folder");
  EXPECT_TRUE(shows(ui, "last written 2024-06-01 14:05 UTC: it took the pilot file's place"));
  EXPECT_TRUE(shows(ui, "To open one instead, close KORVA-DB, keep a copy of"));
  EXPECT_TRUE(shows(ui, "elsewhere (it holds the record open now), then copy the kept file over it"));
  test::expect_path_in_one_row(ui, pilot(ui).string(), "the notice names the pilot file to keep");
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame();
  EXPECT_FALSE(shows(ui, "files the app kept aside lie on disk")) << "told once a start";

  ui.open_tab(Tab::Root);
  EXPECT_TRUE(shows(ui, "3 files the app kept aside lie on disk, newest first.")) << ui.probe().all_text();
  EXPECT_TRUE(shows(ui, "To open one instead, close KORVA-DB, keep a copy of"));
  for (const Kept& k : kept) test::expect_path_in_one_row(ui, (dir / k.name).string(), "LOCAL DATA's list");
  EXPECT_EQ(test::file_bytes(dir / kept[1].name), newest) << "neither read into the record nor written over";
}

// A sync tool left large kept files beside the pilot file: the start reads none of
// them before the window shows (it lists them), the first frames look into them off
// the interface thread, and the start notice then tells of them whole, as it would
// have at once.
TEST(WayOutWalk, TheStartReadsNoKeptFileBeforeTheWindowShows) {
  test::UiHarness ui;
  const std::filesystem::path dir = save_a_record(ui);
  Store large;
  for (std::uint32_t x = 1; large.location.size() < (2u << 20); x = x * 1103515245u + 12345u)
    large.location += static_cast<char>('a' + (x >> 16) % 26);  // hardly compresses
  const std::vector<std::uint8_t> bytes = pilot_file_bytes(large);
  constexpr int kFiles = 4;
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream out(dir / ("pilot.korva.other-2024060" + std::to_string(i + 1) + "T140501Z"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  reset_shared_store_for_tests();
  const std::optional<std::uint64_t> before = test::bytes_read_by_process();
  ui.app() = new_app();
  const std::optional<std::uint64_t> after = test::bytes_read_by_process();
  if (before && after) EXPECT_LT(*after - *before, bytes.size()) << "not one kept file read whole at start";
  ASSERT_TRUE(ui.frames_until_started());
  ui.frame();
  EXPECT_TRUE(shows(ui, std::to_string(kFiles) + " files the app kept aside lie on disk")) << ui.probe().all_text();
  EXPECT_TRUE(shows(ui, "To open one instead, close KORVA-DB, keep a copy of"));
  ui.open_tab(Tab::Root);
  EXPECT_EQ(ui.app().kept_found.size(), static_cast<std::size_t>(kFiles));
}

// The Remove beside the path's row.
const ProbeControl* remove_button_of(test::UiHarness& ui, const std::filesystem::path& file) {
  const std::optional<ProbeText> row = test::expect_path_in_one_row(ui, file.string(), "LOCAL DATA's list");
  if (!row) return nullptr;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.label == "Remove" && c.rect.Min.y <= row->rect.GetCenter().y && c.rect.Max.y >= row->rect.GetCenter().y)
      return &c;
  return nullptr;
}

// LOCAL DATA offers to open instead only the kept files that open, and marks the
// others; Remove asks first, naming the file, and KEEP IT changes nothing; REMOVE IT
// removes that one file (the other, and the pilot file, stay as they were), its row
// says so, and the next start no longer tells of it.
TEST(WayOutWalk, AKeptFileRemovedFromLocalDataIsGoneAndNoLongerTold) {
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    test::UiHarness ui;
    const test::AtDisplayScale at(scale);
    const std::filesystem::path dir = save_a_record(ui);
    const std::vector<Kept> kept = {
        {"pilot.korva.other-20240601T140501Z", 1717250701},
        {"pilot.korva.replaced-20240301T000000Z", 1709251200, false},
    };
    lay_kept_files(dir, kept);
    const std::filesystem::path photo = dir / kept[1].name;
    const std::vector<std::uint8_t> record = test::file_bytes(pilot(ui));
    const std::vector<std::uint8_t> other = test::file_bytes(dir / kept[0].name);
    start_again(ui);
    ASSERT_TRUE(shows(ui, "2 files the app kept aside lie on disk")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, "1 of them is a pilot file this app can open (LOCAL DATA marks the others). To open it "
                          "instead"))
        << ui.probe().all_text();

    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.open_tab(Tab::Root);
    EXPECT_TRUE(shows(ui, "Those marked \"cannot be opened\" are no pilot file this app can open. To open the "
                          "other one instead, close KORVA-DB, keep a copy of"))
        << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, std::string(kKeptCannotOpen)));
    const ProbeControl* remove = remove_button_of(ui, photo);
    ASSERT_NE(remove, nullptr) << ui.probe().all_text();
    const ProbeControl first_remove = *remove;

    // Asked first; KEEP IT changes nothing.
    ASSERT_TRUE(ui.press_control(first_remove));
    ui.frame();
    EXPECT_TRUE(shows(ui, "Remove " + kept[1].name + " from")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, dir.string(), "the question names the folder");
    EXPECT_TRUE(shows(ui, "It is deleted from the disk for good"));
    const ProbeControl* still = remove_button_of(ui, photo);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->rect.Min.y, first_remove.rect.Min.y) << "the question stands under the list";
    ASSERT_TRUE(ui.press(ControlKind::Button, std::string(kKeepKeptButton)));
    ui.frame(2);
    EXPECT_FALSE(shows(ui, "It is deleted from the disk for good"));
    EXPECT_TRUE(std::filesystem::exists(photo));

    // REMOVE IT: that one file goes, off the interface thread.
    ASSERT_TRUE(ui.press_control(*remove_button_of(ui, photo)));
    ASSERT_TRUE(ui.press(ControlKind::Button, std::string(kRemoveKeptButton)));
    ASSERT_TRUE(ui.frames_until([&] { return root_part(ui.app()).kept_removals.empty(); }));
    ui.frame();
    EXPECT_FALSE(std::filesystem::exists(photo));
    EXPECT_EQ(test::file_bytes(dir / kept[0].name), other) << "the other kept file stays";
    EXPECT_EQ(test::file_bytes(pilot(ui)), record) << "the pilot file stays";
    EXPECT_TRUE(shows(ui, "Removed " + kept[1].name + " from")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, "A file the app kept aside lies on disk. To open it instead"));
    EXPECT_EQ(remove_button_of(ui, photo), nullptr) << "no Remove on its row";
    EXPECT_NE(ui.probe().all_text().find("removed" + photo.string().substr(0, 8)), std::string::npos)
        << "its row says it is removed\n" << ui.probe().all_text();

    start_again(ui);
    EXPECT_TRUE(shows(ui, "A file the app kept aside lies on disk, neither read nor written over"))
        << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, "It is " + kept[0].name + " in"));
    EXPECT_FALSE(shows(ui, kept[1].name));
  }
}

// A sync tool renaming the other computer's save into place again and again while the
// player writes: every save keeps one aside, and the window tells of them all in one
// box with their count and list, scrolled inside it, with one OK.
TEST(WayOutWalk, ManyKeptInOneRunAreToldInOneBoxWithOneOk) {
  test::UiHarness ui;
  ui.frame();
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  ui.frame(2);
  constexpr int kSaves = 24;
  for (int i = 0; i < kSaves; ++i) {
    rename_over(pilot(ui), theirs);
    update_shared_store([i](Store& s) { s.journal = {{"k", "Entry", "Typed line " + std::to_string(i), false, ""}}; });
    save_pilot_store_and_wait(true);
  }
  ui.frame(2);
  const std::vector<std::filesystem::path> kept = other_files(pilot(ui));
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(kSaves));
  EXPECT_TRUE(shows(ui, std::to_string(kSaves) + " times. None was written over")) << ui.probe().all_text();
  int oks = 0;
  for (const ProbeControl& control : ui.probe().controls) oks += control.label == "OK" ? 1 : 0;
  EXPECT_EQ(oks, 1) << "one box, one OK";
  expect_clear_of_the_tab_bar(ui, "KEPT ASIDE");
  // The newest first, each on one line; the list scrolls inside the box.
  test::expect_path_in_one_row(ui, kept_aside_files().back().kept_as.string(), "the box's list");
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame(2);
  EXPECT_FALSE(shows(ui, "KEPT ASIDE")) << "no box after the one OK";
  EXPECT_FALSE(test::window_closed(ui));

  // Looked for again off the interface thread: LOCAL DATA lists them, scrolled.
  ASSERT_TRUE(ui.frames_until([&] { return !ui.app().kept_look_rx; }));
  EXPECT_EQ(ui.app().kept_found.size(), static_cast<std::size_t>(kSaves));
  ui.open_tab(Tab::Root);
  EXPECT_TRUE(shows(ui, std::to_string(kSaves) + " files the app kept aside lie on disk, newest first."))
      << ui.probe().all_text();
}

// Without a lock on the local data nothing is written; POWER closes all the same when
// nothing of the player's own is left unsaved (what the feeds fetched is fetched
// again), and keeps the window, saying why, when something is.
TEST(WayOutWalk, WithoutALockPowerClosesUnlessSomethingOfThePlayersIsUnsaved) {
  struct Case {
    const char* what;
    std::function<void(Store&)> change;
    bool closes;
  };
  const Case cases[] = {
      {"nothing changed", [](Store&) {}, true},
      {"only the feeds",
       [](Store& s) {
         s.location = "Jita";
         s.prices[34] = 4.5;
       },
       true},
      {"a journal entry of the player's",
       [](Store& s) { s.journal.push_back({"Travel", "Amarr", "Docked.", false, "YC 128"}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    ui.frame();
    update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
    const std::filesystem::path usb = ui.data_home() / "home" / "usb" / "pilot.korva";
    ASSERT_TRUE(move_pilot_store(usb));
    const std::vector<std::uint8_t> intact = test::file_bytes(usb);
    // The next start finds the pilot file's lock blocked: a folder stands in its way.
    release_local_data();
    std::filesystem::remove(usb.string() + ".lock");
    std::filesystem::create_directories(usb.string() + ".lock");
    reset_shared_store_for_tests();
    ASSERT_EQ(claim_local_data().result, Claim::Unlocked);
    ui.app() = new_app();
    ui.frame(2);
    ASSERT_TRUE(shows(ui, "No lock could be had")) << ui.probe().all_text();
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    update_shared_store(c.change);
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame(2);
    EXPECT_EQ(test::window_closed(ui), c.closes) << ui.probe().all_text();
    EXPECT_EQ(shows(ui, "The last changes are not saved: no lock could be had"), !c.closes) << ui.probe().all_text();
    EXPECT_EQ(unsaved_changes(), !c.closes);
    EXPECT_EQ(test::file_bytes(usb), intact) << "nothing is written without the lock";
    release_local_data();
  }
}

// With nothing of the player's changed since the file was read, another computer's
// newer save renamed over the running window's file stays the pilot file byte for
// byte: the closing save leaves it, keeps no copy, says so once and is no failure.
TEST(WayOutWalk, AnIdleWindowLeavesAnotherComputersSaveAndSaysSoBeforeItCloses) {
  for (const WayOut way : {WayOut::Power, WayOut::WindowManager}) {
    SCOPED_TRACE(way == WayOut::Power ? "POWER" : "the window manager's close");
    test::UiHarness ui;
    const std::vector<std::uint8_t> theirs = another_computers_save(ui);
    go_out(ui, way);
    EXPECT_FALSE(test::window_closed(ui)) << "the window says what the save found first";
    EXPECT_TRUE(shows(ui, "it was not written over: it stays exactly as it is, and KORVA-DB reads it at the next start."))
        << ui.probe().all_text();
    test::expect_path_in_one_row(ui, pilot(ui).string(), "the box names the pilot file");
    EXPECT_TRUE(shows(ui, "OK closes KORVA-DB now."));
    EXPECT_FALSE(test::offers(ui, "QUIT WITHOUT SAVING")) << "no failure";
    EXPECT_TRUE(other_files(pilot(ui)).empty());
    EXPECT_EQ(test::file_bytes(pilot(ui)), theirs);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(test::file_bytes(pilot(ui)), theirs) << "byte for byte";
    EXPECT_TRUE(other_files(pilot(ui)).empty());
    EXPECT_FALSE(unsaved_changes());
  }
}

// A mission selected in an idle window is a choice of the player's, saved at once:
// over another computer's save that a sync tool renamed into place, that save keeps
// the other file aside and names it, and the next start selects the mission.
TEST(WayOutWalk, AMissionSelectedOverAnotherComputersSaveKeepsThatFileAside) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  ASSERT_TRUE(ui.app().selected_mission);
  const std::size_t chosen = (*ui.app().selected_mission + 1) % ui.app().missions.size();
  const std::string id = ui.app().missions[chosen].id;
  ui.open_tab(Tab::Missions);
  ui.app().selected_mission = chosen;
  ui.frame();
  wait_for_pilot_saves();
  ui.frame(2);
  ASSERT_EQ(other_files(pilot(ui)).size(), 1u) << ui.probe().all_text();
  const std::filesystem::path kept = other_files(pilot(ui))[0];
  EXPECT_EQ(test::file_bytes(kept), theirs) << "byte for byte";
  EXPECT_TRUE(shows(ui, "It was not written over: it is kept as " + kept.filename().string()))
      << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, "Nothing of yours was waiting to be saved"));
  EXPECT_EQ(load_pilot_file(pilot(ui)).last_mission, id);
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_FALSE(unsaved_changes());

  start_again(ui);
  ASSERT_TRUE(ui.app().selected_mission);
  EXPECT_EQ(ui.app().missions[*ui.app().selected_mission].id, id) << "the next start selects it";
}

// A start before the sync brought the pilot file: the file that arrives stays, and
// the empty record is never written over it. POWER pressed again under the box closes.
TEST(WayOutWalk, AnEmptyStartNeverWritesOverTheFileThatArrives) {
  test::UiHarness ui;
  ui.frame();
  Store laptops;
  laptops.journal = {{"Travel", "From the laptop", "Written on the other computer.", false, "YC 128"}};
  laptops.record_id = "0123456789abcdef0123456789abcdef";
  StoreKey key;
  build_store_key(key);
  const std::vector<std::uint8_t> arrived = seal_store_envelope(write_store_json(laptops), key);
  rename_over(pilot(ui), arrived);
  go_out(ui, WayOut::Power);
  EXPECT_FALSE(test::window_closed(ui));
  EXPECT_TRUE(shows(ui, "Something else changed the pilot file")) << ui.probe().all_text();
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui)) << "POWER again closes at once";
  EXPECT_EQ(test::file_bytes(pilot(ui)), arrived);
  EXPECT_TRUE(other_files(pilot(ui)).empty());
  EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 1u);
}

// An autosave after a feed finds the file changed and leaves it: the window says so
// once while it runs; the later autosaves and the way out say nothing more.
TEST(WayOutWalk, AnAutosaveThatLeavesTheFileSaysSoOnce) {
  test::UiHarness ui;
  const std::vector<std::uint8_t> theirs = another_computers_save(ui);
  update_shared_store([](Store& s) { s.prices[34] = 6.5; });  // a feed's result
  save_pilot_store_and_wait(false);
  ui.frame(2);
  EXPECT_TRUE(shows(ui, "Something else changed the pilot file")) << ui.probe().all_text();
  EXPECT_FALSE(shows(ui, "OK closes KORVA-DB now."));
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.frame(2);
  EXPECT_FALSE(shows(ui, "Something else changed the pilot file"));
  EXPECT_FALSE(test::window_closed(ui));
  update_shared_store([](Store& s) { s.prices[34] = 7.5; });
  save_pilot_store_and_wait(false);
  ui.frame(2);
  EXPECT_FALSE(shows(ui, "Something else changed the pilot file")) << "told once";
  go_out(ui, WayOut::Power);
  EXPECT_TRUE(test::window_closed(ui));
  EXPECT_EQ(test::file_bytes(pilot(ui)), theirs);
}

// LOCAL DATA with kept files walked control by control, at 100 % and 200 %: the
// Remove buttons and the question's REMOVE IT pressed with the frame checks on
// (nothing colliding or clipped, nothing moving by itself or when the control below
// it is pressed); KEEP IT is pressed, under the same checks, in the test above.
TEST(WayOutWalk, LocalDataWithKeptFilesPassesTheWalksChecks) {
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    test::UiHarness ui;
    const test::AtDisplayScale at(scale);
    const std::filesystem::path dir = save_a_record(ui);
    lay_kept_files(dir, {{"pilot.korva.other-20240601T140501Z", 1717250701},
                         {"pilot.korva.unreadable-20240501T140501Z", 1714572301, false},
                         {"pilot.korva.replaced-20240301T000000Z", 1709251200, false}});
    start_again(ui);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Root);
    for (const char* label : {"Remove", "REMOVE IT"})
      EXPECT_NE(std::find(driven.begin(), driven.end(), label), driven.end()) << label << " driven";
  }
}

// A file an autosave left as it is, which a later save kept aside once the player
// changed something: only KEPT ASIDE tells of it; the box for the file left would name
// a file no longer there, whether or not it was shown before, and the way out says
// nothing more of it.
TEST(WayOutWalk, AFileLeftThatALaterSaveKeptAsideIsToldOnlyAsKept) {
  for (const bool shown_first : {true, false}) {
    SCOPED_TRACE(shown_first ? "its box shown first" : "both between two frames");
    test::UiHarness ui;
    another_computers_save(ui);
    update_shared_store([](Store& s) { s.prices[34] = 6.5; });  // a feed's result
    save_pilot_store_and_wait(false);
    if (shown_first) {
      ui.frame(2);
      ASSERT_TRUE(shows(ui, "Something else changed the pilot file")) << ui.probe().all_text();
    }
    type_a_note();
    save_pilot_store_and_wait(false);
    ASSERT_EQ(other_files(pilot(ui)).size(), 1u);
    ui.frame(2);
    ASSERT_TRUE(shows(ui, "It was not written over: it is kept as")) << ui.probe().all_text();
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.frame(2);
    EXPECT_FALSE(shows(ui, "Something else changed the pilot file")) << ui.probe().all_text();
    go_out(ui, WayOut::Power);
    EXPECT_TRUE(test::window_closed(ui)) << ui.probe().all_text();
  }
}

}  // namespace
}  // namespace korva
