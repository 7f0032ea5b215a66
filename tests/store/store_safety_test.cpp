// What keeps the pilot's record from being lost or hidden: one process per data
// folder, a temporary file of its own for every write, a file that cannot be read
// now never written over, a linked pilot file written through to its target, and
// failures named by their cause.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <thread>

#include "platform/instance_lock.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store_fixture.h"

namespace korva {
namespace {

using test::read_bytes;
using test::sample_store;
using test::set_aside_copies;
using Bytes = std::vector<std::uint8_t>;

class StoreSafety : public test::StoreTest {
 protected:
  void TearDown() override {
    set_read_hook(nullptr);
    set_write_fault_hook(nullptr);
    set_lock_fault_hook(nullptr);
    release_local_data();
    test::StoreTest::TearDown();
  }
  void save_sample() {
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    reset_shared_store_for_tests();
  }
};

// Runs `child` in a forked process and returns its exit code.
int in_child(const std::function<int()>& child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StoreSafety, ASecondProcessOnTheSameDataIsRefused) {
  ASSERT_EQ(claim_local_data().result, Claim::Claimed);
  EXPECT_EQ(claim_local_data().result, Claim::Claimed) << "this process again";
  const pid_t me = ::getpid();
  EXPECT_EQ(in_child([&] {
              const StoreClaim other = claim_local_data();
              return other.result == Claim::InUse && other.holder == me ? 0 : 1;
            }),
            0);
  const std::string text = already_running_text(
      StoreClaim{.result = Claim::InUse, .pilot_path = pilot_file(), .holder = me, .holder_is_us = true});
  EXPECT_TRUE(text.starts_with("KORVA-DB is already running with the pilot file " + pilot_file().string()))
      << text;

  // Another data folder whose location file names the same pilot file is refused too.
  const auto shared = scratch() / "synced" / "pilot.korva";
  ASSERT_TRUE(move_pilot_store(shared));
  EXPECT_EQ(in_child([&] {
              ::setenv("XDG_DATA_HOME", (scratch() / "other-xdg").c_str(), 1);
              set_pilot_store_location(shared);
              return claim_local_data().result == Claim::InUse ? 0 : 1;
            }),
            0);
  // Once this process lets go, another may start.
  release_local_data();
  EXPECT_EQ(in_child([] { return claim_local_data().result == Claim::Claimed ? 0 : 1; }), 0);
}

// A second start finds the first from the lock itself and asks only that process to
// come forward: a process that does not hold the lock is never signalled (a pid
// used again would otherwise be hit), and the holder takes the request without
// ending.
TEST_F(StoreSafety, OnlyTheLocksHolderIsAskedToComeForward) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    listen_for_come_forward();
    char c = claim_local_data().result == Claim::Claimed ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
    // Until the request comes (a generous limit only ends a hung test).
    for (int i = 0; i < 120000; ++i) {
      if (take_come_forward_request()) ::_exit(0);
      ::usleep(1000);
    }
    ::_exit(1);
  }
  // A bystander of the same executable that holds nothing, ended by the signal's default.
  const pid_t bystander = ::fork();
  if (bystander == 0) {
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const StoreClaim second = claim_local_data();
  ASSERT_EQ(second.result, Claim::InUse);
  EXPECT_EQ(second.holder, holder);
  EXPECT_FALSE(ask_to_come_forward(bystander, second.held));
  EXPECT_TRUE(ask_to_come_forward(holder, second.held));
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder took the request and went on";
  ::kill(bystander, SIGKILL);
  ASSERT_EQ(::waitpid(bystander, &status, 0), bystander);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the bystander was never signalled";
  ::close(ready[0]);
  ::close(ready[1]);
}

// Whether every folder above `tree` lets another user through.
bool others_may_reach(const std::filesystem::path& tree) {
  std::error_code ec;
  for (auto p = tree.parent_path(); !p.empty(); p = p.parent_path()) {
    if ((std::filesystem::status(p, ec).permissions() & std::filesystem::perms::others_exec) ==
        std::filesystem::perms::none)
      return false;
    if (p == p.root_path()) break;
  }
  return true;
}

// Runs as a user who does not own the scratch files: as root, the user "nobody"
// (root opens every file, so another user's file means nothing to it).
bool become_other_user(const std::filesystem::path& tree) {
  if (::geteuid() != 0) return true;
  constexpr uid_t nobody = 65534;
  return others_may_reach(tree) && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

// The tests that run a child as another user. As root their scratch tree is a fresh
// folder of its own under a folder every user may pass through (the temporary
// folder), since the checkout's may lie where only its owner may enter (root's
// home, a 0700 folder); it goes with the test. When no such folder can be made, or
// that user cannot be had, the test is skipped and says why. scratch(), data_dir()
// and pilot_file() name that tree here.
class StoreSafetyAsOtherUser : public StoreSafety {
 protected:
  void SetUp() override {
    StoreSafety::SetUp();
    tree_ = StoreSafety::scratch();
    if (::geteuid() != 0) return;
    std::error_code ec;
    for (const std::filesystem::path& base : {std::filesystem::temp_directory_path(ec), std::filesystem::path("/tmp")}) {
      std::string made = (base / "korva-other-user-XXXXXX").string();
      if (base.empty() || !others_may_reach(base / "x") || ::mkdtemp(made.data()) == nullptr) continue;
      open_tree_ = made;
      break;
    }
    if (open_tree_.empty()) GTEST_SKIP() << "no folder that another user may reach could be made in the temporary folder";
    std::filesystem::permissions(open_tree_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    tree_ = open_tree_;
    ::setenv("XDG_DATA_HOME", (tree_ / "xdg").c_str(), 1);
    ::setenv("HOME", (tree_ / "home").c_str(), 1);
    if (in_child([&] { return become_other_user(tree_) ? 0 : 1; }) != 0)
      GTEST_SKIP() << "the user nobody (65534) cannot be had here, or cannot reach " << tree_;
  }
  void TearDown() override {
    StoreSafety::TearDown();
    std::error_code ec;
    if (!open_tree_.empty()) std::filesystem::remove_all(open_tree_, ec);
  }
  const std::filesystem::path& scratch() const { return tree_; }
  std::filesystem::path data_dir() const { return tree_ / "xdg" / "korva-db"; }
  std::filesystem::path pilot_file() const { return data_dir() / "pilot.korva"; }

 private:
  std::filesystem::path open_tree_;  // made here, removed here
  std::filesystem::path tree_;
};

void give_tree_to_other_user(const std::filesystem::path& tree, const std::filesystem::path& except) {
  if (::geteuid() != 0) return;
  [[maybe_unused]] int r = ::chown(tree.c_str(), 65534, 65534);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
    if (entry.path() != except) r = ::chown(entry.path().c_str(), 65534, 65534);
}

// A lock file this user cannot open (left by a run under another user, or a folder
// in its place) still leaves one writer: the data folder itself is locked, so the
// first start holds the data and the second is refused. A data folder this user
// cannot even read gives no lock at all: nothing is saved, and the reason is kept
// for the window, until the lock can be had.
TEST_F(StoreSafetyAsOtherUser, ALockFileThatCannotBeOpenedStillLeavesOneWriter) {
  const auto lock_file = data_dir() / kDataFolderLockName;
  enum class Foreign { Folder, OtherUsersFile };
  for (const Foreign kind : {Foreign::Folder, Foreign::OtherUsersFile}) {
    std::filesystem::remove_all(data_dir());
    std::filesystem::create_directories(data_dir());
    if (kind == Foreign::Folder) {
      std::filesystem::create_directory(lock_file);
    } else {
      test::write_text(lock_file, "");
      std::filesystem::permissions(lock_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      if (::geteuid() != 0) std::filesystem::permissions(lock_file, std::filesystem::perms::none);
      give_tree_to_other_user(scratch(), lock_file);
    }
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t first = ::fork();
    if (first == 0) {
      char c = become_other_user(scratch()) && claim_local_data().result == Claim::Claimed ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
      n = ::read(go[0], &c, 1);
      ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << "the first start holds the data";
    EXPECT_EQ(in_child([&] {
                if (!become_other_user(scratch())) return 2;
                const StoreClaim second = claim_local_data();
                return second.result == Claim::InUse && second.holder == first ? 0 : 1;
              }),
              0)
        << "the second start is refused and knows the first";
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::waitpid(first, nullptr, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  }

  // No lock at all: the data folder cannot be read.
  std::filesystem::remove_all(data_dir());
  std::filesystem::create_directories(data_dir());
  give_tree_to_other_user(scratch(), {});
  EXPECT_EQ(in_child([&] {
              if (!become_other_user(scratch())) return 2;
              std::filesystem::permissions(data_dir(), std::filesystem::perms::owner_write |
                                                           std::filesystem::perms::owner_exec);
              const StoreClaim claim = claim_local_data();
              if (claim.result != Claim::Unlocked || !local_data_unlocked()) return 3;
              lock_shared_store().slot() = sample_store();
              save_pilot_store_and_wait(true);
              const std::optional<SaveOutcome> refused = last_save_outcome();
              if (!refused || refused->fault != SaveFault::NoLock || !unsaved_changes()) return 4;
              if (std::filesystem::exists(pilot_file())) return 5;
              // Nor is anything erased: another process may be using the files.
              test::write_text(data_dir() / "notes.json", "{}");
              if (erase_record(true).empty() || !std::filesystem::exists(data_dir() / "notes.json")) return 8;
              // Readable again: the next save takes the lock first, then writes.
              std::filesystem::permissions(data_dir(), std::filesystem::perms::owner_all);
              save_pilot_store_and_wait(true);
              const std::optional<SaveOutcome> saved = last_save_outcome();
              if (!saved || saved->fault != SaveFault::None || local_data_unlocked()) return 6;
              return std::filesystem::exists(pilot_file()) ? 0 : 7;
            }),
            0);
}

// An erase never removes a lock this process holds: until the restart lets go,
// another start finds the data in use, not a fresh lock file beside the old one.
TEST_F(StoreSafety, AnEraseLeavesTheLocksItHolds) {
  const auto outside = scratch() / "synced" / "pilot.korva";
  ASSERT_EQ(claim_local_data().result, Claim::Claimed);
  ASSERT_TRUE(move_pilot_store(outside));
  for (const bool everything : {false, true}) {
    SCOPED_TRACE(everything ? "everything" : "the pilot's part");
    erase_record(everything);
    EXPECT_TRUE(std::filesystem::exists(data_dir() / kDataFolderLockName));
    EXPECT_TRUE(std::filesystem::exists(outside.string() + ".lock"));
    EXPECT_EQ(in_child([] { return claim_local_data().result == Claim::InUse ? 0 : 1; }), 0);
    reset_shared_store_for_tests();
  }
  EXPECT_EQ(test::folder_names(data_dir()), (std::vector<std::string>{kDataFolderLockName, "pilot.korva.lock"}));
}

TEST_F(StoreSafety, AMoveToAPlaceAnotherProcessKeepsIsRefused) {
  ASSERT_EQ(claim_local_data().result, Claim::Claimed);
  const auto theirs = scratch() / "theirs" / "pilot.korva";
  std::filesystem::create_directories(theirs.parent_path());
  // Another process holds that place (the lock is the child's until it is told to go).
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_DATA_HOME", (scratch() / "other-xdg").c_str(), 1);
    set_pilot_store_location(theirs);
    const bool claimed = claim_local_data().result == Claim::Claimed;
    char c = claimed ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
    n = ::read(go[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  lock_shared_store().record() = sample_store();
  std::string why;
  EXPECT_FALSE(move_pilot_store(theirs, &why));
  EXPECT_EQ(why, "another KORVA-DB is running with the pilot file there");
  EXPECT_FALSE(std::filesystem::exists(theirs));
  EXPECT_EQ(pilot_store_path(), pilot_file());
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(move_pilot_store(theirs, &why)) << why;
}

// A process that runs `take` (true: what it takes is had) and holds what it took
// until told to go.
struct HeldClaim {
  pid_t pid = -1;
  bool claimed = false;
  int go[2] = {-1, -1};

  explicit HeldClaim(const std::function<bool()>& take) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      char c = take() ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = ::write(ready[1], &c, 1);
      n = ::read(go[0], &c, 1);
      ::_exit(0);
    }
    char c = 0;
    claimed = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // A claim of a program whose data folder is `xdg`'s, and whose location file names
  // `pilot` (nothing: its own data folder's file).
  HeldClaim(const std::filesystem::path& xdg, const std::optional<std::filesystem::path>& pilot)
      : HeldClaim([&] {
          ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
          if (pilot) set_pilot_store_location(*pilot);
          return claim_local_data().result == Claim::Claimed;
        }) {}
  ~HeldClaim() {
    if (pid > 0) {
      [[maybe_unused]] ssize_t n = ::write(go[1], "x", 1);
      ::waitpid(pid, nullptr, 0);
    }
    for (int fd : go)
      if (fd >= 0) ::close(fd);
  }
};

// What a sync tool does to a lock file it carries: the other computer's copy renamed
// over this one's.
void rename_over(const std::filesystem::path& file) {
  const std::filesystem::path incoming = file.string() + ".sync-incoming";
  test::write_text(incoming, "");
  std::filesystem::rename(incoming, file);
}

std::filesystem::path g_no_name_locks_in;
int no_name_locks(const std::filesystem::path& object) { return object == g_no_name_locks_in ? ENOLCK : 0; }

// A sync tool renames the other computer's copy of the lock file over this one's:
// this run's lock file is one no other program reaches any more, yet a second
// program (its own data folder naming the same pilot file) is still refused, by the
// lock on the file's name in its folder; another player's pilot file in that folder
// is not. The next save locks the lock file that now stands there, so an older
// version, which locks only that file, is kept out again; when one took it meanwhile,
// nothing more is written while it holds it. Where the file system keeps no name
// locks (a network share), that save is what refuses the second program again.
TEST_F(StoreSafety, ALockFileRenamedOverStillLeavesOneWriter) {
  const std::filesystem::path synced = scratch() / "synced";
  const std::filesystem::path shared = synced / "pilot.korva";
  const std::filesystem::path lock = synced / "pilot.korva.lock";
  const std::filesystem::path other_xdg = scratch() / "other-xdg";
  const auto second_program = [&](const std::filesystem::path& pilot) {
    return in_child([&] {
      ::setenv("XDG_DATA_HOME", other_xdg.c_str(), 1);
      set_pilot_store_location(pilot);
      const StoreClaim claim = claim_local_data();
      if (claim.result == Claim::Claimed) return 1;
      return claim.result == Claim::InUse && claim.holder == ::getppid() && claim.holder_is_us ? 0 : 2;
    });
  };
  struct Case {
    const char* what;
    LockFaultHook faults;
    bool refused_before_the_save;
  };
  g_no_name_locks_in = synced;
  for (const Case& c : {Case{"name locks", nullptr, true}, Case{"a file system without name locks", no_name_locks, false}}) {
    SCOPED_TRACE(c.what);
    for (const auto& tree : {scratch() / "xdg", synced, other_xdg}) std::filesystem::remove_all(tree);
    std::filesystem::create_directories(synced);
    set_lock_fault_hook(c.faults);
    set_pilot_store_location(shared);
    ASSERT_EQ(claim_local_data().result, Claim::Claimed);
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    ASSERT_EQ(last_save_outcome()->fault, SaveFault::None) << last_save_outcome()->reason;

    rename_over(lock);
    if (c.refused_before_the_save) {
      EXPECT_EQ(second_program(shared), 0) << "a second program on the pilot file";
      EXPECT_EQ(second_program(synced / "other.korva"), 1) << "another player's pilot file in that folder";
    }
    update_shared_store([](Store& s) { s.location = "Amarr"; });
    save_pilot_store_and_wait(true);
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::None) << last_save_outcome()->reason;
    EXPECT_EQ(second_program(shared), 0) << "after the save";

    rename_over(lock);
    {
      const HeldClaim older([&] {
        static LockAttempt kept;  // the child's own, until it ends
        kept = take_instance_lock(lock);
        return kept.result == LockTake::Taken;
      });
      ASSERT_TRUE(older.claimed);
      const Bytes before = read_bytes(shared);
      update_shared_store([](Store& s) { s.location = "Dodixie"; });
      save_pilot_store_and_wait(true);
      EXPECT_EQ(last_save_outcome()->fault, SaveFault::InUse);
      EXPECT_TRUE(read_bytes(shared) == before) << "nothing written over the older version's saves";
    }
    save_pilot_store_and_wait(true);
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::None) << "the older version has gone";
    EXPECT_EQ(load_pilot_file(shared).location, "Dodixie");
    set_lock_fault_hook(nullptr);
    release_local_data();
    reset_shared_store_for_tests();
  }
}

off_t one_byte(std::string_view) { return 4096; }

// Two files in one folder are two files: a second program on another pilot file in
// the folder of this one's (its name in other case where the folder keeps case, or a
// name whose lock falls on the same byte of the folder, as two names whose hashes
// collide) is not refused. The same file by another name (a hard link, a link, a link
// to its folder) is, and is told the file the running program has open, by its path.
TEST_F(StoreSafety, TwoFilesInOneFolderAreTwoAndOneFileByTwoNamesIsOne) {
  const std::filesystem::path synced = scratch() / "synced";
  const std::filesystem::path shared = synced / "pilot.korva";
  struct Case {
    const char* what;
    std::filesystem::path path;
    bool refused;
  };
  const Case cases[] = {
      {"the name in other case", synced / "PILOT.korva", false},
      {"another name", synced / "other.korva", false},
      {"a hard link to the file", synced / "hard.korva", true},
      {"a link to the file", synced / "link.korva", true},
      {"a link to its folder", scratch() / "synced-link" / "pilot.korva", true},
  };
  struct HookGoes {
    ~HookGoes() { set_name_byte_hook(nullptr); }
  } goes;
  for (const NameByteHook bytes : {NameByteHook{nullptr}, NameByteHook{one_byte}}) {
    SCOPED_TRACE(bytes == nullptr ? "the names' own bytes" : "every name on one byte");
    for (const auto& tree : {scratch() / "xdg", scratch() / "other-xdg", synced, scratch() / "synced-link"})
      std::filesystem::remove_all(tree);
    std::filesystem::create_directories(synced);
    std::filesystem::create_directory_symlink(synced, scratch() / "synced-link");
    set_name_byte_hook(bytes);
    set_pilot_store_location(shared);
    ASSERT_EQ(claim_local_data().result, Claim::Claimed);
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    if (std::filesystem::exists(synced / "PILOT.korva")) GTEST_SKIP() << "this folder ignores case";
    std::filesystem::create_hard_link(shared, synced / "hard.korva");
    std::filesystem::create_symlink("pilot.korva", synced / "link.korva");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(in_child([&] {
                  ::setenv("XDG_DATA_HOME", (scratch() / "other-xdg").c_str(), 1);
                  set_pilot_store_location(c.path);
                  const StoreClaim claim = claim_local_data();
                  if (claim.result == Claim::Claimed) return 1;
                  if (claim.result != Claim::InUse || claim.holder != ::getppid()) return 2;
                  const std::string named = "KORVA-DB is already running with the pilot file " + shared.string() + " (";
                  return already_running_text(claim).starts_with(named) ? 0 : 3;
                }),
                c.refused ? 0 : 1);
    }
    release_local_data();
    reset_shared_store_for_tests();
  }
}

// A run held for want of a lock keeps its data folder's lock when a later claim (a
// held save's) finds the pilot file's place taken by another program meanwhile: no
// third start can take this data folder.
TEST_F(StoreSafety, ARunWithoutALockKeepsItsDataFolderWhenThePlaceIsTaken) {
  std::filesystem::create_directories(data_dir());
  const std::filesystem::path usb = scratch() / "usb";
  // A folder where the pilot file's lock file should be: no lock can be had there.
  std::filesystem::create_directories(usb / "pilot.korva.lock");
  ASSERT_EQ(write_pilot_file(Store{}, usb / "pilot.korva"), SaveFault::None);
  set_pilot_store_location(usb / "pilot.korva");
  ASSERT_EQ(claim_local_data().result, Claim::Unlocked);
  std::filesystem::remove(usb / "pilot.korva.lock");
  const HeldClaim other(scratch() / "other-xdg", usb / "pilot.korva");
  ASSERT_TRUE(other.claimed);
  store_set_journal({{"k", "t", "b", false, ""}});
  save_pilot_store_and_wait(true);
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::NoLock);
  EXPECT_EQ(in_child([&] { return take_folder_lock(data_dir()).result == LockTake::HeldElsewhere ? 0 : 1; }), 0)
      << "this data folder is still this run's";
}

// Two programs with their own data folders on one pilot file that lies in the data
// folder of one of them: whichever starts second is refused, in both orders, and the
// second is refused a move onto the first one's file (REPLACE IT included).
TEST_F(StoreSafety, TwoDataFoldersOnOnePilotFileLeaveOneWriter) {
  const std::filesystem::path other_xdg = scratch() / "flatpak-xdg";
  std::filesystem::create_directories(data_dir());
  {
    SCOPED_TRACE("the file's own program first");
    ASSERT_EQ(claim_local_data().result, Claim::Claimed);
    EXPECT_EQ(in_child([&] {
                ::setenv("XDG_DATA_HOME", other_xdg.c_str(), 1);
                set_pilot_store_location(pilot_file());
                const StoreClaim second = claim_local_data();
                return second.result == Claim::InUse && second.holder == ::getppid() ? 0 : 1;
              }),
              0);
    // The other program, on a file of its own, is told to move onto this one's.
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);
    const Bytes ours = read_bytes(pilot_file());
    EXPECT_EQ(in_child([&] {
                ::setenv("XDG_DATA_HOME", other_xdg.c_str(), 1);
                std::filesystem::remove(store_location_path());
                if (claim_local_data().result != Claim::Claimed) return 2;
                reset_shared_store_for_tests();
                lock_shared_store().slot() = Store{};
                const PilotMove move = move_pilot_store_to(pilot_file(), true);
                return !move.moved && move.why == kPlaceInUse ? 0 : 1;
              }),
              0);
    EXPECT_EQ(read_bytes(pilot_file()), ours);
    EXPECT_TRUE(set_aside_copies(pilot_file(), "replaced").empty());
    release_local_data();
  }
  {
    SCOPED_TRACE("the other program first");
    const HeldClaim other(other_xdg, pilot_file());
    ASSERT_TRUE(other.claimed);
    const StoreClaim mine = claim_local_data();
    EXPECT_EQ(mine.result, Claim::InUse);
    EXPECT_EQ(mine.holder, other.pid);
  }
}

// The pilot file named by another path that reaches it (a linked folder, another
// spelling) is still this program's own: a move there is a save in place, with no
// copy kept aside as another file, and the lock stays held, so another program on
// the file is still refused.
TEST_F(StoreSafety, ThePilotFileByAnotherPathIsStillThisProgramsOwn) {
  std::filesystem::create_directories(data_dir());
  const std::filesystem::path linked = scratch() / "linked";
  std::filesystem::create_directory_symlink(data_dir(), linked);
  const struct {
    const char* what;
    std::filesystem::path path;
  } cases[] = {
      {"through a linked folder", linked / "pilot.korva"},
      {"spelt another way", data_dir() / ".." / "korva-db" / "." / "pilot.korva"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data_dir());
    std::filesystem::create_directories(data_dir());
    save_sample();
    ASSERT_EQ(claim_local_data().result, Claim::Claimed);
    load_shared_pilot_store();
    const PilotMove move = move_pilot_store_to(c.path, false);
    EXPECT_TRUE(move.moved) << move.why;
    EXPECT_EQ(in_child([&] {
                ::setenv("XDG_DATA_HOME", (scratch() / "flatpak-xdg").c_str(), 1);
                set_pilot_store_location(pilot_file());
                return claim_local_data().result == Claim::InUse ? 0 : 1;
              }),
              0);
    update_shared_store([](Store& s) { s.notes["after"] = "the move"; });
    save_pilot_store_and_wait(true);
    ASSERT_TRUE(last_save_outcome().has_value());
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::None) << last_save_outcome()->reason;
    EXPECT_TRUE(set_aside_copies(pilot_file(), "other").empty());
    EXPECT_TRUE(kept_aside_files().empty());
    release_local_data();
    reset_shared_store_for_tests();
  }
}

// Two writers that share no lock (two processes on one file, as before the lock)
// still never rename each other's bytes: every write lands whole, none fails for
// want of its temporary file, and the file always holds one whole write.
TEST_F(StoreSafety, RacingWritersNeverLeaveAPartOrAnEmptyFile) {
  const auto target = data_dir() / "pilot.korva";
  std::filesystem::create_directories(data_dir());
  const Bytes a(256 * 1024, 'a'), b(256 * 1024, 'b');
  ASSERT_EQ(write_file_atomically(target, temp_store_path(target), a).step, AtomicWrite::Done);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, failed{0};
  std::thread reader([&] {
    while (!stop) {
      const Bytes now = read_bytes(target);
      if (now != a && now != b) ++bad;
    }
  });
  auto writer = [&](const Bytes& bytes) {
    for (int i = 0; i < 150; ++i)
      if (write_file_atomically(target, temp_store_path(target), bytes).step != AtomicWrite::Done) ++failed;
  };
  std::thread w1(writer, std::cref(a)), w2(writer, std::cref(b));
  w1.join();
  w2.join();
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(failed, 0) << "a write lost its temporary file to the other writer";
  const Bytes last = read_bytes(target);
  EXPECT_TRUE(last == a || last == b);
  EXPECT_EQ(test::folder_names(data_dir()), std::vector<std::string>{"pilot.korva"}) << "no temporary file left";
}

int g_read_error = 0;
int failing_read(const std::filesystem::path& path) {
  return path.filename() == "pilot.korva" ? g_read_error : 0;
}

// A file that cannot be read now (a network home folder, a disk waking up, access
// denied) is left exactly as it is: never set aside, never replaced by the empty
// record, not even by POWER's forced save, until it is read or the player starts afresh.
TEST_F(StoreSafety, AFileThatCannotBeReadNowIsNeverWrittenOver) {
  for (const int error : {EIO, EACCES, EPERM}) {
    SCOPED_TRACE(error);
    save_sample();
    const Bytes intact = read_bytes(pilot_file());
    g_read_error = error;
    set_read_hook(failing_read);
    EXPECT_TRUE(load_shared_pilot_store() == Store{});
    const PilotFileStatus status = pilot_file_status();
    EXPECT_EQ(status.state, PilotRead::CannotRead);
    EXPECT_EQ(status.why, error_cause_text(error));
    EXPECT_TRUE(pilot_file_on_hold());
    // The run goes on: the journal changes, the autosave and POWER's forced save run.
    store_set_journal({{"k", "t", "b", false, ""}});
    save_pilot_store(false);
    save_pilot_store_and_wait(true);
    EXPECT_EQ(read_bytes(pilot_file()), intact);
    EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
    EXPECT_TRUE(unsaved_changes());
    ASSERT_TRUE(last_save_outcome().has_value());
    EXPECT_EQ(last_save_outcome()->fault, SaveFault::NotRead);

    // Still failing: trying again changes nothing. Readable again: this run's entry
    // goes onto the record read, which is written before the program restarts with it.
    EXPECT_FALSE(retry_pilot_file_read().read);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(read_bytes(pilot_file()), intact);
    set_read_hook(nullptr);
    EXPECT_TRUE(retry_pilot_file_read().carried);
    EXPECT_EQ(restarts, 1);
    Store expected = sample_store();
    expected.journal.push_back({"k", "t", "b", false, ""});
    const Store written = load_pilot_file(pilot_file());
    EXPECT_EQ(written.journal, expected.journal);
    EXPECT_TRUE(written.notes == expected.notes);
    EXPECT_TRUE(lock_shared_store().record() == written);
    reset_shared_store_for_tests();
    restarts = 0;
  }
}

TEST_F(StoreSafety, StartingAfreshKeepsTheUnreadFileAside) {
  save_sample();
  const Bytes intact = read_bytes(pilot_file());
  g_read_error = EIO;
  set_read_hook(failing_read);
  load_shared_pilot_store();
  set_read_hook(nullptr);
  const std::optional<std::filesystem::path> kept = start_pilot_file_afresh();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(read_bytes(*kept), intact);
  EXPECT_EQ(pilot_file_status().state, PilotRead::SetAside);
  EXPECT_EQ(pilot_file_status().kept_as, *kept);
  store_set_journal({{"k", "t", "b", false, ""}});
  wait_for_pilot_saves();
  EXPECT_FALSE(unsaved_changes());
  EXPECT_EQ(load_pilot_store().journal.size(), 1u);
}

TEST_F(StoreSafety, AFileThatDoesNotOpenIsKeptAsideOnlyByStartingAfresh) {
  test::write_bytes(pilot_file(), Bytes(64, 9));
  EXPECT_TRUE(load_shared_pilot_store() == Store{});
  const PilotFileStatus held = pilot_file_status();
  EXPECT_EQ(held.state, PilotRead::CannotRead);
  EXPECT_TRUE(held.does_not_open);
  EXPECT_EQ(held.path, pilot_file());
  EXPECT_TRUE(pilot_file_on_hold());
  EXPECT_TRUE(set_aside_copies(pilot_file(), "unreadable").empty());
  ASSERT_TRUE(start_pilot_file_afresh().has_value());
  const PilotFileStatus status = pilot_file_status();
  EXPECT_EQ(status.state, PilotRead::SetAside);
  ASSERT_EQ(set_aside_copies(pilot_file(), "unreadable"), std::vector<std::filesystem::path>{status.kept_as});
  EXPECT_EQ(read_bytes(status.kept_as), Bytes(64, 9));
  EXPECT_FALSE(pilot_file_on_hold()) << "its place is free: saves go on";
}

// A player who links the pilot file into a synced folder keeps the link, and the
// link's target keeps getting the saves.
TEST_F(StoreSafety, ALinkedPilotFileIsWrittenThroughToItsTarget) {
  struct Case {
    const char* name;
    std::filesystem::path link_text;  // what the link holds
  };
  const auto synced = scratch() / "synced";
  for (const Case& c : {Case{"absolute link", synced / "pilot.korva"}, Case{"relative link", "../../synced/pilot.korva"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data_dir());
    std::filesystem::remove_all(synced);
    std::filesystem::create_directories(data_dir());
    std::filesystem::create_directories(synced);
    std::filesystem::create_symlink(c.link_text, pilot_file());
    lock_shared_store().slot() = sample_store();
    save_pilot_store_and_wait(true);  // the target does not exist yet: the save makes it
    ASSERT_TRUE(std::filesystem::is_symlink(pilot_file()));
    EXPECT_EQ(std::filesystem::read_symlink(pilot_file()), c.link_text);
    ASSERT_TRUE(std::filesystem::is_regular_file(synced / "pilot.korva"));
    update_shared_store([](Store& s) { s.location = "Amarr"; });
    save_pilot_store_and_wait(true);
    EXPECT_TRUE(std::filesystem::is_symlink(pilot_file()));
    EXPECT_EQ(load_pilot_file(synced / "pilot.korva").location, "Amarr");
    EXPECT_EQ(test::folder_names(synced), std::vector<std::string>{"pilot.korva"});
    EXPECT_EQ(test::folder_names(data_dir()), std::vector<std::string>{"pilot.korva"});
    reset_shared_store_for_tests();
    EXPECT_EQ(load_pilot_store().location, "Amarr");
  }
}

int g_write_error = 0;
int failing_write(const std::filesystem::path&) { return g_write_error; }

TEST_F(StoreSafety, FailedSavesNameTheirCause) {
  struct Case {
    int error;
    const char* cause;
  };
  save_sample();
  const Bytes intact = read_bytes(pilot_file());
  set_write_fault_hook(failing_write);
  for (const Case& c : {Case{ENOSPC, "the disk is full"}, Case{EDQUOT, "the disk is full"},
                        Case{EROFS, "the folder is read-only"}, Case{EACCES, "permission denied"},
                        Case{EPERM, "permission denied"}, Case{ENOENT, "the folder is missing"}}) {
    SCOPED_TRACE(c.cause);
    g_write_error = c.error;
    update_shared_store([](Store& s) {
      s.location = "Dodixie";
      s.notes["Dodixie"] += "x";  // a change of the player's own: a note
    });
    save_pilot_store_and_wait(true);
    const std::optional<SaveOutcome> last = last_save_outcome();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->error, c.error);
    EXPECT_EQ(last->reason, std::string("the temporary file could not be written: ") + c.cause);
    EXPECT_TRUE(unsaved_changes());
    EXPECT_EQ(read_bytes(pilot_file()), intact);
  }
  set_write_fault_hook(nullptr);
  save_pilot_store_and_wait(true);
  EXPECT_FALSE(unsaved_changes());
  EXPECT_EQ(load_pilot_store().location, "Dodixie");
}

// A pilot file that links into a folder not made yet: the folder is made before the
// lock is taken beside the file, so the first save writes it. A folder that cannot be
// made is named with the cause, in the claim and in every save refused meanwhile; a
// move to another folder still goes ahead, and from there the saves go through.
TEST_F(StoreSafety, ThePilotFilesFolderIsMadeBeforeItsLockOrNamedWhenItCannotBe) {
  std::filesystem::create_directories(data_dir());
  const auto real = scratch() / "elsewhere" / "sub" / "real.korva";
  std::filesystem::create_symlink(real, pilot_file());
  const StoreClaim claimed = claim_local_data();
  ASSERT_EQ(claimed.result, Claim::Claimed) << claimed.unlocked.why;
  lock_shared_store().slot() = sample_store();
  save_pilot_store_and_wait(true);
  ASSERT_EQ(last_save_outcome()->fault, SaveFault::None) << last_save_outcome()->reason;
  EXPECT_TRUE(load_pilot_file(real) == sample_store());
  EXPECT_TRUE(std::filesystem::is_symlink(pilot_file()));
  release_local_data();

  std::filesystem::remove(pilot_file());
  test::write_text(scratch() / "blocker", "a file where a folder should be");
  std::filesystem::create_symlink(scratch() / "blocker" / "sub" / "real.korva", pilot_file());
  const StoreClaim claim = claim_local_data();
  ASSERT_EQ(claim.result, Claim::Unlocked);
  const std::string why = "the pilot file's folder " + (scratch() / "blocker" / "sub").string() + " cannot be made in " +
                          scratch().string() + ": a file stands where a folder should be";
  EXPECT_EQ(claim.unlocked.why, why);
  EXPECT_EQ(claim.unlocked.put_right, scratch());
  EXPECT_EQ(claim.unlocked.error, ENOTDIR);
  EXPECT_FALSE(claim.unlocked.data_folder);
  store_set_journal({{"k", "t", "b", false, ""}});
  save_pilot_store_and_wait(true);
  ASSERT_EQ(last_save_outcome()->fault, SaveFault::NoLock);
  EXPECT_EQ(last_save_outcome()->reason, "no lock could be had on the app's local data, so nothing is written: " + why);

  std::string refused;
  ASSERT_TRUE(move_pilot_store(scratch() / "usb" / "pilot.korva", &refused)) << refused;
  EXPECT_FALSE(local_data_unlocked()) << "the move had the lock: no save waits for it any more";
  store_set_journal({{"k2", "t", "b", false, ""}});
  save_pilot_store_and_wait(true);
  EXPECT_EQ(last_save_outcome()->fault, SaveFault::None) << last_save_outcome()->reason;
  EXPECT_FALSE(local_data_unlocked());
  EXPECT_EQ(load_pilot_file(scratch() / "usb" / "pilot.korva").journal.size(), 1u);
}

// Something that is no file where the lock file beside a pilot file the player chose
// should be (a folder, a link a sync tool brought) is named as what to put right: the
// folder itself takes its lock.
TEST_F(StoreSafety, ALockFileThatIsNoFileIsNamedNotItsFolder) {
  const auto place = scratch() / "Sync";
  const auto lock_file = place / "pilot.korva.lock";
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* cause;
  };
  const Case cases[] = {
      {"a folder", [&] { std::filesystem::create_directories(lock_file); },
       "a folder stands where the file should be"},
      {"a link", [&] { std::filesystem::create_symlink(place / "elsewhere.lock", lock_file); },
       "a link stands where the file should be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(place);
    std::filesystem::create_directories(data_dir());
    test::write_text(store_location_path(), (place / "pilot.korva").string());
    c.plant();
    const StoreClaim claim = claim_local_data();
    ASSERT_EQ(claim.result, Claim::Unlocked);
    EXPECT_EQ(claim.unlocked.why, "the pilot file's lock file " + lock_file.string() + " cannot be locked: " + c.cause);
    EXPECT_EQ(claim.unlocked.paths, std::vector<std::filesystem::path>{lock_file});
    release_local_data();
    std::filesystem::remove_all(place);
  }
}

// A folder this user may not make (another user's folder above it) names the folder
// to put right, the nearest one there is, beside the one that cannot be made. (A
// link at the data folder's own place is written through, its folder made at start;
// a place the player chose is never made unasked: PilotFile's missing-place test.)
TEST_F(StoreSafetyAsOtherUser, AFolderThatCannotBeMadeNamesWhereItWasToBeMade) {
  const auto shared = scratch() / "shared";  // root's, readable by all, writable by root only
  std::filesystem::create_directories(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
  std::filesystem::create_directories(data_dir());
  const auto place = shared / "new" / "deeper";
  std::filesystem::create_symlink(place / "pilot.korva", pilot_file());
  give_tree_to_other_user(scratch(), shared);
  if (::geteuid() != 0 && ::access(shared.c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write there";
  EXPECT_EQ(in_child([&] {
              if (!become_other_user(scratch())) return 2;
              const StoreClaim claim = claim_local_data();
              if (claim.result != Claim::Unlocked) return 3;
              const std::string why = "the pilot file's folder " + place.string() + " cannot be made in " +
                                      shared.string() + ": permission denied";
              if (claim.unlocked.why != why) return 4;
              if (claim.unlocked.put_right != shared || claim.unlocked.error != EACCES) return 5;
              const std::vector<std::filesystem::path> paths{place, shared};
              return claim.unlocked.paths == paths ? 0 : 6;
            }),
            0);
}

// A lock held by a process that runs another program is said as such: which program
// and which file, never "KORVA-DB is already running".
TEST_F(StoreSafety, ALockHeldByAnotherProgramIsNeverCalledKorvaDb) {
  std::filesystem::create_directories(data_dir());
  int exec_done[2];
  ASSERT_EQ(::pipe2(exec_done, O_CLOEXEC), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const int fd = ::open(data_dir().c_str(), O_RDONLY | O_DIRECTORY);  // kept across the exec
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    ::execl("/bin/sleep", "sleep", "600", nullptr);
    [[maybe_unused]] ssize_t n = ::write(exec_done[1], "x", 1);
    ::_exit(2);
  }
  ::close(exec_done[1]);
  char c = 0;
  ASSERT_EQ(::read(exec_done[0], &c, 1), 0) << "the lock's holder runs sleep now";
  ::close(exec_done[0]);
  const StoreClaim claim = claim_local_data();
  const std::string text = already_running_text(claim);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ASSERT_EQ(claim.result, Claim::InUse);
  EXPECT_EQ(claim.holder, other);
  EXPECT_FALSE(claim.holder_is_us);
  EXPECT_EQ(claim.held_path, data_dir());
  EXPECT_EQ(text, "KORVA-DB cannot keep the pilot file " + pilot_file().string() +
                                             ": another program (sleep, process " + std::to_string(other) +
                                             ") holds the lock on " + data_dir().string() +
                                             ". Close that program, then start KORVA-DB again.");
}

// A folder this user may not write, where the pilot file lies, is said to be that,
// not missing (the lock file that could not be made is not there to open either).
TEST_F(StoreSafetyAsOtherUser, AFolderThisUserMayNotWriteIsNotCalledMissing) {
  const auto place = scratch() / "theirs";
  std::filesystem::create_directories(place);
  std::filesystem::create_directories(data_dir());
  test::write_text(store_location_path(), (place / "pilot.korva").string());
  give_tree_to_other_user(scratch(), place);
  if (::geteuid() != 0) std::filesystem::permissions(place, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(in_child([&] {
              if (!become_other_user(scratch())) return 2;
              const StoreClaim claim = claim_local_data();
              if (claim.result != Claim::Unlocked) return 3;
              return claim.unlocked.why == "the pilot file's folder " + place.string() +
                                               " cannot be locked: permission denied" &&
                             claim.unlocked.error == EACCES
                         ? 0
                         : 4;
            }),
            0);
  std::filesystem::permissions(place, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace korva
