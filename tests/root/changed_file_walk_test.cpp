// The pilot file changed on disk while the program has it, driven as a player meets
// it: a download that pauses at the start is held, never replaced, and read whole by
// itself once it ends; another computer's save of this record renamed in under the
// running window is offered at once, and READ IT NOW or KEEP WORKING answers. The
// watch on the file is the pump's, looked through on the test's clock, and what it
// says goes to the window as the pump hands it over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>

#include "feeds/pilot_file_watch.h"
#include "shell/app_constructor.h"
#include "shell/pump.h"
#include "store/pilot_store.h"
#include "root/path_rows.h"
#include "store/store_files.h"
#include "support/notice_walk.h"
#include "support/still_clock.h"
#include "support/ui_harness.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

using test::offers;
using test::shows;

std::atomic<int> pilot_writes{0};
void count_pilot_write(const std::filesystem::path& target) {
  if (target.extension() == ".korva") ++pilot_writes;
}
int disk_full(const std::filesystem::path& target) { return target.extension() == ".korva" ? ENOSPC : 0; }

// The record another computer keeps: three journal entries, an identity of its own.
Store seed_record() {
  Store record;
  record.record_id = "5eed5eed5eed5eed5eed5eed5eed5eed";
  record.character = CharProfile{.id = 2112625428, .name = "Ava Nord"};
  record.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"},
                    {"k", "Courier", "Delivered to Jita.", true, "YC 128"},
                    {"k", "Mining", "Filled the hold.", false, "YC 128"}};
  return record;
}

class ChangedFileWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    set_atomic_write_hook(nullptr);
    set_write_fault_hook(nullptr);
  }
  std::filesystem::path pilot(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db" / "pilot.korva"; }

  // The program started again on the same data, as a restart starts it.
  void start_again(test::UiHarness& ui) {
    reset_shared_store_for_tests();
    ui.app() = new_app();
    ui.frame();
  }
  // The pump's watch on the pilot file, its news handed to the window as the pump
  // hands it over; its looks are taken by look_until_still.
  void watch_pilot_file(test::UiHarness& ui) {
    auto [tx, rx] = make_channel<PilotFileNews>();
    news_ = std::move(tx);
    watcher_.emplace(pilot(ui));
    ui.app().pilot_watch = PilotFileWatch{pilot(ui), std::move(rx), std::make_shared<StopSignal>()};
  }
  // The watch looks until what it last saw has stood still; the window then draws.
  void look_until_still(test::UiHarness& ui) {
    for (int look = 0; look < 2; ++look) {
      if (std::optional<PilotFileNews> found = watcher_->look(clock_.now())) news_.send(std::move(*found));
      clock_.advance(kStillFor);
    }
    ui.frame(2);
  }

  // The window open on the seed as this run read it, its file watched.
  void start_on_seed(test::UiHarness& ui) {
    std::filesystem::create_directories(pilot(ui).parent_path());
    write_file(pilot(ui), test::sealed_pilot_bytes(seed_record()));
    start_again(ui);
    ASSERT_FALSE(pilot_file_on_hold());
    watch_pilot_file(ui);
    look_until_still(ui);
    ASSERT_FALSE(offers(ui, "READ IT NOW")) << "the file this run read";
  }
  // Another computer's save, put in place as a sync tool puts it: renamed over the
  // pilot file. Its bytes; the watch has looked until it stood still.
  std::vector<std::uint8_t> sync_in(test::UiHarness& ui, const Store& theirs) {
    const std::vector<std::uint8_t> bytes = test::sealed_pilot_bytes(theirs);
    rename_over(ui, bytes);
    look_until_still(ui);
    return bytes;
  }
  // A sync tool's way with whole bytes: written beside the file, then renamed over it.
  void rename_over(test::UiHarness& ui, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path beside = pilot(ui).string() + ".syncing";
    write_file(beside, bytes);
    std::filesystem::rename(beside, pilot(ui));
  }
  // A note typed into a mission's own field and not saved.
  void type_note(test::UiHarness& ui, std::size_t mission, std::string_view text) {
    ui.open_tab(Tab::Missions);
    ui.app().selected_mission = mission;
    ui.frame(2);
    wait_for_pilot_saves();  // the mission chosen is saved at once; the note is not
    const ProbeControl* field =
        ui.probe().find_control(ControlKind::TextField, "##notes " + ui.app().missions.at(mission).id);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(ui.press_control(*field));
    ui.key(ImGuiKey_A, true);
    ui.key(ImGuiKey_Backspace);
    ui.type(text);
  }
  static void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::string> kept_aside(const std::filesystem::path& pilot) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(pilot.parent_path()))
      if (is_set_aside_name(entry.path().filename().string(), "pilot.korva")) names.push_back(entry.path().filename());
    return names;
  }

  test::TestStillClock clock_;
  std::optional<PilotFileWatcher> watcher_;
  Sender<PilotFileNews> news_;
};

// A sync tool writes the pilot file in place, through the file it holds open: half of
// it before the start, the rest 4 s (and 30 s) later. The start holds the half where
// it is, with its three choices, and writes nothing; once the rest has landed and
// stood still the window reads it by itself and starts again on the whole record,
// which POWER then keeps.
TEST_F(ChangedFileWalk, ADownloadThatPausesAtTheStartIsTheRecordOnceItEnds) {
  const Store seed = seed_record();
  const std::vector<std::uint8_t> whole = test::sealed_pilot_bytes(seed);
  const std::size_t half = whole.size() / 2;
  for (const auto pause : {std::chrono::seconds(4), std::chrono::seconds(30)}) {
    SCOPED_TRACE(pause.count());
    test::UiHarness ui;
    std::filesystem::create_directories(pilot(ui).parent_path());
    const int writer = ::open(pilot(ui).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, whole.data(), half), static_cast<ssize_t>(half));
    pilot_writes = 0;
    set_atomic_write_hook(count_pilot_write);
    start_again(ui);
    ui.frame();
    ASSERT_TRUE(pilot_file_status().does_not_open);
    for (const char* choice : {"TRY AGAIN", "START AFRESH", "CHOOSE ANOTHER FOLDER"})
      EXPECT_TRUE(offers(ui, choice)) << choice;
    watch_pilot_file(ui);
    look_until_still(ui);
    EXPECT_EQ(ui.restarts(), 0) << "as it was when it was read: nothing to read again";

    clock_.advance(pause);
    ASSERT_EQ(::write(writer, whole.data() + half, whole.size() - half), static_cast<ssize_t>(whole.size() - half));
    ::close(writer);
    look_until_still(ui);
    EXPECT_EQ(ui.restarts(), 1) << "read by itself, and started again on it";
    EXPECT_EQ(pilot_writes, 0) << "nothing was written before it";
    EXPECT_FALSE(pilot_file_on_hold());
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 3u) << "the window shows the whole record";
    ui.frame();
    EXPECT_TRUE(shows(ui, "which could not be read when KORVA-DB started, changed and reads now"))
        << ui.probe().all_text();
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));  // PILOT FILE READ
    EXPECT_FALSE(shows(ui, "changed and reads now")) << "said once";

    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(load_pilot_file(pilot(ui)).journal, seed.journal) << "the pilot file is the whole record";
    EXPECT_TRUE(std::filesystem::is_regular_file(pilot(ui)));
    EXPECT_EQ(kept_aside(pilot(ui)), std::vector<std::string>{}) << "nothing was set aside";
  }
}

// Another computer's save of this record (one journal entry more) renamed over the
// pilot file under the running window is offered at once. READ IT NOW starts again
// on it: as it is when nothing of the player's is unsaved, with a note typed here
// carried onto it, and where both changed that note, after BOTH CHANGED asked whose;
// the window says so, and a journal entry written then goes into it. Nothing is kept
// aside.
TEST_F(ChangedFileWalk, AnotherSaveOfThisRecordIsOfferedAndReadItNowStartsOnIt) {
  const struct {
    const char* what;
    std::string typed;                      // a note typed on the second mission; empty: none
    std::optional<std::string> their_note;  // the other computer's note on that mission
    const char* both_changed_answer;        // BOTH CHANGED asks first, and this answers it
    std::string note_after;                 // the second mission's note afterwards
    bool carried;                           // something of this window's was added to the file
  } cases[] = {
      {"nothing unsaved", "", std::nullopt, nullptr, "", false},
      {"a note typed here", "Typed here.", std::nullopt, nullptr, "Typed here.", true},
      {"the same note changed in both, mine kept", "Typed here.", "From the laptop.", "KEEP MINE", "Typed here.", true},
      {"the same note changed in both, the file's kept", "Typed here.", "From the laptop.", "KEEP THE FILE'S",
       "From the laptop.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    start_on_seed(ui);
    const std::string mission = ui.app().missions.at(1).id;
    if (!c.typed.empty()) type_note(ui, 1, c.typed);
    Store theirs = seed_record();
    theirs.journal.push_back({"k", "Salvage", "Written on the laptop.", true, "YC 128"});
    if (c.their_note) theirs.notes[mission] = *c.their_note;
    const std::vector<std::uint8_t> their_bytes = sync_in(ui, theirs);

    ASSERT_TRUE(offers(ui, "READ IT NOW")) << ui.probe().all_text();
    EXPECT_TRUE(offers(ui, "KEEP WORKING"));
    EXPECT_TRUE(shows(ui, "Another save of this record took the place of the pilot file")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, pilot(ui).string(), "the box names the file");
    const int restarts = ui.restarts();
    ASSERT_TRUE(ui.press(ControlKind::Button, "READ IT NOW"));
    ui.frame();
    if (c.both_changed_answer != nullptr) {
      EXPECT_TRUE(shows(ui, "another save of this record, and this window changed the same thing"))
          << ui.probe().all_text();
      EXPECT_EQ(ui.restarts(), restarts) << "nothing taken before the answer";
      EXPECT_EQ(test::file_bytes(pilot(ui)), their_bytes) << "nothing written before the answer";
      ASSERT_TRUE(ui.press(ControlKind::Button, c.both_changed_answer));
      ui.frame();
    }
    ASSERT_EQ(ui.restarts(), restarts + 1) << "started again on it";
    ui.frame();
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 4u) << "the window shows its entries";
    EXPECT_EQ(ui.app().missions.at(1).notes, c.note_after.empty() ? ui.app().missions.at(1).notes_default : c.note_after);
    EXPECT_TRUE(shows(ui, "This window shows it now")) << ui.probe().all_text();
    EXPECT_EQ(shows(ui, "with what you had changed here added to it"), c.carried);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));  // PILOT FILE READ
    EXPECT_FALSE(shows(ui, "This window shows it now"));

    ui.open_tab(Tab::Journal);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Combat Report"));
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    const Store written = load_pilot_file(pilot(ui));
    EXPECT_EQ(written.journal.size(), 5u);
    if (!c.note_after.empty()) EXPECT_EQ(written.notes.at(mission), c.note_after);
    EXPECT_EQ(kept_aside(pilot(ui)), std::vector<std::string>{}) << "nothing was kept aside";
  }
}

// Another computer's save made from the file as this window first read it, while this
// window saved an entry of its own: the box says that file lacks this window's saves,
// and READ IT NOW adds them to it. One made from this window's save holds them, and is
// told as any other save.
TEST_F(ChangedFileWalk, ASaveMadeBeforeThisWindowsOwnIsOfferedWithThemAdded) {
  for (const bool from_this_windows_save : {false, true}) {
    SCOPED_TRACE(from_this_windows_save ? "made from this window's save" : "made from the first reading");
    test::UiHarness ui;
    start_on_seed(ui);
    ui.open_tab(Tab::Journal);
    ASSERT_TRUE(ui.press(ControlKind::Button, "Combat Report"));  // saved at once
    wait_for_pilot_saves();
    look_until_still(ui);
    ASSERT_FALSE(offers(ui, "READ IT NOW")) << "this window's own save";
    Store theirs = from_this_windows_save ? load_pilot_file(pilot(ui)) : seed_record();
    theirs.journal.push_back({"k", "Salvage", "Written on the laptop.", true, "YC 128"});
    sync_in(ui, theirs);

    ASSERT_TRUE(offers(ui, "READ IT NOW")) << ui.probe().all_text();
    EXPECT_EQ(shows(ui, "That save does not hold all that this window saved since it first read the pilot file"),
              !from_this_windows_save)
        << ui.probe().all_text();
    ASSERT_TRUE(ui.press(ControlKind::Button, "READ IT NOW"));
    ui.frame();
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 5u) << "the seed's, the laptop's and this window's entry";
    EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 5u);
    EXPECT_EQ(kept_aside(pilot(ui)), std::vector<std::string>{}) << "nothing was kept aside";
  }
}

// KEEP WORKING goes on as before: a save with nothing new of the player's leaves the
// file as it is (the box told of it: no second box of that name), the same file is not
// offered again, and a change of the player's keeps it aside, named; with nothing
// new, POWER closes and the file stays as it is, for the next start.
TEST_F(ChangedFileWalk, KeepWorkingGoesOnAsBefore) {
  for (const bool change_here : {true, false}) {
    SCOPED_TRACE(change_here ? "then a change of the player's" : "then nothing new, and POWER");
    test::UiHarness ui;
    start_on_seed(ui);
    Store theirs = seed_record();
    theirs.journal.push_back({"k", "Salvage", "Written on the laptop.", true, "YC 128"});
    const std::vector<std::uint8_t> their_bytes = sync_in(ui, theirs);
    ASSERT_TRUE(offers(ui, "READ IT NOW"));
    save_pilot_store_and_wait(true);  // an autosave meanwhile: left as it is
    ASSERT_EQ(pilot_file_left().times, 1u);
    ui.frame(2);
    EXPECT_TRUE(offers(ui, "READ IT NOW"));
    EXPECT_FALSE(shows(ui, "Something else changed the pilot file")) << "one box of that name";
    ASSERT_TRUE(ui.press(ControlKind::Button, "KEEP WORKING"));
    ui.frame(2);
    EXPECT_FALSE(offers(ui, "READ IT NOW"));
    EXPECT_FALSE(shows(ui, "Something else changed the pilot file"));
    look_until_still(ui);
    EXPECT_FALSE(offers(ui, "READ IT NOW")) << "once per change";

    if (change_here) {
      ui.open_tab(Tab::Journal);
      ASSERT_TRUE(ui.press(ControlKind::Button, "Combat Report"));  // saved at once
      wait_for_pilot_saves();
      ui.frame(2);
      EXPECT_TRUE(shows(ui, "another save of this same record")) << ui.probe().all_text();
      ASSERT_EQ(kept_aside(pilot(ui)).size(), 1u);
      EXPECT_EQ(test::file_bytes(pilot(ui).parent_path() / kept_aside(pilot(ui))[0]), their_bytes);
      EXPECT_EQ(load_pilot_file(pilot(ui)).journal.size(), 4u) << "this window's record and its entry";
      ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));  // KEPT ASIDE
      look_until_still(ui);
      EXPECT_FALSE(offers(ui, "READ IT NOW")) << "this window's own save";
      continue;
    }
    // The box said it stays and is read at the next start: the way out closes at once.
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame();
    EXPECT_TRUE(test::window_closed(ui));
    EXPECT_EQ(test::file_bytes(pilot(ui)), their_bytes) << "left as it is";
  }
}

// A held file that goes (deleted, or taken away by a sync tool that writes it anew)
// stays held, as not there, and a folder put in its place is left as it is: nothing
// is read by itself, set aside or written, and the program does not start again on
// an empty record. Once the whole file is back it is read by itself.
TEST_F(ChangedFileWalk, AHeldFileThatGoesIsWaitedForUntilItIsBack) {
  const std::vector<std::uint8_t> whole = test::sealed_pilot_bytes(seed_record());
  const struct {
    const char* what;
    bool folder;       // a folder takes its place
    const char* said;  // what the start box says then
  } cases[] = {{"deleted", false, "is not there"}, {"a folder in its place", true, "does not open"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    std::filesystem::create_directories(pilot(ui).parent_path());
    write_file(pilot(ui), {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)});
    pilot_writes = 0;
    set_atomic_write_hook(count_pilot_write);
    start_again(ui);
    ASSERT_TRUE(pilot_file_status().does_not_open);
    watch_pilot_file(ui);
    look_until_still(ui);

    std::filesystem::remove(pilot(ui));
    if (c.folder) std::filesystem::create_directory(pilot(ui));
    look_until_still(ui);
    EXPECT_EQ(ui.restarts(), 0) << "no start on an empty record";
    EXPECT_TRUE(pilot_file_on_hold());
    EXPECT_TRUE(shows(ui, c.said)) << ui.probe().all_text();
    save_pilot_store_and_wait(true);  // what POWER or an autosave would write
    EXPECT_EQ(pilot_writes, 0) << "nothing written in its place";
    EXPECT_EQ(kept_aside(pilot(ui)), std::vector<std::string>{}) << "nothing set aside";
    EXPECT_EQ(std::filesystem::is_directory(pilot(ui)), c.folder) << "left as it is";

    std::filesystem::remove(pilot(ui));
    write_file(pilot(ui), whole);
    look_until_still(ui);
    EXPECT_EQ(ui.restarts(), 1) << "back whole: read by itself, and started again on it";
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 3u);
    EXPECT_EQ(pilot_writes, 0);
  }
}

// An offer of a file no longer there goes once the watch sees it gone, or this run's
// own save put back in its place (a sync tool undoing its change); READ IT NOW
// pressed before then reads nothing and says why.
TEST_F(ChangedFileWalk, AnOfferOfAFileNoLongerThereGoes) {
  const struct {
    const char* what;
    bool deleted;      // otherwise this run's own bytes are renamed back over it
    const char* said;  // READ IT NOW's line
  } cases[] = {{"deleted", true, "Nothing was read: it is no longer there."},
               {"this run's own put back", false, "Nothing was read: it changed again since it was offered."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    start_on_seed(ui);
    const std::vector<std::uint8_t> own = test::file_bytes(pilot(ui));
    Store theirs = seed_record();
    theirs.journal.push_back({"k", "Salvage", "Written on the laptop.", true, "YC 128"});
    sync_in(ui, theirs);
    ASSERT_TRUE(offers(ui, "READ IT NOW"));
    if (c.deleted) {
      std::filesystem::remove(pilot(ui));
    } else {
      rename_over(ui, own);
    }
    ASSERT_TRUE(ui.press(ControlKind::Button, "READ IT NOW"));
    ui.frame();
    EXPECT_TRUE(shows(ui, c.said)) << ui.probe().all_text();
    EXPECT_EQ(ui.restarts(), 0);
    look_until_still(ui);
    EXPECT_FALSE(offers(ui, "READ IT NOW")) << "the offer went with the file";
  }
}

// While READ IT NOW's answer waits with a change of the player's not yet in the file
// (BOTH CHANGED asks whose note to keep, or the disk was full when READ IT NOW wrote
// it), nothing saves by itself (the autosave, a kills answer): that save would keep
// the file aside and give the answer for the player. Once the player answers, the
// file is read with the change, and nothing is kept aside.
TEST_F(ChangedFileWalk, NothingSavesByItselfWhileReadItNowWaitsForAnAnswer) {
  const struct {
    const char* what;
    bool disk_full;       // otherwise a note typed here that the file changed too
    const char* waiting;  // what the window says while it waits
    const char* answer;   // the press that answers
    std::size_t entries;  // the journal then
  } cases[] = {
      {"the disk full when it wrote", true, "Nothing was read: what you changed here could not be written into it",
       "READ IT NOW", 5},
      {"BOTH CHANGED asks", false, "another save of this record, and this window changed the same thing", "KEEP MINE",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::UiHarness ui;
    start_on_seed(ui);
    Store theirs = seed_record();
    theirs.journal.push_back({"k", "Salvage", "Written on the laptop.", true, "YC 128"});
    const std::string mission = ui.app().missions.at(1).id;
    if (c.disk_full) {
      set_write_fault_hook(disk_full);
      ui.open_tab(Tab::Journal);
      ASSERT_TRUE(ui.press(ControlKind::Button, "Combat Report"));  // saved at once: the disk is full
      wait_for_pilot_saves();
      ASSERT_TRUE(unsaved_changes());
    } else {
      type_note(ui, 1, "Typed here.");
      theirs.notes[mission] = "From the laptop.";
    }
    const std::vector<std::uint8_t> their_bytes = sync_in(ui, theirs);
    ASSERT_TRUE(ui.press(ControlKind::Button, "READ IT NOW"));
    ui.frame();
    EXPECT_TRUE(shows(ui, c.waiting)) << ui.probe().all_text();
    ASSERT_EQ(ui.restarts(), 0);
    set_write_fault_hook(nullptr);  // room again

    // The pump, on jobs of the test's own: an autosave due, then a kills answer merged.
    Sender<KillsOutcome> kills;
    JobStarters jobs;
    jobs.kills = [&](Sender<KillsOutcome> tx) { kills = std::move(tx); };
    jobs.pilot_watch = [](std::filesystem::path) { return PilotFileWatch{}; };
    jobs.now_stamp = [] { return std::string("now"); };
    App& app = ui.app();
    app.next_price_sweep = 1e9;
    app.next_kills_sweep = 0;
    app.next_autosave = 0;
    app.feed_due = {{"fw_systems", 1e9}, {"system_jumps", 1e9}};
    run_background_tick(app, 1.0, jobs);
    ASSERT_TRUE(kills.send(KillsOutcome{.ok = true, .kills = {{30000142, {1, 2, 3}}}}));
    kills = Sender<KillsOutcome>();
    run_background_tick(app, 2.0, jobs);
    wait_for_pilot_saves();
    ui.frame(2);
    EXPECT_EQ(test::file_bytes(pilot(ui)), their_bytes) << "nothing saved by itself";
    EXPECT_EQ(kept_aside(pilot(ui)), std::vector<std::string>{});
    EXPECT_TRUE(shows(ui, c.waiting)) << "still waiting for the answer: " << ui.probe().all_text();

    ASSERT_TRUE(ui.press(ControlKind::Button, c.answer));
    ui.frame();
    ASSERT_EQ(ui.restarts(), 1) << ui.probe().all_text();
    EXPECT_EQ(journal_part(ui.app()).journal.size(), c.entries) << "the file's entries, and one made here";
    const Store written = load_pilot_file(pilot(ui));
    EXPECT_EQ(written.journal.size(), c.entries);
    if (!c.disk_full) EXPECT_EQ(written.notes.at(mission), "Typed here.");
    EXPECT_EQ(kept_aside(pilot(ui)), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace korva
