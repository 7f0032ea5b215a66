#include "shell/update.h"

#include <imgui.h>

#include "shell/pilot_notices.h"
#include "shell/pump.h"
#include "shell/tab_dispatcher.h"
#include "shell/window_frame.h"
#include "shell/window_runner.h"
#include "store/pilot_store.h"
#include "ui/theme.h"

namespace korva {
namespace {

// The central panel: the whole window, no margin, fill, stroke or rounding, kept
// behind every other area so the chrome areas above it keep the pointer.
void show_central_panel(App& app, FrameServices& services) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                                     ImGuiWindowFlags_NoNav;
  ImGui::Begin("##central_panel", nullptr, flags);
  ImGui::PopStyleVar(3);
  show_window_frame(app, services);
  ImGui::End();
}

}  // namespace

FrameServices real_frame_services(WindowCommands& window) {
  return FrameServices{window, [](App& app, double now) { pump_background_jobs(app, now); },
                       [](bool force) { save_pilot_store(force); }};
}

std::optional<std::string> current_mission_id(const App& app) {
  if (!app.selected_mission || *app.selected_mission >= app.missions.size()) return std::nullopt;
  return app.missions[*app.selected_mission].id;
}

bool record_last_mission(App& app, const std::function<void(bool force)>& save_store) {
  std::optional<std::string> current = current_mission_id(app);
  if (current == app.last_mission) return false;
  app.last_mission = current;
  {
    StoreGuard guard = lock_shared_store();
    guard.record().last_mission = current.value_or(std::string());
    store_dirty.store(true, std::memory_order_release);
  }  // the lock goes before the save takes it again
  save_store(true);
  return true;
}

void power_off(App& app, FrameServices& services) {
  keep_what_tabs_hold(app);
  if (app.closing_after_kept && !players_part_changed_since_save()) {
    services.window.close();  // pressed again under KEPT ASIDE: nothing new to save or to say
    return;
  }
  services.save_store(true);
  services.wait_for_saves();  // after any save in flight, this one: the process ends next
  if (services.unsaved()) {
    app.close_refused = true;  // the window stays, saying why, with the choices
    return;
  }
  app.close_refused = false;
  if (close_waits_for_kept(app)) return;  // KEPT ASIDE says what the save kept aside; its OK closes
  if (close_waits_for_left_file(app)) return;  // the save left a file changed elsewhere: said once; OK closes
  services.window.close();
}

void update(App& app, FrameServices& services) {
  if (!app.first_frame_done) {
    services.window.set_decorations(false);
    app.first_frame_done = true;
  }
  if (!style_has_theme(ImGui::GetStyle())) apply_theme(ImGui::GetStyle());
  request_repaint_after(kRepaintAfter);
  const double now = ImGui::GetTime();
  if (now >= app.next_tick) {
    app.next_tick = now + kTickSeconds;  // from this frame, so a late frame runs once
    services.pump(app, now);
  }
  show_central_panel(app, services);
  show_pilot_notices(app, services);
  record_last_mission(app, services.save_store);
}

}  // namespace korva
