// Every change to the pilot's record, whichever thread makes it, and the deletes
// that end in a restart.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/store_record.h"

namespace korva {

// The writer protocol: lock the shared slot, fill it from the pilot file when it is
// empty, apply `change`, mark the record dirty, unlock. Saving is the caller's call
// (save_pilot_store, after this returns).
void update_shared_store(const std::function<void(Store&)>& change);

// Replace one part of the record. The first two leave the write to the autosave;
// the last two save at once.
void store_set_character(const CharProfile& profile);
void store_set_prices(const PriceMap& prices);
void store_set_journal(const std::vector<JournalEntry>& journal);
void store_set_log_reading(bool enabled, const std::string& folder);

// Deletes the pilot's part of the record (character, journal, notes, last mission,
// location) and saves, or with `delete_everything` all local data: the pilot file
// and the data folder. Then restarts the program. From the moment it begins no
// save from any thread writes the pilot file again.
void delete_record_and_restart(bool delete_everything);

// Moves the pilot file: the record (read from the current location first when no
// writer has touched it yet) is saved to `new_path`; a different pilot file already
// there is set aside ("<name>.replaced-<UTC time>") rather than destroyed; only
// after that save succeeded is the location file rewritten. True when both worked.
bool move_pilot_store(const std::filesystem::path& new_path);

// What the deletes call last. The real restart never returns; tests put a function
// here that does (nullptr restores the real one).
using RestartFunction = void (*)();
void set_restart_function(RestartFunction restart);

}  // namespace korva
