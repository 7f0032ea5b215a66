// The program renames, moves and removes only what is its own: a folder a link leads
// to, another pilot's file, a file it could not read and a player's file with a
// name like its own all stay where and as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "store/kept_files.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::folder_names;
using test::sample_store;
using test::set_aside_copies;

class OwnFiles : public test::StoreTest {
 protected:
  // A folder of the player's: photos and notes.
  std::filesystem::path players_folder() {
    const auto dir = scratch() / "home" / "photos";
    test::write_text(dir / "holiday.jpg", "a photo");
    test::write_text(dir / "notes.txt", "my notes");
    return dir;
  }
  void expect_players_folder_intact(const std::filesystem::path& dir) {
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"holiday.jpg", "notes.txt"}));
    EXPECT_EQ(test::read_text(dir / "holiday.jpg"), "a photo");
    EXPECT_EQ(test::read_text(dir / "notes.txt"), "my notes");
  }
  // A pilot file holding `record` at `path`, written as the program writes it.
  void write_pilot(const std::filesystem::path& path, const Store& record) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(write_pilot_file(record, path), SaveFault::None);
  }
};

// A folder where the pilot file should be, at a place that is not the data folder's
// own (through a link, or at a custom location), is never renamed or removed: through
// a link the pilot file goes on hold, POWER writes nothing, START AFRESH and both
// erases leave it; a location file that names it is not used.
TEST_F(OwnFiles, AFolderAtAPlaceOfThePlayersIsLeftExactlyAsItIs) {
  struct Case {
    const char* name;
    bool by_link;  // pilot.korva in the data folder links to it; else the location file names it
  };
  for (const Case& c : {Case{"a link to a folder", true}, Case{"a folder at a custom place", false}}) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path photos = players_folder();
    std::filesystem::create_directories(data_dir());
    if (c.by_link) {
      std::filesystem::create_symlink(photos, pilot_file());
    } else {
      test::write_text(store_location_path(), photos.string());
    }
    EXPECT_TRUE(load_shared_pilot_store() == Store{});
    if (!c.by_link) {
      // Named by the location file, a folder is no place for a pilot file: the location
      // file is not used (and says so), the default takes the saves.
      EXPECT_EQ(pilot_file_status().path, pilot_file());
      EXPECT_NE(last_store_location().unused.find("a folder, not a file"), std::string::npos)
          << last_store_location().unused;
      store_set_journal({{"k", "t", "b", false, ""}});
      save_pilot_store_and_wait(true);  // POWER
      EXPECT_FALSE(unsaved_changes());
      erase_record(true, set_aside_files_elsewhere());  // RESET DEVICE, every offered file ticked
      expect_players_folder_intact(photos);
      reset_shared_store_for_tests();
      std::filesystem::remove_all(scratch() / "home");
      std::filesystem::remove_all(data_dir());
      continue;
    }
    const PilotFileStatus status = pilot_file_status();
    EXPECT_TRUE(status.cannot_set_aside) << "starting afresh is not offered";
    EXPECT_EQ(status.state, PilotRead::CannotRead);
    EXPECT_NE(status.why.find("a folder, not a file"), std::string::npos) << status.why;
    EXPECT_NE(status.why.find(photos.string()), std::string::npos) << "names where the link leads";
    EXPECT_TRUE(pilot_file_on_hold());
    expect_players_folder_intact(photos);

    store_set_journal({{"k", "t", "b", false, ""}});
    save_pilot_store_and_wait(true);  // POWER
    expect_players_folder_intact(photos);
    EXPECT_TRUE(unsaved_changes());

    EXPECT_FALSE(start_pilot_file_afresh().has_value());
    EXPECT_TRUE(pilot_file_on_hold()) << "nothing was set aside, so the hold stays";
    EXPECT_NE(pilot_file_status().afresh_refused.find("never moves"), std::string::npos)
        << pilot_file_status().afresh_refused;
    expect_players_folder_intact(photos);

    erase_record(false);  // DELETE RECORD
    expect_players_folder_intact(photos);
    reset_shared_store_for_tests();
    load_shared_pilot_store();
    erase_record(true, set_aside_files_elsewhere());  // RESET DEVICE, every offered file ticked
    expect_players_folder_intact(photos);
    EXPECT_TRUE(std::filesystem::exists(photos.parent_path())) << "nothing around it goes either";

    reset_shared_store_for_tests();
    std::filesystem::remove_all(scratch() / "home");
    std::filesystem::remove_all(data_dir());
  }
}

// At the pilot file's own place in the data folder a folder may be renamed aside, as
// any unusable file there is; the erases then name it and leave it whole.
TEST_F(OwnFiles, AFolderAtTheDataFoldersOwnPlaceIsSetAsideAndNeverRemoved) {
  test::write_text(pilot_file() / "keep.txt", "kept");
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  const PilotFileStatus status = pilot_file_status();
  ASSERT_EQ(status.state, PilotRead::SetAside);
  EXPECT_EQ(test::read_text(status.kept_as / "keep.txt"), "kept");

  const std::vector<EraseLeftover> left = erase_record(true);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].path, status.kept_as);
  EXPECT_EQ(test::read_text(status.kept_as / "keep.txt"), "kept");
}

// Another pilot's file found where the pilot file was moved is kept aside; neither
// DELETE RECORD nor RESET DEVICE removes it unless the player ticks it by name.
TEST_F(OwnFiles, AnotherPilotsFileSetAsideByAMoveOutlivesBothErases) {
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  Store theirs;
  theirs.location = "Dodixie";
  theirs.notes["m1"] = "their note";
  const std::filesystem::path target = scratch() / "home" / "Sync" / "pilot.korva";
  write_pilot(target, theirs);
  const Bytes their_bytes = test::read_bytes(target);

  const PilotMove move = move_pilot_store_to(target, true);
  ASSERT_TRUE(move.moved) << move.why;
  ASSERT_EQ(test::read_bytes(move.kept_as), their_bytes);

  EXPECT_TRUE(erase_record(false).empty());  // DELETE RECORD
  EXPECT_EQ(test::read_bytes(move.kept_as), their_bytes);
  EXPECT_EQ(set_aside_files_elsewhere(), std::vector<std::filesystem::path>{move.kept_as});
  EXPECT_TRUE(erase_record(true).empty());  // RESET DEVICE, nothing ticked
  EXPECT_EQ(test::read_bytes(move.kept_as), their_bytes);
  EXPECT_FALSE(std::filesystem::exists(target)) << "this record's own file went";
}

// A move onto something that is no file changes nothing, even when told to replace.
TEST_F(OwnFiles, AMoveOntoAFolderIsRefused) {
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  const std::filesystem::path photos = players_folder();
  const std::filesystem::path link = scratch() / "home" / "pilot.korva";
  std::filesystem::create_symlink(photos, link);
  for (const std::filesystem::path& target : {photos, link}) {
    SCOPED_TRACE(target.string());
    const PilotMove move = move_pilot_store_to(target, true);
    EXPECT_FALSE(move.moved);
    EXPECT_NE(move.why.find("folder"), std::string::npos) << move.why;
    expect_players_folder_intact(photos);
    EXPECT_EQ(pilot_store_path(), pilot_file());
  }
}

int g_disk_error = 0;
int failing_pilot_file(const std::filesystem::path& path) {
  return path.filename() == "pilot.korva" ? g_disk_error : 0;
}

// With every read and rename of the pilot file failing, START AFRESH cannot set it
// aside: the hold stays, the player is told why, and once the disk is back no save
// has written the empty record over it.
TEST_F(OwnFiles, StartingAfreshWhileEveryRenameFailsKeepsTheHold) {
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  const Bytes intact = test::read_bytes(pilot_file());
  g_disk_error = EIO;
  set_read_hook(failing_pilot_file);
  set_rename_fault_hook(failing_pilot_file);
  load_shared_pilot_store();
  ASSERT_TRUE(pilot_file_on_hold());

  EXPECT_FALSE(start_pilot_file_afresh().has_value());
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_EQ(pilot_file_status().state, PilotRead::CannotRead);
  EXPECT_EQ(pilot_file_status().afresh_refused, "it could not be set aside: " + error_cause_text(EIO));

  store_set_journal({{"k", "t", "b", false, ""}});
  set_read_hook(nullptr);
  set_rename_fault_hook(nullptr);  // the disk is back
  save_pilot_store_and_wait(true);
  EXPECT_EQ(test::read_bytes(pilot_file()), intact);
  EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
  EXPECT_TRUE(load_pilot_file(pilot_file()) == sample_store());
}

// A file that could not be read is never taken for this record's copy: the record
// may move elsewhere, and neither erase removes the file left unread.
TEST_F(OwnFiles, AFileThatCouldNotBeReadOutlivesAMoveAndBothErases) {
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  reset_shared_store_for_tests();
  const Bytes intact = test::read_bytes(pilot_file());
  g_disk_error = EIO;
  set_read_hook(failing_pilot_file);
  load_shared_pilot_store();
  ASSERT_TRUE(pilot_file_on_hold());
  set_read_hook(nullptr);  // readable again, but this run never read it

  const std::filesystem::path elsewhere = scratch() / "home" / "usb" / "pilot.korva";
  ASSERT_TRUE(move_pilot_store(elsewhere));
  EXPECT_TRUE(former_pilot_places().empty());
  for (const bool everything : {false, true}) {
    const std::vector<EraseLeftover> left = erase_record(everything);
    ASSERT_EQ(left.size(), 1u) << erase_leftovers_text(left);
    EXPECT_EQ(left[0].path, pilot_file()) << "named as left";
    EXPECT_EQ(test::read_bytes(pilot_file()), intact);
  }
}

// The file left unread is named as what the next start reads wherever that start
// reads it (the place the location file names, or after RESET DEVICE the data
// folder's own), so the restart is never said to go on without it.
TEST_F(OwnFiles, AFileLeftUnreadByAnEraseIsSaidToBeReadNextWhereItIs) {
  const struct {
    const char* what;
    bool moved;  // the record went elsewhere first: only RESET DEVICE brings the start back to it
    bool everything;
    bool read_next;
  } cases[] = {
      {"DELETE RECORD", false, false, true},
      {"RESET DEVICE", false, true, true},
      {"DELETE RECORD after a move", true, false, false},
      {"RESET DEVICE after a move", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_shared_store_for_tests();
    std::filesystem::remove_all(scratch() / "xdg");
    std::filesystem::remove_all(scratch() / "home" / "usb");
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    reset_shared_store_for_tests();
    g_disk_error = EIO;
    set_read_hook(failing_pilot_file);
    load_shared_pilot_store();
    ASSERT_TRUE(pilot_file_on_hold());
    set_read_hook(nullptr);
    if (c.moved) ASSERT_TRUE(move_pilot_store(scratch() / "home" / "usb" / "pilot.korva"));
    const std::vector<EraseLeftover> left = erase_record(c.everything);
    ASSERT_EQ(left.size(), 1u) << erase_leftovers_text(left);
    EXPECT_EQ(left[0].read_next, c.read_next) << left[0].why;
    EXPECT_EQ(erase_leftovers_text(left).ends_with("restart to go on with it as the pilot file."), c.read_next)
        << erase_leftovers_text(left);
  }
}

// A link is written through to where it leads, that folder made when missing; a save
// that cannot make it names the folder written to, not the link.
TEST_F(OwnFiles, ALinkIntoAMissingFolderIsSavedThroughAndNamedInFailures) {
  std::filesystem::create_directories(data_dir());
  const std::filesystem::path target = scratch() / "home" / "Sync" / "korva" / "main.korva";
  std::filesystem::create_symlink(target, pilot_file());
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  ASSERT_EQ(last_save_outcome()->fault, SaveFault::None) << last_save_outcome()->reason;
  EXPECT_TRUE(load_pilot_file(target) == sample_store());
  EXPECT_TRUE(std::filesystem::is_symlink(pilot_file()));

  std::filesystem::remove(pilot_file());
  test::write_text(scratch() / "home" / "blocked", "a file where a folder should be");
  const std::filesystem::path blocked = scratch() / "home" / "blocked" / "main.korva";
  std::filesystem::create_symlink(blocked, pilot_file());
  save_pilot_store_and_wait(true);
  ASSERT_EQ(last_save_outcome()->fault, SaveFault::Folder);
  EXPECT_EQ(last_save_outcome()->path, blocked);
}

// Cuts the save short in a child process, as a crash would: the temporary file is
// written and flushed, and the process ends before it replaces the pilot file.
void cut_a_save_short(const std::filesystem::path& pilot) {
  const pid_t child = ::fork();
  if (child == 0) {
    set_temp_written_hook([](const std::filesystem::path&) { ::_exit(0); });
    write_pilot_file(sample_store(), pilot);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save reached its temporary file";
}

// The temporary file of a save through a link is named from the file it leads to
// and lies beside it; the clean-up at start and the erase find it there, and a
// player's file named like one stays.
TEST_F(OwnFiles, ASaveCutShortBesideALinkedFileIsCleanedUpAndNothingElse) {
  const std::filesystem::path synced = scratch() / "home" / "Sync";
  std::filesystem::create_directories(data_dir());
  std::filesystem::create_symlink(synced / "main.korva", pilot_file());
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  const std::vector<std::string> players = {"main.korva.tmp.backup", "main.korva.tmp.0123456789abcdeg",
                                            "pilot.korva.tmp.backup"};
  for (const std::string& name : players) test::write_text(synced / name, "mine");
  test::write_text(data_dir() / "pilot.korva.tmp.backup", "mine");
  auto names_but = [&](const std::filesystem::path& dir, std::vector<std::string> drop) {
    std::vector<std::string> names = folder_names(dir);
    std::erase_if(names, [&](const std::string& n) { return std::find(drop.begin(), drop.end(), n) != drop.end(); });
    return names;
  };

  cut_a_save_short(pilot_file());
  const std::vector<std::filesystem::path> left = pilot_temp_files(pilot_file());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].parent_path(), synced);
  EXPECT_TRUE(left[0].filename().string().starts_with("main.korva.tmp."));
  EXPECT_TRUE(load_pilot_file(left[0]) == sample_store()) << "a full copy of the record";

  // The start's clean-up.
  ASSERT_EQ(claim_local_data().result, Claim::Claimed);
  release_local_data();
  EXPECT_FALSE(std::filesystem::exists(left[0]));
  // The erase.
  cut_a_save_short(pilot_file());
  ASSERT_EQ(pilot_temp_files(pilot_file()).size(), 1u);
  EXPECT_TRUE(erase_record(false).empty());
  EXPECT_TRUE(pilot_temp_files(pilot_file()).empty());

  for (const std::string& name : players) EXPECT_EQ(test::read_text(synced / name), "mine") << name;
  EXPECT_EQ(test::read_text(data_dir() / "pilot.korva.tmp.backup"), "mine");
  EXPECT_EQ(names_but(synced, players), (std::vector<std::string>{"main.korva", "main.korva.lock"}));
}

TEST(TempFileNames, OnlyTheNamesAWriteMakesAreTemporaryFiles) {
  const std::filesystem::path temp = "/d/pilot.korva.tmp";
  struct Case {
    std::string name;
    bool temporary;
  };
  for (const Case& c : {Case{unique_temp_name(temp), true}, Case{"pilot.korva.tmp", true},
                        Case{"pilot.korva.tmp.backup", false}, Case{"pilot.korva.tmp.Ab3dE9", false},
                        Case{"pilot.korva.tmp.0123456789ABCDEF", false}, Case{"pilot.korva.tmp.0123456789abcde", false},
                        Case{"other.korva.tmp.0123456789abcdef", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_temp_file_name(c.name, temp), c.temporary);
  }
  EXPECT_NE(unique_temp_name(temp), unique_temp_name(temp));
}

// Only the names set_aside gives are the app's set-aside files: a player's file that
// merely begins alike is theirs (RESET DEVICE lists it apart, no start counts it).
TEST_F(OwnFiles, OnlyTheNamesSetAsideGivesAreSetAsideFiles) {
  std::filesystem::create_directories(data_dir());
  test::write_text(pilot_file(), "x");
  const std::optional<std::filesystem::path> made = set_aside(pilot_file(), kOtherSuffix);
  ASSERT_TRUE(made);
  struct Case {
    std::string name;
    bool aside;
  };
  for (const Case& c : {Case{made->filename().string(), true}, Case{"pilot.korva.unreadable-20240601T140501Z", true},
                        Case{"pilot.korva.replaced-20240601T140501Z-2", true},
                        Case{"pilot.korva.other-20240601T140501Z-999", true}, Case{"pilot.korva.other-junk", false},
                        Case{"pilot.korva.other-20240601T140501Z.bak", false},
                        Case{"pilot.korva.other-20240601T140501Z-", false},
                        Case{"pilot.korva.other-20240601T140501Z-1000", false},
                        Case{"pilot.korva.other-2024061T140501Z", false}, Case{"pilot.korva.other-", false},
                        Case{"pilot.korva.kept-20240601T140501Z", false},
                        Case{"main.korva.other-20240601T140501Z", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_set_aside_name(c.name, "pilot.korva"), c.aside);
  }
}

// The kept files found on disk, and which of them could be opened instead of the
// pilot file: a pilot file kept as another's or as replaced, never one kept as
// unreadable (even one that opens now), nor a file that is no pilot file.
TEST_F(OwnFiles, KeptFilesAreFoundWithWhetherTheyOpen) {
  std::filesystem::create_directories(data_dir());
  const Bytes record = test::pilot_bytes_of(sample_store());
  struct Case {
    std::string name;
    bool pilot_file;
    bool opens;
  };
  const Case cases[] = {
      {"pilot.korva.other-20240601T140501Z", true, true},
      {"pilot.korva.replaced-20240501T140501Z", true, true},
      {"pilot.korva.replaced-20240401T140501Z", false, false},
      {"pilot.korva.other-20240301T140501Z", false, false},
      {"pilot.korva.unreadable-20240201T140501Z", true, false},
  };
  for (const Case& c : cases) {
    if (c.pilot_file) {
      test::write_bytes(data_dir() / c.name, record);
    } else {
      test::write_text(data_dir() / c.name, "a photo");
    }
  }
  std::filesystem::create_symlink(data_dir() / cases[0].name, data_dir() / "pilot.korva.other-20240101T140501Z");
  const std::vector<KeptFile> found = find_kept_files(pilot_file(), data_dir());
  ASSERT_EQ(found.size(), std::size(cases)) << "a link is no kept file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = std::find_if(found.begin(), found.end(), [&](const KeptFile& f) { return f.path.filename() == c.name; });
    ASSERT_NE(it, found.end());
    EXPECT_EQ(it->opens, c.opens);
  }
}

// A sync tool's hundreds of large kept files cost the look a few bytes each: a large
// one is judged by its first bytes (a sealed pilot file's beginning opens, another
// key's or other bytes do not), a small one is opened whole (a tag that fails does
// not open), and no file is read whole; a pipe under a kept name does not hold the
// look, and a pilot file named as a kept one (the location file may name it) is the
// record, never one of them.
TEST_F(OwnFiles, TheLookIntoKeptFilesReadsOnlyTheirFirstBytes) {
  std::filesystem::create_directories(data_dir());
  std::string big_text = R"({"journal":[{"text":")";
  for (std::uint32_t x = 1; big_text.size() < (3u << 20); x = x * 1103515245u + 12345u)
    big_text += static_cast<char>('a' + (x >> 16) % 26);  // hardly compresses
  big_text += R"("}]})";
  const Bytes big = test::pilot_bytes_of_json(big_text);
  ASSERT_GT(big.size(), 1u << 20);
  StoreKey other_key;
  build_store_key(other_key);
  other_key.data()[0] ^= 1;
  const std::vector<std::uint8_t> sealed_other = seal_store_envelope(big_text, other_key);
  const Bytes small = test::pilot_bytes_of(sample_store());
  Bytes small_damaged = small;
  small_damaged.back() ^= 1;
  Bytes random(big.size());
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  struct Case {
    std::string name;
    Bytes bytes;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"pilot.korva.other-20240601T140501Z", big, true},
      {"pilot.korva.other-20240501T140501Z", Bytes(big.begin(), big.end() - 1000), true},  // told when opened
      {"pilot.korva.other-20240401T140501Z", Bytes(sealed_other.begin(), sealed_other.end()), false},
      {"pilot.korva.replaced-20240301T140501Z", random, false},
      {"pilot.korva.other-20240201T140501Z", small, true},
      {"pilot.korva.other-20240101T140501Z", small_damaged, false},
  };
  std::uint64_t on_disk = 0;
  for (const Case& c : cases) {
    test::write_bytes(data_dir() / c.name, c.bytes);
    on_disk += c.bytes.size();
  }
  ASSERT_EQ(::mkfifo((data_dir() / "pilot.korva.other-20231201T140501Z").c_str(), 0600), 0);
  // The location file names a kept name as the pilot file: that file is the record.
  const std::filesystem::path named_kept = data_dir() / "pilot.korva.other-20231101T140501Z";
  test::write_bytes(named_kept, small);

  const std::optional<std::uint64_t> before = test::bytes_read_by_process();
  const std::vector<KeptFile> found = find_kept_files(named_kept, data_dir());
  const std::optional<std::uint64_t> after = test::bytes_read_by_process();
  ASSERT_EQ(found.size(), cases.size()) << "no pipe, and not the pilot file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto it = std::find_if(found.begin(), found.end(), [&](const KeptFile& f) { return f.path.filename() == c.name; });
    ASSERT_NE(it, found.end());
    EXPECT_EQ(it->opens, c.opens);
  }
  EXPECT_EQ(list_kept_files(named_kept, data_dir()).size(), cases.size());
  if (before && after) {
    // The small ones whole and a few bytes of each large one (the folder's listing
    // aside): nothing near one large file.
    EXPECT_LT(*after - *before, 2 * small.size() + (256u << 10)) << "of " << on_disk << " bytes on disk";
  }
}

// Removing a kept file removes that one regular file, only while it is still what
// was listed: never a link put under its name nor what that leads to, never a folder,
// never another file renamed over it or one written to since; nothing else goes.
TEST_F(OwnFiles, AKeptFileIsRemovedOnlyWhileItIsWhatWasListed) {
  const std::filesystem::path kept_name = "pilot.korva.other-20240601T140501Z";
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& kept, const std::filesystem::path& players)> since;
    bool removed;
    std::string why;
  };
  const Case cases[] = {
      {"as listed", [](const auto&, const auto&) {}, true, ""},
      {"gone already", [](const auto& kept, const auto&) { std::filesystem::remove(kept); }, true, ""},
      {"a link to the player's file put under its name",
       [](const auto& kept, const auto& players) {
         std::filesystem::remove(kept);
         std::filesystem::create_symlink(players, kept);
       },
       false, "what stands under its name now is not a file"},
      {"a folder put under its name",
       [](const auto& kept, const auto&) {
         std::filesystem::remove(kept);
         std::filesystem::create_directory(kept);
         test::write_text(kept / "inside.txt", "kept");
       },
       false, "what stands under its name now is not a file"},
      {"another file renamed over it",
       [](const auto& kept, const auto&) {
         test::write_text(kept.string() + ".new", "another computer's save");
         std::filesystem::rename(kept.string() + ".new", kept);
       },
       false, "another file stands under its name now"},
      {"written to since",
       [](const auto& kept, const auto&) { std::ofstream(kept, std::ios::app) << " and more"; },
       false, "it was written to since it was listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data_dir());
    std::filesystem::create_directories(data_dir());
    test::write_text(pilot_file(), "the record");
    const std::filesystem::path kept = data_dir() / kept_name;
    test::write_text(kept, "kept aside");
    const std::filesystem::path players = scratch() / "photo.jpg";
    test::write_text(players, "a photo");
    const std::vector<KeptFile> found = find_kept_files(pilot_file(), data_dir());
    ASSERT_EQ(found.size(), 1u);
    c.since(kept, players);
    const std::vector<std::string> others_before = folder_names(data_dir());
    const KeptRemoval removal = remove_kept_file(found.front());
    EXPECT_EQ(removal.removed, c.removed);
    EXPECT_EQ(removal.why, c.why);
    EXPECT_EQ(removal.path, kept);
    std::error_code ec;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(kept, ec)), !c.removed);
    EXPECT_EQ(test::read_text(players), "a photo");
    EXPECT_EQ(test::read_text(pilot_file()), "the record");
    std::vector<std::string> others_after = folder_names(data_dir());
    if (c.removed && others_before.size() > others_after.size()) others_after.push_back(kept_name.string());
    std::sort(others_after.begin(), others_after.end());
    EXPECT_EQ(others_after, others_before) << "nothing else went";
  }
  // Only a name the app gives its kept files is ever removed.
  test::write_text(scratch() / "notes.txt", "mine");
  struct stat st {};
  ASSERT_EQ(::lstat((scratch() / "notes.txt").c_str(), &st), 0);
  const KeptRemoval notes = remove_kept_file(KeptFile{.path = scratch() / "notes.txt",
                                                      .reason = std::string(kOtherSuffix),
                                                      .device = st.st_dev,
                                                      .inode = st.st_ino,
                                                      .size = static_cast<std::uint64_t>(st.st_size)});
  EXPECT_FALSE(notes.removed);
  EXPECT_TRUE(std::filesystem::exists(scratch() / "notes.txt"));

  // The drive it lay on taken out (its folder gone): not removed, and not told so.
  const std::filesystem::path stick = scratch() / "media" / "STICK";
  test::write_text(stick / kept_name, "kept aside");
  const std::vector<KeptFile> on_stick = find_kept_files(stick / "pilot.korva", stick);
  ASSERT_EQ(on_stick.size(), 1u);
  std::filesystem::rename(stick, scratch() / "media" / "STICK-out");
  const KeptRemoval pulled = remove_kept_file(on_stick.front());
  EXPECT_FALSE(pulled.removed);
  EXPECT_EQ(pulled.why, "the folder is missing");
  EXPECT_EQ(test::read_text(scratch() / "media" / "STICK-out" / kept_name), "kept aside");
}

// A file far larger than any record is judged by its size and set aside, never read
// whole into memory.
TEST_F(OwnFiles, AHugeFileIsSetAsideByItsSize) {
  std::filesystem::create_directories(data_dir());
  const int fd = ::open(pilot_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);  // 1 GiB, sparse
  ::close(fd);
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  const PilotFileStatus status = pilot_file_status();
  ASSERT_EQ(status.state, PilotRead::SetAside);
  EXPECT_EQ(status.why, "it is 1024 MB, larger than any pilot file");
  EXPECT_EQ(std::filesystem::file_size(status.kept_as), 1ull << 30);
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
}

}  // namespace
}  // namespace korva
