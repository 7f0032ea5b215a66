// MISSIONS states for the screenshots: a mission with three pockets, its groups
// open and its note being edited; the same mission with its first pocket folded and
// the lore card of a unit under the pointer; the MISSION list open with its faction
// icons; the LEVEL list open with the levels not offered greyed out; the unit cards
// of the structures' pocket; a group with eleven hull classes; long notes wrapped in
// their fields.
#include <imgui_internal.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "scene.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_operations.h"
#include "views/missions/missions_state.h"

namespace korva {
namespace {

constexpr const char* kMission = "angel_extravaganza_l4_p1";

bool select_mission(App& app) {
  app.current_tab = Tab::Missions;
  for (std::size_t i = 0; i < app.missions.size(); ++i) {
    if (app.missions[i].id == kMission) {
      app.selected_mission = i;
      return true;
    }
  }
  return false;
}

// The editor shows the buffer, not the saved note: what the pilot typed so far.
void edit_note(App& app, std::optional<std::size_t> pocket, const std::string& typed) {
  const Mission& m = app.missions[*app.selected_mission];
  const std::string& saved = pocket ? m.pockets.at(*pocket).notes : m.notes;
  missions_part(app).note_buffers[NoteKey{m.id, pocket}] = saved + (saved.empty() ? "" : "\n") + typed;
}

int full_disk(const std::filesystem::path& target) { return target.filename() == "pilot.korva" ? ENOSPC : 0; }

// The mission's note saved on a full disk: the line stands beside its buttons. The
// disk has room again once the picture is taken, for the scenes after.
void note_save_failed(App& app) {
  if (!select_mission(app)) return;
  edit_note(app, std::nullopt, "Bring a second flight of drones for the webbers.");
  set_write_fault_hook(full_disk);
  missions_part(app).notes_save_pressed_at = std::chrono::steady_clock::now();
  missions_part(app).notes_save_pressed_key = NoteKey{kMission, std::nullopt};
  update_shared_store([&](Store& s) { s.notes[kMission] = missions_part(app).note_buffers[NoteKey{kMission, std::nullopt}]; });
  save_pilot_store_and_wait(true);
}
void disk_back_at(int last, int frame) {
  if (frame == last) set_write_fault_hook(nullptr);
}

// Where the picker row's two combo boxes stand and a place away from everything.
const ImVec2 kLevelCombo(128, 100);
const ImVec2 kMissionCombo(400, 100);
const ImVec2 kAway(447, 1000);

void show_mission(App& app) {
  if (!ImGui::GetCurrentContext()->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
  select_mission(app);
}

// The first pocket's first group with eleven hull classes, two of each.
void many_hulls(App& app) {
  show_mission(app);
  if (!app.selected_mission) return;
  Group& group = app.missions[*app.selected_mission].pockets.at(0).groups.at(0);
  const std::vector<Unit> units = group.units;
  group.units.clear();
  for (const char* hull : {"Frigate", "Destroyer", "Battlecruiser", "Battleship", "Carrier", "Dreadnought", "Titan",
                           "Industrial", "Drone", "Sentry", "Structure"}) {
    Unit unit = units[group.units.size() % units.size()];
    unit.hull_class = hull;
    unit.qty = 2;
    group.units.push_back(unit);
  }
}

// The centre of the mission's own note field, from its window in the GUI (none yet:
// nowhere).
std::optional<ImVec2> mission_note_field() {
  const std::string wanted = std::string("##notes ") + kMission;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    const std::string name = w->Name;
    const std::size_t at = name.find(wanted);
    if (at != std::string::npos && name.find('#', at + wanted.size()) == std::string::npos && w->WasActive)
      return ImVec2(w->Pos.x + w->Size.x / 2, w->Pos.y + w->Size.y / 2);
  }
  return std::nullopt;
}

// Ten lines typed into the emptied mission note, Enter between them, one a frame:
// the caret's row (the last) stays in view.
void type_ten_lines(App&, int frame) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
  if (frame == 2) {
    if (const std::optional<ImVec2> field = mission_note_field()) scene_click(*field, frame);
    return;
  }
  if (frame == 3) {
    if (const std::optional<ImVec2> field = mission_note_field()) scene_click(*field, frame);
    return;
  }
  const int step = frame - 5;
  if (step < 0 || step >= 20) return;
  if (step % 2 == 0) {
    scene_type("Line " + std::to_string(step / 2 + 1) + ": web the frigates first");
  } else if (step < 19) {
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
  }
}

const bool registered =
    register_scene({"missions_note_ten_lines_typed",
                    [](App& app) {
                      if (!select_mission(app)) return;
                      missions_part(app).note_buffers[NoteKey{kMission, std::nullopt}] = "";
                    },
                    type_ten_lines, 30}) &&
    register_scene({"missions_save_failed", note_save_failed,
                    [](App&, int f) {
                      scene_pointer(kAway);
                      disk_back_at(7, f);
                    },
                    8}) &&
    // The line hovered: its card reads it whole.
    register_scene({"missions_save_failed_hover", note_save_failed,
                    [](App&, int f) {
                      scene_pointer(ImVec2(330, 376));
                      disk_back_at(7, f);
                    },
                    8}) &&
    register_scene({"missions_pockets",
                    [](App& app) {
                      if (!select_mission(app)) return;
                      edit_note(app, std::nullopt, "Edited: bring a second flight of light drones for the webbers \u2014 \u00c6r\u00f8 100%");
                    },
                    nullptr, 8}) &&
    register_scene({"missions_pocket_folded",
                    [](App& app) {
                      if (!select_mission(app)) return;
                      missions_part(app).collapsed_pockets.insert({kMission, 0});
                    },
                    [](App&, int frame) {
                      if (frame >= 2) scene_pointer(ImVec2(150, 855));
                    },
                    10}) &&
    register_scene({"missions_mission_list", show_mission, [](App&, int f) { scene_click(kMissionCombo, f); }, 10}) &&
    register_scene({"missions_level_list", show_mission, [](App&, int f) { scene_click(kLevelCombo, f); }, 10}) &&
    register_scene({"missions_structure_cards",
                    [](App& app) {
                      show_mission(app);
                      missions_part(app).collapsed_pockets.insert({kMission, 0});
                    },
                    [](App&, int) { scene_pointer(kAway); }, 8}) &&
    register_scene({"missions_many_hulls", many_hulls, [](App&, int) { scene_pointer(kAway); }, 8}) &&
    register_scene({"missions_long_note",
                    [](App& app) {
                      show_mission(app);
                      edit_note(app, std::nullopt,
                                "Warp in at 25 km and pull the frigates to the gate: they web hard, so kill them with "
                                "drones before the cruisers close. The battleship wave spawns on the last cruiser, so "
                                "leave one alive until the drones are back and the tank is up again. Salvage after: the "
                                "battleship wrecks pay for the ammunition, the frigates' do not.");
                      edit_note(app, 0, "Keep moving; the sentries out-range everything short of long-range guns.");
                    },
                    [](App&, int) { scene_pointer(kAway); }, 8});

}  // namespace
}  // namespace korva
