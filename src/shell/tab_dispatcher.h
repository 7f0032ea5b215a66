// Hands the content area to the current tab.
#pragma once
#include "shell/app.h"

namespace korva {

// Draws the current tab into the current window (the header's content region).
void show_current_tab(App& app);

}  // namespace korva
