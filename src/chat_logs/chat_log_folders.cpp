#include "chat_logs/chat_log_folders.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "chat_logs/chat_log_lines.h"
#include "chat_logs/steam_libraries.h"
#include "json/unicode_text.h"
#include "json/utf8.h"
#include "platform/user_folders.h"

namespace korva {
namespace {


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

// The game's own Flatpak keeps its Wine prefixes in its data folder.
std::filesystem::path game_flatpak_data(const std::filesystem::path& home) {
  return home / ".var" / "app" / "com.eveonline.EveOnline" / "data";
}

// The folders directly inside `folder`, sorted by name; none when it cannot be listed.
std::vector<std::filesystem::path> subfolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The Documents folders of every user of every Wine prefix in the game's Flatpak
// (Proton names its user steamuser, plain Wine the login name); its usual prefix's
// when none is there yet.
std::vector<std::filesystem::path> flatpak_documents(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> documents;
  for (const std::filesystem::path& prefix : subfolders(game_flatpak_data(home)))
    for (const std::filesystem::path& user : subfolders(prefix / "drive_c" / "users"))
      if (user.filename() != "Public") documents.push_back(user / "Documents");
  if (documents.empty())
    documents.push_back(game_flatpak_data(home) / "prefix" / "drive_c" / "users" / "steamuser" / "Documents");
  return documents;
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
  for (const std::filesystem::path& documents : flatpak_documents(home))
    add_once(folders, seen, chat_logs_below(documents));
  if (std::optional<std::string> login = login_name())
    add_once(folders, seen, chat_logs_below(home / ".wine" / "drive_c" / "users" / *login / "Documents"));
  return folders;
}

bool holds_local_logs(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (is_local_log_name(it->path().filename())) return true;
  return false;
}

std::optional<std::filesystem::path> pick_chat_log_folder(const std::vector<std::filesystem::path>& candidates) {
  std::optional<std::filesystem::path> first_folder;
  for (const std::filesystem::path& folder : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    if (holds_local_logs(folder)) return folder;
    if (!first_folder) first_folder = folder;
  }
  return first_folder;
}

}  // namespace korva
