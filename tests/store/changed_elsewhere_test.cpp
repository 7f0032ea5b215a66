// A pilot file changed by something else under the running program (another
// computer's newer save renamed into place by a sync tool, a file that arrives after
// an empty start, a same-size change whose time reads as before) stays the pilot file
// byte for byte while nothing of the player's waits to be saved: what the feeds
// fetched never goes over it, nor does an empty record. Once the player changes
// something, that file is kept aside and named, and the save goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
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
// share unmounted, the folder renamed away): no save makes it anew, which would hide
// the record under the empty mount point or beside the folder the player renamed.
// Nothing is written, the folder is named missing, and what the player changed stays
// unsaved; once the folder is back, the next save writes there.
TEST_F(ChangedElsewhere, AFolderGoneUnderTheRunningProgramIsNotMadeAnew) {
  const std::filesystem::path stick = scratch() / "media" / "stick";
  const std::filesystem::path file = stick / "Sync" / "pilot.korva";
  const std::filesystem::path pulled = scratch() / "media" / "pulled";
  struct Case {
    const char* name;
    bool players_change;
  };
  for (const Case c : {Case{"an idle window", false}, Case{"with a change of the player's", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(file.parent_path());
    test::write_text(data_dir() / "store_location.txt", file.string());
    start_with_sample();
    const Bytes read = read_bytes(file);
    std::filesystem::rename(stick, pulled);
    if (c.players_change) {
      store_set_journal({{"Combat", "Mine", "written while the stick was out", true, ""}});
    } else {
      fetch_something();
    }

    save_pilot_store_and_wait(true);  // POWER
    EXPECT_FALSE(std::filesystem::exists(stick)) << "no folder made where the stick was";
    const std::optional<SaveOutcome> last = last_save_outcome();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fault, SaveFault::Folder);
    EXPECT_EQ(last->error, ENOENT);
    EXPECT_NE(last->reason.find(file.parent_path().string() + " is missing"), std::string::npos) << last->reason;
    EXPECT_EQ(unsaved_changes(), c.players_change);

    std::filesystem::rename(pulled, stick);  // plugged in again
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

}  // namespace
}  // namespace korva
