// A pilot file changed by something else under the running program (another
// computer's newer save renamed into place by a sync tool, a file that arrives after
// an empty start, a same-size change whose time reads as before) stays the pilot file
// byte for byte while nothing of the player's waits to be saved: what the feeds
// fetched never goes over it, nor does an empty record. Once the player changes
// something, that file is kept aside and named, and the save goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::read_bytes;
using test::set_aside_copies;

class ChangedElsewhere : public test::StoreTest {};

// The pilot file this run read at start, as the program has it after starting.
void start_with_sample() {
  lock_shared_store().slot() = test::sample_store();
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  load_shared_pilot_store();
}

// A sync tool's way: written beside the file, then renamed over it.
void rename_over(const std::filesystem::path& file, const Bytes& bytes) {
  const std::filesystem::path beside = file.string() + ".syncing";
  test::write_bytes(beside, bytes);
  std::filesystem::rename(beside, file);
}

// The other computer's newer save of the same record, renamed over the file.
Bytes another_computers_save_over(const std::filesystem::path& file) {
  Store s = test::sample_store();
  s.journal.push_back({"Travel", "From the laptop", "written on the other computer", false, ""});
  const Bytes theirs = test::pilot_bytes_of(s);
  rename_over(file, theirs);
  return theirs;
}

// Other bytes of the same size written into the file itself, its modification time
// then set back: at a glance (device, inode, size, time) it is the file it was.
Bytes change_keeping_size_and_time(const std::filesystem::path& file) {
  struct stat before {};
  EXPECT_EQ(::stat(file.c_str(), &before), 0);
  Bytes bytes = read_bytes(file);
  bytes[bytes.size() / 2] ^= 0x5a;
  test::write_bytes(file, bytes);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  struct stat after {};
  EXPECT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_TRUE(after.st_ino == before.st_ino && after.st_size == before.st_size &&
              after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
  return bytes;
}

// What the feeds fetch: never the player's own.
void fetch_something() {
  update_shared_store([](Store& s) {
    s.prices[34] = 6.5;
    s.location = "Amarr";
    s.kills_now[30000142] = {9, 9, 9};
  });
}

TEST_F(ChangedElsewhere, ASaveWithNothingOfThePlayersLeavesItAndAChangeOfTheirsKeepsItAside) {
  struct Case {
    const char* name;
    std::function<void()> start;
    std::function<Bytes(const std::filesystem::path&)> change_under;  // given the pilot file
  };
  const auto empty_start = [] { load_shared_pilot_store(); };
  const auto empty_start_saved = [] {
    load_shared_pilot_store();
    save_pilot_store_and_wait(true);  // an autosave before the sync brought the file
  };
  const Case cases[] = {
      {"another computer's save renamed over an idle window", start_with_sample, another_computers_save_over},
      {"the file arrives after an empty start", empty_start, another_computers_save_over},
      {"the file arrives over an empty start's save", empty_start_saved, another_computers_save_over},
      {"a same-size change whose time reads as before", start_with_sample,
       change_keeping_size_and_time},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    fetch_something();
    const Bytes theirs = c.change_under(pilot_file());
    fetch_something();

    save_pilot_store_and_wait(true);  // POWER
    EXPECT_EQ(read_bytes(pilot_file()), theirs) << "byte for byte";
    EXPECT_TRUE(set_aside_copies(pilot_file(), "other").empty());
    EXPECT_TRUE(kept_aside_files().empty());
    const std::optional<SaveOutcome> last = last_save_outcome();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fault, SaveFault::LeftAsIs) << "not reported as written";
    EXPECT_EQ(last->path, pilot_file());
    EXPECT_FALSE(unsaved_changes()) << "no failure: nothing of the player's waits";
    EXPECT_FALSE(players_part_changed_since_save());
    EXPECT_EQ(pilot_file_left().times, 1u);
    EXPECT_EQ(pilot_file_left().path, pilot_file());

    fetch_something();
    save_pilot_store_and_wait(false);  // the autosave after a feed
    EXPECT_EQ(read_bytes(pilot_file()), theirs);
    EXPECT_EQ(pilot_file_left().times, 1u) << "the same news is told once";

    // A change of the player's own: the other file is kept aside and named.
    store_set_journal({{"Combat", "Mine", "written here", true, ""}});
    wait_for_pilot_saves();
    const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_bytes(kept[0]), theirs) << "byte for byte";
    ASSERT_EQ(kept_aside_files().size(), 1u);
    EXPECT_EQ(kept_aside_files()[0].kept_as, kept[0]);
    const Store mine = load_pilot_file(pilot_file());
    ASSERT_EQ(mine.journal.size(), 1u);
    EXPECT_EQ(mine.journal[0].title, "Mine");
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::None);

    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
  }
}

// "Exactly" is the bytes: a file changed in place with its size and time as before is
// neither removed as this record's copy nor swapped out as it.
TEST_F(ChangedElsewhere, AFileChangedInPlaceKeepingSizeAndTimeIsNotTakenForTheOneWritten) {
  const std::filesystem::path file = scratch() / "home" / "usb" / "pilot.korva";
  std::filesystem::create_directories(file.parent_path());
  const Bytes ours(4096, 'o');
  const TargetCheck first{.expected = std::nullopt, .keep_as = kOtherSuffix};
  const std::optional<FileMark> mark = write_file_atomically(file, temp_store_path(file), ours, &first).written;
  ASSERT_TRUE(mark);
  const Bytes theirs = change_keeping_size_and_time(file);

  EXPECT_FALSE(file_is_exactly(file, *mark));
  EXPECT_EQ(remove_if_exactly(file, *mark), Removal::NotOurs);
  EXPECT_EQ(read_bytes(file), theirs);

  const TargetCheck leave{.expected = mark, .keep_as = kOtherSuffix, .replace_other = false};
  EXPECT_EQ(write_file_atomically(file, temp_store_path(file), Bytes(10, 'n'), &leave).step, AtomicWrite::Left);
  EXPECT_EQ(read_bytes(file), theirs);
  EXPECT_EQ(test::folder_names(file.parent_path()), std::vector<std::string>{"pilot.korva"}) << "no temporary file stays";

  const TargetCheck keep{.expected = mark, .keep_as = kOtherSuffix};
  const AtomicWriteResult written = write_file_atomically(file, temp_store_path(file), Bytes(10, 'n'), &keep);
  EXPECT_EQ(written.step, AtomicWrite::Done);
  ASSERT_TRUE(written.kept);
  EXPECT_EQ(read_bytes(*written.kept), theirs);
  EXPECT_EQ(read_bytes(file), Bytes(10, 'n'));
}

// The folder of a pilot file this run read goes away under it (a stick pulled out, a
// share unmounted, the folder renamed away), or another folder stands in its place
// (the empty mount point a drive leaves when the pilot file lies at its root): no save
// makes the folder anew or writes into the one there, which would hide the record
// under the mount point or beside the folder the player renamed. Nothing is written,
// the folder is named, and what the player changed stays unsaved; once the drive is
// back, the next save writes there.
TEST_F(ChangedElsewhere, AFolderGoneUnderTheRunningProgramIsNotMadeAnew) {
  const std::filesystem::path stick = scratch() / "media" / "stick";
  const std::filesystem::path pulled = scratch() / "media" / "pulled";
  struct Way {
    const char* name;
    std::filesystem::path file;
    std::function<void()> pull;     // the drive goes
    std::function<void()> plug_in;  // and comes back
    const char* said;               // after the folder's path
  };
  const Way ways[] = {
      {"the folder gone", stick / "Sync" / "pilot.korva", [&] { std::filesystem::rename(stick, pulled); },
       [&] { std::filesystem::rename(pulled, stick); }, " is missing"},
      {"its mount point left empty", stick / "pilot.korva",
       [&] {
         std::filesystem::rename(stick, pulled);
         std::filesystem::create_directory(stick);
       },
       [&] {
         std::filesystem::remove(stick);
         std::filesystem::rename(pulled, stick);
       },
       " is not the folder the file was in"},
  };
  struct Case {
    const char* name;
    bool players_change;
  };
  for (const Way& way : ways) {
    for (const Case c : {Case{"an idle window", false}, Case{"with a change of the player's", true}}) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.name);
      const std::filesystem::path& file = way.file;
      std::filesystem::create_directories(file.parent_path());
      test::write_text(data_dir() / "store_location.txt", file.string());
      start_with_sample();
      const Bytes read = read_bytes(file);
      way.pull();
      if (c.players_change) {
        store_set_journal({{"Combat", "Mine", "written while the stick was out", true, ""}});
      } else {
        fetch_something();
      }

      save_pilot_store_and_wait(true);  // POWER
      EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written where the drive was";
      const std::optional<SaveOutcome> last = last_save_outcome();
      ASSERT_TRUE(last);
      EXPECT_EQ(last->fault, SaveFault::Folder);
      EXPECT_EQ(last->error, ENOENT);
      EXPECT_NE(last->reason.find(file.parent_path().string() + way.said), std::string::npos) << last->reason;
      EXPECT_EQ(unsaved_changes(), c.players_change);

      way.plug_in();
      EXPECT_EQ(read_bytes(file), read) << "the file as it was";
      save_pilot_store_and_wait(false);  // the autosave the failed save left due
      EXPECT_EQ(last_save_outcome()->fault, SaveFault::None);
      EXPECT_EQ(load_pilot_file(file).journal.size(), c.players_change ? 1u : test::sample_store().journal.size());
      EXPECT_FALSE(unsaved_changes());
      reset_shared_store_for_tests();
      std::filesystem::remove_all(stick);
      std::filesystem::remove_all(data_dir());
    }
  }
}


std::atomic<int> pilot_writes_seen{0};
void count_pilot_write(const std::filesystem::path& target) {
  if (target.extension() == ".korva") ++pilot_writes_seen;
}

// What READ IT NOW reads: the file as the watch found it, and this run's mark then.
struct Offered {
  FileMark mark;
  std::optional<FileMark> own;
};
Offered offered_at(const std::filesystem::path& file) {
  return {read_pilot_file_now(file).mark, own_mark_at(file)};
}

// Another save of this record renamed over the running window's file is read in its
// place: as it is when nothing of the player's changed since the last save (nothing
// written), with what the player changed since carried onto it and written there
// (nothing kept aside), and where both changed one note, nothing until the player
// says whose. Only this run's changes since go onto it: what it removed goes, and
// what only the file changed stays the file's.
TEST_F(ChangedElsewhere, AnotherSaveOfThisRecordIsReadWithWhatThisRunChangedSince) {
  constexpr const char* kNote = "angel_extravaganza_4_1";
  const JournalEntry theirs_entry{"Travel", "From the laptop", "written on the other computer", false, ""};
  struct Case {
    const char* name;
    std::function<void(Store&)> theirs;  // the other computer's save, from the sample
    std::function<void(Store&)> mine;    // this run's changes since the start
    BothChangedAnswer answer;
    bool carried;
    std::function<void(const Store& written)> check;
    std::vector<std::string> both_changed = {};  // asked first (with Ask), then `answer`
  };
  const Case cases[] = {
      {"nothing of the player's since", [](Store&) {}, [](Store&) {}, BothChangedAnswer::Ask, false,
       [&](const Store& w) { EXPECT_EQ(w.journal.back(), theirs_entry); }},
      {"a note typed here", [](Store&) {}, [](Store& s) { s.notes["typed"] = "Typed here."; }, BothChangedAnswer::Ask,
       true,
       [&](const Store& w) {
         EXPECT_EQ(w.journal.back(), theirs_entry);
         EXPECT_EQ(w.notes.at("typed"), "Typed here.");
       }},
      {"a note only the file changed, a setting only this run did",
       [&](Store& s) { s.notes[kNote] = "From the laptop."; }, [](Store& s) { s.market = 2; }, BothChangedAnswer::Ask,
       true,
       [&](const Store& w) {
         EXPECT_EQ(w.notes.at(kNote), "From the laptop.") << "the file's, and nothing asked";
         EXPECT_EQ(w.market, 2u);
       }},
      {"an entry removed here", [](Store&) {}, [](Store& s) { s.journal.erase(s.journal.begin() + 1); },
       BothChangedAnswer::Ask, true,
       [&](const Store& w) {
         ASSERT_EQ(w.journal.size(), 2u) << "the removed entry stays removed";
         EXPECT_EQ(w.journal.back(), theirs_entry);
       }},
      {"the same note changed in both, mine kept", [&](Store& s) { s.notes[kNote] = "From the laptop."; },
       [&](Store& s) { s.notes[kNote] = "Typed here."; }, BothChangedAnswer::Mine, true,
       [&](const Store& w) { EXPECT_EQ(w.notes.at(kNote), "Typed here."); }, {kNote}},
      {"the same note changed in both, the file's kept", [&](Store& s) { s.notes[kNote] = "From the laptop."; },
       [&](Store& s) {
         s.notes[kNote] = "Typed here.";
         s.notes["typed"] = "Another.";
       },
       BothChangedAnswer::File, true,
       [&](const Store& w) {
         EXPECT_EQ(w.notes.at(kNote), "From the laptop.");
         EXPECT_EQ(w.notes.at("typed"), "Another.") << "the rest goes in either way";
       },
       {kNote}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_with_sample();
    fetch_something();
    Store theirs = test::sample_store();
    theirs.journal.push_back(theirs_entry);
    c.theirs(theirs);
    const Bytes their_bytes = test::pilot_bytes_of(theirs);
    rename_over(pilot_file(), their_bytes);
    update_shared_store(c.mine);
    const Offered offered = offered_at(pilot_file());
    pilot_writes_seen = 0;
    set_atomic_write_hook(count_pilot_write);
    if (!c.both_changed.empty()) {
      const ChangedFileRead asked =
          read_changed_pilot_file(pilot_file(), offered.mark, offered.own, BothChangedAnswer::Ask);
      EXPECT_FALSE(asked.taken);
      ASSERT_EQ(asked.both_changed.size(), c.both_changed.size());
      EXPECT_EQ(asked.both_changed[0].key, c.both_changed[0]);
      EXPECT_EQ(read_bytes(pilot_file()), their_bytes) << "nothing written until the player answers";
      EXPECT_EQ(restarts, 0);
    }
    const ChangedFileRead read = read_changed_pilot_file(pilot_file(), offered.mark, offered.own, c.answer);
    set_atomic_write_hook(nullptr);
    EXPECT_TRUE(read.taken) << read.not_taken;
    EXPECT_EQ(read.carried, c.carried);
    EXPECT_EQ(pilot_writes_seen, c.carried ? 1 : 0);
    if (!c.carried) EXPECT_EQ(read_bytes(pilot_file()), their_bytes);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(last_restart_note(), c.carried ? "read-changed-carried" : "read-changed");
    const Store written = load_pilot_file(pilot_file());
    c.check(written);
    EXPECT_TRUE(lock_shared_store().record() == written) << "the record open is the file's";
    EXPECT_TRUE(set_aside_copies(pilot_file(), "other").empty()) << "nothing kept aside";
    EXPECT_FALSE(unsaved_changes());
    // The restart to come: nothing more is written meanwhile.
    save_pilot_store_and_wait(true);
    EXPECT_TRUE(load_pilot_file(pilot_file()) == written);

    reset_shared_store_for_tests();
    restarts = 0;
    std::filesystem::remove_all(data_dir());
  }
}

// This run saved an entry of its own; then another computer's save of the record, made
// from the file as this run first read it (before that save), takes the pilot file's
// place. Nothing counts as unsaved here, yet the entry is in no file but the one this
// run wrote: READ IT NOW carries it onto the file read (once: a file made from this
// run's save holds it already), and a note this run saved that the file changed
// otherwise is asked about.
TEST_F(ChangedElsewhere, ASaveMadeBeforeThisRunsOwnSavesGetsThemOnRead) {
  constexpr const char* kNote = "angel_extravaganza_4_1";
  const JournalEntry mine_entry{"Combat", "Mine", "saved here", true, ""};
  const JournalEntry theirs_entry{"Travel", "From the laptop", "written on the other computer", false, ""};
  const JournalEntry draft_entry{"Combat", "Mi", "", false, ""};
  const std::vector<JournalEntry> started = test::sample_store().journal;
  struct Case {
    const char* name;
    std::function<void()> mine;          // saved in this run, before the file came
    std::function<void(Store&)> theirs;  // the other computer's save, from the sample
    bool carried;
    std::vector<JournalEntry> journal;   // what is read, once taken
    std::vector<std::string> both_changed = {};
  };
  const auto save_entry = [&] {
    std::vector<JournalEntry> journal = started;
    journal.push_back(mine_entry);
    store_set_journal(journal);  // saved at once
  };
  const Case cases[] = {
      {"made from the first reading", save_entry, [&](Store& s) { s.journal.push_back(theirs_entry); }, true,
       {started[0], started[1], theirs_entry, mine_entry}},
      {"made from this run's save", save_entry,
       [&](Store& s) {
         s.journal.push_back(mine_entry);
         s.journal.push_back(theirs_entry);
       },
       false, {started[0], started[1], mine_entry, theirs_entry}},
      // A draft saved, then finished: the file made from the draft's save loses it.
      {"made between this run's saves",
       [&] {
         std::vector<JournalEntry> journal = started;
         journal.push_back(draft_entry);
         store_set_journal(journal);
         wait_for_pilot_saves();
         save_entry();
       },
       [&](Store& s) {
         s.journal.push_back(draft_entry);
         s.journal.push_back(theirs_entry);
       },
       true, {started[0], started[1], theirs_entry, mine_entry}},
      {"the same note saved here and changed there",
       [&] {
         update_shared_store([&](Store& s) { s.notes[kNote] = "Typed here."; });
         save_pilot_store_and_wait(false);
       },
       [&](Store& s) { s.notes[kNote] = "From the laptop."; }, false, {}, {kNote}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_with_sample();
    c.mine();
    wait_for_pilot_saves();
    ASSERT_EQ(last_save_outcome()->fault, SaveFault::None);
    Store theirs = test::sample_store();
    c.theirs(theirs);
    const Bytes their_bytes = test::pilot_bytes_of(theirs);
    rename_over(pilot_file(), their_bytes);
    ASSERT_FALSE(unsaved_changes());
    const Offered offered = offered_at(pilot_file());

    const ChangedFileRead read = read_changed_pilot_file(pilot_file(), offered.mark, offered.own, BothChangedAnswer::Ask);
    if (!c.both_changed.empty()) {
      EXPECT_FALSE(read.taken);
      ASSERT_EQ(read.both_changed.size(), c.both_changed.size());
      EXPECT_EQ(read.both_changed[0].key, c.both_changed[0]);
      EXPECT_EQ(read_bytes(pilot_file()), their_bytes) << "nothing written until the player answers";
      EXPECT_EQ(restarts, 0);
    } else {
      EXPECT_TRUE(read.taken) << read.not_taken;
      EXPECT_EQ(read.carried, c.carried);
      if (!c.carried) EXPECT_EQ(read_bytes(pilot_file()), their_bytes);
      EXPECT_EQ(load_pilot_file(pilot_file()).journal, c.journal);
      EXPECT_EQ(lock_shared_store().record().journal, c.journal);
      EXPECT_EQ(restarts, 1);
    }
    EXPECT_TRUE(set_aside_copies(pilot_file(), "other").empty()) << "nothing kept aside";

    reset_shared_store_for_tests();
    restarts = 0;
    std::filesystem::remove_all(data_dir());
  }
}

// The same file past KEEP WORKING: a save with nothing new since this run's last one
// (a feed, the way out) does not leave it as the pilot file, which would drop what this
// run saved at the next start: it is kept aside, named, and the record written. A file
// made from this run's save is left as it is.
TEST_F(ChangedElsewhere, ASaveMadeBeforeThisRunsOwnSavesIsNotLeftAsThePilotFile) {
  const JournalEntry mine_entry{"Combat", "Mine", "saved here", true, ""};
  const JournalEntry theirs_entry{"Travel", "From the laptop", "written on the other computer", false, ""};
  struct Case {
    const char* name;
    bool from_this_runs_save;
    bool another_record = false;  // a file of another record is left, as any is with nothing new
  };
  for (const Case c : {Case{"made from the first reading", false}, Case{"made from this run's save", true},
                       Case{"another record's", false, true}}) {
    SCOPED_TRACE(c.name);
    start_with_sample();
    std::vector<JournalEntry> journal = test::sample_store().journal;
    journal.push_back(mine_entry);
    store_set_journal(journal);
    wait_for_pilot_saves();
    Store theirs = test::sample_store();
    if (c.another_record) theirs.record_id = std::string(32, 'b');
    if (c.from_this_runs_save) theirs.journal.push_back(mine_entry);
    theirs.journal.push_back(theirs_entry);
    const Bytes their_bytes = test::pilot_bytes_of(theirs);
    rename_over(pilot_file(), their_bytes);
    fetch_something();

    save_pilot_store_and_wait(true);  // POWER
    const std::vector<std::filesystem::path> kept = set_aside_copies(pilot_file(), "other");
    if (c.from_this_runs_save || c.another_record) {
      EXPECT_EQ(last_save_outcome()->fault, SaveFault::LeftAsIs);
      EXPECT_EQ(read_bytes(pilot_file()), their_bytes) << "byte for byte";
      EXPECT_TRUE(kept.empty());
    } else {
      EXPECT_EQ(last_save_outcome()->fault, SaveFault::None);
      EXPECT_EQ(load_pilot_file(pilot_file()).journal, journal);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(read_bytes(kept[0]), their_bytes) << "byte for byte";
      ASSERT_EQ(kept_aside_files().size(), 1u);
      EXPECT_NE(kept_aside_files()[0].what.find("another save of this same record"), std::string::npos);
    }
    EXPECT_FALSE(unsaved_changes());

    reset_shared_store_for_tests();
    std::filesystem::remove_all(data_dir());
  }
}

// The same file past KEEP WORKING with the disk full: the save that would keep it aside
// fails, and what this run saved is then in no file. The way out says so (the record
// counts as unsaved) instead of closing on it; once there is room, the save goes on.
TEST_F(ChangedElsewhere, AFailedSaveOverASaveMadeBeforeThisRunsOwnSavesIsUnsaved) {
  start_with_sample();
  std::vector<JournalEntry> journal = test::sample_store().journal;
  journal.push_back({"Combat", "Mine", "saved here", true, ""});
  store_set_journal(journal);
  wait_for_pilot_saves();
  Store theirs = test::sample_store();
  theirs.journal.push_back({"Travel", "From the laptop", "written on the other computer", false, ""});
  const Bytes their_bytes = test::pilot_bytes_of(theirs);
  rename_over(pilot_file(), their_bytes);

  set_write_fault_hook([](const std::filesystem::path&) { return ENOSPC; });
  save_pilot_store_and_wait(true);  // POWER
  set_write_fault_hook(nullptr);
  ASSERT_NE(last_save_outcome()->fault, SaveFault::None);
  EXPECT_EQ(read_bytes(pilot_file()), their_bytes);
  EXPECT_TRUE(unsaved_changes()) << "the entry saved here is in no file";

  save_pilot_store_and_wait(true);
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::None);
  EXPECT_EQ(load_pilot_file(pilot_file()).journal, journal);
  ASSERT_EQ(set_aside_copies(pilot_file(), "other").size(), 1u);
  EXPECT_FALSE(unsaved_changes());
}

// READ IT NOW takes nothing from a file that is no longer the one offered: changed
// again since, or kept aside by a save of this run that came first.
TEST_F(ChangedElsewhere, AFileNoLongerTheOneOfferedIsNotRead) {
  start_with_sample();
  another_computers_save_over(pilot_file());
  const Offered first = offered_at(pilot_file());
  const Bytes again = another_computers_save_over(pilot_file());
  const ChangedFileRead changed = read_changed_pilot_file(pilot_file(), first.mark, first.own, BothChangedAnswer::Ask);
  EXPECT_FALSE(changed.taken);
  EXPECT_TRUE(changed.gone);
  EXPECT_EQ(changed.not_taken, "it changed again since it was offered");
  EXPECT_EQ(read_bytes(pilot_file()), again);

  const Offered second = offered_at(pilot_file());
  store_set_journal({{"Combat", "Mine", "written here", true, ""}});  // saved at once: the file kept aside
  const ChangedFileRead kept = read_changed_pilot_file(pilot_file(), second.mark, second.own, BothChangedAnswer::Ask);
  EXPECT_FALSE(kept.taken);
  EXPECT_TRUE(kept.gone);
  ASSERT_EQ(set_aside_copies(pilot_file(), "other").size(), 1u);
  EXPECT_EQ(read_bytes(set_aside_copies(pilot_file(), "other")[0]), again);
  EXPECT_EQ(load_pilot_file(pilot_file()).journal.size(), 1u) << "this run's record, as saved";
  EXPECT_EQ(restarts, 0);
}

}  // namespace
}  // namespace korva
