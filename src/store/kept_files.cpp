#include "store/kept_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "store/store_files.h"
#include "store/store_location.h"

namespace korva {
namespace {

// The reason in a set-aside name of `pilot_name`: "other" in "pilot.korva.other-2024...".
std::string reason_in(std::string_view name, std::string_view pilot_name) {
  const std::string_view rest = name.substr(pilot_name.size() + 1);
  return std::string(rest.substr(0, rest.find('-')));
}

void look_in(const std::filesystem::path& folder, const std::string& pilot_name, std::vector<KeptFile>& found) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_set_aside_name(name, pilot_name)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                         std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    found.push_back({it->path(), reason_in(name, pilot_name), written});
  }
}

}  // namespace

std::vector<KeptFile> find_kept_files(const std::filesystem::path& pilot, const std::filesystem::path& data_folder) {
  std::vector<KeptFile> found;
  const std::filesystem::path real = follow_links(pilot);
  const std::string name = real.filename().string();
  look_in(folder_of(real), name, found);
  if (name != kPilotFileName || !same_file(folder_of(real), data_folder)) look_in(data_folder, kPilotFileName, found);
  std::sort(found.begin(), found.end(), [](const KeptFile& a, const KeptFile& b) {
    return a.written != b.written ? a.written > b.written : a.path < b.path;
  });
  return found;
}

}  // namespace korva
