#include "platform/folder_picker.h"

#include <vector>

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "platform/process.h"

namespace korva {

namespace {

constexpr std::string_view kChooserTitle = "Choose a folder";

}  // namespace

std::optional<std::string> run_folder_dialog(std::string_view title) {
  struct Dialog {
    const char* tool;
    std::vector<std::string> arguments;
  };
  const std::string text(title);
  const Dialog dialogs[] = {
      {"zenity", {"--file-selection", "--directory", "--title=" + text}},
      {"kdialog", {"--title", text, "--getexistingdirectory"}},
  };
  for (const Dialog& dialog : dialogs) {
    std::optional<std::filesystem::path> program = find_program(dialog.tool);
    if (!program) continue;
    std::optional<ProgramOutput> out = run_program(*program, dialog.arguments);
    if (!out) continue;
    if (out->exit_code == 0) return std::move(out->standard_output);
    if (out->exit_code == 1 && out->standard_output.find_first_not_of(" \t\r\n") == std::string::npos)
      return std::string();  // cancelled
  }
  return std::nullopt;
}


FolderChoice choose_folder() {
  std::optional<std::string> printed = run_folder_dialog(kChooserTitle);
  if (!printed) return {};
  std::optional<std::filesystem::path> folder = folder_from_chooser_output(*printed);
  if (!folder) return {FolderChoice::Kind::Cancelled, {}};
  return {FolderChoice::Kind::Chosen, std::move(*folder)};
}

std::optional<std::filesystem::path> browse_for_folder() {
  FolderChoice choice = choose_folder();
  if (choice.kind != FolderChoice::Kind::Chosen) return std::nullopt;
  return std::move(choice.folder);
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
