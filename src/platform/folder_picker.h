// The desktop's folder chooser dialog.
#pragma once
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

}  // namespace korva
