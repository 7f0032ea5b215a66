#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "shell/tab_dispatcher.h"
#include "store/pilot_store.h"
#include "views/missions/mission_picker.h"
#include "views/missions/missions_body.h"
#include "views/missions/missions_logic.h"

namespace korva {
namespace {

// Picker row, then the report applied: "-" clears, a clicked row selects, and a
// selection of another level follows the level filter. False when nothing is selected.
bool pick_mission(App& app) {
  std::optional<std::string> selected_name;
  if (app.selected_mission && *app.selected_mission < app.missions.size()) {
    selected_name = app.missions[*app.selected_mission].name;
  }
  MissionPick pick;
  ImGui::BeginGroup();
  show_mission_picker(app.missions, app.mission_level, app.selected_mission, app.mission_labels, app.mission_order,
                      selected_name, pick);
  ImGui::EndGroup();
  if (pick.cleared) {
    app.selected_mission.reset();
    return false;
  }
  if (pick.chosen) app.selected_mission = pick.chosen;
  if (!app.selected_mission || *app.selected_mission >= app.missions.size()) return false;
  if (app.mission_level && app.missions[*app.selected_mission].level != *app.mission_level) {
    app.selected_mission = mission_at_level(app.missions, *app.selected_mission, *app.mission_level);
  }
  return app.selected_mission.has_value();
}

void write_notes_to_store(const NoteMap& notes) {
  {
    StoreGuard guard = lock_shared_store();
    guard.record().notes = notes;
    store_dirty.store(true, std::memory_order_release);
  }
  save_pilot_store(true);
}

}  // namespace

void show_missions_arm(App& app) {
  if (!pick_mission(app)) return;
  ImGui::Separator();
  std::vector<PendingNoteAction> pending;
  Mission& mission = app.missions[*app.selected_mission];
  if (ImGui::BeginChild("missions_body", ImVec2(0, 0), false)) {
    show_mission_body(mission, app.factions, app.enemies, app.collapsed_pockets, app.note_buffers, pending);
  }
  ImGui::EndChild();
  for (const PendingNoteAction& action : pending) {
    if (apply_note_action(mission, app.notes, app.note_buffers, action)) write_notes_to_store(app.notes);
  }
}

}  // namespace korva
