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
#include "views/missions/mission_picker.h"
#include "views/missions/missions_body.h"
#include "views/missions/missions_logic.h"
#include "views/missions/mission_notes.h"

namespace korva {
namespace {

// The picker row, then its report applied to the selection. False when nothing is
// selected afterwards (the body is not drawn).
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
  app.selected_mission = apply_mission_pick(app.missions, app.mission_level, app.selected_mission, pick);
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
  if (!keep_note_drafts(app.missions, app.notes, app.note_buffers)) return;
  StoreGuard guard = lock_shared_store();
  guard.record().notes = app.notes;
  store_dirty.store(true, std::memory_order_release);
}

void show_missions_arm(App& app) {
  if (!pick_mission(app)) return;
  ImGui::Separator();
  std::vector<PendingNoteAction> pending;
  Mission& mission = app.missions[*app.selected_mission];
  // A note's Save that failed is said in that note's heading row, beside the button
  // pressed; nothing moves for it.
  std::optional<NoteRowLine> failed;
  if (app.notes_save_pressed_key) {
    if (std::optional<std::string> line = failed_save_since(app, app.notes_save_pressed_at))
      failed = NoteRowLine{*app.notes_save_pressed_key, std::move(*line)};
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
    show_mission_body(mission, app.factions, app.enemies, app.collapsed_pockets, app.note_buffers, pending,
                      failed ? &*failed : nullptr);
  }
  ImGui::EndChild();
  const auto last_save = std::find_if(pending.rbegin(), pending.rend(),
                                      [](const PendingNoteAction& a) { return a.kind == NoteActionKind::Save; });
  // Stamped before the save is asked for: only a save asked at or after the stamp
  // holds this press's change.
  if (last_save != pending.rend()) {
    app.notes_save_pressed_at = std::chrono::steady_clock::now();
    app.notes_save_pressed_key = NoteKey{mission.id, last_save->pocket_position};
  }
  apply_note_actions(mission, app.notes, app.note_buffers, pending, write_notes_to_store);
}

}  // namespace

TabArm missions_arm() { return {.show = show_missions_arm, .keep = keep_typed_notes}; }

}  // namespace korva
