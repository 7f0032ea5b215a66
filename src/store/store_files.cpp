#include "store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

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

std::filesystem::path folder_of(const std::filesystem::path& file) {
  const auto parent = file.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::atomic<AtomicWriteHook> atomic_write_hook{nullptr};

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

FileRead read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
  out.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return (errno == ENOENT || errno == ENOTDIR) ? FileRead::Missing : FileRead::Unreadable;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileRead::Unreadable;
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return FileRead::Unreadable;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return FileRead::Ok;
}

bool create_private_folders(const std::filesystem::path& dir) {
  if (dir.empty()) return true;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto parent = dir.parent_path();
  if (!parent.empty() && parent != dir && !create_private_folders(parent)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

AtomicWrite write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                  std::span<const std::uint8_t> bytes) {
  if (const AtomicWriteHook hook = atomic_write_hook.load(std::memory_order_acquire)) hook(target);
  // A leftover temporary file (or anything planted under its name) goes first, so
  // the new one is ours alone.
  ::unlink(temp.c_str());
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return AtomicWrite::TempFile;
  const bool written = write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  if (!fd.close() || !written) {
    ::unlink(temp.c_str());
    return AtomicWrite::TempFile;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return AtomicWrite::Rename;
  }
  // The rename is in place; a folder that cannot be flushed does not undo it.
  sync_folder(folder_of(target));
  return AtomicWrite::Done;
}

void set_atomic_write_hook(AtomicWriteHook hook) { atomic_write_hook.store(hook, std::memory_order_release); }

std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path, std::string_view reason) {
  const std::string base = path.filename().string() + "." + std::string(reason) + "-" + utc_stamp();
  const auto dir = path.parent_path();
  for (int n = 1; n < 1000; ++n) {
    const auto name = dir / (n == 1 ? base : base + "-" + std::to_string(n));
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), name.c_str()) != 0) return std::nullopt;
    sync_folder(folder_of(path));
    return name;
  }
  return std::nullopt;
}

}  // namespace korva
