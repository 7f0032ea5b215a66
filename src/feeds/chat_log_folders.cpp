#include "feeds/chat_log_folders.h"

#include <string>
#include <system_error>

#include "database/unicode_text.h"
#include "database/utf8.h"
#include "platform/folder_picker.h"
#include "platform/user_folders.h"

namespace korva {
namespace {

constexpr std::string_view kChooserTitle = "Choose a folder";

std::filesystem::path chat_logs_below(const std::filesystem::path& documents) {
  return documents / "EVE" / "logs" / "Chatlogs";
}

}  // namespace

std::vector<std::filesystem::path> chat_log_folder_candidates() {
  std::vector<std::filesystem::path> folders;
  if (std::optional<std::filesystem::path> documents = documents_folder())
    folders.push_back(chat_logs_below(*documents));
  const std::filesystem::path home = home_folder().value_or(".");
  folders.push_back(chat_logs_below(home / "Documents"));
  folders.push_back(chat_logs_below(home / "OneDrive" / "Documents"));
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
