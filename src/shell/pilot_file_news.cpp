#include "shell/pilot_file_news.h"

#include <imgui.h>

#include <chrono>
#include <utility>

#include "feeds/pilot_file_watch.h"
#include "shell/pilot_file_state.h"
#include "shell/pilot_notices.h"
#include "shell/tab_dispatcher.h"
#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "ui/look_button.h"
#include "ui/theme.h"

namespace korva {
namespace {

// The file on hold changed and stood still: read again, once, as TRY AGAIN reads it,
// where TRY AGAIN is offered and nothing else waits for the player's answer about it.
void read_held_file_again(App& app) {
  if (!app.pilot_on_hold || !app.both_changed.empty() || !read_again_can_help(app.pilot_status)) return;
  const ReadAgainSaid again = read_file_again(app, BothChangedAnswer::Ask, app.close_refused, true);
  // What it found, where TRY AGAIN says it: under the start notice's buttons.
  if (!again.said.empty()) {
    app.start_note = again.said;
    app.start_note_paths = {app.pilot_status.path, app.pilot_status.kept_as};
  }
}

void forget_changed_file(App& app) {
  app.changed_file.reset();
  app.changed_file_shown = false;
  app.changed_file_note.clear();
}

// The identity of the record open here (empty while it has none).
std::string own_record_id() {
  auto guard = lock_shared_store();
  return guard.slot() ? guard.slot()->record_id : std::string();
}

void offer_changed_file(App& app, PilotFileNews news) {
  const bool this_record = news.opens && !news.record_id.empty() && news.record_id == own_record_id();
  if (!this_record || app.pilot_on_hold || news.path != app.pilot_path) {
    // Something else stands there now (another record, a file that does not open):
    // an offer standing is of a file no longer there, and the next save goes as before.
    forget_changed_file(app);
    app.changed_file_answered.reset();
    return;
  }
  if (app.changed_file_answered && app.changed_file_answered->first == news.mark.digest) return;
  if (app.changed_file && app.changed_file->mark.digest == news.mark.digest) return;
  forget_changed_file(app);
  app.changed_file = std::move(news);
}

// Whether the offer still stands: the file the App names, not on hold, and no save
// of this window has written it since the watch read it.
bool offer_stands(App& app) {
  if (!app.changed_file) return false;
  const PilotFileNews& news = *app.changed_file;
  if (app.pilot_on_hold || news.path != app.pilot_path || pilot_writes().marks != news.writes.marks) {
    forget_changed_file(app);
    return false;
  }
  return true;
}

// The modification time of the file as it stood still.
std::chrono::system_clock::time_point written_at(const FileLook& look) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(look.modified_ns)));
}

void show_changed_file_box(App& app) {
  const PilotFileNews news = *app.changed_file;
  bool open = true;
  bool read_now = false;
  bool keep_working = false;
  if (begin_centred_window("PILOT FILE CHANGED", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    notice_text("changed", changed_file_text(news), {news.path});
    ImGui::Dummy(ImVec2(0, 10));
    const ButtonLook bold{.font_size = 12, .bold = true};
    read_now = look_button("read_it_now", "READ IT NOW", ImVec2(120, 28), bold);
    ImGui::SameLine();
    keep_working = look_button("changed_keep_working", "KEEP WORKING", ImVec2(120, 28), bold);
    // What READ IT NOW gave when it took nothing, in room kept from the start.
    ImGui::Dummy(ImVec2(0, 6));
    const float top = ImGui::GetCursorPosY();
    if (!app.changed_file_note.empty()) notice_text("changed_note", app.changed_file_note, {news.path}, theme().warning);
    keep_note_room(top, 2);
  }
  end_centred_window();
  if (!open || keep_working) {
    keep_working_on_changed_file(app);
  } else if (read_now) {
    read_changed_file(app, BothChangedAnswer::Ask);
  }
}

// After the restart: what the run before did, once, with OK.
void show_restart_told(App& app, const std::string& text) {
  bool open = true;
  bool ok = false;
  if (begin_centred_window("PILOT FILE READ", &open, 15, true, kNoticeTitle)) {
    ImGui::Dummy(ImVec2(kNoticeWidth, 4));
    notice_text("told", text, {app.pilot_path});
    ImGui::Dummy(ImVec2(0, 10));
    ok = look_button("told_ok", "OK", ImVec2(80, 28), ButtonLook{});
  }
  end_centred_window();
  if (!open || ok) app.restart_told.clear();
}

}  // namespace

void take_pilot_file_news(App& app) {
  if (!app.pilot_watch) return;
  PilotFileNews news;
  for (;;) {
    const PollState state = app.pilot_watch->news.try_recv(news);
    if (state == PollState::Closed) {
      app.pilot_watch.reset();
      return;
    }
    if (state == PollState::Empty) return;
    if (news.held) {
      read_held_file_again(app);
    } else {
      offer_changed_file(app, std::move(news));
    }
  }
}

bool show_changed_file_boxes(App& app) {
  if (!app.restart_told.empty()) {
    if (const std::optional<std::string> text = restart_told_text(app.restart_told, app.pilot_path)) {
      show_restart_told(app, *text);
      return true;
    }
    app.restart_told.clear();
  }
  if (!offer_stands(app)) return false;
  // It comes between this window's saves, never while one is being written.
  if (!app.changed_file_shown && pilot_writes().under_way()) return false;
  app.changed_file_shown = true;
  show_changed_file_box(app);
  return true;
}

std::string changed_file_text(const PilotFileNews& news) {
  const std::string head = "Another save of this record took the place of the pilot file " + news.path.string() +
                           ", written " + utc_minute_text(written_at(news.look)) +
                           ": from your other computer through a sync tool, say. This window still shows the "
                           "record as it was before.";
  if (news.lacks_own_saves)
    return head +
           " That save does not hold all that this window saved since it first read the pilot file. READ IT NOW "
           "reads that file and starts KORVA-DB again on it; what you changed here since this window first read the "
           "pilot file is added to it and saved there first (where you both changed the same thing, you are asked "
           "whose to keep). KEEP WORKING leaves it as it is until this window's next save, which keeps it aside, "
           "named, and saves this window's record in its place.";
  return head +
         " READ IT NOW reads that file and starts KORVA-DB again on it; what you changed here since this window last "
         "read or saved the file is added to it and saved there first (where you both changed the same thing, you "
         "are asked whose to keep). KEEP WORKING leaves it as it is: the next save of a change of yours keeps it "
         "aside, named, and saves this window's record in its place; with nothing new of yours it stays, and the "
         "next start reads it.";
}

std::optional<std::string> restart_told_text(std::string_view note, const std::filesystem::path& pilot) {
  const std::string carried(kCarriedNote);
  const std::string changed(kReadChangedNote);
  const std::string held(kReadHeldNote);
  const std::string file = pilot.string();
  if (note == changed || note == changed + carried)
    return "KORVA-DB started again on the pilot file " + file +
           ", the save of this record that took its place while the window ran. This window shows it now" +
           (note == changed ? "." : ", with what you had changed here added to it and saved there.");
  if (note == held || note == held + carried)
    return "The pilot file " + file +
           ", which could not be read when KORVA-DB started, changed and reads now: KORVA-DB started again on it, "
           "and this window shows it" +
           (note == held ? "." : ", with what you did meanwhile added to it and saved there.");
  return std::nullopt;
}

void read_changed_file(App& app, BothChangedAnswer answer) {
  if (!app.changed_file) return;
  const PilotFileNews news = *app.changed_file;
  // What the tabs hold is the player's too (a note typed and not saved).
  keep_what_tabs_hold(app);
  const ChangedFileRead read = read_changed_pilot_file(news.path, news.mark, news.own, answer);
  note_pilot_file(app);
  if (!read.both_changed.empty()) {
    app.both_changed = read.both_changed;
    app.both_changed_offered = true;
    app.both_changed_closing = false;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    app.both_changed_pointer = std::pair(pointer.x, pointer.y);
    return;
  }
  if (read.taken) {  // the program starts again on it
    forget_changed_file(app);
    return;
  }
  app.changed_file_note = "Nothing was read: " + read.not_taken + ".";
  if (!read.gone) {
    // The file is still the one offered; the failed write is said here, and no
    // autosave writes it again by itself.
    app.changed_file->writes = pilot_writes();
    if (const std::optional<SaveOutcome> last = last_save_outcome()) app.outcome_said_at = last->ended;
  }
}

void keep_working_on_changed_file(App& app) {
  if (!app.changed_file) return;
  app.changed_file_answered = std::pair(app.changed_file->mark.digest, pilot_writes().marks);
  forget_changed_file(app);
}

bool left_file_told_by_box(const App& app) {
  return app.changed_file.has_value() ||
         (app.changed_file_answered && app.changed_file_answered->second == pilot_writes().marks);
}

}  // namespace korva
