#include "store/store_location.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "platform/app_data_folder.h"
#include "platform/user_folders.h"
#include "store/guarded.h"
#include "store/pilot_store.h"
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

namespace {

// What the readings found, for the notices, and which text the first one would not
// use for what stood at the place it names; never destroyed, like the record.
struct Readings {
  LocationRead last;
  bool first_done = false;
  std::optional<std::string> refused_text;
};
Guarded<Readings>& readings() {
  static auto* r = new Guarded<Readings>;
  return *r;
}

// The system's own folders: what lies in them is the system's, never a pilot file.
std::optional<std::string> system_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path normal = path.lexically_normal();
  auto it = normal.begin();
  if (it == normal.end() || *it != "/" || ++it == normal.end()) return std::nullopt;
  for (const char* system : {"proc", "sys", "dev"})
    if (*it == system) return "/" + std::string(system);
  return std::nullopt;
}

// Why `path` lies among the system's own entries (its links followed); nothing when not.
std::optional<std::string> in_system_folder(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
  for (const std::filesystem::path& p : {path, ec ? follow_links(path) : real}) {
    if (const std::optional<std::string> system = system_folder_of(p))
      return "lies in " + *system + ", which holds only the system's own entries";
  }
  return std::nullopt;
}

// What stands at `path` when it is not a file (links followed); nothing for a file
// or nothing at all.
std::optional<std::string> not_a_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is a device or a pipe, not a file";
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What the location file's text gives: its first line, trimmed, as the pilot file's
// path when it names a place that can hold one; `fallback` otherwise. What stands
// there is looked at only with `look_there`.
LocationRead location_from_text(std::string_view text, const std::filesystem::path& fallback, bool look_there) {
  LocationRead read{.pilot = fallback};
  if (!is_valid_utf8(text)) {
    read.unused = "it is not valid UTF-8 text";
    return read;
  }
  // The system reads a path up to its first NUL: what it named would be another file.
  if (text.find('\0') != std::string_view::npos) {
    read.unused = "it holds a NUL byte, which no path holds";
    return read;
  }
  // A byte-order mark, which several editors put first, is no part of the path.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  text = trim(text);
  const std::string_view line = trim(text.substr(0, std::min(text.find('\n'), text.find('\r'))));
  if (line.empty()) return read;  // blank: the default, as no location at all
  std::string named(line);
  // "~" is the home folder, as in LOCAL DATA's field and in a shell: never a folder
  // of that name under the working folder.
  if (named == "~" || named.starts_with("~/")) {
    const std::optional<std::filesystem::path> home = home_folder();
    if (!home || !home->is_absolute()) {
      read.unused = "it names " + named + ", and the home folder is not known";
      return read;
    }
    named = home->string() + named.substr(1);
  }
  const std::filesystem::path chosen{std::u8string(named.begin(), named.end())};
  // A relative path would name another file from a launcher than from a terminal.
  if (chosen.is_relative()) {
    read.unused = "it names " + named + ", which is not a full path (one that starts with / or ~/)";
    return read;
  }
  // The default place named (as "Default" writes it) is the default place: what
  // stands there is the load's to judge.
  if (chosen.lexically_normal() == fallback.lexically_normal()) return read;
  std::optional<std::string> why = in_system_folder(chosen);
  if (!why && look_there) why = not_a_file(chosen);
  if (why) {
    read.unused = "it names " + chosen.string() + ", which " + *why;
    return read;
  }
  read.pilot = chosen;
  return read;
}

}  // namespace

std::optional<std::string> not_a_pilot_place(const std::filesystem::path& path) {
  if (std::optional<std::string> system = in_system_folder(path)) return system;
  return not_a_file(path);
}

LocationRead read_store_location() {
  const auto dir = app_data_dir();
  const std::filesystem::path file = dir / kLocationFileName;
  LocationRead read{.pilot = pilot_file_in(dir)};
  std::vector<std::uint8_t> bytes;
  int error = 0;
  switch (read_whole_file(file, bytes, &error, kMaxLocationFileBytes)) {
    case FileRead::Missing: break;
    case FileRead::NotAFile: read.unused = "it is a folder or a device, not a file"; break;
    case FileRead::Unreadable: read.unused = "it cannot be read (" + error_cause_text(error) + ")"; break;
    case FileRead::TooLarge: read.unused = "it is far too large"; break;
    case FileRead::Ok: {
      const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      // What stands at the place named is judged by the run's first reading (and for
      // that same text after it): a folder that appears later where the pilot file
      // is kept makes its saves fail, said as such, rather than send them elsewhere.
      const bool look_there = readings().with([&](Readings& r) { return !r.first_done || r.refused_text == text; });
      read = location_from_text(text, read.pilot, look_there);
      if (look_there && !read.unused.empty()) readings().with([&](Readings& r) { r.refused_text = text; });
      break;
    }
  }
  read.file = file;
  readings().with([&](Readings& r) {
    r.first_done = true;
    r.last = read;
  });
  return read;
}

LocationRead last_store_location() {
  return readings().with([](const Readings& r) { return r.last; });
}

void forget_location_readings_for_tests() { readings().set(Readings{}); }

std::filesystem::path pilot_store_path() { return read_store_location().pilot; }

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

std::optional<std::string> location_text_of(const std::filesystem::path& path) {
  // As a start reads it: valid UTF-8, its first line, trimmed, taken as the path.
  const std::string& text = path.native();
  if (!path.is_absolute() || !is_valid_utf8(text) ||
      text.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos || trim(text) != text)
    return std::nullopt;
  return text;
}

std::optional<std::string> unnameable_place(const std::filesystem::path& path) {
  if (location_text_of(path) || same_file(path, default_pilot_store_path())) return std::nullopt;
  const std::string& text = path.native();
  const std::string why = !is_valid_utf8(text)                            ? "is not valid UTF-8 text"
                          : text.find('\0') != std::string::npos          ? "holds a NUL byte"
                          : text.find_first_of("\n\r") != std::string::npos ? "holds a line break"
                          : !path.is_absolute()                            ? "is not a full path"
                                                                           : "begins or ends in white space";
  return "its path " + why + ", so " + std::string(kLocationFileName) + " cannot name it for the next start";
}

bool set_pilot_store_location(const std::filesystem::path& path) {
  std::optional<std::string> named = location_text_of(path);
  // The default place is what a blank location file names.
  if (!named && path.lexically_normal() == default_pilot_store_path().lexically_normal()) named = std::string();
  if (!named) return false;
  const std::string& text = *named;
  const auto target = store_location_path();
  auto temp = target;
  temp += ".tmp";
  return write_file_atomically(target, temp,
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
             .step == AtomicWrite::Done;
}

}  // namespace korva
