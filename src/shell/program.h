// The program's start and run: the icon decoded, the window opened, the app
// creator called before the first frame, the per-frame update every frame, and the
// pilot store saved with force when the window manager or a stop signal ends it.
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
};

// Runs the program until its window closes and returns the exit code: 0 after a
// close, 1 after "Error: ..." or "icon.png unreadable: ..." on standard error.
// The application state is left alive: worker threads may still hold the pieces
// they share with it, so the caller ends the process without destructors.
int run_program(const ProgramProbe& probe = {});

}  // namespace korva
