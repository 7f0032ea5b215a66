#include <gtest/gtest.h>

#include <functional>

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
    test::write_text(ours / name, "x");
  }
  test::write_text(ours / "holiday.jpg", "theirs");
  test::write_text(scratch() / "work.txt", "theirs");
  if (erase_record(true).empty()) restart_now();  // as DELETE AND RESTART does
  std::filesystem::current_path(old_cwd);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(test::folder_names(ours), std::vector<std::string>{"holiday.jpg"});
  EXPECT_EQ(test::read_text(scratch() / "work.txt"), "theirs");

  // With only our files there, they all go; the folder stays, as the data folder's
  // lock is on it.
  reset_shared_store_for_tests();
  std::filesystem::remove(ours / "holiday.jpg");
  test::write_text(ours / "pilot.korva", "x");
  std::filesystem::current_path(scratch());
  if (erase_record(true).empty()) restart_now();  // as DELETE AND RESTART does
  std::filesystem::current_path(old_cwd);
  EXPECT_TRUE(test::folder_names(ours).empty());
  EXPECT_TRUE(std::filesystem::exists(scratch() / "work.txt"));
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
  // A file set aside in the data folder goes with it; those in the player's folders
  // are listed, and only the one chosen goes.
  test::write_text(data_dir() / "pilot.korva.unreadable-20240101T000000Z", "earlier");
  const std::vector<std::filesystem::path> elsewhere = set_aside_files_elsewhere();
  const std::filesystem::path chosen = s.now.string() + ".unreadable-20240101T000000Z";
  EXPECT_EQ(elsewhere, (std::vector<std::filesystem::path>{s.now.string() + ".unreadable-20240101T000000Z",
                                                           s.second.string() + ".replaced-20240101T000000Z"}));
  EXPECT_TRUE(erase_record(true, {chosen}).empty()) << erase_leftovers_text(erase_leftovers());
  EXPECT_TRUE(test::folder_names(data_dir()).empty()) << "the folder stays for its lock, empty";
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

// What a run that started from the empty record (its pilot file could not be read)
// made of its own goes onto the record read: what the file lacks is added, what it
// holds the same stays once, and what both hold differently is listed and taken from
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
  using What = BothChanged::What;
  struct Case {
    const char* what;
    std::function<void(Store& read, Store& run)> make;
    std::function<void(const Store& read, Store& expected)> mine;  // the record when this run's side is kept
    std::vector<What> both;                                         // what both changed
    std::function<void(const Store& read, Store& expected)> file = nullptr;  // otherwise: as `mine`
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
    for (const BothChangedAnswer answer : {BothChangedAnswer::Ask, BothChangedAnswer::Mine, BothChangedAnswer::File}) {
      const CarriedOver carried = carry_over(read, run, answer);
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
