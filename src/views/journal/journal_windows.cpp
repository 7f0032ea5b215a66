#include "views/journal/journal_windows.h"

#include <imgui.h>

#include "database/unicode_text.h"
#include "feeds/character_import.h"
#include "shell/widgets/text_styles.h"
#include "store/store_operations.h"
#include "shell/widgets/look_button.h"
#include "shell/widgets/text_field.h"

namespace korva {

bool begin_character_import(const std::string& import_name, bool& import_pending, std::string& import_message,
                            std::optional<Receiver<ImportOutcome>>& import_rx, bool& import_window_open) {
  std::string name(trim(import_name));
  if (name.empty()) return false;
  auto [tx, rx] = make_channel<ImportOutcome>();
  import_rx = std::move(rx);
  import_pending = true;
  import_message.clear();
  import_window_open = false;
  if (!spawn_character_import(std::move(name), std::move(tx))) {
    // No thread: nothing will ever answer, so the wait ends here.
    import_pending = false;
    import_rx.reset();
    import_message = "the import could not be started";
    return false;
  }
  return true;
}

void show_import_panel(std::string& import_name, bool& import_pending, std::string& import_message,
                       std::optional<Receiver<ImportOutcome>>& import_rx, bool& import_window_open) {
  ImGui::Dummy(ImVec2(260, 4));
  if (ImGui::IsWindowAppearing() || !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
  text_field("##import_name", import_name, "character name", ImVec2(std::max(260.0f, ImGui::GetContentRegionAvail().x), 26));
  ImGui::Dummy(ImVec2(0, 10));
  const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  const bool import = look_button("import", "IMPORT", ImVec2(120, 28), ButtonLook{13, true, {}, {}, {}});
  if (import || enter)
    begin_character_import(import_name, import_pending, import_message, import_rx, import_window_open);
  ImGui::SameLine();
  if (look_button("cancel", "CANCEL", ImVec2(110, 28), ButtonLook{})) import_window_open = false;
}

void show_delete_pilot_warning(bool& delete_window_open) {
  ImGui::Dummy(ImVec2(320, 4));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 320);
  show_label(style_text(15, false,
                        "This erases the loaded pilot along with your notes, journal entries, mission reports and "
                        "cached data, then restarts the app. It cannot be undone.",
                        rgb(255, 150, 140)),
             320);
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 10));
  if (look_button("delete", "DELETE AND RESTART", ImVec2(150, 28), ButtonLook{12, true, rgb(255, 120, 110), {}, {}}))
    delete_record_and_restart(false);
  ImGui::SameLine();
  if (look_button("cancel", "CANCEL", ImVec2(110, 28), ButtonLook{})) delete_window_open = false;
}

}  // namespace korva
