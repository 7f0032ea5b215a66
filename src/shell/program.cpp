#include "shell/program.h"

#include <imgui.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/folder_picker.h"
#include "platform/instance_lock.h"
#include "platform/restart.h"
#include "platform/start_hold.h"
#include "shell/app_creator.h"
#include "shell/pilot_notices.h"
#include "shell/tab_dispatcher.h"
#include "shell/update.h"
#include "shell/window_runner.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"

namespace korva {
namespace {

// The small window of a second start: what is running, and OK.
void show_already_running(const StoreClaim& claim, const ProgramProbe& probe) {
  const std::string text = already_running_text(claim);
  WindowOptions options;
  options.title = "KORVA-DB";
  options.app_name = "KORVA-DB";
  options.width = 560;
  options.height = 150;
  options.transparent = false;
  options.decorated = true;
  WindowCommands* commands = nullptr;
  RunnerHooks hooks;
  hooks.create = [](WindowCommands&) { install_gui_assets(); };
  hooks.frame = [&](WindowCommands& window) {
    commands = &window;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::Begin("##already_running", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    ImGui::PushTextWrapPos(viewport->Size.x - 16);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::SetCursorPos(ImVec2(viewport->Size.x - 110, viewport->Size.y - 40));
    if (ImGui::Button("OK", ImVec2(96, 28))) window.close();
    ImGui::End();
  };
  hooks.after_render = [&](int n) {
    if (probe.after_message_frame && commands != nullptr) probe.after_message_frame(*commands, n);
  };
  run_window(options, hooks);  // without a display standard error holds the message
}

// A second start told to stop before its window listens for that ends as it would
// after: with kExitAlreadyRunning, not by the signal.
void on_stop_before_window(int) { ::_exit(kExitAlreadyRunning); }
void end_stops_as_already_running() {
  struct sigaction action {};
  action.sa_handler = on_stop_before_window;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace

int run_program(const ProgramProbe& probe) {
  // Out of the environment before any thread reads it (the window is told it later).
  take_restart_note();
  // Before the lock: from the moment this process holds it, another start may ask
  // it to come forward, and that request must never end it.
  listen_for_come_forward();
  // One process on the local data: a second writer would overwrite this one's saves.
  const StoreClaim claim = claim_local_data();
  if (claim.result == Claim::InUse) {
    end_stops_as_already_running();
    std::fprintf(stderr, "%s\n", already_running_text(claim).c_str());
    ask_to_come_forward(claim.holder, claim.held);
    show_already_running(claim, probe);
    return kExitAlreadyRunning;
  }
  // Tests hold a start here, with the lock held, until they let it go.
  hold_start_for_tests();
  // Said in the window too; nothing is saved until the lock is had.
  if (claim.result == Claim::Unlocked) std::fprintf(stderr, "Running without a lock: %s\n", claim.unlocked.why.c_str());

  // The pilot file is read before the window is made: one that does not open at once
  // (a download or a sync tool still writing it) is watched until it stands still,
  // for up to seconds, and a window that does not answer meanwhile looks hung. A
  // file that opens costs what it cost in the window's constructor, which takes it
  // from the slot.
  lock_shared_store().record();

  auto icon = decode_window_icon();
  if (auto* error = std::get_if<std::string>(&icon)) {
    std::fprintf(stderr, "icon.png unreadable: %s\n", error->c_str());
    return kExitError;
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
  if (probe.after_swap) hooks.after_swap = [&](int n, double seconds) { probe.after_swap(*app, n, seconds); };
  // Told to stop: the file must be on disk before the process ends, so this save
  // waits for any save in flight and then for itself.
  hooks.save_before_exit = [&] {
    if (app) keep_what_tabs_hold(*app);
    save_pilot_store_and_wait(true);
  };
  // Closed by the window manager: as POWER, the window stays when the save failed.
  hooks.close_requested = [&] { return app == nullptr || close_after_saving(*app); };
  const std::optional<std::string> error = run_window(options, hooks);
  // A folder chooser still open has no window behind it any more.
  close_folder_choosers();
  if (error) {
    std::fprintf(stderr, "Error: %s\n", error->c_str());
    return kExitError;
  }
  // Every way out saves with force first; what could not be written is said.
  if (unsaved_changes()) {
    const std::optional<SaveOutcome> last = last_save_outcome();
    std::fprintf(stderr, "The pilot file was not saved: %s (%s)\n",
                 last ? last->reason.c_str() : save_fault_text(SaveFault::NotRead).c_str(),
                 last ? last->path.c_str() : pilot_file_status().path.c_str());
    return kExitUnsaved;
  }
  return 0;
}

}  // namespace korva
