/*
 * Fills the history tab's state at the start and draws the tab from it; history_arm hands both
 * functions over as one TabArm. The start has to run first, since it makes the part that the
 * drawing reads.
 */
#include <imgui.h>

#include "json/unicode_text.h"
#include "shell/tab_dispatcher.h"
#include "text/text_styles.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "views/history/history_state.h"
#include "views/history/history_views.h"

namespace korva {
namespace {

constexpr Colour kNoLoreColour = colours::message_orange;
constexpr Colour kTabFill = colours::history_tab_fill;
constexpr float kTabMarginY = 8;

void show_history_arm(App& app) {
  HistoryState& part = history_part(app);
  if (part.lore.empty())
    show_label(style_text(kBodyTextSize, false, "db/lore_entities.json not packed: entity highlighting is off",
                          kNoLoreColour));
  // Read after the notice above, so the notice's height is already gone. Both margins come off:
  // 600 left gives a timeline 584 high.
  const float height = ImGui::GetContentRegionAvail().y - 2 * kTabMarginY;
  begin_themed_frame(FrameStyle{.fill = kTabFill,
                                .border = Stroke{0, colours::transparent},
                                .rounding = 0,
                                .inner_margin = ImVec2(0, kTabMarginY)});
  show_history_tab(HistoryView{app.factions, part.lore, part.lore_names_lower, part.history, part.open_ages,
                               part.open_entries, part.text_cache},
                   height);
  end_themed_frame();
}

// The ages come from the database; "New Eden" starts open.
void start_history_arm(App& app, TabStart& start) {
  app.tabs.history = make_tab_part<HistoryState>();
  HistoryState& part = history_part(app);
  // Moved, not copied: the start data no longer holds the ages or the lore after this.
  part.history = std::move(start.db.history);
  part.lore = std::move(start.db.lore);
  for (std::size_t a = 0; a < part.history.size(); ++a) {
    if (part.history[a].age == "New Eden") {
      part.open_ages.insert(a);
      // The first match is enough; without one, all ages start closed.
      break;
    }
  }
  // Entry i here is the lower-case name of `lore[i]`, so the two lists must keep the same order
  // and length.
  part.lore_names_lower.reserve(part.lore.size());
  for (const LoreEntity& entity : part.lore) part.lore_names_lower.push_back(to_lower(entity.name));
}

}  // namespace

TabArm history_arm() { return {.show = show_history_arm, .start = start_history_arm}; }

}  // namespace korva
