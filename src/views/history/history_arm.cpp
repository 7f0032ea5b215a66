#include <memory>

#include <imgui.h>

#include "shell/tab_dispatcher.h"
#include "text/text_styles.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "views/history/history_views.h"

namespace korva {
namespace {

constexpr Colour kNoLoreColour = colours::message_orange;
constexpr Colour kTabFill = colours::history_tab_fill;
constexpr float kTabMarginY = 8;

void show_history_arm(App& app) {
  if (app.lore.empty())
    show_label(style_text(kBodyTextSize, false, "db/lore_entities.json not packed: entity highlighting is off",
                          kNoLoreColour));
  if (!app.history_text_cache) app.history_text_cache = std::make_shared<HistoryTextCache>();
  const float height = ImGui::GetContentRegionAvail().y - 2 * kTabMarginY;
  begin_themed_frame(FrameStyle{.fill = kTabFill,
                                .border = Stroke{0, colours::transparent},
                                .rounding = 0,
                                .inner_margin = ImVec2(0, kTabMarginY)});
  show_history_tab(HistoryView{app.factions, app.lore, app.lore_names_lower, app.history, app.history_open_ages,
                               app.history_open_entries, *app.history_text_cache},
                   height);
  end_themed_frame();
}

}  // namespace

TabArm history_arm() { return {.show = show_history_arm}; }

}  // namespace korva
