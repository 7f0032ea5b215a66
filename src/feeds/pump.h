// The once-per-second tick of the background work, on the interface thread: starts
// the sweeps and the chat-log follower when they are due and merges what they
// report into App and the pilot store.
#pragma once

namespace korva {

struct App;

// `now`: seconds of the GUI clock.
void pump_background_jobs(App& app, double now);

}  // namespace korva
