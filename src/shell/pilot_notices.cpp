#include "shell/pilot_notices.h"

#include <imgui.h>

#include <cerrno>
#include <vector>

#include "shell/pilot_file_state.h"
#include "shell/tab_dispatcher.h"
#include "shell/update.h"
#include "store/store_claim.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "text/text_styles.h"
#include "ui/look_button.h"
#include "ui/middle_cut.h"
#include "ui/theme.h"

namespace korva {
namespace {

constexpr float kNoticeWidth = 420;
// The NOT SAVED box stands right under the header: over the tabs' tops, which hold
// no control needed then (JOURNAL's record sheet), never over the newest journal
// entry's buttons or a mission's own note, which a centred box covered.
constexpr float kCloseBoxTop = 86;
constexpr Colour kNoticeTitle = rgb(255, 150, 140);

// A path as a notice names it: whole; where it is drawn, it is cut only to its row.
std::string shown_path(const std::filesystem::path& path) { return path.string(); }

// The text; no row breaks inside one of `paths`, and under `id` the paths it names
// show whole while it is hovered, when any had to be cut to its row.
void notice_text(std::string_view id, const std::string& text, const std::vector<std::filesystem::path>& paths,
                 std::optional<Colour> colour = std::nullopt) {
  std::vector<std::string> named;
  for (const auto& path : paths) named.push_back(path.string());
  PathTextLook look{.style = resolve_style(StyledText{text, {}, {}, colour}, label_defaults())};
  show_text_naming_paths(id, text, named, kNoticeWidth, look);
}

bool save_retry_can_help(const std::optional<SaveOutcome>& last) {
  return !last || last->fault == SaveFault::NoLock || waiting_can_help(last->error);
}

void show_close_refused(App& app, FrameServices& services) {
  bool open = true;
  if (begin_centred_window("NOT SAVED", &open, 15, true, kNoticeTitle, std::nullopt, kCloseBoxTop)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    const bool on_hold = app.pilot_on_hold;
    const std::optional<SaveOutcome> last = last_save_outcome();
    const bool retry = on_hold ? waiting_can_help(app.pilot_status.error) : save_retry_can_help(last);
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
                    ButtonLook{.font_size = 12, .bold = true}))
      ask_for_folder(app.folder_ask, ChooserFor::OtherFolder);  // answered in a later frame, below
    if (const std::optional<FolderChoice> choice = take_folder_answer(app.folder_ask, ChooserFor::OtherFolder)) {
      if (choice->kind == FolderChoice::Kind::Chosen) {
        const std::filesystem::path& folder = choice->folder;
        std::string why;
        const std::optional<SaveOutcome> before = last_save_outcome();
        const bool moved = move_pilot_store(pilot_file_in(folder), &why);
        note_pilot_move(app, moved, pilot_file_in(folder), before);
        if (moved) {
          app.close_refused = false;
          services.window.close();
        } else {
          app.close_note = "Not saved in " + shown_path(folder) + ": " + why + ".";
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
    if (on_hold) {
      show_unread_file_choices(app);
      ImGui::SameLine();
    }
    if (look_button("notice_ok", "OK", ImVec2(80, 28), ButtonLook{})) open = false;
  }
  end_centred_window();
  if (!open) app.pilot_notice_closed = true;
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

std::optional<std::string> pilot_file_notice_text(const PilotFileStatus& status) {
  const std::string path = shown_path(status.path);
  switch (status.state) {
    case PilotRead::Read: return std::nullopt;
    case PilotRead::CannotRead:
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

std::string unlocked_notice_text(const std::string& why) {
  return "No lock could be had on the app's local data: " + cut_in_middle(why, kNoticeWhyChars) +
         ". Another KORVA-DB could be using the same pilot file, so this window saves nothing until it holds the "
         "lock; everything shown can still be read.";
}

std::string close_refused_text(const std::optional<SaveOutcome>& last, const PilotFileStatus& status, bool on_hold,
                               bool retry) {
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
  // The box was closed while its folder chooser was open: the choice goes nowhere.
  take_folder_answer(app.folder_ask, ChooserFor::OtherFolder);
  if (app.pilot_notice_closed) return;
  if (const std::optional<std::string> text = pilot_file_notice_text(app.pilot_status)) {
    show_start_notice(app, *text, app.pilot_on_hold);
  } else if (app.unlocked_why) {
    show_start_notice(app, unlocked_notice_text(*app.unlocked_why), false);
  }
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
