#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korva {

InstanceLock::~InstanceLock() { release(); }

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_), file_(std::move(other.file_)) {
  other.fd_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    file_ = std::move(other.file_);
    other.fd_ = -1;
  }
  return *this;
}

void InstanceLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor lets go of the lock
  fd_ = -1;
}

namespace {

std::filesystem::path exe_of(const std::string& proc) {
  std::error_code ec;
  auto path = std::filesystem::read_symlink(proc, ec);
  return ec ? std::filesystem::path() : path;
}

LockedObject object_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return LockedObject{st.st_dev, st.st_ino};
}

// One line of the system's lock list: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF";
// a request still waiting for a lock has "->" after the number and is no holder.
struct LockLine {
  pid_t pid = 0;
  unsigned dev_major = 0, dev_minor = 0;
  unsigned long inode = 0;
};
std::optional<LockLine> exclusive_flock(const std::string& line) {
  char kind[16] = {}, mode[16] = {}, arrow[4] = {};
  long pid = 0;
  LockLine out;
  if (std::sscanf(line.c_str(), "%*d: %3s", arrow) == 1 && std::strcmp(arrow, "->") == 0) return std::nullopt;
  if (std::sscanf(line.c_str(), "%*d: %15s %*s %15s %ld %x:%x:%lu", kind, mode, &pid, &out.dev_major, &out.dev_minor,
                  &out.inode) != 6)
    return std::nullopt;
  if (std::strcmp(kind, "FLOCK") != 0 || std::strcmp(mode, "WRITE") != 0 || pid <= 0) return std::nullopt;
  out.pid = static_cast<pid_t>(pid);
  return out;
}

// Whether the process has a descriptor open on the object (as fstat sees it).
bool process_opens(pid_t pid, const LockedObject& object) {
  std::error_code ec;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (std::filesystem::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) == 0 && st.st_dev == object.device && st.st_ino == object.inode) return true;
  }
  return false;
}

}  // namespace

pid_t lock_holder_in(std::string_view list, const LockedObject& object, OpensObject opens_object) {
  if (!object.known()) return 0;
  std::vector<pid_t> same_inode;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find('\n', at), list.size());
    const std::optional<LockLine> line = exclusive_flock(std::string(list.substr(at, end - at)));
    at = end + 1;
    if (!line || line->inode != object.inode) continue;
    if (line->dev_major == major(object.device) && line->dev_minor == minor(object.device)) return line->pid;
    same_inode.push_back(line->pid);
  }
  // The list names another device than fstat does (btrfs: the file system's, not
  // the subvolume's; overlay and some FUSE file systems too): a lock on the same
  // inode counts only when its process has the very object open.
  for (const pid_t pid : same_inode)
    if (opens_object != nullptr && opens_object(pid, object)) return pid;
  return 0;
}

pid_t lock_holder(const LockedObject& object) {
  if (!object.known()) return 0;
  std::FILE* list = std::fopen("/proc/locks", "re");
  if (list == nullptr) return 0;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, list)) > 0;) text.append(chunk, n);
  std::fclose(list);
  return lock_holder_in(text, object, process_opens);
}

LockAttempt lock_descriptor(int fd, const std::filesystem::path& file) {
  LockAttempt attempt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    attempt.error = errno;
    if (attempt.error == EWOULDBLOCK) {
      attempt.result = LockTake::HeldElsewhere;
      attempt.object = object_of(fd);
      attempt.holder = lock_holder(attempt.object);
    }
    ::close(fd);
    return attempt;
  }
  attempt.result = LockTake::Taken;
  attempt.lock.fd_ = fd;
  attempt.lock.file_ = file;
  return attempt;
}

LockAttempt take_instance_lock(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int refused = errno;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // enough for the lock
    // No lock file to open read-only: the cause is why it could not be made.
    if (fd < 0 && errno == ENOENT) errno = refused;
  }
  if (fd < 0) {
    LockAttempt attempt;
    attempt.error = errno;
    return attempt;
  }
  return lock_descriptor(fd, file);
}

bool lock_held_elsewhere(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // lets go of the lock when it was had
  return held;
}

LockAttempt take_folder_lock(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    LockAttempt attempt;
    attempt.error = errno;
    return attempt;
  }
  return lock_descriptor(fd, folder);
}

namespace {

volatile std::sig_atomic_t g_come_forward = 0;
void on_come_forward(int) { g_come_forward = 1; }

int open_process_handle(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

void listen_for_come_forward() {
  struct sigaction action {};
  action.sa_handler = on_come_forward;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

bool take_come_forward_request() {
  if (g_come_forward == 0) return false;
  g_come_forward = 0;
  return true;
}

std::filesystem::path program_of(pid_t pid) {
  return pid > 0 ? exe_of("/proc/" + std::to_string(pid) + "/exe") : std::filesystem::path();
}

bool runs_this_program(pid_t pid) {
  const auto mine = exe_of("/proc/self/exe");
  return !mine.empty() && program_of(pid) == mine;
}

bool ask_to_come_forward(pid_t pid, const LockedObject& object) {
  if (pid <= 0 || pid == ::getpid() || !object.known()) return false;
  // The handle first, then the check that the lock is still that process's: a
  // process that holds the lock is alive, so the handle is on it and not on a later
  // process given the same number.
  const int handle = open_process_handle(pid);
  if (handle < 0 && errno != ENOSYS) return false;
  bool asked = false;
  if (lock_holder(object) == pid && runs_this_program(pid)) {
#ifdef SYS_pidfd_send_signal
    if (handle >= 0) asked = ::syscall(SYS_pidfd_send_signal, handle, SIGUSR1, nullptr, 0) == 0;
#endif
    if (handle < 0) asked = ::kill(pid, SIGUSR1) == 0;  // no handles on this system
  }
  if (handle >= 0) ::close(handle);
  return asked;
}

}  // namespace korva
