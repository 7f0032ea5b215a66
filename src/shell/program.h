// The program's start and run: this process's claim on the local data, the icon
// decoded, the window opened, the app creator called before the first frame, the
// per-frame update every frame, and the pilot store saved with force when the
// window manager or a stop signal ends it.
#pragma once
#include <functional>

#include "shell/app.h"
#include "shell/window_commands.h"

namespace korva {

// Tests and tools look in after each frame; the program itself passes nothing.
struct ProgramProbe {
  // Replaces the background pump (tests and tools run without network jobs).
  std::function<void(App& app, double now)> pump;
  std::function<void(App& app, WindowCommands& window, int frame_number)> after_update;
  std::function<void(App& app, int frame_number)> after_render;
  // Right after each frame's buffer swap, with the window clock's seconds.
  std::function<void(App& app, int frame_number, double seconds)> after_swap;
  // The window a second start shows instead of the program, after each of its frames.
  std::function<void(WindowCommands& window, int frame_number)> after_message_frame;
};

inline constexpr int kExitError = 1;           // "Error: ..." or "icon.png unreadable: ..."
inline constexpr int kExitUnsaved = 2;         // ended with changes no save could write
inline constexpr int kExitAlreadyRunning = 3;  // another process runs on the same pilot file

// Runs the program until its window closes and returns the exit code: 0 after a
// close with everything saved, or one of the codes above (each said on standard
// error too). A second start on the same local data opens no second writer: it
// says so in a small window of its own, asks the first window to come forward and
// ends with kExitAlreadyRunning. The application state is left alive: worker
// threads may still hold the pieces they share with it, so the caller ends the
// process without destructors.
int run_program(const ProgramProbe& probe = {});

}  // namespace korva
