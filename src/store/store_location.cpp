#include "store/store_location.h"

#include <string>
#include <system_error>
#include <vector>

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "platform/app_data_folder.h"
#include "store/store_files.h"

namespace korva {

DataFolder find_data_folder() {
  DataFolder folder;
  if (auto roaming = roaming_app_data_folder()) {
    folder.dir = *roaming / kDataFolderName;
    folder.found = true;
  } else {
    folder.dir = std::filesystem::path(".") / kDataFolderName;
  }
  create_private_folders(folder.dir);
  return folder;
}

std::filesystem::path app_data_dir() { return find_data_folder().dir; }

std::filesystem::path pilot_file_in(const std::filesystem::path& folder) { return folder / kPilotFileName; }

std::filesystem::path default_pilot_store_path() { return pilot_file_in(app_data_dir()); }

std::filesystem::path store_location_path() { return app_data_dir() / kLocationFileName; }

std::filesystem::path pilot_store_path() {
  const auto dir = app_data_dir();
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(dir / kLocationFileName, bytes) == FileRead::Ok) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (is_valid_utf8(text)) {
      const std::filesystem::path chosen(std::string(trim(text)));
      if (chosen.is_absolute()) return chosen;
    }
  }
  return pilot_file_in(dir);
}

std::filesystem::path temp_store_path(const std::filesystem::path& pilot_path) {
  auto temp = pilot_path;
  temp.replace_extension("korva.tmp");
  return temp;
}

std::filesystem::path pilot_temp_path(const std::filesystem::path& pilot_path) {
  return temp_store_path(follow_links(pilot_path));
}

std::vector<std::filesystem::path> pilot_temp_files(const std::filesystem::path& pilot_path) {
  const std::filesystem::path temp = pilot_temp_path(pilot_path);
  const std::filesystem::path folder = folder_of(temp);
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_temp_file_name(it->path().filename().string(), temp)) found.push_back(it->path());
  }
  return found;
}

bool set_pilot_store_location(const std::filesystem::path& path) {
  const std::string text = utf8_lossy(path.native());
  const auto target = store_location_path();
  auto temp = target;
  temp += ".tmp";
  return write_file_atomically(target, temp,
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
             .step == AtomicWrite::Done;
}

}  // namespace korva
