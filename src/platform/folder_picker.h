// The desktop's folder chooser dialog, shown off the interface thread.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace korva {

// Shows a folder chooser with `title` through zenity, else kdialog (the first of the
// two found on PATH that answers), waits until it closes and returns what it printed
// on standard output, untouched: the choice when it exits with 0, empty when it was
// cancelled (exit code 1 and nothing printed). Nothing when neither tool starts and
// answers so (one that crashed or failed otherwise gives way to the next).
// `watch` is told the dialog's process.
std::optional<std::string> run_folder_dialog(std::string_view title, const ChildWatch& watch = {});

// What the folder chooser gave: a folder, a cancel, or no answer at all (no chooser
// could be shown).
struct FolderChoice {
  enum class Kind { Chosen, Cancelled, NoChooser };
  Kind kind = Kind::NoChooser;
  std::filesystem::path folder;  // when chosen
};

// Shows the folder chooser and waits for it (`watch` is told the dialog's process).
FolderChoice choose_folder(const ChildWatch& watch = {});
// The same, the chosen folder only: nothing when it was cancelled or no chooser could
// be shown.
std::optional<std::filesystem::path> browse_for_folder();

// The chooser as the window asks for it: a press starts it on a thread of its own and
// the frames go on; a later frame takes its answer. One chooser at a time: while one
// is open, or its answer waits to be taken, asking again starts nothing. `asker`
// tells the callers apart (each its own number): only the one that asked takes the
// answer.
struct FolderChooserJob;  // shared with the chooser's thread
struct FolderAsk {
  std::shared_ptr<FolderChooserJob> job;  // none: no chooser open, no answer waiting
  int asker = 0;
};
// Starts the chooser for `asker` and returns at once; false when one is open or an
// answer waits (nothing starts then).
bool ask_for_folder(FolderAsk& ask, int asker);
// A chooser is open or its answer waits (for `asker`: asked by that caller).
bool folder_chooser_busy(const FolderAsk& ask);
bool folder_asked_by(const FolderAsk& ask, int asker);
// The chooser is still open (its answer has not come).
bool folder_chooser_open(const FolderAsk& ask);
// Once the chooser has closed: its answer, for `asker` only, taken once.
std::optional<FolderChoice> take_folder_answer(FolderAsk& ask, int asker);
// The program is ending: every chooser open now is closed (it answers that nothing
// was chosen); one asked for later opens as usual.
void close_folder_choosers();

// What a chooser's printed text means: decoded as UTF-8 (invalid sequences replaced)
// and trimmed; nothing when empty; the parent folder when it names an existing file
// (nothing when it has none); else the text itself as a path.
std::optional<std::filesystem::path> folder_from_chooser_output(std::string_view printed);

}  // namespace korva
