#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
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

bool InstanceLock::in_place() const {
  struct stat held {}, there {};
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(file_.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
         held.st_ino == there.st_ino;
}

namespace {

std::atomic<LockFaultHook> lock_fault_hook{nullptr};
int lock_fault(const std::filesystem::path& object) {
  const LockFaultHook hook = lock_fault_hook.load();
  return hook != nullptr ? hook(object) : 0;
}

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

namespace {

// A name's lock is a shared lock on one byte of its folder, held through the open
// folder (an open file description's own lock, which goes when the last descriptor
// on it closes, the process's end included). Its byte is even and comes from the
// name; the byte after it marks a start that is about to take it.
off_t name_byte(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, ASCII case folded
  for (unsigned char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    hash = (hash ^ c) * 1099511628211ull;
  }
  return static_cast<off_t>((hash & ((std::uint64_t{1} << 61) - 1)) * 2);
}

int set_byte(int fd, short type, off_t at) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &range) == 0 ? 0 : errno;
}

// 1 when another open of the object holds a lock on the byte, 0 when none does, -1
// (errno set) when the system cannot say.
int other_holds(int fd, off_t at) {
  struct flock range {};
  range.l_type = F_WRLCK;  // what conflicts with it is any lock at all
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return -1;
  return range.l_type != F_UNLCK ? 1 : 0;
}

// Whether a descriptor's lock list (its fdinfo: "lock:\t1: OFDLCK ADVISORY  READ -1
// fe:00:5678 1000 1000") holds the name's lock.
bool lists_name_lock(const std::string& fdinfo, const LockedObject& object) {
  for (std::size_t at = 0; at < fdinfo.size();) {
    const std::size_t end = std::min(fdinfo.find('\n', at), fdinfo.size());
    const std::string line = fdinfo.substr(at, end - at);
    at = end + 1;
    char kind[16] = {}, mode[16] = {};
    unsigned long inode = 0;
    long long start = -1;
    if (std::sscanf(line.c_str(), "lock: %*d: %15s %*s %15s %*d %*x:%*x:%lu %lld", kind, mode, &inode, &start) == 4 &&
        std::strcmp(kind, "OFDLCK") == 0 && std::strcmp(mode, "READ") == 0 && inode == object.inode &&
        start == object.name_byte)
      return true;
  }
  return false;
}

// A small file of the system's (a descriptor's fdinfo), up to 64 KiB; what could be
// read when it goes away meanwhile (its descriptor closed).
std::string text_of(const std::filesystem::path& file) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  for (ssize_t n; text.size() < 65536 && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// The process among `pids` with a descriptor on the object whose lock list holds
// the name's lock (the system's lock list names no process for such locks). Only
// the text is read until a descriptor lists it: nothing else this user has open is
// looked at on its file system.
pid_t name_lock_holder(const LockedObject& object, const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc + "/fdinfo", ec), end; !ec && it != end; it.increment(ec)) {
      if (!lists_name_lock(text_of(it->path()), object)) continue;
      struct stat st {};
      const std::string fd = proc + "/fd/" + it->path().filename().string();
      if (::stat(fd.c_str(), &st) == 0 && st.st_dev == object.device && st.st_ino == object.inode) return pid;
    }
  }
  return 0;
}

std::vector<pid_t> all_processes() {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

// A start that meets another's intent yields for a moment and tries again; this many
// times before the name counts as held (by a start that never finishes its claim).
constexpr int kIntentRounds = 400;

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
  if (object.name_byte >= 0) return name_lock_holder(object, all_processes());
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

void set_lock_fault_hook(LockFaultHook hook) { lock_fault_hook.store(hook); }

LockAttempt take_instance_lock(const std::filesystem::path& file) {
  if (const int fault = lock_fault(file)) {
    LockAttempt attempt;
    attempt.error = fault;
    return attempt;
  }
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

pid_t lock_file_holder(const std::filesystem::path& file, LockedObject& object) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  object = object_of(fd);
  ::close(fd);
  return lock_holder(object);
}

LockAttempt take_folder_lock(const std::filesystem::path& folder) {
  if (const int fault = lock_fault(folder)) {
    LockAttempt attempt;
    attempt.error = fault;
    return attempt;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    LockAttempt attempt;
    attempt.error = errno;
    return attempt;
  }
  return lock_descriptor(fd, folder);
}


LockAttempt take_name_lock(const std::filesystem::path& folder, std::string_view name) {
  LockAttempt attempt;
  if (const int fault = lock_fault(folder)) {
    attempt.error = fault;
    return attempt;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    attempt.error = errno;
    return attempt;
  }
  const off_t hold = name_byte(name), intent = hold + 1;
  std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
  for (int round = 0; round < kIntentRounds; ++round) {
    // The intent first, then no other's, then no holder: of two starts at once at
    // most one finds neither, as each marks its intent before it looks.
    if (const int error = set_byte(fd, F_RDLCK, intent)) {
      attempt.error = error;
      break;
    }
    const int contended = other_holds(fd, intent);
    const int held = contended == 0 ? other_holds(fd, hold) : 0;
    if (contended < 0 || held < 0) {
      attempt.error = errno;
      break;
    }
    if (contended == 0 && held == 0) {
      const int error = set_byte(fd, F_RDLCK, hold);
      set_byte(fd, F_UNLCK, intent);
      if (error != 0) {
        attempt.error = error;
        break;
      }
      attempt.result = LockTake::Taken;
      attempt.lock.fd_ = fd;
      attempt.lock.file_ = folder;
      return attempt;
    }
    set_byte(fd, F_UNLCK, intent);
    if (held == 1) {
      attempt.result = LockTake::HeldElsewhere;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 + jitter() % 4000));
    if (round + 1 == kIntentRounds) attempt.result = LockTake::HeldElsewhere;
  }
  if (attempt.result == LockTake::HeldElsewhere) {
    attempt.error = EWOULDBLOCK;
    attempt.object = object_of(fd);
    attempt.object.name_byte = hold;
    attempt.holder = lock_holder(attempt.object);
  }
  ::close(fd);
  return attempt;
}

bool name_lock_held_elsewhere(const std::filesystem::path& folder, std::string_view name) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = other_holds(fd, name_byte(name)) == 1;
  ::close(fd);
  return held;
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
  const pid_t holder = object.name_byte >= 0 ? name_lock_holder(object, {pid}) : lock_holder(object);
  if (holder == pid && runs_this_program(pid)) {
#ifdef SYS_pidfd_send_signal
    if (handle >= 0) asked = ::syscall(SYS_pidfd_send_signal, handle, SIGUSR1, nullptr, 0) == 0;
#endif
    if (handle < 0) asked = ::kill(pid, SIGUSR1) == 0;  // no handles on this system
  }
  if (handle >= 0) ::close(handle);
  return asked;
}

}  // namespace korva
