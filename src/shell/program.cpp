#include "shell/program.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "shell/app_creator.h"
#include "shell/update.h"
#include "shell/window_runner.h"
#include "store/pilot_store.h"

namespace korva {

int run_program(const ProgramProbe& probe) {
  auto icon = decode_window_icon();
  if (auto* error = std::get_if<std::string>(&icon)) {
    std::fprintf(stderr, "icon.png unreadable: %s\n", error->c_str());
    return 1;
  }
  const WindowOptions options = main_window_options(std::move(std::get<RgbaImage>(icon)));
  App* app = nullptr;  // never deleted: see run_program's note
  int frame_number = 0;
  RunnerHooks hooks;
  hooks.create = [&](WindowCommands&) { app = new App(create_app()); };
  hooks.frame = [&](WindowCommands& window) {
    FrameServices services = real_frame_services(window);
    if (probe.pump) services.pump = probe.pump;
    update(*app, services);
    if (probe.after_update) probe.after_update(*app, window, frame_number);
  };
  hooks.after_render = [&](int n) {
    if (probe.after_render) probe.after_render(*app, n);
    frame_number = n + 1;
  };
  // Closed by the window manager or told to stop: the file must be on disk before
  // the process ends, so this save waits for any save in flight and then for itself.
  hooks.save_before_exit = [] { save_pilot_store_and_wait(true); };
  if (auto error = run_window(options, hooks)) {
    std::fprintf(stderr, "Error: %s\n", error->c_str());
    return 1;
  }
  // POWER and every close save with force on the way out: a failure there would
  // lose the run's changes without a word, so it is said.
  if (const std::optional<SaveOutcome> last = last_save_outcome(); last && last->fault != SaveFault::None) {
    std::fprintf(stderr, "The pilot file was not saved: %s (%s)\n", last->reason.c_str(), last->path.c_str());
  }
  return 0;
}

}  // namespace korva
