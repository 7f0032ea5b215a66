#include "store/store_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

namespace korva {
namespace {

// Closes a descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close (the last chance for a write error) worked.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool sync_folder(const std::filesystem::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

std::atomic<AtomicWriteHook> atomic_write_hook{nullptr};
std::atomic<ReadHook> read_hook{nullptr};
std::atomic<WriteFaultHook> write_fault_hook{nullptr};
std::atomic<RenameFaultHook> rename_fault_hook{nullptr};
std::atomic<TempWrittenHook> temp_written_hook{nullptr};
std::atomic<BeforeReplaceHook> before_replace_hook{nullptr};

// The random tail of every temporary file's name: "." and this many hexadecimal digits.
constexpr std::size_t kTempDigits = 16;
constexpr std::string_view kHexDigits = "0123456789abcdef";

// An error number for what stands at a path that is not a regular file.
int not_a_file_error(mode_t mode) {
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISLNK(mode)) return ELOOP;
  return ENODEV;
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

std::filesystem::path folder_of(const std::filesystem::path& file) {
  const auto parent = file.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, ec);
}

bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a == b || (a.filename() == b.filename() && same_file(folder_of(a), folder_of(b)));
}

FileRead read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out, int* error,
                         std::uint64_t max_bytes, struct stat* info) {
  out.clear();
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  err = 0;
  if (const ReadHook hook = read_hook.load(std::memory_order_acquire)) {
    if ((err = hook(path)) != 0) return err == ENOENT ? FileRead::Missing : FileRead::Unreadable;
  }
  // O_NONBLOCK: a pipe or device planted at the path must not hang the start.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    err = errno;
    return (err == ENOENT || err == ENOTDIR) ? FileRead::Missing : FileRead::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    err = errno;
    return FileRead::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) return FileRead::NotAFile;
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return FileRead::TooLarge;
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      out.clear();
      return FileRead::Unreadable;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  if (info != nullptr) *info = st;
  return FileRead::Ok;
}

bool create_private_folders(const std::filesystem::path& dir, int* error) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  if (dir.empty()) return true;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    err = ENOTDIR;
    return false;
  }
  const auto parent = dir.parent_path();
  if (!parent.empty() && parent != dir && !create_private_folders(parent, &err)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  err = errno;
  return err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::filesystem::path follow_links(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec)) || ec) return at;
    const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return at;
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return at;
}

namespace {

int rename_with(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// The file system cannot rename with that flag.
bool flag_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// rename(2) that never replaces: refused with EEXIST when something stands at `to`.
// Where the file system has no such rename, a plain one (its name was found free).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (rename_with(from, to, RENAME_NOREPLACE) == 0) return 0;
  if (!flag_unsupported(errno)) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

struct Replaced {
  int error = 0;  // 0: the new file is in place, unless `left`
  std::optional<std::filesystem::path> kept;
  bool left = false;  // another file stands there and is left as it is: nothing replaced
};

// Whether the regular file at `path` itself (never where a link leads) holds exactly
// the bytes of the expected file.
bool holds_expected(const std::filesystem::path& path, const TargetCheck& check) {
  struct stat st {};
  return check.expected && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         file_is_exactly(path, *check.expected);
}

// `displaced` holds what stood at the target until a moment ago: removed when it is
// exactly the expected file, otherwise kept, under a free name when it still has one
// of ours (`renamed`: it has its kept name already).
bool settle_displaced(const std::filesystem::path& displaced, const std::filesystem::path& real,
                      const TargetCheck& check, bool renamed, Replaced& out) {
  if (holds_expected(displaced, check)) {
    ::unlink(displaced.c_str());
    return true;
  }
  if (renamed) {
    out.kept = displaced;
    return true;
  }
  const std::optional<std::filesystem::path> name = free_aside_name(real, check.keep_as);
  if (!name || rename_no_replace(displaced, *name) != 0) return false;
  out.kept = *name;
  return true;
}

// Without a swap: look, keep aside what is not the expected file, then rename over.
Replaced replace_looking_first(const std::filesystem::path& from, const std::filesystem::path& real,
                               const TargetCheck& check) {
  Replaced out;
  struct stat st {};
  if (::lstat(real.c_str(), &st) == 0 && !holds_expected(real, check)) {
    if (!check.replace_other) {
      out.left = true;
      return out;
    }
    int error = 0;
    out.kept = set_aside(real, check.keep_as, &error);
    if (!out.kept) {
      out.error = error;
      return out;
    }
  }
  // The window that remains on such file systems: a file put at `real` from here
  // until the rename below lands is replaced unkept.
  if (::rename(from.c_str(), real.c_str()) != 0) {
    out.error = errno;
    if (out.kept && put_back(*out.kept, real)) out.kept.reset();
  }
  return out;
}

// Puts the written file `temp` at `real`, replacing only the expected file there.
Replaced replace_checked(const std::filesystem::path& temp, const std::filesystem::path& real,
                         const TargetCheck& check) {
  Replaced out;
  const auto looked = [&] {
    if (const BeforeReplaceHook hook = before_replace_hook.load(std::memory_order_acquire)) hook(real);
  };
  for (int round = 0; round < 8; ++round) {
    struct stat st {};
    if (::lstat(real.c_str(), &st) != 0) {
      if (errno != ENOENT) return {errno, {}};
      // Nothing there: a rename that never replaces, so what comes meanwhile is
      // looked at in the next round.
      looked();
      if (rename_with(temp, real, RENAME_NOREPLACE) == 0) return out;
      if (errno == EEXIST) continue;
      if (flag_unsupported(errno)) return replace_looking_first(temp, real, check);
      return {errno, {}};
    }
    if (S_ISDIR(st.st_mode)) return {EISDIR, {}};
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return {ENODEV, {}};
    // Told to leave anything else as it is: a file that does not hold exactly the
    // expected bytes stays, and nothing is written.
    if (!check.replace_other && !holds_expected(real, check)) return {0, {}, true};
    // The expected file, by its looks: swapped out under the temporary file's name,
    // and removed once its bytes are found to be exactly the expected ones. Anything
    // else: the new file first takes the name the other one is to be kept under, so
    // that the file swapped out has that name from the start (a crash never leaves it
    // under a temporary file's name, which the clean-up at start removes). What
    // remains: a file put in place of the expected one between this look and the
    // swap (microseconds) is still swapped out and kept, and is lost only if the
    // process also dies in the moment before it is renamed aside.
    const bool vetted = check.expected && unchanged_since(st, *check.expected);
    std::filesystem::path from = temp;
    if (!vetted) {
      const std::optional<std::filesystem::path> name = free_aside_name(real, check.keep_as);
      if (!name) return {EEXIST, {}};
      if (const int error = rename_no_replace(temp, *name); error != 0) return {error, {}};
      from = *name;
    }
    looked();
    if (rename_with(from, real, RENAME_EXCHANGE) != 0) {
      const int error = errno;
      if (from != temp) ::rename(from.c_str(), temp.c_str());  // the caller removes it
      if (error == ENOENT) continue;  // gone meanwhile: the next round takes the free place
      if (flag_unsupported(error)) return replace_looking_first(temp, real, check);
      return {error, {}};
    }
    // Its bytes, not only its looks: a same-size change whose time reads as before
    // (two-second times, a time set back) is no longer the expected file.
    if (vetted && holds_expected(from, check)) {
      ::unlink(from.c_str());
      return out;
    }
    if (!settle_displaced(from, real, check, !vetted, out)) {
      // It could not be kept under a name of its own: swapped back, as it was.
      const int error = errno != 0 ? errno : EIO;
      rename_with(from, real, RENAME_EXCHANGE);
      return {error, {}};
    }
    return out;
  }
  return {EBUSY, {}};  // the target kept changing under the write
}

}  // namespace

bool other_file_stands(const std::filesystem::path& target, const std::optional<FileMark>& expected) {
  const std::filesystem::path real = follow_links(target);
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return false;
  if (expected && unchanged_since(st, *expected)) return false;
  return !(S_ISREG(st.st_mode) && expected && file_is_exactly(real, *expected));
}

AtomicWriteResult write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                        std::span<const std::uint8_t> bytes, const TargetCheck* check) {
  if (const AtomicWriteHook hook = atomic_write_hook.load(std::memory_order_acquire)) hook(target);
  // Another file that is to be left as it is: no temporary file is even made.
  if (check != nullptr && !check->replace_other && other_file_stands(target, check->expected))
    return {AtomicWrite::Left, 0};
  if (const WriteFaultHook fault = write_fault_hook.load(std::memory_order_acquire)) {
    if (const int error = fault(target); error != 0) return {AtomicWrite::TempFile, error};
  }
  // Through a link to the file it leads to: the new file takes that file's place and
  // the link keeps pointing at it. The temporary file lies beside the file replaced,
  // so the rename stays on one file system.
  const std::filesystem::path real = follow_links(target);
  const std::filesystem::path folder = real == target ? folder_of(temp) : folder_of(real);
  // The mode the player gave the file replaced (a file shared with another account),
  // else the owner's only. With a check, only the expected file's mode is kept: a
  // file that is not it (an empty file or another save a sync tool put there, kept
  // aside) lends the record none of its mode.
  struct stat replaced {};
  const bool keeps_mode = ::stat(real.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
                          (check == nullptr || (check->expected && unchanged_since(replaced, *check->expected)));
  const mode_t mode = keeps_mode ? (replaced.st_mode & 0777) : 0600;
  // A name of its own, made and opened in one step: no other writer, in this process
  // or another, can take it, unlink it or rename it.
  std::string name;
  int made = -1;
  for (int attempt = 0; attempt < 100 && made < 0; ++attempt) {
    name = (folder / unique_temp_name(temp)).string();
    made = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0 && errno != EEXIST) break;
  }
  Fd fd(made);
  if (fd.get() < 0) return {AtomicWrite::TempFile, errno};
  int err = 0;
  if (mode != 0600) ::fchmod(fd.get(), mode);  // not bent by the umask
  const bool written = write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  if (!written) err = errno;
  struct stat info {};
  if (written && ::fstat(fd.get(), &info) != 0) err = errno;
  if (!fd.close() && written) err = errno;
  if (err != 0 || !written) {
    ::unlink(name.c_str());
    return {AtomicWrite::TempFile, err != 0 ? err : EIO};
  }
  if (const TempWrittenHook hook = temp_written_hook.load(std::memory_order_acquire)) hook(name);
  AtomicWriteResult result;
  if (check != nullptr) {
    Replaced replaced_by = replace_checked(name, real, *check);
    result.kept = std::move(replaced_by.kept);
    err = replaced_by.error;
    if (replaced_by.left && err == 0) {
      ::unlink(name.c_str());
      result.step = AtomicWrite::Left;
      return result;
    }
  } else if (::rename(name.c_str(), real.c_str()) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::unlink(name.c_str());
    result.step = AtomicWrite::Rename;
    result.error = err;
    return result;
  }
  if (check != nullptr) result.written = mark_of(bytes, info);
  // The rename is in place; a folder that cannot be flushed does not undo it.
  sync_folder(folder_of(real));
  return result;
}

std::string random_hex(std::size_t digits) {
  std::vector<std::uint8_t> random((digits + 1) / 2);
  std::size_t got = 0;
  while (got < random.size()) {
    const ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got < random.size()) {
    // No random source: the clock and a counter still make the digits unlikely to repeat.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(std::time(nullptr)) * 0x9E3779B97F4A7C15ull ^ ++counter ^
                      (static_cast<std::uint64_t>(::getpid()) << 32);
    for (std::uint8_t& b : random) {
      b = static_cast<std::uint8_t>(x >> 56);
      x = x * 6364136223846793005ull + 1442695040888963407ull;
    }
  }
  std::string text;
  for (const std::uint8_t b : random) {
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 15];
  }
  text.resize(digits);
  return text;
}

std::string unique_temp_name(const std::filesystem::path& temp) {
  return temp.filename().string() + "." + random_hex(kTempDigits);
}

bool is_temp_file_name(std::string_view name, const std::filesystem::path& temp) {
  const std::string base = temp.filename().string();
  if (name == base) return true;
  if (name.size() != base.size() + 1 + kTempDigits || !name.starts_with(base) || name[base.size()] != '.')
    return false;
  return name.substr(base.size() + 1).find_first_not_of(kHexDigits) == std::string_view::npos;
}

void set_atomic_write_hook(AtomicWriteHook hook) { atomic_write_hook.store(hook, std::memory_order_release); }
void set_read_hook(ReadHook hook) { read_hook.store(hook, std::memory_order_release); }
void set_write_fault_hook(WriteFaultHook hook) { write_fault_hook.store(hook, std::memory_order_release); }
void set_rename_fault_hook(RenameFaultHook hook) { rename_fault_hook.store(hook, std::memory_order_release); }
void set_temp_written_hook(TempWrittenHook hook) { temp_written_hook.store(hook, std::memory_order_release); }
void set_before_replace_hook(BeforeReplaceHook hook) { before_replace_hook.store(hook, std::memory_order_release); }

std::optional<std::filesystem::path> what_to_set_aside(const std::filesystem::path& path, bool own_place, int* error) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    err = errno;
    return std::nullopt;
  }
  if (S_ISREG(st.st_mode)) return path;
  if (!S_ISLNK(st.st_mode)) {
    if (own_place) return path;
    err = not_a_file_error(st.st_mode);
    return std::nullopt;
  }
  // Where the link leads: only a regular file is ever moved, never the place itself.
  const std::filesystem::path real = follow_links(path);
  if (::lstat(real.c_str(), &st) != 0) {
    err = errno;
    return std::nullopt;
  }
  if (S_ISREG(st.st_mode)) return real;
  err = not_a_file_error(st.st_mode);
  return std::nullopt;
}

std::optional<std::filesystem::path> free_aside_name(const std::filesystem::path& path, std::string_view reason) {
  const std::string base = path.filename().string() + "." + std::string(reason) + "-" + utc_stamp();
  const auto dir = path.parent_path();
  for (int n = 1; n < 1000; ++n) {
    const auto name = dir / (n == 1 ? base : base + "-" + std::to_string(n));
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return name;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path, std::string_view reason,
                                               int* error) {
  const std::optional<std::filesystem::path> name = free_aside_name(path, reason);
  if (!name) {
    if (error != nullptr) *error = EEXIST;
    return std::nullopt;
  }
  int fault = 0;
  if (const RenameFaultHook hook = rename_fault_hook.load(std::memory_order_acquire)) fault = hook(path);
  if (fault == 0) fault = rename_no_replace(path, *name);
  if (fault != 0) {
    if (error != nullptr) *error = fault;
    return std::nullopt;
  }
  sync_folder(folder_of(path));
  return name;
}

bool put_back(const std::filesystem::path& kept, const std::filesystem::path& place, int* error) {
  const int fault = rename_no_replace(kept, place);
  if (fault != 0) {
    if (error != nullptr) *error = fault;
    return false;
  }
  sync_folder(folder_of(place));
  return true;
}

Removal remove_if_exactly(const std::filesystem::path& path, const FileMark& mark, int* error) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  const std::filesystem::path real = follow_links(path);
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0) {
    err = errno;
    return err == ENOENT || err == ENOTDIR ? Removal::Missing : Removal::Failed;
  }
  if (!S_ISREG(st.st_mode) || !file_is_exactly(real, mark)) return Removal::NotOurs;
  const std::optional<std::filesystem::path> hold = free_aside_name(real, kOtherSuffix);
  if (!hold) {
    err = EEXIST;
    return Removal::Failed;
  }
  if ((err = rename_no_replace(real, *hold)) != 0) return Removal::Failed;
  if (file_is_exactly(*hold, mark)) {
    if (::unlink(hold->c_str()) == 0) return Removal::Removed;
    err = errno;
    put_back(*hold, real);
    return Removal::Failed;
  }
  put_back(*hold, real);
  return Removal::NotOurs;
}

bool is_set_aside_name(std::string_view name, std::string_view pilot_name) {
  if (!name.starts_with(pilot_name) || name.size() <= pilot_name.size() + 1 || name[pilot_name.size()] != '.')
    return false;
  const std::string_view rest = name.substr(pilot_name.size() + 1);
  // "<reason>-YYYYMMDDTHHMMSSZ", with "-2" up to "-999" when that name was taken.
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  for (std::string_view reason : {kUnreadableSuffix, kReplacedSuffix, kOtherSuffix}) {
    if (!rest.starts_with(reason) || rest.size() < reason.size() + 17 || rest[reason.size()] != '-') continue;
    const std::string_view stamp = rest.substr(reason.size() + 1, 16);
    const std::string_view after = rest.substr(reason.size() + 17);
    if (!digits(stamp.substr(0, 8)) || stamp[8] != 'T' || !digits(stamp.substr(9, 6)) || stamp[15] != 'Z') continue;
    if (after.empty() || (after.size() <= 4 && after[0] == '-' && digits(after.substr(1)))) return true;
  }
  return false;
}

bool remove_file_only(const std::filesystem::path& path, bool links_too, int* error) {
  int ignored = 0;
  int& err = error != nullptr ? *error : ignored;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    err = errno;
    return err == ENOENT || err == ENOTDIR;
  }
  if (!S_ISREG(st.st_mode) && !(links_too && S_ISLNK(st.st_mode))) {
    err = not_a_file_error(st.st_mode);
    return false;
  }
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  err = errno;
  return false;
}

}  // namespace korva
