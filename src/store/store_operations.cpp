#include "store/store_operations.h"

#include <unistd.h>

#include <atomic>
#include <system_error>

#include "platform/restart.h"
#include "store/older_files.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"

namespace korva {
namespace {

std::atomic<RestartFunction> restart_function{nullptr};

void restart() {
  if (const RestartFunction f = restart_function.load()) {
    f();
    return;
  }
  restart_program();
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The pilot file, its temporary file and every copy set aside beside it.
void remove_pilot_file(const std::filesystem::path& path) {
  ::unlink(path.c_str());
  ::unlink(temp_store_path(path).c_str());
  const std::string name = path.filename().string();
  const std::string unreadable = name + "." + std::string(kUnreadableSuffix) + "-";
  const std::string replaced = name + "." + std::string(kReplacedSuffix) + "-";
  std::error_code ec;
  const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (starts_with(entry, unreadable) || starts_with(entry, replaced)) ::unlink(it->path().c_str());
  }
}

// The data folder when it was not found where it belongs ("./korva-db"): only the
// program's own files go, then the folder itself if nothing else is left in it.
void remove_known_files(const std::filesystem::path& dir) {
  remove_pilot_file(dir / kPilotFileName);
  ::unlink((dir / kLocationFileName).c_str());
  ::unlink(((dir / kLocationFileName).string() + ".tmp").c_str());
  for (const auto& name : older_file_names()) ::unlink((dir / name).c_str());
  ::rmdir(dir.c_str());
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, ec);
}

}  // namespace

void update_shared_store(const std::function<void(Store&)>& change) {
  auto guard = lock_shared_store();
  change(guard.record());
  store_dirty.store(true, std::memory_order_release);
}

void store_set_character(const CharProfile& profile) {
  update_shared_store([&](Store& s) { s.character = profile; });
}

void store_set_prices(const PriceMap& prices) {
  update_shared_store([&](Store& s) { s.prices = prices; });
}

void store_set_journal(const std::vector<JournalEntry>& journal) {
  update_shared_store([&](Store& s) { s.journal = journal; });
  save_pilot_store(true);
}

void store_set_log_reading(bool enabled, const std::string& folder) {
  update_shared_store([&](Store& s) {
    s.log_read = enabled;
    s.log_dir = folder;
  });
  save_pilot_store(true);
}

void delete_record_and_restart(bool delete_everything) {
  // The lock is held to the end: a thread that wants the record waits for the
  // restart, and the freeze keeps every later save from writing the old record back.
  // Saves asked for before are written first, so none lands after the delete.
  auto guard = lock_shared_store();
  guard.finish_saves();
  if (delete_everything) {
    guard.freeze_pilot_file();
    remove_pilot_file(pilot_store_path());
    const DataFolder folder = find_data_folder();
    if (folder.found) {
      std::error_code ec;
      std::filesystem::remove_all(folder.dir, ec);
    } else {
      remove_known_files(folder.dir);
    }
  } else {
    Store& s = guard.record();
    s.character.reset();
    s.journal.clear();
    s.notes.clear();
    s.last_mission.clear();
    s.location.clear();
    store_dirty.store(false);
    write_pilot_file(s, pilot_store_path());
    guard.freeze_pilot_file();
  }
  restart();
}

bool move_pilot_store(const std::filesystem::path& new_path) {
  store_dirty.store(false);
  // All under the lock, so no other save lands at the old path between the write to
  // the new one and the switch of the location file; the saves asked for before are
  // written first (to the old path, where they were meant to go), so none of them
  // lands at the new path after the move with an older record.
  auto guard = lock_shared_store();
  if (guard.pilot_file_frozen()) return false;
  guard.finish_saves();
  const Store& record = guard.record();  // from the old location when still empty
  const auto old_path = pilot_store_path();
  std::error_code ec;
  const bool occupied = std::filesystem::exists(std::filesystem::symlink_status(new_path, ec));
  // Another pilot file there is kept under a new name; if it cannot be, it stays
  // and nothing is written over it.
  const bool moved = (!occupied || same_file(new_path, old_path) || set_aside(new_path, kReplacedSuffix)) &&
                     write_pilot_file(record, new_path) == SaveFault::None && set_pilot_store_location(new_path);
  // Whatever failed, the record is written again by the next save at the location
  // the location file names.
  if (!moved) store_dirty.store(true);
  return moved;
}

void set_restart_function(RestartFunction restart) { restart_function.store(restart); }

}  // namespace korva
