// What the watch on the pilot file says, taken in every frame: a file on hold that
// changed and stood still is read again by itself, as TRY AGAIN reads it.
#pragma once
#include "shell/app.h"

namespace korva {

// Takes what the watch said since the last frame (its channel, once closed, is
// dropped: the pump starts another). A held file read again that gives the record
// restarts the program on it, or on the way out lets the refused close go ahead;
// where both changed the same things, BOTH CHANGED asks.
void take_pilot_file_news(App& app);

}  // namespace korva
