// Everything that happens once before the first frame: the pack's images and fonts
// handed to the GUI, the text sizes, spacing and theme set, and the application
// state built.
#pragma once
#include "shell/app.h"

namespace korva {

// Registers every pack entry under "assets/" as a "bytes://" image, bakes the
// fonts into the GUI's atlas (for the display's pixels per point, the GUI's
// framebuffer scale; on a thread of their own while the state is built), sets the
// start spacing, applies the theme and returns the state `new_app` builds. Needs a
// current GUI context.
App create_app();

// The GUI half of create_app (no application state): for tests and tools.
void install_gui_assets();

}  // namespace korva
