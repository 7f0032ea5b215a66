#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using test::sample_store;
using test::set_aside_copies;

class StoreOperations : public test::StoreTest {
 protected:
  // A pilot file holding the sample record, with the slot empty again.
  void save_sample_file() {
    lock_shared_store().slot() = sample_store();
    save_pilot_store(true);
    reset_shared_store_for_tests();
  }
};

TEST_F(StoreOperations, SettersLoadTheFileFirstAndMarkTheRecordDirty) {
  save_sample_file();
  CharProfile p;
  p.id = 9;
  p.name = "Other";
  store_set_character(p);
  EXPECT_TRUE(store_dirty);
  store_set_prices({});
  {
    auto guard = lock_shared_store();
    ASSERT_TRUE(guard.slot().has_value());
    EXPECT_EQ(guard.slot()->character->name, "Other");
    EXPECT_TRUE(guard.slot()->prices.empty());
    EXPECT_EQ(guard.slot()->journal, sample_store().journal);  // from the file
  }
  // Neither saved: the file still holds the old record until the autosave.
  EXPECT_EQ(load_pilot_store().character->name, sample_store().character->name);
  save_pilot_store_and_wait(false);
  EXPECT_TRUE(load_pilot_store().prices.empty());
}

TEST_F(StoreOperations, JournalAndLogSettersSaveAtOnce) {
  store_set_log_reading(false, "");
  wait_for_pilot_saves();
  Store on_disk = load_pilot_store();
  EXPECT_FALSE(on_disk.log_read);
  EXPECT_TRUE(on_disk.log_dir.empty());
  EXPECT_FALSE(store_dirty);

  store_set_log_reading(true, "/logs");
  store_set_journal({{"Bio", "t", "b", true, "s"}});
  wait_for_pilot_saves();
  on_disk = load_pilot_store();
  EXPECT_TRUE(on_disk.log_read);
  EXPECT_EQ(on_disk.log_dir, "/logs");
  EXPECT_EQ(on_disk.journal, (std::vector<JournalEntry>{{"Bio", "t", "b", true, "s"}}));
}

TEST_F(StoreOperations, DeletingThePilotKeepsTheRestAndRestarts) {
  save_sample_file();
  if (erase_record(false).empty()) restart_now();  // as DELETE AND RESTART does
  EXPECT_EQ(restarts, 1);
  Store want = sample_store();
  want.character.reset();
  want.journal.clear();
  want.notes.clear();
  want.last_mission.clear();
  want.location.clear();
  EXPECT_TRUE(load_pilot_store() == want);

  // No later save brings the pilot back before the restart.
  store_set_character(*sample_store().character);
  save_pilot_store_and_wait(true);
  EXPECT_FALSE(load_pilot_store().character.has_value());
}

TEST_F(StoreOperations, DeletingEverythingRemovesTheFileTheFolderAndNothingElse) {
  const auto custom = scratch() / "custom" / "pilot.korva";
  test::write_text(scratch() / "custom" / "mine.txt", "keep");
  test::write_text(data_dir() / "notes.json", "{}");
  ASSERT_TRUE(move_pilot_store(custom));
  const std::filesystem::path aside = custom.string() + ".unreadable-20240101T000000Z";
  test::write_bytes(aside, {1, 2});
  lock_shared_store().record().location = "Jita";
  store_dirty = true;

  // What was set aside in the player's folder goes only when chosen by name.
  EXPECT_EQ(set_aside_files_elsewhere(), std::vector<std::filesystem::path>{aside});
  EXPECT_TRUE(erase_record(true, {aside}).empty());
  restart_now();
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(test::folder_names(data_dir()).empty()) << "the folder stays for its lock, empty";
  // The place's lock file stays (another start may be about to lock it): no copy of the record.
  EXPECT_EQ(test::folder_names(scratch() / "custom"), (std::vector<std::string>{"mine.txt", "pilot.korva.lock"}));
  EXPECT_EQ(lock_shared_store().record().location, "Jita");  // memory untouched

  // No thread's later save writes the record back.
  store_set_journal({{"k", "t", "b", false, ""}});
  save_pilot_store_and_wait(true);
  EXPECT_FALSE(std::filesystem::exists(custom));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "pilot.korva"));
}

TEST_F(StoreOperations, DeletingEverythingWithoutADataFolderTouchesOnlyOurFiles) {
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(scratch());
  const auto ours = scratch() / "korva-db";
  for (const char* name : {"pilot.korva", "pilot.korva.tmp", "store_location.txt", "notes.json", "last_mission",
                           "system_jumps.json", "chatlog.json", "pilot.korva.replaced-20240101T000000Z"}) {
    test::write_text(ours / name, std::string_view(name) == "store_location.txt" ? "" : "x");  // blank: the default place
  }
  test::write_text(ours / "holiday.jpg", "theirs");
  test::write_text(scratch() / "work.txt", "theirs");
  const std::vector<EraseLeftover> erased = erase_record(true);  // as DELETE AND RESTART does
  if (erased.empty()) restart_now();
  std::filesystem::current_path(old_cwd);
  // What the program set aside, and what it did not make, stay unless ticked: the
  // file kept aside before; the "x" that does not open stays the pilot file, unread,
  // and the erase says so.
  ASSERT_EQ(erased.size(), 1u);
  EXPECT_EQ(erased[0].path.filename(), "pilot.korva");
  EXPECT_TRUE(erased[0].read_next);
  EXPECT_EQ(restarts, 0);
  EXPECT_EQ(test::folder_names(ours),
            (std::vector<std::string>{"holiday.jpg", "pilot.korva", "pilot.korva.replaced-20240101T000000Z"}));
  EXPECT_EQ(test::read_text(ours / "pilot.korva"), "x");
  EXPECT_EQ(test::read_text(scratch() / "work.txt"), "theirs");

  // Ticked, they go too; the folder stays, as the data folder's lock is on it.
  reset_shared_store_for_tests();
  std::filesystem::current_path(scratch());
  std::vector<std::filesystem::path> ticked;
  for (const ResetFile& file : reset_device_files()) ticked.push_back(file.path);
  EXPECT_EQ(ticked.size(), 3u);
  erase_record(true, ticked);
  std::filesystem::current_path(old_cwd);
  // The pilot file that does not open is read by the erase too, and stays unread.
  EXPECT_EQ(test::folder_names(ours), std::vector<std::string>{"pilot.korva"});
  EXPECT_TRUE(std::filesystem::exists(scratch() / "work.txt"));
}

// RESET DEVICE in a data folder that holds more than the program's files: what the
// program makes there goes; what it set aside, and every file it did not make, is
// listed by name and stays unless ticked; the lock files stay unlisted.
TEST_F(StoreOperations, ResettingRemovesOnlyTheProgramsOwnFilesInTheDataFolder) {
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  using Kind = ResetFile::Kind;
  struct Case {
    const char* name;
    std::optional<Kind> listed;  // none: not offered
    bool goes;                   // unticked
  };
  const std::vector<Case> cases = {
      {"pilot (conflicted copy).korva", Kind::NotTheApps, false},
      {"pilot.sync-conflict-20240601-120000-ABCDEFG.korva", Kind::NotTheApps, false},
      {"notes.txt", Kind::NotTheApps, false},
      {"pilot.korva.tmp.backup", Kind::NotTheApps, false},
      {"store_location.txt.old", Kind::NotTheApps, false},
      {"pilot.korva.bak", Kind::NotTheApps, false},
      {"pilot.korva.other-20240101T000000Z", Kind::SetAside, false},
      {"pilot.korva.unreadable-20240101T000000Z", Kind::SetAside, false},
      {"korva-db.lock", std::nullopt, false},
      {"pilot.korva.lock", std::nullopt, false},
      {"store_location.txt", std::nullopt, true},
      {"former_pilot_files.txt", std::nullopt, true},
      {"pilot.korva.tmp.0123456789abcdef", std::nullopt, true},
      {"store_location.txt.tmp.0123456789abcdef", std::nullopt, true},
      {"chatlog.json", std::nullopt, true},
  };
  // A blank location file names the default place.
  const auto text_of = [](std::string_view name) { return name == "store_location.txt" ? std::string_view() : name; };
  for (const Case& c : cases)
    if (!std::filesystem::exists(data_dir() / c.name)) test::write_text(data_dir() / c.name, text_of(c.name));
  const std::vector<ResetFile> offered = reset_device_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = std::find_if(offered.begin(), offered.end(),
                                 [&](const ResetFile& f) { return f.path == data_dir() / c.name; });
    EXPECT_EQ(it != offered.end(), c.listed.has_value());
    if (it != offered.end() && c.listed) EXPECT_EQ(it->kind, *c.listed);
  }
  EXPECT_EQ(offered.size(), 8u) << "the pilot file, this record's own, is not offered";

  const std::filesystem::path ticked = data_dir() / "notes.txt";
  EXPECT_TRUE(erase_record(true, {ticked}).empty()) << erase_leftovers_text(erase_leftovers());
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool gone = c.goes || data_dir() / c.name == ticked;
    EXPECT_EQ(std::filesystem::exists(data_dir() / c.name), !gone);
    if (!gone && c.listed) EXPECT_EQ(test::read_text(data_dir() / c.name), c.name) << "as it was";
  }
}

// A link the player put in the data folder is offered by name like any file the
// program did not make: ticked, the link goes, never what it leads to (a file or a
// folder elsewhere); unticked, it stays.
TEST_F(StoreOperations, ALinkInTheDataFolderTickedGoesAndWhatItLeadsToStays) {
  const std::filesystem::path file = scratch() / "elsewhere" / "notes.txt";
  test::write_text(file, "theirs");
  const struct {
    const char* name;
    std::filesystem::path to;
  } links[] = {{"link-to-a-file", file}, {"link-to-a-folder", file.parent_path()}};
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "ticked" : "unticked");
    reset_shared_store_for_tests();
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    std::vector<std::filesystem::path> ticked;
    for (const auto& link : links) {
      std::filesystem::remove(data_dir() / link.name);
      std::filesystem::create_symlink(link.to, data_dir() / link.name);
      if (tick) ticked.push_back(data_dir() / link.name);
    }
    const std::vector<ResetFile> offered = reset_device_files();
    for (const auto& link : links) {
      SCOPED_TRACE(link.name);
      EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const ResetFile& f) {
        return f.path == data_dir() / link.name && f.kind == ResetFile::Kind::NotTheApps;
      }));
    }
    const std::vector<EraseLeftover> left = erase_record(true, ticked);
    EXPECT_TRUE(left.empty()) << erase_leftovers_text(left);
    for (const auto& link : links) {
      SCOPED_TRACE(link.name);
      EXPECT_EQ(std::filesystem::is_symlink(data_dir() / link.name), !tick);
    }
    EXPECT_EQ(test::read_text(file), "theirs") << "what a link leads to is never removed";
  }
}

// A file at the data folder's pilot.korva that is not exactly this record's (another
// computer's save renamed over it) is offered, says that the next start reads it,
// stays unticked and is named when it stays; ticked, it goes.
TEST_F(StoreOperations, AFileAtTheDataFoldersPilotFileThatIsNotThisRecordsIsReadNext) {
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "ticked" : "unticked");
    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    Store theirs;
    theirs.location = "Dodixie";
    const std::vector<std::uint8_t> their_bytes = test::pilot_bytes_of(theirs);
    test::write_bytes(data_dir() / "theirs.tmp", their_bytes);
    std::filesystem::rename(data_dir() / "theirs.tmp", pilot_file());
    const std::vector<ResetFile> offered = reset_device_files();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].path, pilot_file());
    EXPECT_EQ(offered[0].kind, ResetFile::Kind::ReadNext);
    const std::vector<EraseLeftover> left = erase_record(true, tick ? std::vector{pilot_file()} : std::vector<std::filesystem::path>{});
    if (tick) {
      EXPECT_TRUE(left.empty()) << erase_leftovers_text(left);
      EXPECT_FALSE(std::filesystem::exists(pilot_file()));
    } else {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].path, pilot_file());
      EXPECT_NE(left[0].why.find("the next start reads it"), std::string::npos) << left[0].why;
      EXPECT_EQ(test::read_bytes(pilot_file()), their_bytes);
    }
  }
}

TEST_F(StoreOperations, MovingFillsFromTheOldPathAndSetsAReplacedFileAside) {
  save_sample_file();
  const auto target = scratch() / "picked" / "pilot.korva";
  test::write_text(target, "someone else's pilot");
  // Asked first: nothing changes until the player says to replace it.
  const PilotMove asked = move_pilot_store_to(target, false);
  EXPECT_FALSE(asked.moved);
  EXPECT_TRUE(asked.occupied);
  EXPECT_EQ(test::read_text(target), "someone else's pilot");
  EXPECT_FALSE(std::filesystem::exists(store_location_path()));
  EXPECT_TRUE(set_aside_copies(target, "replaced").empty());
  EXPECT_TRUE(store_dirty == false) << "nothing was marked to be saved again";

  const PilotMove replaced = move_pilot_store_to(target, true);
  ASSERT_TRUE(replaced.moved) << replaced.why;
  EXPECT_EQ(test::read_text(store_location_path()), target.string());
  EXPECT_EQ(pilot_store_path(), target);
  EXPECT_TRUE(load_pilot_store() == sample_store());
  const auto aside = set_aside_copies(target, "replaced");
  ASSERT_EQ(aside, std::vector<std::filesystem::path>{replaced.kept_as});
  EXPECT_EQ(test::read_text(aside[0]), "someone else's pilot");
  EXPECT_TRUE(std::filesystem::exists(pilot_file()));  // the old file stays where it was

  // Back to the default, where this record's own older copy lies: it is replaced
  // without a question and without a copy.
  lock_shared_store().record().location = "Amarr";
  const PilotMove back = move_pilot_store_to(default_pilot_store_path(), false);
  ASSERT_TRUE(back.moved) << back.why;
  EXPECT_TRUE(back.kept_as.empty());
  EXPECT_EQ(test::read_text(store_location_path()), pilot_file().string());
  EXPECT_TRUE(set_aside_copies(pilot_file(), "replaced").empty());
  // Moving to where the pilot file already is saves it in place.
  ASSERT_TRUE(move_pilot_store(default_pilot_store_path()));
  EXPECT_TRUE(set_aside_copies(pilot_file(), "replaced").empty());
  EXPECT_EQ(load_pilot_store().location, "Amarr");
}

TEST_F(StoreOperations, AFailedMoveLeavesTheLocationAlone) {
  save_sample_file();
  const auto target = scratch() / "blocked" / "pilot.korva";
  test::write_text(scratch() / "blocked", "a file where the folder should be");
  EXPECT_FALSE(move_pilot_store(target));
  EXPECT_FALSE(std::filesystem::exists(store_location_path()));
  EXPECT_EQ(pilot_store_path(), pilot_file());
  EXPECT_TRUE(store_dirty);
}

// Every file under `root` whose bytes open as a pilot file holding a character.
std::vector<std::filesystem::path> files_with_a_pilot(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::vector<std::uint8_t> bytes = test::read_bytes(it->path());
    StoreKey key;
    build_store_key(key);
    const auto opened = open_store_envelope(bytes, key);
    const auto* json = std::get_if<std::string>(&opened);
    if (json == nullptr) continue;
    const auto record = read_store_json(*json);
    if (record && record->character) found.push_back(it->path());
  }
  return found;
}

// The record's copies a run leaves about: the pilot file moved twice (the first two
// places keep their files), a copy set aside in each place, and the older loose files.
struct Scattered {
  std::filesystem::path first, second;  // the places moved from
  std::filesystem::path now;            // where the pilot file is
};
Scattered scatter_copies(const std::filesystem::path& scratch, const std::filesystem::path& pilot) {
  Scattered s{pilot, scratch / "usb" / "pilot.korva", scratch / "synced" / "pilot.korva"};
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  test::write_text(pilot.parent_path() / "character.json", R"({"name":"Ava"})");
  test::write_text(pilot.parent_path() / "journal.json", "[]");
  test::write_text(scratch / "usb" / "holiday.jpg", "theirs");
  EXPECT_TRUE(move_pilot_store(s.second));
  EXPECT_TRUE(move_pilot_store(s.now));
  // A file replaced by the move is set aside beside it.
  test::write_text(s.second.string() + ".replaced-20240101T000000Z", "earlier");
  test::write_text(s.now.string() + ".unreadable-20240101T000000Z", "earlier");
  return s;
}

TEST_F(StoreOperations, DeletingThePilotLeavesNoCopyOfIt) {
  const Scattered s = scatter_copies(scratch(), pilot_file());
  EXPECT_EQ(former_pilot_places(), (std::vector<std::filesystem::path>{s.first, s.second}));
  if (erase_record(false).empty()) restart_now();  // as DELETE AND RESTART does
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(erase_leftovers().empty()) << erase_leftovers_text(erase_leftovers());
  EXPECT_TRUE(files_with_a_pilot(scratch()).empty());
  // What was set aside is no copy of this record: it stays as it was.
  ASSERT_EQ(set_aside_copies(s.now, "unreadable").size(), 1u);
  EXPECT_EQ(test::read_text(set_aside_copies(s.now, "unreadable")[0]), "earlier");
  ASSERT_EQ(set_aside_copies(s.second, "replaced").size(), 1u);
  EXPECT_EQ(test::read_text(set_aside_copies(s.second, "replaced")[0]), "earlier");
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "character.json"));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "journal.json"));
  // The rest of the record stays at the current place; other files stay where they are.
  const Store left = load_pilot_file(s.now);
  EXPECT_EQ(left.prices, sample_store().prices);
  EXPECT_EQ(left.market, sample_store().market);
  EXPECT_EQ(test::folder_names(scratch() / "usb"),
            (std::vector<std::string>{"holiday.jpg", "pilot.korva.lock", "pilot.korva.replaced-20240101T000000Z"}));
  EXPECT_TRUE(former_pilot_places().empty());
}

TEST_F(StoreOperations, ResettingLeavesNoCopyInAnyPlaceItWroteTo) {
  const Scattered s = scatter_copies(scratch(), pilot_file());
  // Files set aside are listed, in the player's folders and in the data folder, and
  // only the one chosen goes.
  test::write_text(data_dir() / "pilot.korva.unreadable-20240101T000000Z", "earlier");
  const std::vector<std::filesystem::path> elsewhere = set_aside_files_elsewhere();
  const std::filesystem::path chosen = s.now.string() + ".unreadable-20240101T000000Z";
  EXPECT_EQ(elsewhere, (std::vector<std::filesystem::path>{s.now.string() + ".unreadable-20240101T000000Z",
                                                           s.second.string() + ".replaced-20240101T000000Z"}));
  std::vector<std::filesystem::path> offered;
  for (const ResetFile& file : reset_device_files()) offered.push_back(file.path);
  EXPECT_EQ(offered, (std::vector<std::filesystem::path>{elsewhere[0], elsewhere[1],
                                                         data_dir() / "pilot.korva.unreadable-20240101T000000Z"}));
  EXPECT_TRUE(erase_record(true, {chosen}).empty()) << erase_leftovers_text(erase_leftovers());
  EXPECT_EQ(test::folder_names(data_dir()), std::vector<std::string>{"pilot.korva.unreadable-20240101T000000Z"})
      << "the folder stays for its lock, with what was not ticked";
  EXPECT_EQ(test::folder_names(scratch() / "synced"), std::vector<std::string>{"pilot.korva.lock"});
  EXPECT_EQ(test::folder_names(scratch() / "usb"),
            (std::vector<std::string>{"holiday.jpg", "pilot.korva.lock", "pilot.korva.replaced-20240101T000000Z"}));
}

TEST_F(StoreOperations, AnEraseSaysWhichFileStayed) {
  const Scattered s = scatter_copies(scratch(), pilot_file());
  // A file in a place moved from that this program did not write is not a copy.
  test::write_text(s.second, "someone else's");
  EXPECT_TRUE(erase_record(true).empty());
  EXPECT_EQ(test::read_text(s.second), "someone else's");
  // What cannot be removed is named with the cause.
  const std::vector<EraseLeftover> left{{"/media/usb/pilot.korva", "the folder is read-only"}};
  EXPECT_EQ(erase_leftovers_text(left),
            "Still on disk: /media/usb/pilot.korva (the folder is read-only). Remove it yourself, or restart to go on "
            "without it.");
}

// The files kept aside are found by their names on disk, whichever run kept them:
// beside the file the pilot file's link leads to, and in the data folder; regular
// files only, newest written first.
TEST_F(StoreOperations, KeptFilesAreFoundByNameBesideThePilotFileAndInTheDataFolder) {
  const std::filesystem::path synced = scratch() / "home" / "Sync";
  const std::filesystem::path target = synced / "mine.korva";
  test::write_text(target, "the pilot file");
  std::filesystem::create_directories(data_dir());
  std::filesystem::create_symlink(target, pilot_file());
  const auto at = [](const std::filesystem::path& path, std::int64_t seconds) {
    test::write_text(path, "kept");
    const std::filesystem::file_time_type when =
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    std::filesystem::last_write_time(path, when);
  };
  at(synced / "mine.korva.other-20240601T140501Z", 1717250701);
  at(synced / "mine.korva.replaced-20240101T000000Z", 1704067200);
  at(data_dir() / "pilot.korva.unreadable-20240301T000000Z", 1709251200);
  at(synced / "pilot.korva.other-20240701T000000Z", 1719792000);  // not the pilot file's name there
  at(synced / "mine.korva.bak", 1719792000);
  std::filesystem::create_directories(synced / "mine.korva.other-20240801T000000Z");  // a folder
  const std::vector<KeptFile> found = find_kept_files(pilot_file(), data_dir());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path, synced / "mine.korva.other-20240601T140501Z");
  EXPECT_EQ(found[0].reason, "other");
  EXPECT_EQ(found[0].written, std::chrono::sys_seconds(std::chrono::seconds(1717250701)));
  EXPECT_EQ(found[1].path, data_dir() / "pilot.korva.unreadable-20240301T000000Z");
  EXPECT_EQ(found[1].reason, "unreadable");
  EXPECT_EQ(found[2].path, synced / "mine.korva.replaced-20240101T000000Z");
  EXPECT_EQ(found[2].reason, "replaced");
  // The pilot file in the data folder itself: each file once.
  std::filesystem::remove(pilot_file());
  EXPECT_EQ(find_kept_files(pilot_file(), data_dir()).size(), 1u);
}

// What a run made of its own since it last read or wrote the pilot file (all of it
// after an empty start: its pilot file could not be read) goes onto the record read:
// what the file lacks is added, what it holds the same stays once, what the run left
// as it was is the file's, and what both hold differently is listed and taken from
// the side the answer names (the file's while asked).
TEST(CarryOver, ThisRunsOwnPartGoesOntoTheRecordRead) {
  CharProfile ria;
  ria.id = 7;
  ria.name = "Ria Vask";
  CharProfile ria_fresh = ria;
  ria_fresh.corp_name = "Now elsewhere";
  CharProfile kel;
  kel.id = 8;
  kel.name = "Kel Oru";
  const JournalEntry ambush{"Combat Report", "Ambush", "Lost a frigate.", true, "YC 128"};
  const JournalEntry docked{"Travel", "Amarr", "Docked.", false, "YC 128"};
  const JournalEntry bio_old{"Bio", "Ria Vask - Personal Record", "Old bio.", true, "YC 120"};
  const JournalEntry bio_new{"Bio", "Ria Vask - Personal Record", "New bio.", true, "YC 128"};
  const JournalEntry bio_kel{"Bio", "Kel Oru - Personal Record", "Kel's bio.", true, "YC 128"};
  using What = BothChanged::What;
  struct Case {
    const char* what;
    std::function<void(Store& read, Store& run)> make;
    std::function<void(const Store& read, Store& expected)> mine;  // the record when this run's side is kept
    std::vector<What> both;                                         // what both changed
    std::function<void(const Store& read, Store& expected)> file = nullptr;  // otherwise: as `mine`
    std::function<void(Store& since)> since = nullptr;  // as the run last read or wrote the file; otherwise empty
  };
  const Case cases[] = {
      {"a note the file lacks",
       [](Store& read, Store& run) {
         read.notes["a"] = "theirs";
         run.notes["b"] = "mine";
       },
       [](const Store&, Store& e) { e.notes["b"] = "mine"; }, {}},
      {"the same note in both", [](Store& read, Store& run) { read.notes["a"] = run.notes["a"] = "same"; },
       [](const Store&, Store&) {}, {}},
      {"a note both changed",
       [](Store& read, Store& run) {
         read.notes["a"] = "theirs";
         run.notes["a"] = "mine";
       },
       [](const Store&, Store& e) { e.notes["a"] = "mine"; }, {What::Note}, [](const Store&, Store&) {}},
      {"journal entries: appended, one already there once",
       [&](Store& read, Store& run) {
         read.journal = {ambush};
         run.journal = {ambush, docked};
       },
       [&](const Store&, Store& e) { e.journal = {ambush, docked}; }, {}},
      {"a biography entry the file lacks goes in front",
       [&](Store& read, Store& run) {
         read.journal = {ambush};
         run.journal = {bio_new};
       },
       [&](const Store&, Store& e) { e.journal = {bio_new, ambush}; }, {}},
      {"a biography entry both hold differently",
       [&](Store& read, Store& run) {
         read.journal = {bio_old, ambush};
         run.journal = {bio_new};
       },
       [&](const Store&, Store& e) { e.journal = {bio_new, ambush}; }, {What::Bio}, [](const Store&, Store&) {}},
      {"the pilot imported where the file has none, or a fresher import of the same one",
       [&](Store& read, Store& run) {
         read.character = ria;
         run.character = ria_fresh;
       },
       [&](const Store&, Store& e) { e.character = ria_fresh; }, {}},
      {"another pilot",
       [&](Store& read, Store& run) {
         read.character = ria;
         run.character = kel;
       },
       [&](const Store&, Store& e) { e.character = kel; }, {What::Pilot}, [](const Store&, Store&) {}},
      {"another pilot's biography entry goes only with that pilot",
       [&](Store& read, Store& run) {
         read.character = ria;
         read.journal = {ambush};
         run.character = kel;
         run.journal = {bio_kel, docked};
       },
       [&](const Store&, Store& e) {
         e.character = kel;
         e.journal = {bio_kel, ambush, docked};
       },
       {What::Pilot}, [&](const Store&, Store& e) { e.journal = {ambush, docked}; }},
      {"the settings chosen in this run",
       [](Store& read, Store& run) {
         read.market = 2;
         read.log_dir = "/theirs";
         run.market = 3;
         run.log_read = true;
         run.log_dir = "/mine";
       },
       [](const Store&, Store& e) {
         e.market = 3;
         e.log_read = true;
         e.log_dir = "/mine";
       },
       {}},
      {"settings left as they start keep the file's",
       [](Store& read, Store&) {
         read.market = 2;
         read.log_read = true;
       },
       [](const Store&, Store&) {}, {}},
      {"settings chosen back to the empty record's after the file was read",
       [](Store& read, Store& run) {
         read.market = 2;
         read.log_read = true;
         read.log_dir = "/theirs";
         read.last_mission = "m2";
         run.market = 0;
         run.log_read = false;
         run.log_dir.clear();
         run.last_mission.clear();
       },
       [](const Store&, Store& e) {
         e.market = 0;
         e.log_read = false;
         e.log_dir.clear();
         e.last_mission.clear();
       },
       {}, nullptr,
       [](Store& since) {
         since.market = 3;
         since.log_read = true;
         since.log_dir = "/mine";
         since.last_mission = "m1";
       }},
      {"what only this run changed since it read the file, removals too",
       [&](Store& read, Store& run) {
         read.notes["a"] = "as read";
         read.notes["b"] = "as read";
         read.notes["c"] = "added on the laptop";
         read.journal = {ambush, docked};
         read.character = ria;
         run.notes["a"] = "changed here";
         run.journal = {docked};
         run.character = kel;
       },
       [&](const Store&, Store& e) {
         e.notes["a"] = "changed here";
         e.notes.erase("b");
         e.journal = {docked};
         e.character = kel;
       },
       {}, nullptr,
       [&](Store& since) {
         since.notes["a"] = "as read";
         since.notes["b"] = "as read";
         since.journal = {ambush, docked};
         since.character = ria;
       }},
      {"a note this run removed that the file changed stays the file's",
       [](Store& read, Store&) { read.notes["a"] = "changed on the laptop"; },
       [](const Store&, Store&) {}, {}, nullptr, [](Store& since) { since.notes["a"] = "as read"; }},
      {"what the run left as it last read the file is the file's",
       [&](Store& read, Store& run) {
         read.notes["a"] = "changed on the laptop";
         read.last_mission = "m2";
         run.notes["a"] = "as read";
         run.journal = {ambush};
         run.character = ria;
         run.market = 3;
         run.last_mission = "m1";
       },
       [](const Store&, Store&) {}, {}, nullptr,
       [&](Store& since) {
         since.notes["a"] = "as read";
         since.journal = {ambush};
         since.character = ria;
         since.market = 3;
         since.last_mission = "m1";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store read = sample_store();
    read.journal.clear();
    read.notes.clear();
    read.character.reset();
    Store run;
    run.location = "Jita";  // what the feeds fetched in this run is not carried
    c.make(read, run);
    Store since;
    if (c.since) c.since(since);
    for (const BothChangedAnswer answer : {BothChangedAnswer::Ask, BothChangedAnswer::Mine, BothChangedAnswer::File}) {
      const CarriedOver carried = carry_over(read, run, answer, since);
      Store expected = read;
      (answer == BothChangedAnswer::Mine || !c.file ? c.mine : c.file)(read, expected);
      EXPECT_TRUE(carried.record == expected) << static_cast<int>(answer);
      std::vector<What> both;
      for (const BothChanged& b : carried.both_changed) both.push_back(b.what);
      EXPECT_EQ(both, c.both);
    }
  }
}

}  // namespace
}  // namespace korva
