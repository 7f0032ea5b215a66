#include "shell/pilot_notices.h"

#include <imgui.h>

#include "feeds/chat_log_folders.h"
#include "shell/tab_dispatcher.h"
#include "shell/theme.h"
#include "shell/update.h"
#include "shell/widgets/look_button.h"
#include "shell/widgets/text_styles.h"
#include "store/store_operations.h"

namespace korva {
namespace {

constexpr float kNoticeWidth = 420;
constexpr Colour kNoticeTitle = rgb(255, 150, 140);

void notice_text(const std::string& text, std::optional<Colour> colour = std::nullopt) {
  show_label(StyledText{text, {}, {}, colour}, kNoticeWidth);
}

std::string folder_pilot_file(const std::filesystem::path& folder) { return (folder / "pilot.korva").string(); }

void show_close_refused(App& app, FrameServices& services) {
  bool open = true;
  if (begin_centred_window("NOT SAVED", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    const bool on_hold = pilot_file_on_hold();
    notice_text(close_refused_text(last_save_outcome(), pilot_file_status(), on_hold));
    if (!app.close_note.empty()) {
      ImGui::Dummy(ImVec2(0, 6));
      notice_text(app.close_note, theme().warning);
    }
    ImGui::Dummy(ImVec2(0, 10));
    if (on_hold) {
      if (look_button("read_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{12, true, {}, {}, {}})) {
        retry_pilot_file_read();  // restarts once the file reads
        app.close_note = "It still cannot be read: " + pilot_file_status().why + ".";
      }
    } else if (look_button("save_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{12, true, {}, {}, {}})) {
      power_off(app, services);
      if (app.close_refused) app.close_note = "The save failed again.";
    }
    ImGui::SameLine();
    if (look_button("other_folder", "CHOOSE ANOTHER FOLDER", ImVec2(170, 28), ButtonLook{12, true, {}, {}, {}})) {
      if (const auto folder = browse_for_folder()) {
        std::string why;
        if (move_pilot_store(folder_pilot_file(*folder), &why)) {
          app.close_refused = false;
          services.window.close();
        } else {
          app.close_note = "Not saved in " + folder->string() + ": " + why + ".";
        }
      }
    }
    ImGui::SameLine();
    if (look_button("quit_unsaved", "QUIT WITHOUT SAVING", ImVec2(150, 28),
                    ButtonLook{12, true, rgb(255, 120, 110), {}, {}}))
      services.window.close();
  }
  end_centred_window();
  if (!open) {
    // Closed with its box: the program runs on and the changes stay in memory.
    app.close_refused = false;
    app.close_note.clear();
  }
}

void show_start_notice(App& app, const std::string& text, bool on_hold) {
  bool open = true;
  if (begin_centred_window("PILOT FILE", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    notice_text(text);
    ImGui::Dummy(ImVec2(0, 10));
    if (on_hold) {
      show_unread_file_choices();
      ImGui::SameLine();
    }
    if (look_button("notice_ok", "OK", ImVec2(80, 28), ButtonLook{})) open = false;
  }
  end_centred_window();
  if (!open) app.pilot_notice_closed = true;
}

}  // namespace

std::optional<std::string> pilot_file_notice_text(const PilotFileStatus& status) {
  const std::string path = status.path.string();
  switch (status.state) {
    case PilotRead::Read: return std::nullopt;
    case PilotRead::CannotRead:
      return "The pilot file " + path + " cannot be read now (" + status.why +
             "). It is left exactly as it is, and nothing is saved over it until it can be read; the app runs on an "
             "empty record meanwhile." +
             (status.afresh_refused.empty() ? std::string()
                                            : " Starting afresh did not go ahead: " + status.afresh_refused + ".");
    case PilotRead::SetAside:
      return "The file at " + path + " is not a pilot file this app can open (" + status.why + "). It is kept as " +
             status.kept_as.string() + ", and the app starts with an empty record.";
  }
  return std::nullopt;
}

std::string close_refused_text(const std::optional<SaveOutcome>& last, const PilotFileStatus& status, bool on_hold) {
  if (on_hold)
    return "What changed in this run is not saved: the pilot file " + status.path.string() +
           " could not be read at start (" + status.why +
           "), so nothing is written over it. Try to read it again, save this run's record in another folder, or "
           "quit without saving.";
  std::string text = "The last changes are not saved: ";
  text += last ? last->reason + " (" + last->path.string() + ")" : std::string("the save did not run");
  return text + ". Try again, save them in another folder, or quit without saving.";
}

void show_unread_file_choices() {
  if (look_button("retry_read", "TRY AGAIN", ImVec2(110, 28), ButtonLook{12, true, {}, {}, {}}))
    retry_pilot_file_read();
  ImGui::SameLine();
  if (look_button("start_afresh", "START AFRESH", ImVec2(120, 28), ButtonLook{12, true, rgb(255, 120, 110), {}, {}}))
    start_pilot_file_afresh();
}

void show_pilot_notices(App& app, FrameServices& services) {
  if (app.close_refused) {
    show_close_refused(app, services);
    return;
  }
  if (app.pilot_notice_closed) return;
  const PilotFileStatus status = pilot_file_status();
  if (const std::optional<std::string> text = pilot_file_notice_text(status))
    show_start_notice(app, *text, pilot_file_on_hold());
}

bool close_after_saving(App& app) {
  keep_typed_notes(app);
  save_pilot_store_and_wait(true);
  if (!unsaved_changes()) return true;
  app.close_refused = true;
  app.close_note.clear();
  return false;
}

}  // namespace korva
