#include "shell/pilot_notices.h"

#include <imgui.h>

#include <cerrno>
#include <vector>

#include "platform/folder_picker.h"
#include "shell/pilot_file_state.h"
#include "shell/tab_dispatcher.h"
#include "shell/update.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "text/text_styles.h"
#include "ui/look_button.h"
#include "ui/middle_cut.h"
#include "ui/theme.h"

namespace korva {
namespace {

constexpr float kNoticeWidth = 420;
constexpr Colour kNoticeTitle = rgb(255, 150, 140);

std::string shown_path(const std::filesystem::path& path) { return cut_in_middle(path.string(), kNoticePathChars); }

// The text, and under `id` the paths it names whole while it is hovered, when any was cut.
void notice_text(std::string_view id, const std::string& text, const std::vector<std::filesystem::path>& paths,
                 std::optional<Colour> colour = std::nullopt) {
  show_label(StyledText{text, {}, {}, colour}, kNoticeWidth);
  std::string whole;
  bool cut = false;
  for (const auto& path : paths) {
    cut = cut || shown_path(path) != path.string();
    whole += (whole.empty() ? "" : "\n") + path.string();
  }
  ImGui::PushID(id.data(), id.data() + id.size());
  whole_text_on_hover("whole_paths", whole, cut);
  ImGui::PopID();
}

bool save_retry_can_help(const std::optional<SaveOutcome>& last) {
  return !last || last->fault == SaveFault::NoLock || waiting_can_help(last->error);
}

void show_close_refused(App& app, FrameServices& services) {
  bool open = true;
  if (begin_centred_window("NOT SAVED", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    const bool on_hold = app.pilot_on_hold;
    const std::optional<SaveOutcome> last = last_save_outcome();
    const bool retry = on_hold ? read_again_can_help(app.pilot_status) : save_retry_can_help(last);
    std::vector<std::filesystem::path> paths{app.pilot_status.path};
    if (last) paths.push_back(last->path);
    notice_text("refused", close_refused_text(last, app.pilot_status, on_hold, retry), paths);
    if (!app.close_note.empty()) {
      ImGui::Dummy(ImVec2(0, 6));
      notice_text("note", app.close_note, {}, theme().warning);
    }
    ImGui::Dummy(ImVec2(0, 10));
    if (retry && on_hold) {
      if (look_button("read_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
        retry_pilot_file_read();  // restarts once the file reads
        note_pilot_file(app);
        app.close_note = "It still cannot be read: " + app.pilot_status.why + ".";
      }
      ImGui::SameLine();
    } else if (retry) {
      if (look_button("save_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
        power_off(app, services);
        if (app.close_refused) app.close_note = "The save failed again.";
      }
      ImGui::SameLine();
    }
    if (look_button("other_folder", "CHOOSE ANOTHER FOLDER", ImVec2(170, 28),
                    ButtonLook{.font_size = 12, .bold = true})) {
      if (const auto folder = browse_for_folder()) {
        std::string why;
        const std::optional<SaveOutcome> before = last_save_outcome();
        const bool moved = move_pilot_store(pilot_file_in(*folder), &why);
        note_pilot_move(app, moved, pilot_file_in(*folder), before);
        if (moved) {
          app.close_refused = false;
          services.window.close();
        } else {
          app.close_note = "Not saved in " + shown_path(*folder) + ": " + why + ".";
        }
      }
    }
    ImGui::SameLine();
    if (look_button("quit_unsaved", "QUIT WITHOUT SAVING", ImVec2(150, 28),
                    ButtonLook{.font_size = 12, .bold = true, .text = rgb(255, 120, 110)}))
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
    notice_text("notice", text, {app.pilot_status.path, app.pilot_status.kept_as});
    ImGui::Dummy(ImVec2(0, 10));
    if (on_hold && !app.pilot_status.not_pilot_file) {
      show_unread_file_choices(app);
      ImGui::SameLine();
    }
    if (look_button("notice_ok", "OK", ImVec2(80, 28), ButtonLook{})) open = false;
  }
  end_centred_window();
  if (!open) app.pilot_notice_closed = true;
}

// The oldest kept file the player has not been shown yet; OK goes on to the next.
void show_kept_aside_notice(App& app) {
  const KeptAside& kept = app.kept_files[app.kept_files_told];
  bool open = true;
  if (begin_centred_window("KEPT ASIDE", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    notice_text("kept", kept_aside_text(kept), {kept.place, kept.kept_as});
    ImGui::Dummy(ImVec2(0, 10));
    if (look_button("kept_ok", "OK", ImVec2(80, 28), ButtonLook{})) open = false;
  }
  end_centred_window();
  if (!open) ++app.kept_files_told;
}

}  // namespace

bool waiting_can_help(int error) {
  switch (error) {
    case ELOOP:
    case ENAMETOOLONG:
    case ENOTDIR:
    case EISDIR:
    case EINVAL:
    case EFBIG:
    case EOVERFLOW:
    case EXDEV: return false;
  }
  return true;
}

bool read_again_can_help(const PilotFileStatus& status) {
  return !status.not_pilot_file && waiting_can_help(status.error);
}

std::optional<std::string> pilot_file_notice_text(const PilotFileStatus& status) {
  const std::string path = shown_path(status.path);
  switch (status.state) {
    case PilotRead::Read: return std::nullopt;
    case PilotRead::CannotRead:
      if (status.not_pilot_file)
        return "The file at " + path + " is not a pilot file this app can open (" + status.why +
               "). It is left exactly as it is, and nothing is saved there: the app runs on an empty record, and saves "
               "wait until you choose another folder in ROOT's LOCAL DATA.";
      if (!waiting_can_help(status.error))
        return "The pilot file " + path + " cannot be read (" + status.why +
               "). It is left exactly as it is, and nothing is saved over it; the app runs on an empty record. "
               "START AFRESH keeps it aside and saves this run's record in its place.";
      return "The pilot file " + path + " cannot be read now (" + status.why +
             "). It is left exactly as it is, and nothing is saved over it until it can be read; the app runs on an "
             "empty record meanwhile." +
             (status.afresh_refused.empty() ? std::string()
                                            : " Starting afresh did not go ahead: " + status.afresh_refused + ".");
    case PilotRead::SetAside:
      if (status.error != 0)  // started afresh over a file that could not be read
        return "The pilot file " + path + " could not be read (" + status.why + "). It is kept as " +
               shown_path(status.kept_as) + ", and the app starts with an empty record.";
      return "The file at " + path + " is not a pilot file this app can open (" + status.why + "). It is kept as " +
             shown_path(status.kept_as) + ", and the app starts with an empty record.";
  }
  return std::nullopt;
}

std::string kept_aside_text(const KeptAside& kept) {
  const std::string name = kept.kept_as.filename().string();
  return "While the app ran, something else took the place of the pilot file " + shown_path(kept.place) + ": " +
         kept.what + ". It was not written over: it is kept as " + name + " in " +
         shown_path(folder_of(kept.kept_as)) + ", and the record open here was saved in its place. To use that file " +
         "instead, close KORVA-DB, copy " + name + " over " + kept.place.filename().string() + ", and start it again.";
}

std::string unlocked_notice_text(const std::string& why) {
  return "No lock could be had on the app's local data: " + cut_in_middle(why, 2 * kNoticePathChars) +
         ". Another KORVA-DB could be using the same pilot file, so this window saves nothing until it holds the "
         "lock; everything shown can still be read.";
}

std::string close_refused_text(const std::optional<SaveOutcome>& last, const PilotFileStatus& status, bool on_hold,
                               bool retry) {
  if (on_hold && status.not_pilot_file)
    return "What you changed in this run is not saved: the file at " + shown_path(status.path) +
           " is not a pilot file this app can open (" + status.why +
           "), so nothing is saved there. Save this run's record in another folder, or quit without saving.";
  if (on_hold)
    return "What you changed in this run is not saved: the pilot file " + shown_path(status.path) +
           " could not be read at start (" + status.why + "), so nothing is written over it. " +
           (retry ? "Try to read it again, save" : "Save") +
           " this run's record in another folder, or quit without saving.";
  std::string text = "The last changes are not saved: ";
  text += last ? last->reason + " (" + shown_path(last->path) + ")" : std::string("the save did not run");
  return text + ". " + (retry ? "Try again, save them" : "Save them") +
         " in another folder, or quit without saving.";
}

void show_unread_file_choices(App& app) {
  if (waiting_can_help(app.pilot_status.error)) {
    if (look_button("retry_read", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
      retry_pilot_file_read();
      note_pilot_file(app);
    }
    ImGui::SameLine();
  }
  if (look_button("start_afresh", "START AFRESH", ImVec2(120, 28),
                  ButtonLook{.font_size = 12, .bold = true, .text = rgb(255, 120, 110)})) {
    start_pilot_file_afresh();
    note_pilot_file(app);
    app.pilot_notice_closed = false;  // the notice says where the file went
  }
}

void show_pilot_notices(App& app, FrameServices& services) {
  // Only while no lock was had (memory only): a later save may have taken it.
  if (app.unlocked_why) app.unlocked_why = local_data_unlocked();
  if (app.close_refused && !unsaved_changes()) {
    // A later save wrote it all (or nothing of the player's is left unsaved).
    app.close_refused = false;
    app.close_note.clear();
  }
  if (app.close_refused) {
    show_close_refused(app, services);
    return;
  }
  // What saves kept aside meanwhile (memory only; the list grows on the saver).
  if (kept_aside_count() > app.kept_files.size()) app.kept_files = kept_aside_files();
  if (!app.pilot_notice_closed) {
    if (const std::optional<std::string> text = pilot_file_notice_text(app.pilot_status)) {
      show_start_notice(app, *text, app.pilot_on_hold);
      return;
    }
    if (app.unlocked_why) {
      show_start_notice(app, unlocked_notice_text(*app.unlocked_why), false);
      return;
    }
  }
  if (app.kept_files_told < app.kept_files.size()) show_kept_aside_notice(app);
}

void show_failed_save_since(App& app, std::optional<std::chrono::system_clock::time_point>& pressed_at, float wrap) {
  if (const std::optional<std::string> line = failed_save_since(app, pressed_at))
    show_label(StyledText{*line, {}, {}, theme().warning}, wrap);
}

bool close_after_saving(App& app) {
  keep_what_tabs_hold(app);
  save_pilot_store_and_wait(true);
  if (!unsaved_changes()) return true;
  app.close_refused = true;
  app.close_note.clear();
  return false;
}

}  // namespace korva
