#include "shell/pilot_file_state.h"

#include "json/utf8.h"
#include "store/store_claim.h"
#include "store/store_location.h"

namespace korva {

void note_pilot_file(App& app) {
  app.pilot_status = pilot_file_status();
  app.pilot_on_hold = pilot_file_on_hold();
  app.erase_left = erase_leftovers();
  app.unlocked_why = local_data_unlocked();
  app.location_file = last_store_location();
}

void note_pilot_move(App& app, bool moved, const std::filesystem::path& path,
                     const std::optional<SaveOutcome>& before) {
  if (moved) {
    app.pilot_path = path;
    app.pilot_file_there = true;
    app.outcome_said_at.reset();
  } else if (const std::optional<SaveOutcome> after = last_save_outcome();
             after && (!before || before->ended != after->ended)) {
    app.outcome_said_at = after->ended;
  }
  note_pilot_file(app);
}

std::optional<SaveOutcome> failed_save_to_tell(App& app) {
  std::optional<SaveOutcome> last = last_save_outcome();
  if (!last) return std::nullopt;
  // A file left as it is (changed by something else) is no failure: its own box says so.
  if (last->fault == SaveFault::None || last->fault == SaveFault::LeftAsIs) {
    if (last->path == app.pilot_path) app.pilot_file_there = true;
    return std::nullopt;
  }
  if (last->fault == SaveFault::NotRead || (app.outcome_said_at && *app.outcome_said_at == last->ended))
    return std::nullopt;
  return last;
}

std::optional<std::string> failed_save_since(App& app,
                                             std::optional<std::chrono::steady_clock::time_point>& pressed_at) {
  if (!pressed_at) return std::nullopt;
  const std::optional<SaveOutcome> last = last_save_outcome();
  // Only a save asked at or after the press holds what it changed: one asked before
  // (still being written when the press came, on a slow disk) neither ends the wait
  // nor answers it, whenever it ends.
  if (!last || last->asked < *pressed_at) return std::nullopt;
  if (last->fault == SaveFault::None) {
    pressed_at.reset();
    return std::nullopt;
  }
  if (!failed_save_to_tell(app)) return std::nullopt;
  // The file by its name: the row is short, and its whole text is on hover.
  const std::string file = last->path.empty() ? std::string() : " to " + utf8_lossy(last->path.filename().native());
  return "Not saved" + file + ": " + last->reason + "." +
         (last->fault == SaveFault::Erased ? "" : " What you changed is kept in memory and saved again when possible.");
}

void set_pilot_path_note(App& app, std::string text, std::vector<std::string> paths) {
  app.pilot_path_note = std::move(text);
  app.pilot_path_note_paths = std::move(paths);
  app.pilot_path_note_at.reset();
}

}  // namespace korva
