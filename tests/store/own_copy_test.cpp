// A pilot file is this record's own copy only while it is exactly what this record
// last read or wrote there: a file a sync tool, another computer or another program
// put in its place is kept aside byte for byte, never written over or erased, and
// what a newer version wrote is kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::read_bytes;
using test::sample_store;
using test::set_aside_copies;

class OwnCopy : public test::StoreTest {
 protected:
  // A pilot file this run read at start, as the program has it after starting.
  void start_with_sample() {
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    reset_shared_store_for_tests();
    load_shared_pilot_store();
  }
  // A sync tool's way: written beside the file, then renamed over it.
  static void rename_over(const std::filesystem::path& file, const Bytes& bytes) {
    const std::filesystem::path beside = file.string() + ".syncing";
    test::write_bytes(beside, bytes);
    std::filesystem::rename(beside, file);
  }
  static std::string json_of_file(const std::filesystem::path& file) {
    StoreKey key;
    build_store_key(key);
    const auto opened = open_store_envelope(read_bytes(file), key);
    return std::get<std::string>(opened);
  }
};

Store another_computers_save() {
  Store s = sample_store();  // the same record, saved on the other computer since
  s.journal.push_back({"Travel", "From the laptop", "written on the other computer", false, ""});
  return s;
}

Store another_pilots_record() {
  Store s;
  s.character = CharProfile{.id = 91, .name = "Ria Ashdown"};
  s.record_id = "0123456789abcdef0123456789abcdef";
  return s;
}

Bytes a_document() { return Bytes(2000, 'd'); }

// Whatever takes the pilot file's place under the running program is kept aside
// byte for byte before the next save writes this run's record; the player is told
// what it holds. This record's own bytes put back (a sync tool copying them round)
// are no other file.
TEST_F(OwnCopy, AFileRenamedOverTheRunningPilotFileIsKeptAsideByTheNextSave) {
  struct Case {
    const char* name;
    std::function<Bytes(const std::filesystem::path&)> bytes;  // given the pilot file as it is
    const char* what;                                          // nullptr: nothing is kept
    bool during_the_save = false;  // renamed over it between the save's look and its step
    bool nothing_at_start = false;
    bool kept_unreadable = false;  // this process may not read the file kept aside
    bool empty_start = false;      // nothing at start, and nothing read since: the record is this run's own
  };
  const Case cases[] = {
      {"another computer's save of this record", [](auto&) { return test::pilot_bytes_of(another_computers_save()); },
       "another save of this same record (Ava \"Quill\" N\xC3\xB6rd) that this run did not write: made on another "
       "computer, say, or by an earlier run of KORVA-DB"},
      {"this run's own older save, put back",
       [](const auto& file) {
         update_shared_store([](Store& s) { s.location = "Jita"; });
         save_pilot_store_and_wait(true);
         const Bytes older = read_bytes(file);
         update_shared_store([](Store& s) { s.location = "Amarr"; });
         save_pilot_store_and_wait(true);
         return older;
       },
       "an older save of this same record (Ava \"Quill\" N\xC3\xB6rd), written by this run here and put back since"},
      {"another pilot's record", [](auto&) { return test::pilot_bytes_of(another_pilots_record()); },
       "another pilot's record (Ria Ashdown)"},
      {"a file that is no pilot file", [](auto&) { return a_document(); }, "a file that is no pilot file this app can open"},
      {"this record's own bytes, copied back", [](const auto& file) { return read_bytes(file); }, nullptr},
      {"another computer's save, while the save replaces the file",
       [](auto&) { return test::pilot_bytes_of(another_computers_save()); }, "another save of this same record", true},
      {"another computer's save, where none was at start",
       [](auto&) { return test::pilot_bytes_of(another_computers_save()); }, "another save of this same record", false,
       true},
      {"this record from another computer, after a start that read none",
       [](auto&) { return test::pilot_bytes_of(another_computers_save()); },
       "a pilot file saved elsewhere (Ava \"Quill\" N\xC3\xB6rd): this run began without reading one, so it may be "
       "this very record", false, true, false, true},
      {"a file this process may not read", [](auto&) { return test::pilot_bytes_of(another_pilots_record()); },
       "a file this app cannot read (permission denied)", false, false, true},
  };
  static std::function<void()> sync_now;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.empty_start) {
      load_shared_pilot_store();
      save_pilot_store_and_wait(true);  // an autosave: the record's identity is made here
    } else if (c.nothing_at_start) {
      load_shared_pilot_store();
      update_shared_store([](Store& s) { s = sample_store(); });
    } else {
      start_with_sample();
    }
    const Bytes theirs = c.bytes(pilot_file());
    if (c.during_the_save) {
      sync_now = [&] { rename_over(pilot_file(), theirs); };
      set_before_replace_hook([](const std::filesystem::path&) {
        if (sync_now) std::exchange(sync_now, nullptr)();
      });
    } else {
      rename_over(pilot_file(), theirs);
    }
    if (c.kept_unreadable) {
      set_read_hook([](const std::filesystem::path& p) {
        return p.filename().string().find(".other-") != std::string::npos ? EACCES : 0;
      });
    }
    store_set_journal({{"Combat", "Mine", "written here", true, ""}});  // the next save
    wait_for_pilot_saves();
    set_before_replace_hook(nullptr);
    set_read_hook(nullptr);

    const Store mine = load_pilot_file(pilot_file());
    ASSERT_EQ(mine.journal.size(), 1u);
    EXPECT_EQ(mine.journal[0].title, "Mine");
    const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
    const std::vector<KeptAside> told = kept_aside_files();
    if (c.what == nullptr) {
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(read_bytes(kept[0]), theirs) << "byte for byte";
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].kept_as, kept[0]);
      EXPECT_EQ(told[0].place, pilot_file());
      EXPECT_TRUE(told[0].what.starts_with(c.what)) << told[0].what;
      EXPECT_EQ(set_aside_files_elsewhere(), kept) << "RESET DEVICE offers it, also in the data folder";
      // The file now there is this run's: the next save keeps nothing more.
      save_pilot_store_and_wait(true);
      EXPECT_EQ(set_aside_copies(pilot_file(), "other").size(), 1u);
    }
    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
  }
}

// DELETE RECORD's save keeps such a file too, says so, and RESET DEVICE leaves it
// unless it is ticked.
TEST_F(OwnCopy, TheErasesKeepAFileThatTookThePilotFilesPlace) {
  start_with_sample();
  const Bytes theirs = test::pilot_bytes_of(another_computers_save());
  rename_over(pilot_file(), theirs);
  const std::vector<EraseLeftover> left = erase_record(false);
  const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_bytes(kept[0]), theirs);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].path, kept[0]);
  EXPECT_TRUE(load_pilot_file(pilot_file()).journal.empty()) << "the pilot's part went from this record";

  reset_shared_store_for_tests();
  load_shared_pilot_store();
  rename_over(pilot_file(), test::pilot_bytes_of(another_pilots_record()));
  const Bytes now_there = read_bytes(pilot_file());
  const std::vector<EraseLeftover> reset_left = erase_record(true);  // nothing ticked
  EXPECT_EQ(read_bytes(kept[0]), theirs);
  EXPECT_EQ(read_bytes(pilot_file()), now_there) << "not what this record wrote there, so it stays";
  ASSERT_EQ(reset_left.size(), 1u);
  EXPECT_EQ(reset_left[0].path, pilot_file());
}

// A file kept aside in the data folder stays offered, and stays, after the record
// moved away and DELETE RECORD took its own copy there (the folder is then neither
// the pilot file's place nor one it was moved from).
TEST_F(OwnCopy, AFileKeptAsideInTheDataFolderOutlivesAMoveAndBothErases) {
  start_with_sample();
  const Bytes theirs = test::pilot_bytes_of(another_computers_save());
  rename_over(pilot_file(), theirs);
  store_set_journal({{"Combat", "Mine", "written here", true, ""}});  // a save with a change of the player's
  wait_for_pilot_saves();
  const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(move_pilot_store(scratch() / "home" / "usb" / "pilot.korva"));
  EXPECT_TRUE(erase_record(false).empty());  // DELETE RECORD
  EXPECT_FALSE(std::filesystem::exists(pilot_file())) << "this record's own copy went";

  reset_shared_store_for_tests();
  load_shared_pilot_store();
  EXPECT_EQ(set_aside_files_elsewhere(), kept);
  erase_record(true);  // RESET DEVICE, nothing ticked
  EXPECT_EQ(read_bytes(kept[0]), theirs);
}

// A copy of another record put where this record was moved from is no copy of this
// record: Default asks, DELETE RECORD and RESET DEVICE leave it, RESET DEVICE offers
// it by name; REPLACE IT keeps it aside.
TEST_F(OwnCopy, AnotherComputersFileAtAPlaceMovedFromIsNeverTakenForOurs) {
  start_with_sample();
  const std::filesystem::path usb = scratch() / "home" / "usb" / "pilot.korva";
  ASSERT_TRUE(move_pilot_store(usb));
  ASSERT_EQ(former_pilot_places(), std::vector<std::filesystem::path>{pilot_file()});
  // As README says to: another computer's file copied over pilot.korva in the data folder.
  const Bytes theirs = test::pilot_bytes_of(another_pilots_record());
  test::write_bytes(pilot_file(), theirs);

  const PilotMove asked = move_pilot_store_to(default_pilot_store_path(), false);  // Default
  EXPECT_FALSE(asked.moved);
  EXPECT_TRUE(asked.occupied) << asked.why;
  EXPECT_EQ(read_bytes(pilot_file()), theirs);
  EXPECT_EQ(pilot_store_path(), usb);

  EXPECT_TRUE(erase_record(false).empty());  // DELETE RECORD
  EXPECT_EQ(read_bytes(pilot_file()), theirs);
  EXPECT_EQ(former_pilot_places(), std::vector<std::filesystem::path>{pilot_file()}) << "still offered later";

  reset_shared_store_for_tests();
  load_shared_pilot_store();
  EXPECT_EQ(set_aside_files_elsewhere(), std::vector<std::filesystem::path>{pilot_file()});
  EXPECT_TRUE(erase_record(true).empty());  // RESET DEVICE, nothing ticked
  EXPECT_EQ(read_bytes(pilot_file()), theirs);
  EXPECT_FALSE(std::filesystem::exists(usb)) << "this record's own file went";

  // Told to replace it, the move keeps it aside and names it.
  reset_shared_store_for_tests();
  test::write_text(store_location_path(), usb.string());
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  const PilotMove replaced = move_pilot_store_to(default_pilot_store_path(), true);
  ASSERT_TRUE(replaced.moved) << replaced.why;
  EXPECT_EQ(read_bytes(replaced.kept_as), theirs);
}

std::filesystem::path g_full_disk;
std::function<void()> g_meanwhile;
int full_disk(const std::filesystem::path& target) {
  if (target != g_full_disk) return 0;
  if (g_meanwhile) std::exchange(g_meanwhile, nullptr)();
  return ENOSPC;
}

// REPLACE IT on a full disk: the file set aside goes back under its own name and
// the place is as it was; when something took the place meanwhile, the kept file is
// named and RESET DEVICE offers it.
TEST_F(OwnCopy, AMoveThatFailsAfterSettingAFileAsidePutsItBack) {
  start_with_sample();
  const std::filesystem::path target = scratch() / "home" / "usb" / "pilot.korva";
  const Bytes theirs = test::pilot_bytes_of(another_pilots_record());
  test::write_bytes(target, theirs);
  g_full_disk = target;
  set_write_fault_hook(full_disk);

  const PilotMove full = move_pilot_store_to(target, true);
  EXPECT_FALSE(full.moved);
  EXPECT_NE(full.why.find("the disk is full"), std::string::npos) << full.why;
  EXPECT_TRUE(full.put_back);
  EXPECT_TRUE(full.kept_as.empty());
  EXPECT_EQ(read_bytes(target), theirs) << "back under its own name";
  EXPECT_TRUE(set_aside_copies(target, "replaced").empty());
  EXPECT_EQ(pilot_store_path(), pilot_file());

  g_meanwhile = [&] { test::write_text(target, "the player's new file"); };
  const PilotMove taken = move_pilot_store_to(target, true);
  EXPECT_FALSE(taken.moved);
  EXPECT_FALSE(taken.put_back);
  ASSERT_FALSE(taken.kept_as.empty());
  EXPECT_EQ(read_bytes(taken.kept_as), theirs);
  EXPECT_EQ(test::read_text(target), "the player's new file");
  EXPECT_EQ(set_aside_files_elsewhere(), std::vector<std::filesystem::path>{taken.kept_as});
}

// Keys a newer version wrote are kept and written back unchanged; a known key of
// another type sets the file aside as another version's (or damaged).
TEST_F(OwnCopy, ANewerVersionsKeysOutliveASave) {
  std::string json = write_store_json(sample_store());
  const auto insert_after = [&](std::string_view at, std::string_view text) {
    json.insert(json.find(at) + at.size(), text);
  };
  insert_after(R"("name":)", R"("Ava","title":"CEO","name_was":)");
  insert_after(R"("kind":"Bio",)", R"("mood":{"calm":[1,2]},)");
  json.insert(json.size() - 1, R"(,"future":{"x":[1,{"y":null}]})");
  std::filesystem::create_directories(data_dir());
  test::write_bytes(pilot_file(), test::pilot_bytes_of_json(json));

  const Store loaded = load_shared_pilot_store();
  ASSERT_EQ(pilot_file_status().state, PilotRead::Read);
  store_set_journal(loaded.journal);  // a save of what was read
  update_shared_store([](Store& s) { s.character->corp_name = "New Corp"; });
  save_pilot_store_and_wait(true);
  const std::string written = json_of_file(pilot_file());
  for (const char* kept : {R"("title":"CEO")", R"("name_was":"Ava \"Quill\")", R"("mood":{"calm":[1,2]})",
                           R"("future":{"x":[1,{"y":null}]})"})
    EXPECT_NE(written.find(kept), std::string::npos) << kept << " in " << written.substr(0, 400);
  EXPECT_NE(written.find(R"("corp_name":"New Corp")"), std::string::npos);

  reset_shared_store_for_tests();
  const Bytes changed = test::pilot_bytes_of_json(R"({"market":"Jita"})");
  test::write_bytes(pilot_file(), changed);
  load_shared_pilot_store();
  const PilotFileStatus status = pilot_file_status();
  ASSERT_EQ(status.state, PilotRead::CannotRead);
  EXPECT_TRUE(status.does_not_open);
  EXPECT_EQ(status.why, "it was written by another version of KORVA-DB, or damaged");
  EXPECT_EQ(read_bytes(pilot_file()), changed) << "left where it is";
}

// A document that the location file names (outside the data folder) is left exactly
// as it is: nothing is saved there, the erases leave it, and the record moves on to
// another folder; only the player's START AFRESH sets it aside, byte for byte. In the
// data folder such a file is held the same way.
TEST_F(OwnCopy, ADocumentAtAChosenPlaceIsLeftExactlyAsItIs) {
  const std::filesystem::path doc = scratch() / "home" / "Documents" / "plans.korva";
  test::write_bytes(doc, a_document());
  test::write_text(store_location_path(), doc.string());

  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  const PilotFileStatus status = pilot_file_status();
  EXPECT_EQ(status.state, PilotRead::CannotRead);
  EXPECT_TRUE(status.does_not_open);
  EXPECT_TRUE(pilot_file_on_hold());
  store_set_journal({{"k", "t", "b", false, ""}});
  save_pilot_store_and_wait(true);  // POWER
  EXPECT_TRUE(unsaved_changes());
  EXPECT_EQ(read_bytes(doc), a_document());
  EXPECT_EQ(test::folder_names(doc.parent_path()), std::vector<std::string>{"plans.korva"});

  erase_record(false);
  EXPECT_EQ(read_bytes(doc), a_document());
  reset_shared_store_for_tests();
  load_shared_pilot_store();
  const std::filesystem::path elsewhere = scratch() / "home" / "Sync" / "pilot.korva";
  ASSERT_TRUE(move_pilot_store(elsewhere));
  EXPECT_EQ(pilot_store_path(), elsewhere);
  erase_record(true, set_aside_files_elsewhere());
  EXPECT_EQ(read_bytes(doc), a_document());

  // Started afresh there, at the player's word: kept aside beside it, byte for byte.
  reset_shared_store_for_tests();
  test::write_text(store_location_path(), doc.string());
  load_shared_pilot_store();
  const std::optional<std::filesystem::path> kept = start_pilot_file_afresh();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->parent_path(), doc.parent_path());
  EXPECT_EQ(read_bytes(*kept), a_document());
  EXPECT_FALSE(std::filesystem::exists(doc));

  reset_shared_store_for_tests();
  std::filesystem::remove(store_location_path());
  test::write_bytes(pilot_file(), a_document());
  load_shared_pilot_store();
  EXPECT_TRUE(pilot_file_status().does_not_open);
  EXPECT_EQ(read_bytes(pilot_file()), a_document());
}

mode_t mode_of(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A save keeps the mode the player gave this record's own file; a file that took its
// place (another save, an empty file a sync tool made) is kept aside with its mode,
// and the record written there, and every later save of it, is the owner's only.
TEST_F(OwnCopy, OnlyThisRecordsOwnFileLendsItsMode) {
  struct Case {
    const char* name;
    std::function<Bytes()> theirs;  // nothing: the file stays this record's own
    mode_t set;                     // the mode of the file standing there
    mode_t written;
  };
  const Case cases[] = {
      {"this record's own file, shared by the player", nullptr, 0640, 0640},
      {"this record's own file, open to all", nullptr, 0666, 0666},
      {"another save that a sync tool put there", [] { return test::pilot_bytes_of(another_computers_save()); }, 0644,
       0600},
      {"an empty file that a sync tool made there", [] { return Bytes{}; }, 0644, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_with_sample();
    if (c.theirs) rename_over(pilot_file(), c.theirs());
    ASSERT_EQ(::chmod(pilot_file().c_str(), c.set), 0);
    store_set_journal({{"Combat", "Mine", "written here", true, ""}});
    wait_for_pilot_saves();
    ASSERT_EQ(load_pilot_file(pilot_file()).journal.size(), 1u) << "the record was written";
    EXPECT_EQ(mode_of(pilot_file()), c.written);
    const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
    EXPECT_EQ(kept.size(), c.theirs ? 1u : 0u) << "a mode changed is still this record's file";
    if (!kept.empty()) EXPECT_EQ(mode_of(kept[0]), c.set) << "the file kept aside keeps its own";
    store_set_journal({{"Combat", "Mine", "and written again", true, ""}});
    wait_for_pilot_saves();
    EXPECT_EQ(mode_of(pilot_file()), c.written) << "a later save";
    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
  }
}

}  // namespace
}  // namespace korva
