/*
 * Draws the import and delete windows and starts the import's thread. Starting an import gives the
 * thread the sending end of a new channel and keeps the receiving end in the tab's state, where
 * `import_pending` marks the wait. The import panel reads that flag on each frame to choose
 * between taking a name and showing the running import. The delete warning keeps nothing here: its
 * open flag and the last refusal belong to the caller.
 */
#include "views/journal/journal_windows.h"

#include <imgui.h>

#include <algorithm>

#include "feeds/character_import.h"
#include "json/unicode_text.h"
#include "shell/app.h"
#include "store/store_operations.h"
#include "text/text_styles.h"
#include "ui/erase_warning.h"
#include "ui/look_button.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "views/journal/journal_logic.h"
#include "views/journal/journal_state.h"

namespace korva {

bool begin_character_import(App& app) {
  JournalState& part = journal_part(app);
  std::string name(trim(part.import_name));
  if (name.empty() || part.import_pending) return false;
  auto [tx, rx] = make_channel<ImportOutcome>();
  // The new receiver replaces the old one, so a late answer to an earlier import cannot be taken
  // for this one's.
  part.import_rx = std::move(rx);
  part.import_cancel = make_import_cancel();
  part.import_pending = true;
  part.import_message.clear();
  part.import_window_open = false;
  if (!spawn_character_import(std::move(name), std::move(tx), part.import_cancel)) {
    // No thread: nothing will ever answer, so the wait ends here.
    part.import_pending = false;
    part.import_rx.reset();
    part.import_cancel.reset();
    part.import_message = "the import could not be started";
    return false;
  }
  return true;
}

void show_import_panel(App& app) {
  JournalState& part = journal_part(app);
  ImGui::Dummy(ImVec2(260, 4));
  // Read once, because begin_character_import below sets the flag: the cancel button drawn after
  // it keeps the face this frame began with.
  const bool pending = part.import_pending;
  // Focus goes to the next widget, so this must precede the name field. It is taken again whenever
  // nothing is active, which leaves a button being pressed alone.
  if (!pending && (ImGui::IsWindowAppearing() || !ImGui::IsAnyItemActive())) ImGui::SetKeyboardFocusHere();
  ImGui::BeginDisabled(pending);
  text_field("##import_name", part.import_name, "character name",
             ImVec2(std::max(260.0f, ImGui::GetContentRegionAvail().x), 26));
  ImGui::EndDisabled();
  ImGui::Dummy(ImVec2(0, 10));
  // No key repeat: holding Enter down counts as one press.
  const bool enter = !pending && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  ImGui::BeginDisabled(pending);
  const bool import = look_button("import", pending ? "IMPORTING..." : "IMPORT", ImVec2(120, 28),
                                  ButtonLook{.font_size = 13, .bold = true});
  ImGui::EndDisabled();
  if ((import || enter) && !pending) begin_character_import(app);
  ImGui::SameLine();
  if (look_button("cancel", pending ? "CANCEL IMPORT" : "CANCEL", ImVec2(110, 28), ButtonLook{})) {
    cancel_import(app);
    part.import_window_open = false;
  }
}

void show_delete_pilot_warning(bool& delete_window_open, std::optional<std::string>& erase_refused) {
  const EraseWarning look{.warning = style_text(15, false, kDeleteRecordWarning, colours::warning_title),
                          .width = 320,
                          .button_id = "delete",
                          .button_width = 150,
                          .leftovers_size = 13};
  switch (show_erase_warning(look, erase_leftovers_text(erase_leftovers()),
                             erase_refused ? erase_refusal_text(*erase_refused) : std::string())) {
    case EraseChoice::Erase:
      // An empty result leads to the restart. This frame's warning is already drawn by now, so a
      // refusal stored here shows from the next frame.
      if (erase_record(false).empty()) restart_now();
      erase_refused = erase_refusal();
      break;
    case EraseChoice::Restart: restart_now(); break;
    case EraseChoice::Cancel:
      delete_window_open = false;
      erase_refused.reset();
      break;
    case EraseChoice::None: break;
  }
}

}  // namespace korva
