// Starting the program afresh.
#pragma once

namespace korva {

// Starts the program's own executable again as a new process with no arguments
// (never through a shell; the file now at its path, when it was replaced while the
// program ran), then ends this process at once with exit code 0: no
// destructors, no exit handlers, no further frame. When the executable cannot be
// found or started the process still ends with code 0.
[[noreturn]] void restart_program();

}  // namespace korva
