// The per-frame hook: keeps the window borderless and themed, asks for the next
// repaint, runs the background pump once a second, draws the window through the
// central panel and records the shown mission in the pilot store.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "shell/app.h"
#include "shell/window_commands.h"
#include "store/pilot_store.h"

namespace korva {

// What a frame reaches outside the application state. The defaults are the real
// pump and the real save; tests put recorders in their place. A save returns at
// once (the saver thread writes it); POWER then waits for the saves to be written.
struct FrameServices {
  WindowCommands& window;
  std::function<void(App&, double)> pump;
  std::function<void(bool force)> save_store;
  std::function<void()> wait_for_saves = wait_for_pilot_saves;
  std::function<bool()> unsaved = unsaved_changes;
};
FrameServices real_frame_services(WindowCommands& window);

inline constexpr double kRepaintAfter = 0.25;  // at least four frames a second
inline constexpr double kTickSeconds = 1.0;

// One frame, inside the GUI's frame. `now` comes from the GUI clock.
void update(App& app, FrameServices& services);

// The id of the mission at `selected_mission`, or none when nothing (or an index
// past the end) is selected.
std::optional<std::string> current_mission_id(const App& app);
// Brings `last_mission` in line with the selection. When it changed, the store's
// `last_mission` takes the new id (empty for none), the store is marked dirty with
// its lock released before the forced save. True when something was written.
bool record_last_mission(App& app, const std::function<void(bool force)>& save_store);

// The tab bar's POWER: the pilot store saved with force, then, once every save is
// on disk, the window closed. When something could not be saved the window stays
// open instead, with the reason and the choices (`close_refused`).
void power_off(App& app, FrameServices& services);

}  // namespace korva
