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
    std::vector<std::filesystem::path> paths{app.pilot_status.path, app.pilot_status.kept_as};
    if (last) paths.push_back(last->path);
    notice_text("refused", close_refused_text(last, app.pilot_status, on_hold, retry), paths);
    if (!app.close_note.empty()) {
      ImGui::Dummy(ImVec2(0, 6));
      notice_text("note", app.close_note, app.close_note_paths, theme().warning);
    }
    ImGui::Dummy(ImVec2(0, 10));
    if (retry && on_hold) {
      if (look_button("read_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
        retry_pilot_file_read();  // restarts once the file reads
        note_pilot_file(app);
        // Said from what the read found now: where the file is, and what stands there.
        app.close_note = read_again_text(app.pilot_status, app.pilot_on_hold);
        app.close_note_paths = {app.pilot_status.path, app.pilot_status.kept_as};
      }
      ImGui::SameLine();
    } else if (retry) {
      if (look_button("save_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
        power_off(app, services);
        if (app.close_refused) {
          app.close_note = "The save failed again.";
          app.close_note_paths.clear();
        }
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
        app.close_note_paths = move->paths;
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
    app.close_note_paths.clear();
  }
}

void show_start_notice(App& app, const std::string& text, bool on_hold) {
  bool open = true;
  if (begin_centred_window("PILOT FILE", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    std::vector<std::filesystem::path> paths{app.location_file.file, app.pilot_status.path, app.pilot_status.kept_as};
    if (app.unlocked_why) paths.insert(paths.end(), app.unlocked_why->paths.begin(), app.unlocked_why->paths.end());
    notice_text("notice", text, paths);
    ImGui::Dummy(ImVec2(0, 10));
    // A place that cannot be set aside (a folder or device there, a document of the
    // player's): another folder instead of starting afresh.
    const bool other_folder = on_hold && (app.pilot_status.cannot_set_aside || app.pilot_status.not_pilot_file);
    if (on_hold) {
      if (!app.pilot_status.not_pilot_file) {
        const UnreadChoice pressed = show_unread_file_choices(app);
        if (pressed == UnreadChoice::ReadAgain) {
          app.start_note = read_again_text(app.pilot_status, app.pilot_on_hold);
          app.start_note_paths = {app.pilot_status.path, app.pilot_status.kept_as};
        } else if (pressed == UnreadChoice::StartAfresh) {
          app.start_note.clear();  // a refusal is said below; a file set aside, in the notice
          app.start_note_paths.clear();
        }
      }
      if (other_folder) {
        if (look_button("notice_other_folder", "CHOOSE ANOTHER FOLDER", ImVec2(170, 28),
                        ButtonLook{.font_size = 12, .bold = true})) {
          ask_for_folder(app.folder_ask, ChooserFor::NoticeFolder);  // answered in a later frame, below
        }
        if (const std::optional<FolderMove> move = take_another_folder(app, ChooserFor::NoticeFolder)) {
          app.start_note = move->moved ? std::string() : move->refusal;
          app.start_note_paths = move->paths;
          if (move->moved) open = false;  // LOCAL DATA says where the file is now
        }
      }
      ImGui::SameLine();
    }
    if (look_button("notice_ok", "OK", ImVec2(80, 28), ButtonLook{})) open = false;
    // What a press of a choice gave (START AFRESH refused, TRY AGAIN, CHOOSE ANOTHER
    // FOLDER), under the buttons, in room kept from the start: the window keeps its
    // size, so the buttons keep their place.
    if (on_hold) {
      ImGui::Dummy(ImVec2(0, 6));
      const float top = ImGui::GetCursorPosY();
      if (const std::optional<std::string> refused = afresh_refused_text(app.pilot_status))
        notice_text("afresh_refused", *refused, {app.pilot_status.path}, theme().warning);
      if (!app.start_note.empty()) notice_text("note", app.start_note, app.start_note_paths, theme().warning);
      const float room = 2 * ImGui::GetTextLineHeightWithSpacing();
      const float used = ImGui::GetCursorPosY() - top;
      if (used < room) ImGui::Dummy(ImVec2(0, room - used));
    }
  }
  end_centred_window();
  if (!open) {
    app.pilot_notice_closed = true;
    app.start_note.clear();
    app.start_note_paths.clear();
  }
}

// What the player can do while no lock can be had, by its cause.
std::string what_unlocks(const LockRefusal& refusal) {
  if (refusal.error == EWOULDBLOCK) return "Once that program lets go of it, the next save takes the lock.";
  // The folder to put right, named when it is not the one the cause names first.
  const std::string it = refusal.put_right.empty() ? std::string("it") : shown_path(refusal.put_right);
  const std::string fix = refusal.error == EROFS                            ? "Make " + it + " writable"
                          : refusal.error == EACCES || refusal.error == EPERM ? "Give yourself access to " + it
                                                                             : "Put that right";
  if (refusal.data_folder) return fix + ": the next save then takes the lock.";
  return fix + ", or choose another folder for the pilot file with Browse in ROOT's LOCAL DATA.";
}

// The oldest kept file the player has not been shown yet; OK goes on to the next.
// On the way out (`app.closing_after_kept`), the last one's OK closes the program,
// saving first only when the player changed something since the closing save: a
// save that keeps nothing new changes nothing, and one over a file another computer
// keeps putting there would keep a new copy, and ask again, at every press.
void show_kept_aside_notice(App& app, FrameServices& services) {
  const KeptAside& kept = app.kept_files[app.kept_files_told];
  const bool closing = app.closing_after_kept;
  bool open = true;
  bool ok = false;
  if (begin_centred_window("KEPT ASIDE", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    std::string text = kept_aside_text(kept);
    if (closing && app.kept_files_told + 1 == app.kept_files.size()) text += " OK closes KORVA-DB now.";
    notice_text("kept", text, {kept.place, folder_of(kept.kept_as)});
    ImGui::Dummy(ImVec2(0, 10));
    ok = look_button("kept_ok", "OK", ImVec2(80, 28), ButtonLook{});
  }
  end_centred_window();
  if (!open || ok) ++app.kept_files_told;
  if (!closing) return;
  if (!open) {
    app.closing_after_kept = false;  // closed with its box: the program runs on
    return;
  }
  if (!ok || app.kept_files_told < app.kept_files.size()) return;
  app.closing_after_kept = false;
  keep_what_tabs_hold(app);
  if (players_part_changed_since_save()) {
    power_off(app, services);  // saves, and says what that save kept aside in turn
  } else {
    services.window.close();
  }
}

// A pilot file changed by something else, left as it is by a save: said once. On the
// way out its OK closes the program, saving first only when the player changed
// something under the box (that save keeps the file aside, and says so in turn).
void show_left_file_notice(App& app, FrameServices& services) {
  const PilotFileLeft left = pilot_file_left();
  const bool closing = app.closing_after_left;
  bool open = true;
  bool ok = false;
  if (begin_centred_window("PILOT FILE CHANGED", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    std::string text = left_file_text(left);
    if (closing) text += " OK closes KORVA-DB now.";
    notice_text("left", text, {left.path});
    ImGui::Dummy(ImVec2(0, 10));
    ok = look_button("left_ok", "OK", ImVec2(80, 28), ButtonLook{});
  }
  end_centred_window();
  if (open && !ok) return;
  app.left_files_told = left.times;
  app.closing_after_left = false;
  if (!closing || !open) return;  // closed with its box: the program runs on
  keep_what_tabs_hold(app);
  if (players_part_changed_since_save()) {
    power_off(app, services);
  } else {
    services.window.close();
  }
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
  switch (status.state) {
    case PilotRead::Read: return std::nullopt;
    case PilotRead::CannotRead:
      if (status.not_pilot_file)
        return "The file at " + path + " is not a pilot file this app can open (" + why +
               "). It is left exactly as it is, and nothing is saved there: the app runs on an empty record, and saves "
               "wait until you choose another folder for the pilot file.";
      if (status.cannot_set_aside)
        return "The pilot file " + path + " cannot be used (" + why +
               "). The app never moves or changes it, so it cannot be set aside, and nothing is saved until you "
               "choose another folder for the pilot file; the app runs on an empty record meanwhile.";
      if (!waiting_can_help(status.error))
        return "The pilot file " + path + " cannot be read (" + why +
               "). It is left exactly as it is, and nothing is saved over it; the app runs on an empty record. "
               "START AFRESH keeps it aside and saves this run's record in its place.";
      return "The pilot file " + path + " cannot be read now (" + why +
             "). It is left exactly as it is, and nothing is saved over it until it can be read; the app runs on an "
             "empty record meanwhile.";
    case PilotRead::SetAside:
      if (status.error != 0)  // started afresh over a file that could not be read
        return "The pilot file " + path + " could not be read (" + why + "). It is kept as " +
               shown_path(status.kept_as) + ", and the app starts with an empty record.";
      return "The file at " + path + " is not a pilot file this app can open (" + why + "). It is kept as " +
             shown_path(status.kept_as) + ", and the app starts with an empty record.";
  }
  return std::nullopt;
}

std::optional<std::string> afresh_refused_text(const PilotFileStatus& status) {
  if (status.state != PilotRead::CannotRead || status.afresh_refused.empty()) return std::nullopt;
  return "Starting afresh did not go ahead: " + cut_in_middle(status.afresh_refused, kNoticeWhyChars) + ".";
}

std::string read_again_text(const PilotFileStatus& status, bool on_hold) {
  const std::string path = shown_path(status.path);
  const std::string why = cut_in_middle(status.why, kNoticeWhyChars);
  switch (status.state) {
    case PilotRead::Read: return "It reads now.";
    case PilotRead::SetAside:
      return "Read again, it is not a pilot file this app can open (" + why + "): it is kept as " +
             shown_path(status.kept_as) + ", and this run's record can now be saved at " + path + ".";
    case PilotRead::CannotRead: break;
  }
  const std::string left = " It is left exactly as it is at " + path;
  if (status.not_pilot_file)
    return "Read again, it is not a pilot file this app can open (" + why + ")." + left +
           ", and nothing is saved there: choose another folder for this run's record.";
  if (status.cannot_set_aside) return "It still cannot be used (" + why + ")." + left + ".";
  return "It still cannot be read (" + why + ")." + left + (on_hold ? ", and nothing is saved over it." : ".");
}

std::string kept_aside_text(const KeptAside& kept) {
  const std::string name = kept.kept_as.filename().string();
  return "While the app ran, something else took the place of the pilot file " + shown_path(kept.place) + ": " +
         kept.what + ". It was not written over: it is kept as " + name + " in " +
         shown_path(folder_of(kept.kept_as)) + ", and the record open here was saved in its place. To use that file " +
         "instead, close KORVA-DB, copy " + name + " over " + kept.place.filename().string() + ", and start it again.";
}

std::string left_file_text(const PilotFileLeft& left) {
  return "Something else changed the pilot file " + shown_path(left.path) +
         " while the app ran: another computer's save brought by a sync tool, say. Nothing of yours was waiting to "
         "be saved here, so it was not written over: it stays exactly as it is, and KORVA-DB reads it at the next "
         "start. Until then this window shows the record as it was; if you change something here first, that file "
         "is kept aside and named, and the record open here is saved in its place.";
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
  if (last && last->fault == SaveFault::NotRead && status.state == PilotRead::SetAside)
    return "What you changed in this run is not saved yet: the file that stood at " + shown_path(status.path) +
           " is kept as " + shown_path(status.kept_as) + ", and nothing was written in its place yet. " +
           (retry ? "Try again to save it there, save it" : "Save it") + " in another folder, or quit without saving.";
  if (last && last->fault == SaveFault::Erased)
    return "What you changed since the erase is not saved: " + last->reason +
           ". Restart to go on with what the erase left, or quit without saving.";
  std::string text = "The last changes are not saved: ";
  text += last ? last->reason + " (" + shown_path(last->path) + ")" : std::string("the save did not run");
  return text + ". " + (retry ? "Try again, save them" : "Save them") +
         " in another folder, or quit without saving.";
}

UnreadChoice show_unread_file_choices(App& app) {
  UnreadChoice pressed = UnreadChoice::None;
  if (waiting_can_help(app.pilot_status.error)) {
    if (look_button("retry_read", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
      retry_pilot_file_read();
      note_pilot_file(app);
      pressed = UnreadChoice::ReadAgain;
    }
    ImGui::SameLine();
  }
  if (app.pilot_status.cannot_set_aside) return pressed;  // it could not be set aside: never offered
  if (look_button("start_afresh", "START AFRESH", ImVec2(120, 28),
                  ButtonLook{.font_size = 12, .bold = true, .text = colours::danger_text})) {
    start_pilot_file_afresh();
    note_pilot_file(app);
    app.pilot_notice_closed = false;  // the notice says where the file went, or why it did not
    pressed = UnreadChoice::StartAfresh;
  }
  return pressed;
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
    // Every path the line may name, so none is broken inside a name where it is drawn.
    move.paths = {choice.folder, path, app.pilot_path};
    if (const std::optional<SaveOutcome> last = last_save_outcome()) move.paths.push_back(last->path);
    if (app.unlocked_why) move.paths.insert(move.paths.end(), app.unlocked_why->paths.begin(), app.unlocked_why->paths.end());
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
  if (app.closing_after_kept && app.kept_files_told < app.kept_files.size()) {
    show_kept_aside_notice(app, services);  // on the way out: before any other box
    return;
  }
  if (app.closing_after_left) {
    show_left_file_notice(app, services);
    return;
  }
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
  if (app.kept_files_told < app.kept_files.size()) {
    show_kept_aside_notice(app, services);
  } else if (pilot_file_left().times > app.left_files_told) {
    show_left_file_notice(app, services);
  }
}

bool close_waits_for_kept(App& app) {
  if (kept_aside_count() > app.kept_files.size()) app.kept_files = kept_aside_files();
  app.closing_after_kept = app.kept_files_told < app.kept_files.size();
  return app.closing_after_kept;
}

bool close_waits_for_left_file(App& app) {
  const std::size_t times = pilot_file_left().times;
  app.closing_after_left = times > app.left_files_told;
  app.left_files_told = times;  // the box shows it now: a second way out closes at once
  return app.closing_after_left;
}

bool close_after_saving(App& app) {
  keep_what_tabs_hold(app);
  // Asked again while KEPT ASIDE says what the closing save kept: with nothing new of
  // the player's, another save would only keep another copy of what is there now.
  if (app.closing_after_kept && !players_part_changed_since_save()) return true;
  save_pilot_store_and_wait(true);
  if (!unsaved_changes()) return !close_waits_for_kept(app) && !close_waits_for_left_file(app);
  app.close_refused = true;
  app.close_note.clear();
  app.close_note_paths.clear();
  return false;
}

}  // namespace korva
