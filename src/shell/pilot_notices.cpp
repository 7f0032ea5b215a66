#include "shell/pilot_notices.h"

#include <imgui.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <span>
#include <vector>

#include "platform/folder_picker.h"
#include "json/utf8.h"
#include "shell/pilot_file_news.h"
#include "shell/pilot_file_state.h"
#include "shell/tab_dispatcher.h"
#include "shell/update.h"
#include "store/kept_files.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "text/text_styles.h"
#include "threads/channel.h"
#include "threads/job_thread.h"
#include "ui/look_button.h"
#include "ui/middle_cut.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"

namespace korva {

void notice_text(std::string_view id, const std::string& text, const std::vector<std::filesystem::path>& paths,
                 std::optional<Colour> colour, float min_height) {
  std::vector<std::string> named;
  for (const auto& path : paths) named.push_back(path.string());
  PathTextLook look{.style = resolve_style(StyledText{text, {}, {}, colour}, label_defaults()), .min_height = min_height};
  show_text_naming_paths(id, text, named, kNoticeWidth, look);
}

void keep_note_room(float top, int rows) {
  const float room = static_cast<float>(rows) * ImGui::GetTextLineHeightWithSpacing();
  const float used = ImGui::GetCursorPosY() - top;
  if (used < room) ImGui::Dummy(ImVec2(0, room - used));
}

std::string utc_minute_text(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  char text[32] = "an unknown time";
  if (gmtime_r(&t, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

namespace {

// The NOT SAVED box stands right under the header: over the tabs' tops, which hold
// no control needed then (JOURNAL's record sheet), never over the newest journal
// entry's buttons or a mission's own note, which a centred box covered.
constexpr float kCloseBoxTop = 86;

// A path as a notice names it: whole; where it is drawn, it is cut only to its row.
std::string shown_path(const std::filesystem::path& path) { return path.string(); }

// Every path a line about the pilot file's status may name: the file, its copy kept
// aside, and the folder a missing file was looked for in.
std::vector<std::filesystem::path> status_paths(const PilotFileStatus& status) {
  return {status.path, status.kept_as, status.folder};
}

bool save_retry_can_help(const std::optional<SaveOutcome>& last) {
  return !last || (last->fault != SaveFault::Erased && waiting_can_help(last->error));
}

bool erased_since(const std::optional<SaveOutcome>& last) { return last && last->fault == SaveFault::Erased; }

// The way out once nothing is left unsaved: what a save kept aside is said first
// (its OK closes), otherwise the window closes now.
void close_as_asked(App& app, FrameServices& services) {
  app.close_refused = false;
  app.close_note.clear();
  app.close_note_paths.clear();
  if (!close_waits_for_kept(app)) services.window.close();
}

}  // namespace

ReadAgainSaid read_file_again(App& app, BothChangedAnswer answer, bool closing, bool by_itself) {
  // What the tabs hold is the player's too (a note typed and not saved): it goes
  // with the rest onto the record read, as a close would keep it.
  keep_what_tabs_hold(app);
  const ReadAgain read = retry_pilot_file_read(answer, !closing, by_itself ? kReadHeldNote : std::string_view());
  note_pilot_file(app);
  ReadAgainSaid out;
  if (!read.both_changed.empty()) {
    app.both_changed = read.both_changed;
    app.both_changed_closing = closing;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    app.both_changed_pointer = std::pair(pointer.x, pointer.y);
  } else if (!read.not_written.empty()) {
    out.said = "It reads now, but what you changed in this run could not be written into it: " +
               read.not_written + ". It is left as it was, and nothing is saved over it.";
    // Said here; no save of the record failed, and none goes again by itself.
    if (const std::optional<SaveOutcome> last = last_save_outcome()) app.outcome_said_at = last->ended;
  } else if (read.read) {
    out.taken = true;
  } else {
    out.said = read_again_text(app.pilot_status, app.pilot_on_hold);
  }
  return out;
}

namespace {

// One thing both changed, in words.
std::string both_changed_item(const App& app, const BothChanged& item) {
  switch (item.what) {
    case BothChanged::What::Pilot:
      return "the imported pilot (" + item.mine + " here, " + item.file + " in the file)";
    case BothChanged::What::Bio: return "the biography entry of the journal";
    case BothChanged::What::Note: break;
  }
  const std::size_t cut = item.key.find('#');
  const std::string id = item.key.substr(0, cut);
  for (const Mission& mission : app.missions) {
    if (mission.id != id) continue;
    if (cut == std::string::npos) return "your note on " + mission.name;
    const std::string pocket = item.key.substr(cut + 1);
    const bool number = !pocket.empty() && pocket.find_first_not_of("0123456789") == std::string::npos &&
                        pocket.size() < 6;
    return "your note on " + mission.name + ", pocket " + (number ? std::to_string(std::stoul(pocket) + 1) : pocket);
  }
  return "your note " + item.key;
}

// The question: what both changed, what each answer does.
std::string both_changed_text(const App& app, bool closing) {
  std::string items;
  for (std::size_t i = 0; i < app.both_changed.size(); ++i)
    items += (i == 0 ? "" : i + 1 == app.both_changed.size() ? " and " : ", ") + both_changed_item(app, app.both_changed[i]);
  const std::string thing = app.both_changed.size() == 1 ? "thing: " : "things: ";
  if (app.both_changed_offered && app.changed_file)
    return "The pilot file " + shown_path(app.changed_file->path) +
           ", another save of this record, and this window changed the same " + thing + items +
           ". Everything else you changed here since the last save is added to it either way. KEEP MINE puts this "
           "window's in place of the file's; KEEP THE FILE'S keeps the file's and drops this window's; either then "
           "saves and starts KORVA-DB again on the file. KEEP WORKING reads nothing: the file stays as it is, and "
           "the next save of a change of yours keeps it aside.";
  return "The pilot file " + shown_path(app.pilot_status.path) + " reads now, but it and this run changed the same " +
         thing + items +
         ". Everything else you changed in this run is added to it either way. KEEP MINE puts this run's in place of "
         "the file's; KEEP THE FILE'S keeps the file's and drops this run's; either then " +
         (closing ? "saves and closes KORVA-DB" : "saves and starts KORVA-DB again on the file") +
         ". KEEP WORKING reads nothing, and the file stays as it is.";
}

// Whether the box's answers take a press: once the pointer has moved from where TRY
// AGAIN was pressed, with no press held, and not before. Its buttons may stand where
// TRY AGAIN stood (POWER's box), and a second press there, pressed twice in haste,
// would answer a question not yet read.
bool both_changed_answers_armed(App& app) {
  if (!app.both_changed_pointer) return true;
  const ImGuiIO& io = ImGui::GetIO();
  const float dx = io.MousePos.x - app.both_changed_pointer->first;
  const float dy = io.MousePos.y - app.both_changed_pointer->second;
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && dx * dx + dy * dy > io.MouseDragThreshold * io.MouseDragThreshold)
    app.both_changed_pointer.reset();
  return false;  // from the next frame on, so a press held from before takes nothing
}

// TRY AGAIN found the file readable, and both it and this run changed the same
// things: which, and whose to keep. Either answer reads the file again and goes on
// as TRY AGAIN does (the restart, or on the way out the close); KEEP WORKING, or the
// box's close, leaves the file on hold and the program running. Asked for the file
// READ IT NOW read, the answers are that box's (shell/pilot_file_news).
void show_both_changed(App& app, FrameServices& services) {
  const bool closing = app.both_changed_closing;
  const bool armed = both_changed_answers_armed(app);
  bool open = true;
  bool keep_working = false;
  std::optional<BothChangedAnswer> answer;
  if (begin_centred_window("BOTH CHANGED", &open, 15, true, kNoticeTitle, std::nullopt, kCloseBoxTop)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    const bool offered = app.both_changed_offered && app.changed_file;
    notice_text("both", both_changed_text(app, closing), {offered ? app.changed_file->path : app.pilot_status.path});
    ImGui::Dummy(ImVec2(0, 10));
    const ButtonLook bold{.font_size = 12, .bold = true};
    if (look_button("keep_mine", "KEEP MINE", ImVec2(110, 28), bold)) answer = BothChangedAnswer::Mine;
    ImGui::SameLine();
    if (look_button("keep_file", "KEEP THE FILE'S", ImVec2(130, 28), bold)) answer = BothChangedAnswer::File;
    ImGui::SameLine();
    if (look_button("keep_working", "KEEP WORKING", ImVec2(120, 28), bold)) keep_working = true;
  }
  end_centred_window();
  if (!armed) {
    keep_working = false;
    answer.reset();
  }
  if (!open || keep_working || answer) {
    app.both_changed.clear();
    app.both_changed_pointer.reset();
  }
  if (app.both_changed_offered) {
    // Asked for READ IT NOW's file: answered as that box's answers are.
    if (!open || keep_working || answer) app.both_changed_offered = false;
    if (!open || keep_working) keep_working_on_changed_file(app);
    if (answer) read_changed_file(app, *answer);
    return;
  }
  if (!open || keep_working) {
    if (closing) {  // the player stays: the program runs on, the file on hold
      app.close_refused = false;
      app.close_note.clear();
      app.close_note_paths.clear();
    }
    return;
  }
  if (!answer) return;
  const ReadAgainSaid again = read_file_again(app, *answer, closing);
  if (closing && again.taken) {
    close_as_asked(app, services);
  } else if (closing) {
    app.close_note = again.said;
    app.close_note_paths = status_paths(app.pilot_status);
  } else if (!again.said.empty()) {
    // Said where TRY AGAIN was pressed: the start notice, or LOCAL DATA.
    app.start_note = again.said;
    app.start_note_paths = status_paths(app.pilot_status);
    std::vector<std::string> named;
    for (const std::filesystem::path& path : app.start_note_paths) named.push_back(path.string());
    set_pilot_path_note(app, again.said, std::move(named));
  }
}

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
    ImGui::Dummy(ImVec2(0, 10));
    if (retry && on_hold) {
      if (look_button("read_again", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
        // The player asked to close: once the file reads and takes what was changed,
        // the window closes; otherwise the box says why not.
        const ReadAgainSaid again = read_file_again(app, BothChangedAnswer::Ask, true);
        if (again.taken) {
          close_as_asked(app, services);
        } else {
          app.close_note = again.said;
          app.close_note_paths = status_paths(app.pilot_status);
        }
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
    // What the last choice gave, under the buttons (one row kept: the box stands over
    // the tab's top, and a longer note grows it downwards, the buttons staying put).
    ImGui::Dummy(ImVec2(0, 4));
    const float top = ImGui::GetCursorPosY();
    if (!app.close_note.empty()) notice_text("note", app.close_note, app.close_note_paths, theme().warning);
    keep_note_room(top, 1);
  }
  end_centred_window();
  if (!open) {
    // Closed with its box: the program runs on and the changes stay in memory.
    app.close_refused = false;
    app.close_note.clear();
    app.close_note_paths.clear();
  }
}

void forget_start_box(App& app) {
  app.start_note.clear();
  app.start_note_paths.clear();
  app.start_box_top.reset();
  app.start_box_text_height = 0;
}

// Centred as first drawn, then held there: its top stays, and its text keeps the
// tallest height it has had, so that neither a line under the buttons nor a shorter
// account of the file above them moves the buttons.
void show_start_notice(App& app, const std::string& text, bool on_hold) {
  bool open = true;
  if (begin_centred_window("PILOT FILE", &open, 15, true, kNoticeTitle, std::nullopt, app.start_box_top)) {
    // Its first frame sizes it; from the next one on it stands where it was centred.
    if (!app.start_box_top && !ImGui::IsWindowAppearing())
      app.start_box_top = ImGui::GetWindowPos().y - ImGui::GetMainViewport()->Pos.y;
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    std::vector<std::filesystem::path> paths{app.location_file.file, app.pilot_status.path, app.pilot_status.kept_as,
                                             app.pilot_status.folder, app.pilot_path};
    if (!app.kept_start_text.empty() && !app.kept_found.empty()) paths.push_back(folder_of(app.kept_found.front().path));
    if (app.unlocked_why) paths.insert(paths.end(), app.unlocked_why->paths.begin(), app.unlocked_why->paths.end());
    notice_text("notice", text, paths, std::nullopt, app.start_box_text_height);
    app.start_box_text_height = ImGui::GetItemRectSize().y;
    ImGui::Dummy(ImVec2(0, 10));
    // A place that cannot be set aside (a folder or device there, a document of the
    // player's): another folder instead of starting afresh; a file missing, still
    // changing or not opening: another folder beside the other two.
    const PilotFileStatus& held = app.pilot_status;
    const bool other_folder =
        on_hold && (held.cannot_set_aside || held.not_pilot_file || held.missing || held.still_changing ||
                    held.does_not_open);
    if (on_hold) {
      if (!app.pilot_status.not_pilot_file) {
        std::string said;
        const UnreadChoice pressed = show_unread_file_choices(app, said);
        if (pressed == UnreadChoice::ReadAgain) {
          app.start_note = said;
          app.start_note_paths = status_paths(app.pilot_status);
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
        notice_text("afresh_refused", *refused, afresh_refused_paths(app.pilot_status), theme().warning);
      if (!app.start_note.empty()) notice_text("note", app.start_note, app.start_note_paths, theme().warning);
      keep_note_room(top, 2);
    }
  }
  end_centred_window();
  if (!open) {
    app.pilot_notice_closed = true;
    forget_start_box(app);
  }
}

// What the player can do while no lock can be had, by its cause.
std::string what_unlocks(const LockRefusal& refusal) {
  if (refusal.error == EWOULDBLOCK) return "Once that program lets go of it, the next save takes the lock.";
  // The folder to put right, named when it is not the one the cause names first.
  std::string fix = put_right_text(refusal.error, refusal.put_right.empty() ? "it" : refusal.put_right);
  if (fix.empty()) fix = "Put that right";
  if (refusal.data_folder) return fix + ": the next save then takes the lock.";
  return fix + ", or choose another folder for the pilot file with Browse in ROOT's LOCAL DATA.";
}

// Taken from the store's memory: what saves kept aside meanwhile (the list grows on
// the saver), and then the files on disk are looked for again.
void take_kept_aside(App& app) {
  if (kept_aside_count() <= app.kept_files.size()) return;
  app.kept_files = kept_aside_files();
  look_again_for_kept_files(app);
}

// The longest the KEPT ASIDE box's list stands before it scrolls, in lines.
constexpr std::size_t kKeptListLines = 8;

// Every kept file the player has not been shown yet, in one box with one OK (a busy
// sync tool can make hundreds in a run): one is named in the text, several are
// counted and listed. On the way out (`app.closing_after_kept`), OK closes the
// program, saving first only when the player changed something since the closing
// save: a save that keeps nothing new changes nothing, and one over a file another
// computer keeps putting there would keep a new copy, and ask again, at every press.
void show_kept_aside_notice(App& app, FrameServices& services) {
  const std::span<const KeptAside> untold = std::span<const KeptAside>(app.kept_files).subspan(app.kept_files_told);
  const bool closing = app.closing_after_kept;
  bool open = true;
  bool ok = false;
  if (begin_centred_window("KEPT ASIDE", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    const KeptAside& newest = untold.back();
    std::string text = untold.size() == 1 ? kept_aside_text(newest) : kept_aside_text(untold);
    if (closing) text += " OK closes KORVA-DB now.";
    notice_text("kept", text, {newest.place, folder_of(newest.kept_as)});
    if (untold.size() > 1) {
      ImGui::Dummy(ImVec2(0, 6));
      std::vector<std::string> paths;
      for (auto it = untold.rbegin(); it != untold.rend(); ++it) paths.push_back(shown_path(it->kept_as));
      show_path_lines("kept_list", paths, kNoticeWidth, kKeptListLines, resolve_style(StyledText{}, label_defaults()));
    }
    ImGui::Dummy(ImVec2(0, 10));
    ok = look_button("kept_ok", "OK", ImVec2(80, 28), ButtonLook{});
  }
  end_centred_window();
  if (!open || ok) app.kept_files_told = app.kept_files.size();
  if (!closing) return;
  if (!open) {
    app.closing_after_kept = false;  // closed with its box: the program runs on
    return;
  }
  if (!ok) return;
  app.closing_after_kept = false;
  keep_what_tabs_hold(app);
  if (players_part_changed_since_save()) {
    power_off(app, services);  // saves, and says what that save kept aside in turn
  } else {
    services.window.close();
  }
}

// What a file kept aside for this reason is, in words.
std::string kept_reason_text(std::string_view reason) {
  if (reason == kOtherSuffix) return "it took the pilot file's place while the app ran (another computer's save, say)";
  if (reason == kUnreadableSuffix) return "the app could not open it as a pilot file";
  if (reason == kReplacedSuffix) return "a move put the record in its place";
  return "the app set it aside";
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

// The cause of a load's status in words. It may name a path too (where a link
// leads): cut like a system's account, but for a missing file's, which is the app's
// own words around the folder it names, drawn whole (or cut to its row) like any path.
namespace {
std::string status_why_text(const PilotFileStatus& status) {
  return status.missing ? status.why : cut_in_middle(status.why, kNoticeWhyChars);
}
}  // namespace

std::optional<std::string> pilot_file_notice_text(const PilotFileStatus& status) {
  const std::string path = shown_path(status.path);
  const std::string why = status_why_text(status);
  switch (status.state) {
    case PilotRead::Read: return std::nullopt;
    case PilotRead::CannotRead:
      if (status.missing)
        return "The pilot file " + path + " is not there: " + why +
               " Nothing is written or made there until TRY AGAIN finds it, START AFRESH begins a new record there, "
               "or you choose another folder; the app runs on an empty record meanwhile.";
      if (status.still_changing)
        return "The pilot file " + path + " was not read (" + why +
               "). It is left exactly as it is, and nothing is saved over it: it is read again by itself once it has "
               "stood still, or TRY AGAIN once the download or sync has finished. The app runs on an empty record "
               "meanwhile.";
      if (status.does_not_open)
        return "The pilot file " + path + " does not open (" + why +
               "). It is left exactly as it is, and nothing is saved over it: once it changes and stands still it is "
               "read again by itself, TRY AGAIN reads it now, and START AFRESH keeps it aside and begins a new record "
               "in its place. The app runs on an empty record meanwhile.";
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
  std::string text = "Starting afresh did not go ahead: " + cut_in_middle(status.afresh_refused, kNoticeWhyChars) + ".";
  // A folder that is read-only, or not the player's to write: named, with what to do.
  if (!status.afresh_put_right.empty())
    if (const std::string fix = put_right_text(status.afresh_error, status.afresh_put_right); !fix.empty())
      text += " " + fix + ", then press START AFRESH again.";
  return text;
}

std::vector<std::filesystem::path> afresh_refused_paths(const PilotFileStatus& status) {
  return {status.path, status.folder, status.afresh_put_right};
}

std::string read_again_text(const PilotFileStatus& status, bool on_hold) {
  const std::string path = shown_path(status.path);
  const std::string why = status_why_text(status);
  switch (status.state) {
    case PilotRead::Read: return "It reads now.";
    case PilotRead::SetAside:
      return "Read again, it is not a pilot file this app can open (" + why + "): it is kept as " +
             shown_path(status.kept_as) + ", and this run's record can now be saved at " + path + ".";
    case PilotRead::CannotRead: break;
  }
  if (status.missing) return "It is still not there (" + why + "): nothing is written or made at " + path + ".";
  if (status.still_changing)
    return "It still does not open, and it changed again since it was last looked at: it is left exactly as it is "
           "at " + path + ", and nothing is saved over it. Try again once it has stood still for a moment.";
  const std::string left = " It is left exactly as it is at " + path;
  if (status.does_not_open)
    return "It still does not open (" + why + ")." + left +
           ", and nothing is saved over it; it is read again by itself once it changes.";
  if (status.not_pilot_file)
    return "Read again, it is not a pilot file this app can open (" + why + ")." + left +
           ", and nothing is saved there: choose another folder for this run's record.";
  if (status.cannot_set_aside) return "It still cannot be used (" + why + ")." + left + ".";
  return "It still cannot be read (" + why + ")." + left + (on_hold ? ", and nothing is saved over it." : ".");
}

// Only a kept file that opens can be used instead: any other would only be held or set
// aside again at the next start.
std::string kept_aside_text(const KeptAside& kept) {
  const std::string name = kept.kept_as.filename().string();
  const std::string how = kept.opens ? " To use that file instead, close KORVA-DB, keep a copy of " +
                                           kept.place.filename().string() + " elsewhere (it holds the record open "
                                           "here), then copy " + name + " over it and start KORVA-DB again."
                                     : " LOCAL DATA lists it and can remove it.";
  return "While the app ran, something else took the place of the pilot file " + shown_path(kept.place) + ": " +
         kept.what + ". It was not written over: it is kept as " + name + " in " +
         shown_path(folder_of(kept.kept_as)) + ", and the record open here was saved in its place." + how;
}

std::string kept_aside_text(std::span<const KeptAside> kept) {
  const KeptAside& newest = kept.back();
  const bool any_opens = std::any_of(kept.begin(), kept.end(), [](const KeptAside& one) { return one.opens; });
  const std::string how = any_opens ? " To use one of them instead, close KORVA-DB, keep a copy of " +
                                          newest.place.filename().string() + " elsewhere (it holds the record open "
                                          "here), then copy the one you want over it and start KORVA-DB again."
                                    : " None is a pilot file this app can open; LOCAL DATA lists them and can remove "
                                      "one.";
  return "While the app ran, something else took the place of the pilot file " + shown_path(newest.place) + " " +
         std::to_string(kept.size()) +
         " times. None was written over: each is kept beside it, as listed here, newest first, and the record open "
         "here was saved in its place. The newest is " +
         newest.what + "." + how;
}

std::optional<std::string> kept_files_notice_text(const std::vector<KeptFile>& found,
                                                  const std::filesystem::path& pilot) {
  if (found.empty()) return std::nullopt;
  const KeptFile& newest = found.front();
  const bool one = found.size() == 1;
  // Only a pilot file this app opens can be opened instead: any other would only be
  // held or set aside again.
  const auto opening = std::count_if(found.begin(), found.end(), [](const KeptFile& kept) { return kept.opens; });
  std::string how;
  if (opening == 0) {
    const char* it = one ? "it" : "them";
    how = std::string(one ? "It is no pilot file this app can open; it is" : "None is a pilot file this app can open; "
                                                                            "they are") +
          " kept in case something of yours is in " + it + "; RESET DEVICE offers " + it + " by name. ";
  } else if (static_cast<std::size_t>(opening) < found.size()) {
    how = std::to_string(opening) + " of them " + (opening == 1 ? "is a pilot file" : "are pilot files") +
          " this app can open (LOCAL DATA marks the others). " +
          open_kept_instead_text(opening == 1 ? "it" : "one of those", pilot) + " ";
  } else {
    how = open_kept_instead_text(one ? "it" : "one", pilot) + " ";
  }
  return (one ? std::string("A file the app kept aside lies") : std::to_string(found.size()) + " files the app kept aside lie") +
         " on disk, neither read nor written over. " + (one ? "It" : "The newest") + " is " +
         newest.path.filename().string() + " in " + shown_path(folder_of(newest.path)) + ", " + kept_file_text(newest) +
         " " + how + "LOCAL DATA lists " + (one ? "it and can remove it." : "them and can remove one.");
}

std::string kept_file_text(const KeptFile& kept) {
  return "last written " + utc_minute_text(kept.written) + ": " + kept_reason_text(kept.reason) + ".";
}

std::string open_kept_instead_text(std::string_view which, const std::filesystem::path& pilot) {
  return "To open " + std::string(which) + " instead, close KORVA-DB, keep a copy of " + shown_path(pilot) +
         " elsewhere (it holds the record open now), then copy the kept file over it and start KORVA-DB again.";
}

void look_again_for_kept_files(App& app) {
  auto [tx, rx] = make_channel<std::vector<KeptFile>>();
  app.kept_look_rx.emplace(std::move(rx));  // an earlier look's answer is no longer wanted
  // The places as this run knows them: the look reads the first bytes of each kept
  // file at most, and makes nothing.
  start_job_thread([tx = std::move(tx), pilot = app.pilot_path, data = folder_of(app.location_file_path)]() mutable {
    tx.send(find_kept_files(pilot, data));
  });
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
           (retry ? "TRY AGAIN reads it again and, once it reads, saves what you changed into it and closes; " : "") +
           "CHOOSE ANOTHER FOLDER saves this run's record there instead and closes; QUIT WITHOUT SAVING closes and "
           "drops what you changed.";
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

UnreadChoice show_unread_file_choices(App& app, std::string& said) {
  UnreadChoice pressed = UnreadChoice::None;
  if (waiting_can_help(app.pilot_status.error)) {
    if (look_button("retry_read", "TRY AGAIN", ImVec2(110, 28), ButtonLook{.font_size = 12, .bold = true})) {
      // Once it reads, the program restarts with it; while a close is refused it
      // closes instead, as the player asked (show_pilot_notices, once nothing is unsaved).
      said = read_file_again(app, BothChangedAnswer::Ask, app.close_refused).said;
      pressed = UnreadChoice::ReadAgain;
    }
    ImGui::SameLine();
  }
  if (app.pilot_status.cannot_set_aside) return pressed;  // it could not be set aside: never offered
  if (look_button("start_afresh", "START AFRESH", ImVec2(120, 28),
                  ButtonLook{.font_size = 12, .bold = true, .text = colours::danger_text})) {
    if (start_pilot_file_afresh()) look_again_for_kept_files(app);  // the copy it kept is one of them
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
  const PilotMove moved = move_pilot_store_to(path, false);
  const std::string& why = moved.why;
  move.moved = moved.moved;
  note_pilot_move(app, move.moved, path, before);
  if (move.moved) look_again_for_kept_files(app);  // those beside the new place
  if (move.moved) {
    app.pilot_path_input = utf8_lossy(path.native());
    set_pilot_path_note(app, "The pilot file is now " + shown_path(path) + ".", {shown_path(path)});
  } else {
    move.refusal = "Not saved in " + shown_path(choice.folder) + ": " + why + ".";
    // Every path the line may name, so none is broken inside a name where it is drawn.
    move.paths = {choice.folder, path, app.pilot_path};
    move.paths.insert(move.paths.end(), moved.named.begin(), moved.named.end());
    if (const std::optional<SaveOutcome> last = last_save_outcome()) move.paths.push_back(last->path);
    if (app.unlocked_why) move.paths.insert(move.paths.end(), app.unlocked_why->paths.begin(), app.unlocked_why->paths.end());
  }
  return move;
}

void show_pilot_notices(App& app, FrameServices& services) {
  // What a look for the kept files on disk found, once it answered; the first look
  // starts with the first frame, when the start listed some.
  if (app.kept_start_pending && !app.kept_look_rx) look_again_for_kept_files(app);
  if (app.kept_look_rx) {
    std::vector<KeptFile> found;
    const PollState state = app.kept_look_rx->try_recv(found);
    if (state == PollState::Message) {
      app.kept_found = std::move(found);
      if (app.kept_start_pending)
        app.kept_start_text = kept_files_notice_text(app.kept_found, app.pilot_path).value_or(std::string());
    }
    if (state != PollState::Empty) {
      app.kept_look_rx.reset();
      app.kept_start_pending = false;
    }
  }
  // Only while no lock was had (memory only): a later save may have taken it.
  if (app.unlocked_why) app.unlocked_why = local_data_unlocked();
  take_pilot_file_news(app);
  // The question is of the file on hold, or of the one READ IT NOW read: once it is
  // not on hold (started afresh, the record moved), or no longer offered, there is
  // nothing left to answer.
  if (!app.both_changed.empty() && !(app.both_changed_offered ? app.changed_file.has_value() : app.pilot_on_hold)) {
    app.both_changed.clear();
    app.both_changed_pointer.reset();
    app.both_changed_offered = false;
  }
  if (!app.both_changed.empty()) {
    show_both_changed(app, services);  // TRY AGAIN asks first: over every other box
    return;
  }
  if (app.close_refused && !unsaved_changes()) {
    // A later save wrote it all (or nothing of the player's is left unsaved): the
    // player asked to close, so the program ends, after what the tabs hold is saved.
    app.close_refused = false;
    app.close_note.clear();
    power_off(app, services);
  }
  if (app.close_refused) {
    show_close_refused(app, services);
    return;
  }
  take_kept_aside(app);
  if (app.closing_after_kept && app.kept_files_told < app.kept_files.size()) {
    show_kept_aside_notice(app, services);  // on the way out: before any other box
    return;
  }
  if (app.closing_after_left) {
    show_left_file_notice(app, services);
    return;
  }
  // Another save of this record, offered at once (and what a restart that read it did).
  if (show_changed_file_boxes(app)) return;
  // A box closed while its folder chooser was open: the choice goes nowhere.
  take_folder_answer(app.folder_ask, ChooserFor::OtherFolder);
  if (!app.pilot_notice_closed) {
    // The start notice comes whole, once the look into the kept files answered: what
    // it says of them, added later, would move its buttons.
    if (app.kept_start_pending) return;
    std::string text = pilot_file_notice(app).value_or(std::string());
    if (app.unlocked_why) text += (text.empty() ? "" : " ") + unlocked_notice_text(*app.unlocked_why);
    // Those found at start; what saves keep later is told in the KEPT ASIDE box.
    if (!app.kept_start_text.empty()) text += (text.empty() ? "" : "\n\n") + app.kept_start_text;
    if (!text.empty()) {
      show_start_notice(app, text, app.pilot_on_hold);
      return;
    }
    forget_start_box(app);  // nothing to tell: a box that comes back is centred anew
  }
  take_folder_answer(app.folder_ask, ChooserFor::NoticeFolder);
  // A save that left the file the PILOT FILE CHANGED box offers, or offered, as it is
  // says nothing the box did not: one box of that name at a time.
  if (left_file_told_by_box(app)) app.left_files_told = pilot_file_left().times;
  if (app.kept_files_told < app.kept_files.size()) {
    show_kept_aside_notice(app, services);
  } else if (const PilotFileLeft left = pilot_file_left(); left.times > app.left_files_told) {
    // A later save wrote the pilot file there (the file left is kept aside, and the
    // KEPT ASIDE box said so): the box would name a file no longer there.
    if (left.written_over) {
      app.left_files_told = left.times;
    } else {
      show_left_file_notice(app, services);
    }
  }
}

bool close_waits_for_kept(App& app) {
  take_kept_aside(app);
  app.closing_after_kept = app.kept_files_told < app.kept_files.size();
  return app.closing_after_kept;
}

bool close_waits_for_left_file(App& app) {
  const PilotFileLeft left = pilot_file_left();
  app.closing_after_left = left.times > app.left_files_told && !left.written_over;
  app.left_files_told = left.times;  // the box shows it now: a second way out closes at once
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
