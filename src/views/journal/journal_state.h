// What the JOURNAL tab keeps: the pilot's journal entries (kept in the record), the
// database's races, bloodlines and factions (only this tab reads them), the character
// import with its window, the portrait's texture, the DELETE window and the last
// report Save pressed.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "database/type_records.h"
#include "feeds/messages.h"
#include "shell/app.h"
#include "store/store_record.h"
#include "threads/channel.h"
#include "ui/texture_cache.h"

namespace korva {

struct JournalState {
  std::vector<JournalEntry> journal;
  NamedDescMap races;
  NamedDescMap bloodlines;
  NamedDescMap npc_factions;
  std::string import_name;
  std::string import_message;
  std::optional<Receiver<ImportOutcome>> import_rx;
  ImportCancel import_cancel;  // of the running import
  bool import_pending = false;
  bool import_window_open = false;
  std::optional<Texture> portrait_texture;
  bool delete_window_open = false;
  // A report Save pressed, on the steady clock (the wall clock may step back): a
  // failure since is said beside it.
  std::optional<std::chrono::steady_clock::time_point> journal_save_pressed_at;
};

inline JournalState& journal_part(App& app) { return part_of(app.tabs.journal); }
inline const JournalState& journal_part(const App& app) { return part_of(app.tabs.journal); }

}  // namespace korva
