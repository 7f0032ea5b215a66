// MINING states for the screenshots: an asteroid family with its grades, its five
// yields and the price of a cubic metre; a moon family under a mineral filter that
// dims tiles, with a tile's hover card; the UNKNOWN section open at the end of the
// tile area, with the bordered moon ores above it; the ice grade with the longest
// name selected, its yields and the ice rows' two-line names; SECURITY Pochven,
// whose only ores open the CLASSIFIED section; the end of the tile list with that
// section closed, its room kept; the pointer on the IV-Grade ices, each with its own
// card, the grade chosen (its yields per unit).
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "json/unicode_text.h"
#include "scene.h"
#include "text/widget_probe.h"
#include "views/mining/mining_state.h"
#include "web/web_clock.h"

namespace korva {
namespace {

std::size_t present_grades(const OreFamily& family) {
  return static_cast<std::size_t>(std::count_if(family.grades.begin(), family.grades.end(),
                                                [](const std::optional<OreGrade>& g) { return g.has_value(); }));
}

// The first family of the list that yields the most minerals, among those with the most grades.
std::optional<std::size_t> richest(const App& app, const std::vector<OreTileRef>& tiles) {
  std::optional<std::size_t> best;
  for (const OreTileRef& t : tiles) {
    const OreFamily& f = mining_part(app).mining.families[t.family];
    if (!best) {
      best = t.family;
      continue;
    }
    const OreFamily& b = mining_part(app).mining.families[*best];
    if (std::make_pair(present_grades(f), f.minerals.size()) > std::make_pair(present_grades(b), b.minerals.size()))
      best = t.family;
  }
  return best;
}

// The ice tile whose name is longest.
std::optional<OreTileRef> longest_ice(const App& app) {
  std::optional<OreTileRef> best;
  std::size_t longest = 0;
  for (const OreTileRef& t : mining_part(app).ice_grades) {
    const OreGrade* g = t.grade && *t.grade < mining_part(app).mining.families[t.family].grades.size()
                            ? &*mining_part(app).mining.families[t.family].grades[*t.grade]
                            : nullptr;
    if (g && g->name.size() > longest) longest = g->name.size(), best = t;
  }
  return best;
}

// Prices for every grade of the family: 40 ISK a unit for the first, more for the better ones.
void price_family(App& app, std::size_t family) {
  double price = 40;
  for (const std::optional<OreGrade>& g : mining_part(app).mining.families[family].grades) {
    if (!g) continue;
    if (g->type_id != 0) {
      app.prices[g->type_id] = price;
      app.price_times[g->type_id] = web_now();
    }
    price *= 1.6;
  }
}

// Scrolls the tile area to its end from the next frame on.
void scroll_tiles_to_end() {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(window->Name, "mining_categories") != nullptr) ImGui::SetScrollY(window, 1e6f);
}

// The pointer rests on the tile named, found where the last frame drew it.
std::unique_ptr<ProbeRecording> tile_recording;

void hover_ice(App& app, const std::string& name) {
  app.current_tab = Tab::Mining;
  for (const OreTileRef& t : mining_part(app).ice_grades)
    if (t.grade && mining_part(app).mining.families[t.family].grades[*t.grade]->name == name) {
      mining_part(app).selected_ore_family = t.family;
      mining_part(app).selected_grade = *t.grade;
    }
  tile_recording = std::make_unique<ProbeRecording>();
}

// A tile cut off at the foot of the tile area (its recorded rectangle is clipped to the
// area) is scrolled a row further first.
void point_at_tile(const std::string& name, int frame) {
  if (frame < 2 || !tile_recording) return;
  const ProbeControl* tile = nullptr;  // where the latest frame drew it
  for (const ProbeControl& c : tile_recording->probe().controls)
    if (c.kind == ControlKind::Button && c.label == to_upper(name)) tile = &c;
  if (!tile) return;
  bool scrolled = false;
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(window->Name, "mining_categories") != nullptr &&
        tile->rect.Max.y >= window->InnerClipRect.Max.y - 1) {
      ImGui::SetScrollY(window, window->Scroll.y + 100);
      scrolled = true;
    }
  if (!scrolled) scene_pointer(tile->rect.GetCenter());
  tile_recording->probe().clear();
  if (frame == 9) tile_recording.reset();
}

bool register_ice_hover(const char* scene, const char* name) {
  return register_scene({scene, [name](App& app) { hover_ice(app, name); },
                         [name](App&, int frame) { point_at_tile(name, frame); }, 12});
}

const bool registered =
    register_ice_hover("mining_ice_hover_clear_icicle_iv", "Clear Icicle IV-Grade") &&
    register_ice_hover("mining_ice_hover_blue_ice_iv", "Blue Ice IV-Grade") &&
    register_ice_hover("mining_ice_hover_white_glaze_iv", "White Glaze IV-Grade") &&
    register_scene({"mining_family_priced",
                    [](App& app) {
                      app.current_tab = Tab::Mining;
                      mining_part(app).selected_ore_family = richest(app, mining_part(app).asteroid_families);
                      mining_part(app).selected_grade = 3;
                      if (mining_part(app).selected_ore_family) price_family(app, *mining_part(app).selected_ore_family);
                    },
                    nullptr, 8}) &&
    register_scene({"mining_moon_classified",
                    [](App& app) {
                      app.current_tab = Tab::Mining;
                      mining_part(app).selected_ore_family = richest(app, mining_part(app).moon_families);
                      mining_part(app).selected_grade = 1;
                      mining_part(app).classified_open = true;
                      if (!mining_part(app).mining.minerals.empty()) mining_part(app).mineral = mining_part(app).mining.minerals.front();
                    },
                    [](App&, int) { scene_pointer(ImVec2(118, 450)); }, 10}) &&
    register_scene({"mining_unknown_open",
                    [](App& app) {
                      app.current_tab = Tab::Mining;
                      mining_part(app).classified_open = true;
                      if (!mining_part(app).classified_families.empty()) mining_part(app).selected_ore_family = mining_part(app).classified_families[0].family;
                    },
                    [](App&, int) { scroll_tiles_to_end(); }, 10}) &&
    register_scene({"mining_classified_closed_at_end",
                    [](App& app) { app.current_tab = Tab::Mining; },
                    [](App&, int) { scroll_tiles_to_end(); }, 10}) &&
    register_scene({"mining_ice_long_names",
                    [](App& app) {
                      app.current_tab = Tab::Mining;
                      if (const auto ice = longest_ice(app)) {
                        mining_part(app).selected_ore_family = ice->family;
                        mining_part(app).selected_grade = *ice->grade;
                      }
                    },
                    nullptr, 8}) &&
    register_scene({"mining_security_pochven",
                    [](App& app) {
                      app.current_tab = Tab::Mining;
                      mining_part(app).space = 4;
                    },
                    nullptr, 10});

}  // namespace
}  // namespace korva
