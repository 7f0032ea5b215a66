// One process per folder: an exclusive lock on a lock file, held for as long as the
// process lives (or until it lets go), and a way to ask the holder to show itself.
#pragma once
#include <sys/types.h>

#include <filesystem>

namespace korva {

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
  void release();

 private:
  friend struct LockAttempt take_instance_lock(const std::filesystem::path& file);
  int fd_ = -1;
  std::filesystem::path file_;
};

enum class LockTake {
  Taken,
  HeldElsewhere,  // another process (or another open here) holds it
  Failed,         // the lock file could not be made or locked: `error` says why
};

struct LockAttempt {
  LockTake result = LockTake::Failed;
  InstanceLock lock;  // held when Taken
  int error = 0;
  pid_t holder = 0;   // HeldElsewhere: the process id the holder wrote, 0 when unknown
};

// Takes the lock without waiting: opens (or creates, mode 0600) `file`, locks it
// exclusively and writes this process's id into it. The lock is not passed on to
// programs this process starts.
LockAttempt take_instance_lock(const std::filesystem::path& file);

// Asks process `pid` to bring its window forward (SIGUSR1), but only when it runs
// this very executable; true when asked.
bool ask_to_come_forward(pid_t pid);

// From here on this process takes that request instead of ending by it (the
// signal's default). Called as soon as the lock is taken.
void listen_for_come_forward();
// True once after a request came in.
bool take_come_forward_request();

}  // namespace korva
