// The desktop's folder chooser dialog.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// Shows a folder chooser with `title` through zenity, else kdialog (the first of the
// two found on PATH that starts), waits until it closes and returns what it printed on
// standard output, untouched (empty when it was cancelled). Nothing when neither tool
// can be started.
std::optional<std::string> run_folder_dialog(std::string_view title);

}  // namespace korva
