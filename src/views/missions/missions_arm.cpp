#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/pilot_file_state.h"
#include "shell/tab_dispatcher.h"
#include "store/pilot_store.h"
#include "views/missions/mission_notes.h"
#include "views/missions/mission_picker.h"
#include "views/missions/missions_body.h"
#include "views/missions/missions_logic.h"
#include "views/missions/missions_state.h"

namespace korva {
namespace {

std::string mission_label(const Mission& mission) {
  if (mission.chain.total_parts && *mission.chain.total_parts >= 2) {
    return mission.name + " (" + std::to_string(mission.part) + " of " + std::to_string(*mission.chain.total_parts) +
           ")";
  }
  return mission.name;
}

std::vector<std::size_t> mission_picker_order(const std::vector<Mission>& missions,
                                              const std::vector<std::string>& labels) {
  std::vector<std::size_t> order(missions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // std::string compares byte-wise as unsigned bytes, a prefix first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (labels[a] != labels[b]) return labels[a] < labels[b];
    return missions[a].enemy_faction < missions[b].enemy_faction;
  });
  return order;
}

// The picker's labels and order, and the pilot's notes from the record (already laid
// over the missions' own).
void start_missions_arm(App& app, TabStart& start) {
  app.tabs.missions = make_tab_part<MissionsState>();
  MissionsState& part = missions_part(app);
  part.enemies = std::move(start.db.enemies);
  part.notes = start.store.notes;
  part.labels.reserve(app.missions.size());
  for (const Mission& mission : app.missions) part.labels.push_back(mission_label(mission));
  part.order = mission_picker_order(app.missions, part.labels);
}

// The picker row, then its report applied to the selection. False when nothing is
// selected afterwards (the body is not drawn).
bool pick_mission(App& app) {
  MissionsState& part = missions_part(app);
  std::optional<std::string> selected_name;
  if (app.selected_mission && *app.selected_mission < app.missions.size()) {
    selected_name = app.missions[*app.selected_mission].name;
  }
  MissionPick pick;
  ImGui::BeginGroup();
  show_mission_picker(app.missions, part.level, app.selected_mission, part.labels, part.order,
                      selected_name, pick);
  ImGui::EndGroup();
  app.selected_mission = apply_mission_pick(app.missions, part.level, app.selected_mission, pick);
  return app.selected_mission.has_value();
}

// The whole notes map into the shared record, then one forced save.
void write_notes_to_store(const NoteMap& notes) {
  {
    StoreGuard guard = lock_shared_store();
    guard.record().notes = notes;
    store_dirty.store(true, std::memory_order_release);
  }
  save_pilot_store(true);
}

void keep_typed_notes(App& app) {
  MissionsState& part = missions_part(app);
  if (!keep_note_drafts(app.missions, part.notes, part.note_buffers)) return;
  StoreGuard guard = lock_shared_store();
  guard.record().notes = part.notes;
  store_dirty.store(true, std::memory_order_release);
}

void show_missions_arm(App& app) {
  MissionsState& part = missions_part(app);
  if (!pick_mission(app)) return;
  ImGui::Separator();
  std::vector<PendingNoteAction> pending;
  Mission& mission = app.missions[*app.selected_mission];
  // A note's Save that failed is said in that note's heading row, beside the button
  // pressed; nothing moves for it.
  std::optional<NoteRowLine> failed;
  if (part.notes_save_pressed_key) {
    if (std::optional<std::string> line = failed_save_since(app, part.notes_save_pressed_at))
      failed = NoteRowLine{*part.notes_save_pressed_key, std::move(*line)};
  }
  // Another mission than the area showed last opens at its top. The GUI keeps which
  // one that was beside the area's own scroll position.
  ImGuiStorage& storage = *ImGui::GetStateStorage();
  const ImGuiID shown_key = ImGui::GetID("missions_body_shown");
  const ImGuiID shown = ImHashStr(mission.id.c_str());
  if (static_cast<ImGuiID>(storage.GetInt(shown_key)) != shown) {
    storage.SetInt(shown_key, static_cast<int>(shown));
    ImGui::SetNextWindowScroll(ImVec2(0, 0));
  }
  // The scroll bar always takes its room, so the body keeps its width when folding
  // a pocket makes it fit or overflow.
  if (ImGui::BeginChild("missions_body", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysVerticalScrollbar)) {
    show_mission_body(mission, app.factions, part.enemies, part.collapsed_pockets, part.note_buffers, pending,
                      failed ? &*failed : nullptr);
  }
  ImGui::EndChild();
  const auto last_save = std::find_if(pending.rbegin(), pending.rend(),
                                      [](const PendingNoteAction& a) { return a.kind == NoteActionKind::Save; });
  // Stamped before the save is asked for: only a save asked at or after the stamp
  // holds this press's change.
  if (last_save != pending.rend()) {
    part.notes_save_pressed_at = std::chrono::steady_clock::now();
    part.notes_save_pressed_key = NoteKey{mission.id, last_save->pocket_position};
  }
  apply_note_actions(mission, part.notes, part.note_buffers, pending, write_notes_to_store);
}

}  // namespace

TabArm missions_arm() { return {.show = show_missions_arm, .start = start_missions_arm, .keep = keep_typed_notes}; }

}  // namespace korva
