#include "shell/pilot_notices.h"

#include <imgui.h>

#include <cerrno>
#include <vector>

#include "platform/folder_picker.h"
#include "json/utf8.h"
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
#include "ui/theme_colours.h"

namespace korva {
namespace {

constexpr float kNoticeWidth = 420;
// The NOT SAVED box stands right under the header: over the tabs' tops, which hold
// no control needed then (JOURNAL's record sheet), never over the newest journal
// entry's buttons or a mission's own note, which a centred box covered.
constexpr float kCloseBoxTop = 86;
constexpr Colour kNoticeTitle = colours::warning_title;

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
  return !last || (last->fault != SaveFault::Erased && waiting_can_help(last->error));
}

bool erased_since(const std::optional<SaveOutcome>& last) { return last && last->fault == SaveFault::Erased; }

void show_close_refused(App& app, FrameServices& services) {
  bool open = true;
  if (begin_centred_window("NOT SAVED", &open, 15, true, kNoticeTitle, std::nullopt, kCloseBoxTop)) {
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
    if (erased_since(last)) {
      // Nothing more is written in this run: the way on is a new start.
      if (look_button("restart", "RESTART", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true}))
        restart_now();
    } else if (look_button("other_folder", "CHOOSE ANOTHER FOLDER", ImVec2(170, 28),
                           ButtonLook{.font_size = 12, .bold = true})) {
      ask_for_folder(app.folder_ask, ChooserFor::OtherFolder);  // answered in a later frame, below
    }
    if (const std::optional<FolderMove> move = take_another_folder(app, ChooserFor::OtherFolder)) {
      if (move->moved) {
        app.close_refused = false;
        services.window.close();
      } else {
        app.close_note = move->refusal;
      }
    }
    ImGui::SameLine();
    if (look_button("quit_unsaved", "QUIT WITHOUT SAVING", ImVec2(150, 28),
                    ButtonLook{.font_size = 12, .bold = true, .text = colours::danger_text}))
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
    notice_text("notice", text, {app.location_file.file, app.pilot_status.path, app.pilot_status.kept_as});
    ImGui::Dummy(ImVec2(0, 10));
    // A place that cannot be set aside (a folder or device there, a document of the
    // player's): another folder instead of starting afresh.
    const bool other_folder = on_hold && (app.pilot_status.cannot_set_aside || app.pilot_status.not_pilot_file);
    if (on_hold) {
      if (!app.pilot_status.not_pilot_file) show_unread_file_choices(app);
      if (other_folder) {
        if (look_button("notice_other_folder", "CHOOSE ANOTHER FOLDER", ImVec2(170, 28),
                        ButtonLook{.font_size = 12, .bold = true})) {
          ask_for_folder(app.folder_ask, ChooserFor::NoticeFolder);  // answered in a later frame, below
        }
        if (const std::optional<FolderMove> move = take_another_folder(app, ChooserFor::NoticeFolder)) {
          app.start_note = move->moved ? std::string() : move->refusal;
          if (move->moved) open = false;  // LOCAL DATA says where the file is now
        }
      }
      ImGui::SameLine();
    }
    if (look_button("notice_ok", "OK", ImVec2(80, 28), ButtonLook{})) open = false;
    // What a press of CHOOSE ANOTHER FOLDER gave, under the buttons, in room kept
    // from the start: the window keeps its size, so the button keeps its place.
    if (other_folder) {
      ImGui::Dummy(ImVec2(0, 6));
      const float top = ImGui::GetCursorPosY();
      if (!app.start_note.empty()) notice_text("note", app.start_note, {}, theme().warning);
      const float room = 2 * ImGui::GetTextLineHeightWithSpacing();
      const float used = ImGui::GetCursorPosY() - top;
      if (used < room) ImGui::Dummy(ImVec2(0, room - used));
    }
  }
  end_centred_window();
  if (!open) {
    app.pilot_notice_closed = true;
    app.start_note.clear();
  }
}

// What the player can do while no lock can be had, by its cause.
std::string what_unlocks(const LockRefusal& refusal) {
  if (refusal.error == EWOULDBLOCK) return "Once that program lets go of it, the next save takes the lock.";
  const std::string fix = refusal.error == EROFS                            ? "Make it writable"
                          : refusal.error == EACCES || refusal.error == EPERM ? "Give yourself access to it"
                                                                             : "Put that right";
  if (refusal.data_folder) return fix + ": the next save then takes the lock.";
  return fix + ", or choose another folder for the pilot file with Browse in ROOT's LOCAL DATA.";
}

// The oldest kept file the player has not been shown yet; OK goes on to the next.
void show_kept_aside_notice(App& app) {
  const KeptAside& kept = app.kept_files[app.kept_files_told];
  bool open = true;
  if (begin_centred_window("KEPT ASIDE", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    notice_text("kept", kept_aside_text(kept), {kept.place, folder_of(kept.kept_as)});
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
  // The cause may name a path too (where a link leads): cut like a system's account.
  const std::string why = cut_in_middle(status.why, kNoticeWhyChars);
  const std::string refused =
      status.afresh_refused.empty() ? std::string() : " Starting afresh did not go ahead: " + status.afresh_refused + ".";
  switch (status.state) {
    case PilotRead::Read: return std::nullopt;
    case PilotRead::CannotRead:
      if (status.not_pilot_file)
        return "The file at " + path + " is not a pilot file this app can open (" + why +
               "). It is left exactly as it is, and nothing is saved there: the app runs on an empty record, and saves "
               "wait until you choose another folder for the pilot file." +
               refused;
      if (status.cannot_set_aside)
        return "The pilot file " + path + " cannot be used (" + why +
               "). The app never moves or changes it, so it cannot be set aside, and nothing is saved until you "
               "choose another folder for the pilot file; the app runs on an empty record meanwhile." +
               refused;
      if (!waiting_can_help(status.error))
        return "The pilot file " + path + " cannot be read (" + why +
               "). It is left exactly as it is, and nothing is saved over it; the app runs on an empty record. "
               "START AFRESH keeps it aside and saves this run's record in its place." +
               refused;
      return "The pilot file " + path + " cannot be read now (" + why +
             "). It is left exactly as it is, and nothing is saved over it until it can be read; the app runs on an "
             "empty record meanwhile." +
             refused;
    case PilotRead::SetAside:
      if (status.error != 0)  // started afresh over a file that could not be read
        return "The pilot file " + path + " could not be read (" + why + "). It is kept as " +
               shown_path(status.kept_as) + ", and the app starts with an empty record.";
      return "The file at " + path + " is not a pilot file this app can open (" + why + "). It is kept as " +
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

std::optional<std::string> location_notice_text(const LocationRead& location) {
  if (location.unused.empty()) return std::nullopt;
  return shown_path(location.file) + " is not used: " + cut_in_middle(location.unused, kNoticeWhyChars) +
         ". The pilot file is " + shown_path(location.pilot) + " instead.";
}

std::optional<std::string> pilot_file_notice(const App& app) {
  std::string text;
  if (const std::optional<std::string> location = location_notice_text(app.location_file)) text = *location;
  // A file that could not be read matters while it holds the saves: once the
  // record went to another folder, LOCAL DATA says where it is.
  const bool held_or_kept = app.pilot_on_hold || app.pilot_status.state != PilotRead::CannotRead;
  if (const std::optional<std::string> load = pilot_file_notice_text(app.pilot_status); load && held_or_kept)
    text += (text.empty() ? "" : " ") + *load;
  if (text.empty()) return std::nullopt;
  return text;
}

std::string unlocked_notice_text(const LockRefusal& refusal) {
  return "No lock could be had on the app's local data: " + cut_in_middle(refusal.why, kNoticeWhyChars) +
         ". This window saves nothing until it holds the lock; everything shown can still be read. " +
         what_unlocks(refusal);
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
  if (last && last->fault == SaveFault::Erased)
    return "What you changed since the erase is not saved: " + last->reason +
           ". Restart to go on with what the erase left, or quit without saving.";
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
  if (app.pilot_status.cannot_set_aside) return;  // it could not be set aside: never offered
  if (look_button("start_afresh", "START AFRESH", ImVec2(120, 28),
                  ButtonLook{.font_size = 12, .bold = true, .text = colours::danger_text})) {
    start_pilot_file_afresh();
    note_pilot_file(app);
    app.pilot_notice_closed = false;  // the notice says where the file went, or why it did not
  }
}

std::optional<FolderMove> take_another_folder(App& app, ChooserFor asker) {
  const std::optional<FolderChoice> answer = take_folder_answer(app.folder_ask, asker);
  if (!answer || answer->kind == FolderChoice::Kind::Cancelled) return std::nullopt;
  const FolderChoice& choice = *answer;
  if (choice.kind == FolderChoice::Kind::NoChooser)
    return FolderMove{.refusal = "No folder chooser could be shown: type the folder's path into ROOT's LOCAL DATA "
                                 "and press Enter."};
  const std::filesystem::path path = pilot_file_in(choice.folder);
  FolderMove move;
  const std::optional<SaveOutcome> before = last_save_outcome();
  std::string why;
  move.moved = move_pilot_store(path, &why);
  note_pilot_move(app, move.moved, path, before);
  if (move.moved) {
    app.pilot_path_input = utf8_lossy(path.native());
    set_pilot_path_note(app, "The pilot file is now " + shown_path(path) + ".", {shown_path(path)});
  } else {
    move.refusal = "Not saved in " + shown_path(choice.folder) + ": " + why + ".";
  }
  return move;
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
  // A box closed while its folder chooser was open: the choice goes nowhere.
  take_folder_answer(app.folder_ask, ChooserFor::OtherFolder);
  if (!app.pilot_notice_closed) {
    std::string text = pilot_file_notice(app).value_or(std::string());
    if (app.unlocked_why) text += (text.empty() ? "" : " ") + unlocked_notice_text(*app.unlocked_why);
    if (!text.empty()) {
      show_start_notice(app, text, app.pilot_on_hold);
      return;
    }
  }
  take_folder_answer(app.folder_ask, ChooserFor::NoticeFolder);
  if (app.kept_files_told < app.kept_files.size()) show_kept_aside_notice(app);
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
