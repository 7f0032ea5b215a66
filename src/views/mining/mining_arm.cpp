#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "shell/tab_dispatcher.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_state.h"
#include "views/mining/mining_views.h"

namespace korva {

namespace {

// The tiles of each category section, from the ore families.
void build_ore_groups(MiningState& part) {
  const auto& families = part.mining.families;
  for (std::size_t f = 0; f < families.size(); ++f) {
    const OreFamily& family = families[f];
    const bool red = family.border && *family.border == "red";
    if (family.kind == "ore" && !red) part.asteroid_families.push_back({f, std::nullopt});
    if (family.kind == "moon") part.moon_families.push_back({f, std::nullopt});
    if (family.kind == "special" || red) part.classified_families.push_back({f, std::nullopt});
    if (family.kind == "ice") {
      for (std::size_t g = 0; g < family.grades.size(); ++g)
        if (family.grades[g]) part.ice_grades.push_back({f, g});
    }
  }
  std::stable_sort(part.ice_grades.begin(), part.ice_grades.end(), [&](const OreTileRef& a, const OreTileRef& b) {
    return families[a.family].grades[*a.grade]->name < families[b.family].grades[*b.grade]->name;
  });
}

// The ore tables come from the database; Veldspar is shown first.
void start_mining_arm(App& app, TabStart& start) {
  app.tabs.mining = make_tab_part<MiningState>();
  MiningState& part = mining_part(app);
  part.mining = std::move(start.db.mining);
  for (std::size_t f = 0; f < part.mining.families.size(); ++f) {
    if (part.mining.families[f].name == "Veldspar") {
      part.selected_ore_family = f;
      break;
    }
  }
  build_ore_groups(part);
}

const ImVec2 kDetailMargin{16, 4};
void show_mining_arm(App& app) {
  MiningState& part = mining_part(app);
  show_mining_filters(part);
  repair_mining_filters(part);
  // When the filters come to pass only ores of the CLASSIFIED section (Pochven), that
  // section opens and scrolls into view instead of leaving every tile in sight
  // dimmed. Once: a pilot who closes it again keeps it closed.
  const bool hidden_only = only_classified_lit(part);
  ImGuiStorage& seen = *ImGui::GetStateStorage();
  const ImGuiID seen_id = ImGui::GetID("classified_only");
  const bool reveal = hidden_only && !seen.GetBool(seen_id);
  seen.SetBool(seen_id, hidden_only);
  if (reveal) part.classified_open = true;
  ImGui::Separator();
  if (part.selected_ore_family && *part.selected_ore_family < part.mining.families.size()) {
    const OreFamily& family = part.mining.families[*part.selected_ore_family];
    part.selected_grade = repair_grade(family, part.selected_grade);
    const OreGrade* shown = grade_at(family, part.selected_grade);
    std::optional<std::size_t> clicked;
    begin_themed_frame(FrameStyle{.fill = colours::transparent,
                                  .border = Stroke{0, colours::transparent},
                                  .rounding = 0,
                                  .inner_margin = kDetailMargin});
    // The frame's right margin: the detail lays itself out 16 units short of the edge.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x -= kDetailMargin.x;
    show_ore_list(family, price_board(app), part.mining, part.selected_grade, clicked, shown);
    window->ContentRegionRect.Max.x += kDetailMargin.x;
    end_themed_frame();
    if (clicked) part.selected_grade = *clicked;
  }
  ImGui::Separator();
  ImGui::BeginChild("mining_categories", ImVec2(0, 0), false);
  show_ore_categories(part, reveal);
  ImGui::EndChild();
  probe_control(ControlKind::Area, "mining_categories");  // the tile area scrolls by wheel
}

}  // namespace

TabArm mining_arm() { return {.show = show_mining_arm, .start = start_mining_arm}; }

}  // namespace korva
