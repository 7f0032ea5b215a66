#include "ui/erase_warning.h"

#include <imgui.h>

#include "ui/look_button.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"

namespace korva {
namespace {

constexpr ButtonLook kDangerLook{12, true, colours::danger_text, {}, {}};

}  // namespace

EraseChoice show_erase_warning(const EraseWarning& look, std::string_view leftovers, std::string_view refused,
                               const std::function<void()>& between) {
  ImGui::Dummy(ImVec2(look.width, 4));
  show_label(look.warning, look.width);
  ImGui::Dummy(ImVec2(0, 10));
  if (between) between();
  const ImVec2 button(look.button_width, 28);
  if (!leftovers.empty()) {
    // The erase ran but could not remove everything: said plainly, then the restart.
    show_label(StyledText{std::string(leftovers), look.leftovers_size, {}, theme().warning}, look.width);
    ImGui::Dummy(ImVec2(0, 10));
    return look_button("restart", "RESTART", button, kDangerLook) ? EraseChoice::Restart : EraseChoice::None;
  }
  if (!refused.empty()) {
    // Nothing was touched: said, and the run goes on with the record as it was.
    show_label(StyledText{std::string(refused), look.leftovers_size, {}, theme().warning}, look.width);
    ImGui::Dummy(ImVec2(0, 10));
    return look_button("cancel", "CANCEL", ImVec2(110, 28), ButtonLook{}) ? EraseChoice::Cancel : EraseChoice::None;
  }
  EraseChoice choice = EraseChoice::None;
  if (look_button(look.button_id, "DELETE AND RESTART", button, kDangerLook)) choice = EraseChoice::Erase;
  ImGui::SameLine();
  if (look_button("cancel", "CANCEL", ImVec2(110, 28), ButtonLook{})) choice = EraseChoice::Cancel;
  return choice;
}

}  // namespace korva
