// The desktop's folder chooser dialog.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// Shows a folder chooser with `title` through zenity, else kdialog (the first of the
// two found on PATH that answers), waits until it closes and returns what it printed
// on standard output, untouched: the choice when it exits with 0, empty when it was
// cancelled (exit code 1 and nothing printed). Nothing when neither tool starts and
// answers so (one that crashed or failed otherwise gives way to the next).
std::optional<std::string> run_folder_dialog(std::string_view title);

// What the folder chooser gave: a folder, a cancel, or no answer at all (no chooser
// could be shown).
struct FolderChoice {
  enum class Kind { Chosen, Cancelled, NoChooser };
  Kind kind = Kind::NoChooser;
  std::filesystem::path folder;  // when chosen
};

// Shows the folder chooser and waits for it.
FolderChoice choose_folder();
// The same, the chosen folder only: nothing when it was cancelled or no chooser could
// be shown.
std::optional<std::filesystem::path> browse_for_folder();

// What a chooser's printed text means: decoded as UTF-8 (invalid sequences replaced)
// and trimmed; nothing when empty; the parent folder when it names an existing file
// (nothing when it has none); else the text itself as a path.
std::optional<std::filesystem::path> folder_from_chooser_output(std::string_view printed);

}  // namespace korva
