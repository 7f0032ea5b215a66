#include <imgui.h>
#include <imgui_internal.h>

#include "shell/tab_dispatcher.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_views.h"

namespace korva {

namespace {
const ImVec2 kDetailMargin{16, 4};
void show_mining_arm(App& app) {
  show_mining_filters(app);
  repair_mining_filters(app);
  // When the filters come to pass only ores of the CLASSIFIED section (Pochven), that
  // section opens and scrolls into view instead of leaving every tile in sight
  // dimmed. Once: a pilot who closes it again keeps it closed.
  const bool hidden_only = only_classified_lit(app);
  ImGuiStorage& seen = *ImGui::GetStateStorage();
  const ImGuiID seen_id = ImGui::GetID("classified_only");
  const bool reveal = hidden_only && !seen.GetBool(seen_id);
  seen.SetBool(seen_id, hidden_only);
  if (reveal) app.classified_open = true;
  ImGui::Separator();
  if (app.selected_ore_family && *app.selected_ore_family < app.mining.families.size()) {
    const OreFamily& family = app.mining.families[*app.selected_ore_family];
    app.selected_grade = repair_grade(family, app.selected_grade);
    const OreGrade* shown = grade_at(family, app.selected_grade);
    std::optional<std::size_t> clicked;
    begin_themed_frame(FrameStyle{.fill = colours::transparent,
                                  .border = Stroke{0, colours::transparent},
                                  .rounding = 0,
                                  .inner_margin = kDetailMargin});
    // The frame's right margin: the detail lays itself out 16 units short of the edge.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x -= kDetailMargin.x;
    show_ore_list(family, price_board(app), app.mining, app.selected_grade, clicked, shown);
    window->ContentRegionRect.Max.x += kDetailMargin.x;
    end_themed_frame();
    if (clicked) app.selected_grade = *clicked;
  }
  ImGui::Separator();
  ImGui::BeginChild("mining_categories", ImVec2(0, 0), false);
  show_ore_categories(app, reveal);
  ImGui::EndChild();
  probe_control(ControlKind::Area, "mining_categories");  // the tile area scrolls by wheel
}

}  // namespace

TabArm mining_arm() { return {.show = show_mining_arm}; }

}  // namespace korva
