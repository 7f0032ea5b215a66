#include "feeds/chat_log_folders.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "database/unicode_text.h"
#include "database/utf8.h"
#include "feeds/steam_libraries.h"
#include "platform/folder_picker.h"
#include "platform/user_folders.h"

namespace korva {
namespace {

constexpr std::string_view kChooserTitle = "Choose a folder";

// The game's Steam app id: Proton keeps its Windows prefix under this number.
constexpr std::string_view kGameSteamAppId = "8500";
constexpr std::uintmax_t kMaxLibraryListBytes = 1 << 20;

std::filesystem::path chat_logs_below(const std::filesystem::path& documents) {
  return documents / "EVE" / "logs" / "Chatlogs";
}

// The Documents folder of the game's Proton prefix in one Steam library.
std::filesystem::path proton_documents(const std::filesystem::path& library) {
  return library / "steamapps" / "compatdata" / kGameSteamAppId / "pfx" / "drive_c" / "users" / "steamuser" /
         "Documents";
}

// The absolute library folders a Steam root lists; none when the list is missing,
// too large or does not read.
std::vector<std::filesystem::path> listed_libraries(const std::filesystem::path& steam_root) {
  const std::filesystem::path list = steam_root / "steamapps" / "libraryfolders.vdf";
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(list, ec);
  if (ec || size > kMaxLibraryListBytes) return {};
  std::ifstream file(list, std::ios::binary);
  if (!file) return {};
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::filesystem::path> libraries;
  for (std::filesystem::path& library : steam_library_folders(text).value_or(std::vector<std::filesystem::path>{}))
    if (library.is_absolute()) libraries.push_back(std::move(library));
  return libraries;
}

// The same folder reached twice (a link such as ~/.steam/steam, a library that is
// also a root, "a/./b") is listed once, where it came first.
void add_once(std::vector<std::filesystem::path>& folders, std::vector<std::filesystem::path>& seen,
              std::filesystem::path folder) {
  std::error_code ec;
  std::filesystem::path key = std::filesystem::weakly_canonical(folder, ec);
  if (ec) key = folder.lexically_normal();
  for (const std::filesystem::path& s : seen)
    if (s == key) return;
  seen.push_back(std::move(key));
  folders.push_back(std::move(folder));
}

}  // namespace

std::vector<std::filesystem::path> chat_log_folder_candidates() {
  std::vector<std::filesystem::path> folders;
  std::vector<std::filesystem::path> seen;
  if (std::optional<std::filesystem::path> documents = documents_folder())
    add_once(folders, seen, chat_logs_below(*documents));
  const std::filesystem::path home = home_folder().value_or(".");
  add_once(folders, seen, chat_logs_below(home / "Documents"));
  add_once(folders, seen, chat_logs_below(home / "OneDrive" / "Documents"));
  // On Linux the game runs under Proton or Wine: its Documents folder is inside a prefix.
  const std::filesystem::path steam_roots[] = {
      home / ".steam" / "steam",
      home / ".local" / "share" / "Steam",
      home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
  };
  for (const std::filesystem::path& root : steam_roots) {
    add_once(folders, seen, chat_logs_below(proton_documents(root)));
    for (const std::filesystem::path& library : listed_libraries(root))
      add_once(folders, seen, chat_logs_below(proton_documents(library)));
  }
  if (std::optional<std::string> login = login_name())
    add_once(folders, seen, chat_logs_below(home / ".wine" / "drive_c" / "users" / *login / "Documents"));
  return folders;
}

std::optional<std::filesystem::path> browse_for_folder() {
  std::optional<std::string> printed = run_folder_dialog(kChooserTitle);
  if (!printed) return std::nullopt;
  return folder_from_chooser_output(*printed);
}

std::optional<std::filesystem::path> folder_from_chooser_output(std::string_view printed) {
  const std::string text(trim(utf8_lossy(printed)));
  if (text.empty()) return std::nullopt;
  std::filesystem::path path(text);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    if (!path.has_parent_path()) return std::nullopt;
    return path.parent_path();
  }
  return path;
}

}  // namespace korva
