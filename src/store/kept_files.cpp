#include "store/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <variant>

#include "store/pilot_store.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_location.h"

namespace korva {
namespace {

// The reason in a set-aside name of `pilot_name`: "other" in "pilot.korva.other-2024...".
std::string reason_in(std::string_view name, std::string_view pilot_name) {
  const std::string_view rest = name.substr(pilot_name.size() + 1);
  return std::string(rest.substr(0, rest.find('-')));
}

std::chrono::system_clock::time_point modified_at(const struct stat& st) {
  return std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

// Closes a file or folder whatever way its use ends.
struct OpenFd {
  int fd = -1;
  ~OpenFd() {
    if (fd >= 0) ::close(fd);
  }
};

// A kept file no larger than this is opened whole; of a larger one only its first
// bytes are read: the look costs no more for a file of hundreds of megabytes.
constexpr std::size_t kWholeLookBytes = 64 << 10;

// Whether the file listed (`kept`, the entry `name` in the open folder `folder`) is a
// pilot file this app opens: sealed with the record's key. A small one is opened
// whole (its tag checked; the record in it is not read); of a larger one, its head
// (begins_store_envelope). The very file listed or none: never what a link leads to,
// never a pipe or device (which would hold the look), at most kWholeLookBytes read.
bool opens_as_pilot_file(int folder, const std::string& name, const KeptFile& kept, const StoreKey& key) {
  const OpenFd file{::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  struct stat st {};
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_dev) != kept.device || static_cast<std::uint64_t>(st.st_ino) != kept.inode)
    return false;
  const bool whole = static_cast<std::uint64_t>(st.st_size) <= kWholeLookBytes;
  std::vector<std::uint8_t> bytes(whole ? static_cast<std::size_t>(st.st_size) : kStoreEnvelopeHeadBytes);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(file.fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (!whole) return begins_store_envelope(bytes, key);
  return std::holds_alternative<std::string>(open_store_envelope(bytes, key));
}

// The files of set-aside names of `pilot_name` in `folder`, as they stand (nothing
// read), the pilot file itself aside (`pilot`: its device and inode, when it is
// there): a pilot file named as a kept one (the location file may name any file) is
// the record, never a kept file to remove.
void list_in(const std::filesystem::path& folder, const std::string& pilot_name, const struct stat* pilot,
             std::vector<KeptFile>& found) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_set_aside_name(name, pilot_name)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (pilot != nullptr && st.st_dev == pilot->st_dev && st.st_ino == pilot->st_ino) continue;
    found.push_back({.path = it->path(),
                     .reason = reason_in(name, pilot_name),
                     .written = modified_at(st),
                     .device = static_cast<std::uint64_t>(st.st_dev),
                     .inode = static_cast<std::uint64_t>(st.st_ino),
                     .size = static_cast<std::uint64_t>(st.st_size)});
  }
}

}  // namespace

std::vector<KeptFile> list_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder) {
  std::vector<KeptFile> found;
  const std::filesystem::path real = follow_links(pilot);
  const std::string name = real.filename().string();
  struct stat pilot_st {};
  const struct stat* there = ::lstat(real.c_str(), &pilot_st) == 0 ? &pilot_st : nullptr;
  list_in(folder_of(real), name, there, found);
  if (name != kPilotFileName || !same_file(folder_of(real), data_folder))
    list_in(data_folder, kPilotFileName, there, found);
  std::sort(found.begin(), found.end(), [](const KeptFile& a, const KeptFile& b) {
    return a.written != b.written ? a.written > b.written : a.path < b.path;
  });
  return found;
}

std::vector<KeptFile> find_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder) {
  std::vector<KeptFile> found = list_kept_files(pilot, data_folder);
  StoreKey key;
  build_store_key(key);
  std::filesystem::path open_path;
  OpenFd folder;
  for (KeptFile& kept : found) {
    // One the app could not open stays one it cannot open: it is never offered.
    if (kept.reason == kUnreadableSuffix) continue;
    if (folder_of(kept.path) != open_path) {
      open_path = folder_of(kept.path);
      if (folder.fd >= 0) ::close(folder.fd);
      folder.fd = ::open(open_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    kept.opens = folder.fd >= 0 && opens_as_pilot_file(folder.fd, kept.path.filename().string(), kept, key);
  }
  return found;
}

KeptRemoval remove_kept_file(const KeptFile& listed) {
  KeptRemoval out{.path = listed.path};
  const std::string name = listed.path.filename().string();
  const std::size_t reason_at = name.rfind("." + listed.reason + "-");
  if (listed.reason.empty() || reason_at == std::string::npos || reason_at == 0 ||
      !is_set_aside_name(name, std::string_view(name).substr(0, reason_at))) {
    out.why = "its name is not one the app gives the files it keeps aside";
    return out;
  }
  // The entry is looked at and removed in the folder opened once, so that the name
  // looked at is the name removed, wherever the folder's path leads meanwhile.
  OpenFd folder{::open(folder_of(listed.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0) {
    // A drive taken out, say: the file may well come back with it.
    out.why = error_cause_text(errno);
    return out;
  }
  struct stat st {};
  if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    out.removed = error == ENOENT;  // gone already from its folder
    if (!out.removed) out.why = error_cause_text(error);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.why = "what stands under its name now is not a file";
    return out;
  }
  if (static_cast<std::uint64_t>(st.st_dev) != listed.device || static_cast<std::uint64_t>(st.st_ino) != listed.inode) {
    out.why = "another file stands under its name now";
    return out;
  }
  if (static_cast<std::uint64_t>(st.st_size) != listed.size || modified_at(st) != listed.written) {
    out.why = "it was written to since it was listed";
    return out;
  }
  if (::unlinkat(folder.fd, name.c_str(), 0) != 0 && errno != ENOENT) {
    out.why = error_cause_text(errno);
    return out;
  }
  out.removed = true;
  return out;
}

}  // namespace korva
