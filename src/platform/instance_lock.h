// One process per folder or file: an exclusive lock on a lock file, on a folder
// itself or on one name in a folder, held for as long as the process lives (or until
// it lets go), and a way to ask the holder to show itself.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace korva {

// What a lock is on, as the system knows it: the device and inode of the file or
// folder locked, and for a lock on one name in a folder the byte of the folder that
// stands for that name.
struct LockedObject {
  dev_t device = 0;
  ino_t inode = 0;
  off_t name_byte = -1;  // -1: the whole object
  bool known() const { return inode != 0; }
};

// A held lock; it goes with the object (and with the process, whatever way it ends).
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::filesystem::path& file() const { return file_; }
  // Whether the lock's path still leads to the very object locked: false once
  // something else was renamed into its place (a sync tool bringing another
  // computer's copy of a lock file) or it is gone; the lock itself is then on a
  // file no other process can reach any more.
  bool in_place() const;
  void release();

 private:
  friend struct LockAttempt lock_descriptor(int fd, const std::filesystem::path& file);
  friend struct LockAttempt take_name_lock(const std::filesystem::path& folder, std::string_view name);
  int fd_ = -1;
  std::filesystem::path file_;
};

enum class LockTake {
  Taken,
  HeldElsewhere,  // another process (or another open here) holds it
  Failed,         // the lock file could not be opened or locked: `error` says why
};

struct LockAttempt {
  LockTake result = LockTake::Failed;
  InstanceLock lock;  // held when Taken
  int error = 0;
  pid_t holder = 0;     // HeldElsewhere: the process that holds the lock, 0 when unknown
  LockedObject object;  // HeldElsewhere: what it holds the lock on
  // HeldElsewhere on a name: the name the holder holds in that folder (another
  // spelling of the file, or another of its names), empty when unknown.
  std::string held_name{};
  // The folder by the path the holder opened it, when that path leads to it here.
  std::filesystem::path held_folder{};
};

// Takes the lock without waiting: opens (or creates, mode 0600) `file` and locks it
// exclusively. A lock file this process may not write (another user's, or in a
// read-only folder) is locked through a read-only descriptor: the lock needs none
// other. The lock is not passed on to programs this process starts. The file's
// content is left alone; the holder is known from the lock itself.
LockAttempt take_instance_lock(const std::filesystem::path& file);
// The same on a folder itself: needs only that the folder can be read.
LockAttempt take_folder_lock(const std::filesystem::path& folder);
// Whether another process holds the lock on `file` now; asks without making the file
// (no one holds a lock file that is not there) and lets go at once.
bool lock_held_elsewhere(const std::filesystem::path& file);
// The process that holds the lock on `file` now, and what it holds it on; 0 when none
// or unknown. The file is only looked at, never locked or made.
pid_t lock_file_holder(const std::filesystem::path& file, LockedObject& object);

// The lock on one name in a folder: a lock on the folder itself (which a sync tool
// never renames over, unlike a lock file) that covers only the file that name is, so
// two files in one folder never refuse each other. Needs only that the folder can be
// read. The lock spells out its name, so that it is held against the very name and
// any name the folder gives the same file: another spelling where the folder ignores
// ASCII case (and where no file stands yet, unless the folder shows that it keeps
// case), another name of a file with hard links. Another name that merely falls on
// the same byte of the folder (a name in other case where the folder keeps it, or a
// collision of the two names' hashes) is no holder; a holder whose name this user
// cannot read (another user's process) counts as one. Two starts at the same moment
// never both take it: each marks its intent first and yields to another's. Where the
// file system keeps no such locks (network shares, some FUSE mounts) it fails
// (Failed, with the system's error). The holder of a lock another process holds is
// found among the processes this user may look into.
LockAttempt take_name_lock(const std::filesystem::path& folder, std::string_view name);
// Whether another process holds the lock on `name` in `folder` now (nothing is kept).
bool name_lock_held_elsewhere(const std::filesystem::path& folder, std::string_view name);

// Tests only: the byte of the folder every name's lock falls on (even, below 2^62),
// as two names whose hashes collide share one; nullptr: the name's hash.
using NameByteHook = off_t (*)(std::string_view name);
void set_name_byte_hook(NameByteHook hook);

// Tests only: called with every process whose descriptors a look for a name's holders
// reads. nullptr: none.
using ProcessLookHook = void (*)(pid_t pid);
void set_process_look_hook(ProcessLookHook hook);

// Tests only: a non-zero result fails every lock taken on `object` (the lock file or
// the folder) with that error number, as a file system without locks would.
using LockFaultHook = int (*)(const std::filesystem::path& object);
void set_lock_fault_hook(LockFaultHook hook);

// The process that holds the exclusive lock on `object` (as the system lists the
// locks; for a name's lock, as this user's processes show it); 0 when none or unknown.
pid_t lock_holder(const LockedObject& object);
// The same from the text of the system's lock list (/proc/locks). A line names the
// lock's inode and device; where the list's device is not the one fstat gives (btrfs
// names the file system, fstat the subvolume), a line with the same inode counts
// only when `opens_object` finds that its process has the very object open (never a
// guess: a process named here may be signalled).
using OpensObject = bool (*)(pid_t pid, const LockedObject& object);
pid_t lock_holder_in(std::string_view list, const LockedObject& object, OpensObject opens_object);

// The executable a process runs, empty when the system does not say (another user's
// process, one that has ended).
std::filesystem::path program_of(pid_t pid);
// Whether the process runs this very executable.
bool runs_this_program(pid_t pid);

// Asks the process that holds the lock on `object` to bring its window forward
// (SIGUSR1): only while `pid` still holds that lock (so a pid used again by another
// process is never hit: the request goes through a handle on the process itself
// where the system has one) and only when it runs this very executable. True when
// asked.
bool ask_to_come_forward(pid_t pid, const LockedObject& object);

// From here on this process takes that request instead of ending by it (the
// signal's default). Called before any lock is taken, so a second start can never
// end this one.
void listen_for_come_forward();
// True once after a request came in.
bool take_come_forward_request();

}  // namespace korva
