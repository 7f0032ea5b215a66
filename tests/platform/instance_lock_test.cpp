// The instance lock's holder, as the system's lock list names it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_lock.h"
#include "support/paths.h"

namespace korva {
namespace {

// The lock list names the lock by the device of the file system and the inode; on
// btrfs fstat gives the subvolume's device, so only the inode matches and the holder
// is the process that has the very object open. Waiting requests, shared and POSIX
// locks are no holder.
TEST(LockHolder, FoundInTheLockListAlsoWhereItNamesAnotherDevice) {
  const LockedObject object{.device = makedev(0, 0x2d), .inode = 5678};  // as fstat gives it
  static pid_t opener = 0;
  const OpensObject opens = [](pid_t pid, const LockedObject&) { return pid == opener; };
  struct Case {
    const char* name;
    const char* list;
    pid_t opens_it;  // the process that has the object open
    pid_t holder;
  };
  for (const Case& c : {
           Case{"the same device", "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5678 0 EOF\n", 0, 1234},
           Case{"btrfs: the file system's device", "1: FLOCK  ADVISORY  WRITE 1234 00:1f:5678 0 EOF\n", 1234, 1234},
           Case{"the same inode in another subvolume, not open there",
                "1: FLOCK  ADVISORY  WRITE 1234 00:1f:5678 0 EOF\n", 0, 0},
           Case{"two subvolumes with that inode",
                "1: FLOCK  ADVISORY  WRITE 1111 00:1f:5678 0 EOF\n2: FLOCK  ADVISORY  WRITE 2222 00:1f:5678 0 EOF\n",
                2222, 2222},
           Case{"a request still waiting", "1: -> FLOCK  ADVISORY  WRITE 999 00:2d:5678 0 EOF\n", 999, 0},
           Case{"a shared lock", "1: FLOCK  ADVISORY  READ  1234 00:2d:5678 0 EOF\n", 1234, 0},
           Case{"a POSIX lock", "1: POSIX  ADVISORY  WRITE 1234 00:2d:5678 0 EOF\n", 1234, 0},
           Case{"another inode", "1: FLOCK  ADVISORY  WRITE 1234 00:2d:5679 0 EOF\n", 1234, 0},
           Case{"no list", "", 1234, 0},
       }) {
    SCOPED_TRACE(c.name);
    opener = c.opens_it;
    EXPECT_EQ(lock_holder_in(c.list, object, opens), c.holder);
  }
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { [[maybe_unused]] int r = ::pipe(fd); }
  ~Pipe() { close_end(0), close_end(1); }
  void close_end(int end) {
    if (fd[end] >= 0) ::close(fd[end]);
    fd[end] = -1;
  }
};

// A process that takes the lock on `name` in `folder` once the gate opens (for all of
// them at once: its writing end closes) and holds what it took until `go` closes; it
// answers 'T' when it took the lock, 'H' when it found it held, 'F' when it failed.
pid_t name_lock_child(const std::filesystem::path& folder, const char* name, Pipe& gate, Pipe& answers, Pipe& go) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    gate.close_end(1);
    go.close_end(1);
    char c = 0;
    [[maybe_unused]] ssize_t n = ::read(gate.fd[0], &c, 1);
    const LockAttempt attempt = take_name_lock(folder, name);
    c = attempt.result == LockTake::Taken ? 'T' : attempt.result == LockTake::HeldElsewhere ? 'H' : 'F';
    n = ::write(answers.fd[1], &c, 1);
    n = ::read(go.fd[0], &c, 1);
    ::_exit(0);
  }
  return pid;
}

// A process that holds the lock on `name` in `folder` from its start until end().
struct HeldName {
  Pipe gate, answers, go;
  pid_t pid = -1;
  HeldName(const std::filesystem::path& folder, const char* name) {
    gate.close_end(1);  // open at once
    pid = name_lock_child(folder, name, gate, answers, go);
  }
  ~HeldName() { end(); }
  // Its answer once it tried: 'T' when it holds the lock.
  char answer() {
    char c = 0;
    return ::read(answers.fd[0], &c, 1) == 1 ? c : 0;
  }
  void end() {
    go.close_end(1);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// An empty file, as a start leaves its lock file.
void make_file(const std::filesystem::path& file) {
  std::FILE* made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
}

// Every name's lock on one byte of the folder, as two names whose hashes collide.
off_t one_byte(std::string_view) { return 4096; }

// The lock on a name in a folder keeps out the file that name is: the very name and
// another name of the same file (a hard link), and no other file, not one whose name
// differs only in case in a folder that keeps case, nor one whose name falls on the
// same byte of the folder. It names the process that holds it and the name it holds,
// and goes with that process.
TEST(NameLock, KeepsOutThatFileOnlyAndNamesItsHolder) {
  struct Case {
    const char* name;
    bool held;
  };
  const Case cases[] = {
      {"pilot.korva", true},
      {"hard.korva", true},    // a hard link to it
      {"PILOT.korva", false},  // another file where the folder keeps case
      {"other.korva", false},
  };
  struct HookGoes {
    ~HookGoes() { set_name_byte_hook(nullptr); }
  } goes;
  for (const NameByteHook bytes : {NameByteHook{nullptr}, NameByteHook{one_byte}}) {
    SCOPED_TRACE(bytes == nullptr ? "the names' own bytes" : "every name on one byte");
    set_name_byte_hook(bytes);
    const test::TempDir dir;
    make_file(dir.path() / "pilot.korva");
    std::filesystem::create_hard_link(dir.path() / "pilot.korva", dir.path() / "hard.korva");
    struct stat upper {};
    if (::stat((dir.path() / "PILOT.korva").c_str(), &upper) == 0) GTEST_SKIP() << "this folder ignores case";
    HeldName held(dir.path(), "pilot.korva");
    const pid_t holder = held.pid;
    ASSERT_EQ(held.answer(), 'T');
    for (const Case& each : cases) {
      SCOPED_TRACE(each.name);
      EXPECT_EQ(name_lock_held_elsewhere(dir.path(), each.name), each.held);
      const LockAttempt attempt = take_name_lock(dir.path(), each.name);
      if (!each.held) {
        EXPECT_EQ(attempt.result, LockTake::Taken);
        continue;
      }
      EXPECT_EQ(attempt.result, LockTake::HeldElsewhere);
      EXPECT_EQ(attempt.holder, holder);
      EXPECT_EQ(attempt.held_name, "pilot.korva");
      EXPECT_EQ(lock_holder(attempt.object), holder);
    }
    EXPECT_FALSE(name_lock_held_elsewhere(dir.path(), "third.korva"));
    held.end();
    EXPECT_EQ(take_name_lock(dir.path(), "pilot.korva").result, LockTake::Taken) << "its holder has ended";
  }
}

// Where no file stands under either spelling, a folder that shows no entry to tell
// whether it keeps case counts two spellings of one name as one file: two writers
// never share one.
TEST(NameLock, SpellingsOfOneNameInAFolderThatCannotTellAreOneFile) {
  const test::TempDir dir;
  HeldName held(dir.path(), "pilot.korva");
  ASSERT_EQ(held.answer(), 'T');
  EXPECT_EQ(take_name_lock(dir.path(), "PILOT.korva").result, LockTake::HeldElsewhere);
  make_file(dir.path() / "pilot.korva.lock");
  struct stat upper {};
  if (::stat((dir.path() / "PILOT.korva.lock").c_str(), &upper) == 0) GTEST_SKIP() << "this folder ignores case";
  EXPECT_EQ(take_name_lock(dir.path(), "PILOT.korva").result, LockTake::Taken) << "the folder shows that it keeps case";
}

// A start that finds its byte held looks for the holders among the processes of this
// program first and stops once it has found as many as the system's lock list counts
// (or the one that holds this file): the descriptors of every other process the user
// runs (a browser's thousands) are not read, the same file refused, another file not.
TEST(NameLock, HoldersAreFoundWithoutLookingIntoOtherProgramsProcesses) {
  static std::vector<pid_t> looked;
  struct HookGoes {
    ~HookGoes() { set_process_look_hook(nullptr); }
  } goes;
  const test::TempDir dir;
  HeldName held(dir.path(), "pilot.korva");
  const pid_t holder = held.pid;
  ASSERT_EQ(held.answer(), 'T');
  make_file(dir.path() / "pilot.korva.lock");  // the folder shows whether it keeps case
  struct stat upper {};
  const bool keeps_case = ::stat((dir.path() / "PILOT.korva.lock").c_str(), &upper) != 0;
  // Other programs' processes, each once it runs that program.
  std::vector<pid_t> others;
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    others.push_back(pid);
    while (program_of(pid).filename() != "sleep") std::this_thread::yield();
  }
  set_process_look_hook([](pid_t pid) { looked.push_back(pid); });
  struct Case {
    const char* name;
    LockTake result;
  };
  for (const Case& each : {Case{"pilot.korva", LockTake::HeldElsewhere},
                           Case{"PILOT.korva", keeps_case ? LockTake::Taken : LockTake::HeldElsewhere}}) {
    SCOPED_TRACE(each.name);
    looked.clear();
    LockAttempt attempt = take_name_lock(dir.path(), each.name);
    EXPECT_EQ(attempt.result, each.result);
    EXPECT_NE(std::find(looked.begin(), looked.end(), holder), looked.end()) << "the holder was looked into";
    for (const pid_t other : others)
      EXPECT_EQ(std::find(looked.begin(), looked.end(), other), looked.end()) << "another program's process " << other;
  }
  // The holder's end is held open by them too, until they go.
  for (const pid_t other : others) {
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
  }
}

// Starts that all try at the same moment: never more than one takes the lock, and
// every other finds it held.
TEST(NameLock, StartsAtOnceNeverBothTakeIt) {
  const test::TempDir dir;
  constexpr int kStarts = 6;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    Pipe gate, answers, go;
    std::vector<pid_t> pids;
    for (int i = 0; i < kStarts; ++i)
      pids.push_back(name_lock_child(dir.path(), "pilot.korva", gate, answers, go));
    gate.close_end(1);
    std::string told;
    for (char c = 0; told.size() < kStarts && ::read(answers.fd[0], &c, 1) == 1;) told += c;
    go.close_end(1);
    for (const pid_t pid : pids) ::waitpid(pid, nullptr, 0);
    EXPECT_LE(std::count(told.begin(), told.end(), 'T'), 1) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), 'T') + std::count(told.begin(), told.end(), 'H'), kStarts) << told;
  }
}

}  // namespace
}  // namespace korva
