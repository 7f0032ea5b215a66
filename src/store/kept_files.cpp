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

// Whether the file's bytes are a pilot file's envelope sealed with the record's key:
// one this app opens. Only its envelope is opened; the record in it is not read.
bool opens_as_pilot_file(const std::filesystem::path& path, const StoreKey& key) {
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes, nullptr, kMaxPilotFileBytes) != FileRead::Ok) return false;
  return std::holds_alternative<std::string>(open_store_envelope(bytes, key));
}

void look_in(const std::filesystem::path& folder, const std::string& pilot_name, const StoreKey& key,
             std::vector<KeptFile>& found) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_set_aside_name(name, pilot_name)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    KeptFile kept{.path = it->path(),
                  .reason = reason_in(name, pilot_name),
                  .written = modified_at(st),
                  .device = static_cast<std::uint64_t>(st.st_dev),
                  .inode = static_cast<std::uint64_t>(st.st_ino),
                  .size = static_cast<std::uint64_t>(st.st_size)};
    // One the app could not open stays one it cannot open: it is never offered.
    kept.opens = kept.reason != kUnreadableSuffix && opens_as_pilot_file(kept.path, key);
    found.push_back(std::move(kept));
  }
}

// Closes the folder whatever way the removal ends.
struct OpenFolder {
  int fd = -1;
  ~OpenFolder() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<KeptFile> find_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder) {
  std::vector<KeptFile> found;
  StoreKey key;
  build_store_key(key);
  const std::filesystem::path real = follow_links(pilot);
  const std::string name = real.filename().string();
  look_in(folder_of(real), name, key, found);
  if (name != kPilotFileName || !same_file(folder_of(real), data_folder))
    look_in(data_folder, kPilotFileName, key, found);
  std::sort(found.begin(), found.end(), [](const KeptFile& a, const KeptFile& b) {
    return a.written != b.written ? a.written > b.written : a.path < b.path;
  });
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
  OpenFolder folder{::open(folder_of(listed.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  struct stat st {};
  if (folder.fd < 0 || ::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    out.removed = error == ENOENT || error == ENOTDIR;  // gone already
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
