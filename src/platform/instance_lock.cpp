#include "platform/instance_lock.h"

#include <dirent.h>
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
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
// name with ASCII case folded, so that the spellings of one name in a folder that
// ignores case meet there; the byte after it marks a start that is about to take it.
off_t name_byte(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, ASCII case folded
  for (unsigned char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    hash = (hash ^ c) * 1099511628211ull;
  }
  return static_cast<off_t>((hash & ((std::uint64_t{1} << 61) - 1)) * 2);
}

// Above every name's byte the same open spells out the name itself: its byte i, c,
// as a lock on kSpelling + 256 * i + c. A start that finds its byte held reads there
// which names the holders hold, and so tells the same file from another name that
// merely falls on that byte.
constexpr off_t kSpelling = off_t{1} << 62;
constexpr std::size_t kLongestName = 4096;

std::atomic<NameByteHook> name_byte_hook{nullptr};
off_t byte_of(std::string_view name) {
  const NameByteHook hook = name_byte_hook.load();
  return hook != nullptr ? hook(name) : name_byte(name);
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

// Calls `f` with every line of `text`.
template <class F>
void each_line(std::string_view text, F f) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    f(std::string(text.substr(at, end - at)));
    at = end + 1;
  }
}

// One shared lock of an open file description as a lock list shows it ("1: OFDLCK
// ADVISORY  READ  -1 fe:00:5678 1000 1000"; a descriptor's fdinfo puts "lock:" before
// it, and a lock to the end has "EOF" for its last byte); nothing for any other line.
struct SharedRange {
  unsigned long inode = 0;
  long long first = 0, last = 0;
  bool covers(long long at) const { return first <= at && at <= last; }
};
std::optional<SharedRange> shared_range(std::string line) {
  if (line.starts_with("lock:")) line.erase(0, 5);
  char kind[16] = {}, mode[16] = {}, last[24] = {};
  SharedRange out;
  if (std::sscanf(line.c_str(), "%*d: %15s %*s %15s %*d %*x:%*x:%lu %lld %23s", kind, mode, &out.inode, &out.first,
                  last) != 5 ||
      std::strcmp(kind, "OFDLCK") != 0 || std::strcmp(mode, "READ") != 0)
    return std::nullopt;
  out.last = std::strcmp(last, "EOF") == 0 ? LLONG_MAX : std::strtoll(last, nullptr, 10);
  return out;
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

// A holder of a name's byte: its process, the name its open spells out (empty when it
// spells none: an older version of the program) and the folder by the path the holder
// opened it (empty when that path does not lead to the folder here).
struct NameHolder {
  pid_t pid = 0;
  std::string name;
  std::filesystem::path folder;
};

// Whether a descriptor's lock list (its fdinfo) holds the name's byte on the object,
// and the name the same open spells out.
bool lists_name_lock(const std::string& fdinfo, const LockedObject& object, std::string& name) {
  bool holds = false;
  name.clear();
  each_line(fdinfo, [&](const std::string& line) {
    const std::optional<SharedRange> range = shared_range(line);
    if (!range || range->inode != object.inode) return;
    holds = holds || range->covers(object.name_byte);
    if (range->first < kSpelling) return;
    const long long last = std::min<long long>(range->last, kSpelling + 256 * kLongestName - 1);
    for (long long at = range->first; at <= last; ++at) {
      const auto i = static_cast<std::size_t>((at - kSpelling) / 256);
      if (name.size() <= i) name.resize(i + 1);
      name[i] = static_cast<char>((at - kSpelling) % 256);
    }
  });
  return holds;
}

std::atomic<ProcessLookHook> process_look_hook{nullptr};

// The path by which a process opened the folder (its descriptor's link), when it
// leads to that very folder here (not one gone, nor one seen through another mount).
std::filesystem::path folder_by_link(const std::string& fd, const LockedObject& object) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::read_symlink(fd, ec);
  struct stat st {};
  if (ec || !folder.is_absolute() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_dev != object.device || st.st_ino != object.inode)
    return {};
  return folder;
}

// Calls `f` with every process among `pids` with a descriptor on the object whose lock
// list holds the name's byte (the system's lock list names no process for such
// locks), with the name it holds, until `f` returns true. Only the text is read until
// a descriptor lists it: nothing else this user has open is looked at on its file
// system.
template <class F>
void each_name_holder(const LockedObject& object, const std::vector<pid_t>& pids, F f) {
  std::string name;
  for (const pid_t pid : pids) {
    if (const ProcessLookHook hook = process_look_hook.load()) hook(pid);
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(proc + "/fdinfo", ec), end; !ec && it != end; it.increment(ec)) {
      if (!lists_name_lock(text_of(it->path()), object, name)) continue;
      struct stat st {};
      const std::string fd = proc + "/fd/" + it->path().filename().string();
      if (::stat(fd.c_str(), &st) == 0 && st.st_dev == object.device && st.st_ino == object.inode &&
          f(NameHolder{pid, name, folder_by_link(fd, object)}))
        return;
    }
  }
}

// The first of them.
pid_t name_lock_holder(const LockedObject& object, const std::vector<pid_t>& pids) {
  pid_t holder = 0;
  each_name_holder(object, pids, [&](const NameHolder& h) {
    holder = h.pid;
    return true;
  });
  return holder;
}

// How many opens hold the name's byte on the object, as the system's lock list (which
// every user may read) counts them; -1 when it cannot be read.
int name_byte_holders(const LockedObject& object) {
  std::FILE* list = std::fopen("/proc/locks", "re");
  if (list == nullptr) return -1;
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, list)) > 0;) text.append(chunk, n);
  std::fclose(list);
  int count = 0;
  each_line(text, [&](const std::string& line) {
    const std::optional<SharedRange> range = shared_range(line);
    if (range && range->inode == object.inode && range->covers(object.name_byte)) ++count;
  });
  return count;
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

// The same, those that run this program first (by its executable's name: an older
// version, another copy of it, one replaced by an upgrade): a name's holder is almost
// always one of them, and the descriptors of every other process the user runs
// (thousands on a desktop) are read only when not every holder was found among them.
std::vector<pid_t> processes_of_this_program_first() {
  std::vector<pid_t> pids = all_processes();
  const auto program_name = [](const std::string& proc) {
    std::string name = exe_of(proc).filename().string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
    return name;
  };
  const std::string mine = program_name("/proc/self/exe");
  if (mine.empty()) return pids;
  std::stable_partition(pids.begin(), pids.end(),
                        [&](pid_t pid) { return program_name("/proc/" + std::to_string(pid) + "/exe") == mine; });
  return pids;
}

// Locks the spelling of `name` on the open folder: 0, or the system's error.
int spell_out(int dir, std::string_view name) {
  for (std::size_t i = 0; i < name.size() && i < kLongestName; ++i) {
    const off_t at = kSpelling + static_cast<off_t>(256 * i) + static_cast<unsigned char>(name[i]);
    if (const int error = set_byte(dir, F_RDLCK, at)) return error;
  }
  return 0;
}

bool same_object(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string other_case(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

// Calls `f` with the name of every entry of the open folder until it returns true.
template <class F>
void each_entry(int dir, F f) {
  const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && f(name)) break;
  }
  ::closedir(entries);
}

// Whether the folder tells names apart by ASCII case, as the first of its entries
// that can show it says: its name in the other case leads nowhere, or to another
// file. False when none can (no entry with a letter in its name).
bool keeps_case(int dir) {
  bool keeps = false;
  each_entry(dir, [&](const std::string& name) {
    const std::string swapped = other_case(name);
    struct stat entry {}, other {};
    if (swapped == name || ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    keeps = ::fstatat(dir, swapped.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0 || !same_object(entry, other);
    return true;
  });
  return keeps;
}

bool same_when_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return fold(x) == fold(y);
         });
}

// Whether the folder gives two names one file: the same name, or two that both stand
// there as one file (spellings of one name in a folder that ignores case, hard
// links). Where neither stands yet, two spellings of one name are one file unless the
// folder shows that it keeps case.
bool one_file(int dir, const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat at_a {}, at_b {};
  const bool stands_a = ::fstatat(dir, a.c_str(), &at_a, AT_SYMLINK_NOFOLLOW) == 0;
  const bool stands_b = ::fstatat(dir, b.c_str(), &at_b, AT_SYMLINK_NOFOLLOW) == 0;
  if (stands_a && stands_b) return same_object(at_a, at_b);
  if (stands_a || stands_b) return false;  // where one stands and the other not, the folder tells them apart
  return same_when_folded(a, b) && !keeps_case(dir);
}

// The names a file with hard links has in the open folder besides `name`.
std::vector<std::string> other_names(int dir, const std::string& name, const struct stat& file) {
  std::vector<std::string> names;
  each_entry(dir, [&](const std::string& other) {
    struct stat st {};
    if (other != name && ::fstatat(dir, other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same_object(st, file))
      names.push_back(other);
    return names.size() + 1 >= file.st_nlink;
  });
  return names;
}

// Who holds the lock on the file that `name` is in the open folder: a holder of its
// byte (or of the byte of another name of the file, a hard link) whose name is that
// file, or one whose name cannot be read (another user's process, an older version
// of the program). A holder of the byte on another file holds nothing of this one.
struct EntryHeld {
  int error = 0;  // the system could not say
  bool held = false;
  pid_t holder = 0;  // 0: unknown
  off_t byte = -1;
  std::string name;              // the name the holder holds, empty when unknown
  std::filesystem::path folder;  // the folder by the holder's path, empty when unknown
};
EntryHeld entry_held(int dir, const std::string& name) {
  std::vector<std::string> names{name};
  struct stat file {};
  if (::fstatat(dir, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && file.st_nlink > 1) {
    for (std::string& other : other_names(dir, name, file)) names.push_back(std::move(other));
  }
  LockedObject object = object_of(dir);
  std::vector<pid_t> pids;  // looked up once a byte is found held
  for (const std::string& each : names) {
    object.name_byte = byte_of(each);
    const int held = other_holds(dir, object.name_byte);
    if (held < 0) return {.error = errno};
    if (held == 0) continue;
    // How many opens hold the byte, as the system's list counts them: once that many
    // holders are found, no other process need be looked into.
    const int count = name_byte_holders(object);
    if (pids.empty()) pids = processes_of_this_program_first();
    int found = 0;
    std::optional<EntryHeld> by;
    each_name_holder(object, pids, [&](const NameHolder& h) {
      ++found;
      if (h.name.empty() || one_file(dir, h.name, name))
        by = EntryHeld{.held = true, .holder = h.pid, .byte = object.name_byte, .name = h.name, .folder = h.folder};
      return by.has_value() || (count >= 0 && found >= count);
    });
    if (by) return *by;
    // Opens on the byte that this user cannot look into, counted again once the look
    // is over (one that came meanwhile by a hard link's name counts too).
    const int after = name_byte_holders(object);
    if (after < 0 || after > found) return {.held = true, .byte = object.name_byte};
  }
  return {};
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
  if (object.name_byte >= 0) return name_lock_holder(object, processes_of_this_program_first());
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
  if (const int error = spell_out(fd, name)) {
    attempt.error = error;
    ::close(fd);
    return attempt;
  }
  const std::string own(name);
  const off_t hold = byte_of(name), intent = hold + 1;
  EntryHeld by;
  std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
  for (int round = 0; round < kIntentRounds; ++round) {
    // The intent first, then no other's, then no holder of this file: of two starts
    // at once at most one finds neither, as each marks its intent before it looks.
    if (const int error = set_byte(fd, F_RDLCK, intent)) {
      attempt.error = error;
      break;
    }
    const int contended = other_holds(fd, intent);
    if (contended < 0) {
      attempt.error = errno;
      break;
    }
    if (contended == 0) {
      by = entry_held(fd, own);
      if (by.error != 0) {
        attempt.error = by.error;
        break;
      }
      if (!by.held) {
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
    }
    set_byte(fd, F_UNLCK, intent);
    if (by.held) {
      attempt.result = LockTake::HeldElsewhere;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 + jitter() % 4000));
    if (round + 1 == kIntentRounds) attempt.result = LockTake::HeldElsewhere;
  }
  if (attempt.result == LockTake::HeldElsewhere) {
    attempt.error = EWOULDBLOCK;
    attempt.object = object_of(fd);
    attempt.object.name_byte = by.held ? by.byte : hold;
    attempt.holder = by.holder;
    attempt.held_name = by.name;
    attempt.held_folder = by.folder;
  }
  ::close(fd);
  return attempt;
}

bool name_lock_held_elsewhere(const std::filesystem::path& folder, std::string_view name) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = entry_held(fd, std::string(name)).held;
  ::close(fd);
  return held;
}

void set_name_byte_hook(NameByteHook hook) { name_byte_hook.store(hook); }
void set_process_look_hook(ProcessLookHook hook) { process_look_hook.store(hook); }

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
