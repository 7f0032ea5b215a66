// MISSIONS states for the screenshots: a mission with three pockets, its groups
// open and its note being edited; the same mission with its first pocket folded and
// the lore card of a unit under the pointer.
#include <string>

#include "scene.h"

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
  app.note_buffers[NoteKey{m.id, pocket}] = saved + (saved.empty() ? "" : "\n") + typed;
}

const bool registered =
    register_scene({"missions_pockets",
                    [](App& app) {
                      if (!select_mission(app)) return;
                      edit_note(app, std::nullopt, "Edited: bring a second flight of light drones for the webbers \u2014 \u00c6r\u00f8 100%");
                    },
                    nullptr, 8}) &&
    register_scene({"missions_pocket_folded",
                    [](App& app) {
                      if (!select_mission(app)) return;
                      app.collapsed_pockets.insert({kMission, 0});
                    },
                    [](App&, int frame) {
                      if (frame >= 2) scene_pointer(ImVec2(150, 855));
                    },
                    10});

}  // namespace
}  // namespace korva
