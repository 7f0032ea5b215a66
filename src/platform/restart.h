// Starting the program afresh.
#pragma once
#include <string>
#include <string_view>

namespace korva {

// The environment variable that carries a restart's note to the new process.
inline constexpr const char* kRestartNoteVariable = "KORVA_RESTART_NOTE";

// Starts the program's own executable again as a new process with no arguments
// (never through a shell; the file now at its path, when it was replaced while the
// program ran), then ends this process at once with exit code 0: no
// destructors, no exit handlers, no further frame. When the executable cannot be
// found or started the process still ends with code 0. `note`: words for the new
// process (restart_note there), given to it alone: what this process was given
// itself goes no further.
[[noreturn]] void restart_program(std::string_view note = {});

// Takes the note the process whose restart started this one left in the
// environment, and clears the variable there: no process this one starts (a folder
// chooser, the browser, a file manager that later starts the program) inherits it.
// Called first thing, before any thread reads the environment.
void take_restart_note();
// That note, once (taken first when it was not yet); empty when none was left, or
// this one was started otherwise.
std::string restart_note();

}  // namespace korva
