// Each field of the record is the player's own, a setting the player chose, fetched,
// or the record's name, and that one role decides each place that asks: a save over
// a pilot file another computer's save replaced (kept aside and named for a change of
// the player's, left as it is otherwise), TRY AGAIN's carry-over onto a file read
// again (what the player changed since this run last read or wrote the file goes on,
// the rest is the file's), and DELETE RECORD (which erases the pilot, the journal,
// the notes, the last mission and the location, and leaves the rest).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::read_bytes;
using test::sample_store;
using test::set_aside_copies;
using test::start_with_sample;

class FieldRoles : public test::StoreTest {};

// The other computer's newer save of the same record.
Store another_computers_record() {
  Store s = sample_store();
  s.journal.push_back({"Travel", "From the laptop", "written on the other computer", false, ""});
  return s;
}

// The sample as DELETE RECORD leaves it.
Store deleted_sample() {
  Store s = sample_store();
  s.character.reset();
  s.journal.clear();
  s.notes.clear();
  s.last_mission.clear();
  s.location.clear();
  return s;
}

TEST_F(FieldRoles, EachRoleDecidesTheSaveOverAnotherFileTryAgainAndDelete) {
  struct Case {
    const char* what;
    std::function<void(Store&)> change;  // sets one field; the sample holds something else there
    bool players;                        // a change a save must not lose, and TRY AGAIN carries
    bool erased;                         // DELETE RECORD erases the field
  };
  const Case cases[] = {
      {"a journal entry (own)", [](Store& s) { s.journal.push_back({"Combat", "Mine", "written here", true, ""}); },
       true, true},
      {"a note (own)", [](Store& s) { s.notes["blockade_3_1"] = "typed here"; }, true, true},
      {"a mission selected (chosen)", [](Store& s) { s.last_mission = "blockade_3_1"; }, true, true},
      {"the hub chosen back to the first (chosen)", [](Store& s) { s.market = 0; }, true, false},
      {"log reading switched off (chosen)", [](Store& s) { s.log_read = false; }, true, false},
      {"the log folder (chosen)", [](Store& s) { s.log_dir = "/home/ava/logs"; }, true, false},
      {"the system announced in Local (fetched)", [](Store& s) { s.location = "Amarr"; }, false, true},
      {"a price (fetched)", [](Store& s) { s.prices[34] = 6.5; }, false, false},
      {"a price round (fetched)", [](Store& s) { s.price_rounds[10000002] = {false, 1717250000}; }, false, false},
      {"the record's identity", [](Store& s) { s.record_id = "00000000000000000000000000000001"; }, false, false},
      {"keys a newer version wrote", [](Store& s) { s.unknown_keys = R"("later":[1,2])"; }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An idle window whose file a sync tool replaced, and then the change.
    start_with_sample();
    const Store theirs = another_computers_record();
    const Bytes theirs_bytes = test::pilot_bytes_of(theirs);
    test::rename_over(pilot_file(), theirs_bytes);
    update_shared_store(c.change);

    // TRY AGAIN's carry-over onto that file read again: the player's change goes on.
    Store carried_want = theirs;
    if (c.players) c.change(carried_want);
    const CarriedOver carried = carry_over(theirs, lock_shared_store().record(), BothChangedAnswer::Ask);
    EXPECT_TRUE(carried.record == carried_want);
    EXPECT_TRUE(carried.both_changed.empty());

    // The save: a change of the player's keeps that file aside and names it.
    save_pilot_store_and_wait(true);
    const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
    if (c.players) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(read_bytes(kept[0]), theirs_bytes) << "byte for byte";
      ASSERT_EQ(kept_aside_files().size(), 1u);
      EXPECT_EQ(kept_aside_files()[0].kept_as, kept[0]) << "named";
      EXPECT_EQ(last_save_outcome()->fault, SaveFault::None);
      Store saved_want = sample_store();
      c.change(saved_want);
      EXPECT_TRUE(load_pilot_file(pilot_file()) == saved_want);
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(read_bytes(pilot_file()), theirs_bytes) << "left as it is";
      EXPECT_EQ(last_save_outcome()->fault, SaveFault::LeftAsIs);
    }
    EXPECT_FALSE(unsaved_changes());
    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());

    // DELETE RECORD.
    {
      Store changed = sample_store();
      c.change(changed);
      lock_shared_store().slot() = changed;
      save_pilot_store_and_wait(true);
      reset_shared_store_for_tests();
    }
    EXPECT_TRUE(erase_record(false).empty());
    Store deleted_want = deleted_sample();
    if (!c.erased) c.change(deleted_want);
    EXPECT_TRUE(load_pilot_file(pilot_file()) == deleted_want);
    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
  }
}

// The settings the player chose back to what the empty record holds (the first hub,
// log reading off) after this run read the file are carried by TRY AGAIN onto the
// file read again, which holds another hub and log reading on.
TEST_F(FieldRoles, TryAgainCarriesSettingsChosenBackToTheEmptyRecordsValues) {
  start_with_sample();  // hub 7, log reading on
  // The file is on hold: a download over it that does not open yet.
  test::write_bytes(pilot_file(), Bytes(300, 0x5a));
  keep_pilot_file_on_hold(PilotFileStatus{.state = PilotRead::CannotRead,
                                          .path = pilot_file(),
                                          .why = "it does not open yet"});
  update_shared_store([](Store& s) { s.market = 0; });
  store_set_log_reading(false, "");
  save_pilot_store_and_wait(true);
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::NotRead) << "nothing goes over the file on hold";
  EXPECT_TRUE(unsaved_changes());

  // The download ends: the other computer's record, with another hub.
  Store theirs = another_computers_record();
  theirs.market = 2;
  theirs.log_dir = "/home/ava/laptop-logs";
  test::write_bytes(pilot_file(), test::pilot_bytes_of(theirs));
  const ReadAgain again = retry_pilot_file_read(BothChangedAnswer::Ask, false);
  EXPECT_TRUE(again.read);
  EXPECT_TRUE(again.carried);
  EXPECT_TRUE(again.both_changed.empty());

  Store want = theirs;
  want.market = 0;
  want.log_read = false;
  want.log_dir.clear();
  EXPECT_TRUE(load_pilot_file(pilot_file()) == want) << "written there";
  EXPECT_TRUE(lock_shared_store().record() == want) << "and the record the window goes on with";
  EXPECT_FALSE(unsaved_changes());
}

// After an empty start (the file on hold, nothing read), a setting the player chose
// and then chose back to what the empty record holds (the first hub, log reading
// off) is a choice too: it counts as unsaved, and TRY AGAIN carries it onto the file
// read again; a setting never touched in this run (the log folder) is the file's.
TEST_F(FieldRoles, AfterAnEmptyStartASettingChosenBackIsCarried) {
  std::filesystem::create_directories(data_dir());
  test::write_bytes(pilot_file(), Bytes(300, 0x5a));  // a download that does not open yet
  keep_pilot_file_on_hold(PilotFileStatus{.state = PilotRead::CannotRead,
                                          .path = pilot_file(),
                                          .why = "it does not open yet"});
  lock_shared_store().slot() = Store{};  // the empty start
  EXPECT_FALSE(unsaved_changes()) << "nothing chosen yet";
  for (const std::uint64_t hub : {std::uint64_t{2}, std::uint64_t{0}}) {
    update_shared_store([&](Store& s) { s.market = hub; });
    save_pilot_store(true);
  }
  store_set_log_reading(true, "");
  store_set_log_reading(false, "");
  EXPECT_TRUE(lock_shared_store().record() == Store{}) << "every setting back where it started";
  EXPECT_TRUE(unsaved_changes()) << "the choices are not saved";

  Store theirs = another_computers_record();
  theirs.market = 3;
  theirs.log_read = true;
  theirs.log_dir = "/home/ava/laptop-logs";
  test::write_bytes(pilot_file(), test::pilot_bytes_of(theirs));
  const ReadAgain again = retry_pilot_file_read(BothChangedAnswer::Ask, false);
  EXPECT_TRUE(again.read);
  EXPECT_TRUE(again.both_changed.empty());
  Store want = theirs;
  want.market = 0;
  want.log_read = false;
  EXPECT_TRUE(load_pilot_file(pilot_file()) == want) << "written there";
  EXPECT_TRUE(lock_shared_store().record() == want);
  EXPECT_FALSE(unsaved_changes());
  EXPECT_TRUE(players_choices_since_stored().none()) << "written: the choices are the file's now";
}

}  // namespace
}  // namespace korva
