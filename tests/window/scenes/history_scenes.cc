// HISTORY states for the screenshots: "New Eden" open with its first entry open and
// the pointer over the first highlighted term drawn, its lore card showing; the same
// with the pointer away, so the open entries' fold icons show whole.
#include <algorithm>
#include <memory>

#include "scene.h"
#include "text/widget_probe.h"
#include "views/history/history_state.h"
#include "views/history/lore_text.h"

namespace korva {
namespace {

std::unique_ptr<ProbeRecording> recording;

// The centre of the first highlighted term below the tab bar, read from what the
// last frame drew; (-1, -1) when there is none.
ImVec2 first_term(const WidgetProbe& probe) {
  for (const ProbeText& t : probe.texts) {
    if (t.style.letter_spacing != kLoreLetterSpacing || t.style.family != FontFamily::Bold) continue;
    if (t.rect.Min.y > 150 && t.rect.Max.y < 980) return t.rect.GetCenter();
  }
  return ImVec2(-1, -1);
}

// "New Eden" open with its first `entries` entries open.
void open_new_eden(App& app, std::size_t entries) {
  app.current_tab = Tab::History;
  for (std::size_t a = 0; a < history_part(app).history.size(); ++a) {
    if (history_part(app).history[a].age != "New Eden") continue;
    history_part(app).open_ages.insert(a);
    for (std::size_t e = 0; e < std::min(entries, history_part(app).history[a].entries.size()); ++e)
      history_part(app).open_entries.insert({a, e});
  }
}

const bool registered =
    register_scene({"history_open_entries", [](App& app) { open_new_eden(app, 2); },
                    [](App&, int) { scene_pointer(ImVec2(447, 1000)); }, 8}) &&
    register_scene({"history_lore_card", [](App& app) { open_new_eden(app, 1); },
                    [](App&, int frame) {
                      // Record frame 3, then move the pointer over a term it drew.
                      if (frame == 3) {
                        recording = std::make_unique<ProbeRecording>();
                      } else if (frame == 4 && recording) {
                        const ImVec2 at = first_term(recording->probe());
                        recording.reset();
                        if (at.x >= 0) scene_pointer(at);
                      }
                    },
                    10});

}  // namespace
}  // namespace korva
