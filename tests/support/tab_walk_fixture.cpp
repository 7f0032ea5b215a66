/*
 * Opens the tab and takes the baseline for each test, and finds open popups in ImGui's internal
 * window list.
 */
#include "support/tab_walk_fixture.h"

namespace korva::test {

void TabWalkFixture::SetUp() {
  ui.open_tab(tab_);
  // Taken after the tab opens, so whatever opening it saved belongs to the baseline.
  before = ui.saved();
}

void TabWalkFixture::expect_store_untouched() const { EXPECT_EQ(ui.saved(), before); }

std::vector<ImRect> shown_popups() {
  std::vector<ImRect> out;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr) return out;
  for (const ImGuiWindow* w : g->Windows)
    if (w->Active && (w->Flags & ImGuiWindowFlags_Popup) != 0 && (w->Flags & ImGuiWindowFlags_Tooltip) == 0)
      out.push_back(w->Rect());
  return out;
}

}  // namespace korva::test
