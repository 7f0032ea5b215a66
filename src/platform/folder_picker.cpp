#include "platform/folder_picker.h"

#include <vector>

#include "platform/process.h"

namespace korva {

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

}  // namespace korva
