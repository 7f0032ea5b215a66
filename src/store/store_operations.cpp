#include "store/store_operations.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "platform/restart.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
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
  // The successor takes the locks: this process lets go first, saves nothing more
  // and ends at once.
  release_local_data();
  restart_program();
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
  return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// What an erase could not remove, gathered as it goes.
struct Eraser {
  std::vector<EraseLeftover> left;

  void remove(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
    if (errno == EISDIR) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      if (!ec) return;
      errno = ec.value();
    }
    left.push_back({path, error_cause_text(errno)});
  }

  // The copies the program made beside a pilot file: those set aside and leftover
  // temporary files. Its place's lock file stays: a lock file removed while a
  // process may hold it lets another start lock a new one beside it.
  void remove_copies_beside(const std::filesystem::path& pilot) {
    const std::filesystem::path real = follow_links(pilot);
    const std::string name = real.filename().string();
    const std::filesystem::path temp = temp_store_path(real);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_of(real), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      if (is_set_aside_name(entry, name) || is_temp_file_name(entry, temp))
        remove(it->path());
    }
  }

  // The pilot file and everything beside it (a link goes with the file it leads to).
  void remove_pilot_file(const std::filesystem::path& pilot) {
    remove_copies_beside(pilot);
    const std::filesystem::path real = follow_links(pilot);
    if (real != pilot) remove(real);
    remove(pilot);
  }
};

// A pilot file of this program: its bytes open under the key. A file another
// program put in a place we left is not ours to delete.
bool is_our_pilot_file(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes) != FileRead::Ok) return false;
  StoreKey key;
  if (bytes.size() >= kStoreNonceBytes) build_store_key(key);
  return std::holds_alternative<std::string>(open_store_envelope(bytes, key));
}

std::filesystem::path former_places_file() { return app_data_dir() / kFormerPlacesFileName; }

void write_former_places(const std::vector<std::filesystem::path>& places) {
  if (places.empty()) {
    ::unlink(former_places_file().c_str());
    return;
  }
  std::string text;
  for (const auto& p : places) text += p.string() + "\n";
  auto temp = former_places_file();
  temp += ".tmp";
  write_file_atomically(former_places_file(), temp,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, ec);
}

// Files left in the places the pilot file was moved from: each of ours goes with
// the copies beside it; the list goes with them.
void remove_former_places(Eraser& eraser, const std::filesystem::path& current) {
  std::vector<std::filesystem::path> kept;
  for (const auto& place : former_pilot_places()) {
    if (same_file(place, current)) continue;
    const std::size_t before = eraser.left.size();
    eraser.remove_copies_beside(place);
    if (is_our_pilot_file(place)) eraser.remove(follow_links(place));
    if (eraser.left.size() != before) kept.push_back(place);
  }
  write_former_places(kept);
}

// The data folder when it was not found where it belongs ("./korva-db"): only the
// program's own files go, then the folder itself if nothing else is left in it.
void remove_known_files(Eraser& eraser, const std::filesystem::path& dir) {
  eraser.remove_pilot_file(dir / kPilotFileName);
  for (const char* name : {kLocationFileName, kFormerPlacesFileName}) {
    eraser.remove(dir / name);
    eraser.remove((dir / name).string() + ".tmp");
  }
  for (const auto& name : older_file_names()) eraser.remove(dir / name);
  ::rmdir(dir.c_str());
}

std::mutex& leftovers_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<EraseLeftover>& kept_leftovers() {
  static auto* left = new std::vector<EraseLeftover>;
  return *left;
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

std::vector<EraseLeftover> erase_record(bool delete_everything) {
  // Without the lock another process may be using these files: nothing is erased.
  if (!local_data_writable()) {
    std::vector<EraseLeftover> left{{pilot_store_path(), "no lock could be had on the app's local data, so nothing was erased"}};
    std::lock_guard<std::mutex> hold(leftovers_mutex());
    kept_leftovers() = left;
    return left;
  }
  // The lock is held to the end: a thread that wants the record waits for the
  // restart, and the freeze keeps every later save from writing the old record back.
  // Saves asked for before are written first, so none lands after the delete.
  auto guard = lock_shared_store();
  guard.finish_saves();
  Eraser eraser;
  const std::filesystem::path current = pilot_store_path();
  if (delete_everything) {
    guard.freeze_pilot_file();
    eraser.remove_pilot_file(current);
    remove_former_places(eraser, current);
    const DataFolder folder = find_data_folder();
    if (folder.found) {
      // Everything in it but its lock file, which this process holds until the
      // restart; the folder stays with it.
      std::error_code ec;
      std::vector<std::filesystem::path> inside;
      for (std::filesystem::directory_iterator it(folder.dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != kDataFolderLockName) inside.push_back(it->path());
      if (ec && ec != std::errc::no_such_file_or_directory)
        eraser.left.push_back({folder.dir, error_cause_text(ec.value())});
      for (const auto& path : inside) {
        std::error_code removed;
        std::filesystem::remove_all(path, removed);
        if (removed) eraser.left.push_back({path, error_cause_text(removed.value())});
      }
    } else {
      remove_known_files(eraser, folder.dir);
    }
  } else {
    Store& s = guard.record();
    s.character.reset();
    s.journal.clear();
    s.notes.clear();
    s.last_mission.clear();
    s.location.clear();
    store_dirty.store(false);
    // A file on hold was never read: it is no copy of this record and stays as it is.
    const bool on_hold = pilot_file_on_hold();
    if (!on_hold && write_pilot_file(s, current) != SaveFault::None) {
      const std::optional<SaveOutcome> failed = last_save_outcome();
      eraser.left.push_back({current, failed ? failed->reason : std::string()});
    }
    guard.freeze_pilot_file();
    eraser.remove_copies_beside(current);
    remove_former_places(eraser, current);
    // The older loose files hold the pilot's part too; the rest of them stays.
    const std::filesystem::path dir = app_data_dir();
    for (const char* name : {"character.json", "journal.json", "notes.json", "last_mission"}) eraser.remove(dir / name);
    if (on_hold) eraser.left.push_back({current, "it could not be read, so it was left as it is"});
  }
  std::lock_guard<std::mutex> hold(leftovers_mutex());
  kept_leftovers() = eraser.left;
  return eraser.left;
}

std::vector<EraseLeftover> erase_leftovers() {
  std::lock_guard<std::mutex> hold(leftovers_mutex());
  return kept_leftovers();
}

std::string erase_leftovers_text(const std::vector<EraseLeftover>& leftovers) {
  if (leftovers.empty()) return {};
  std::string text = "Still on disk: ";
  for (std::size_t i = 0; i < leftovers.size(); ++i) {
    if (i > 0) text += "; ";
    text += leftovers[i].path.string();
    if (!leftovers[i].why.empty()) text += " (" + leftovers[i].why + ")";
  }
  return text + ". Remove it yourself, or restart to go on without it.";
}

void delete_record_and_restart(bool delete_everything) {
  erase_record(delete_everything);
  restart();
}

void restart_now() { restart(); }

bool move_pilot_store(const std::filesystem::path& new_path, std::string* why) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  reason.clear();
  store_dirty.store(false);
  // All under the lock, so no other save lands at the old path between the write to
  // the new one and the switch of the location file; the saves asked for before are
  // written first (to the old path, where they were meant to go), so none of them
  // lands at the new path after the move with an older record.
  auto guard = lock_shared_store();
  if (guard.pilot_file_frozen()) {
    reason = "the record is being erased";
    return false;
  }
  guard.finish_saves();
  const Store& record = guard.record();  // from the old location when still empty
  const auto old_path = pilot_store_path();
  const bool same_place = same_file(new_path, old_path);
  bool moved = same_place || claim_pilot_place(new_path, &reason);
  if (moved) {
    std::error_code ec;
    const bool occupied = std::filesystem::exists(std::filesystem::symlink_status(new_path, ec));
    // Another pilot file there is kept under a new name; if it cannot be, it stays
    // and nothing is written over it.
    int error = 0;
    if (occupied && !same_place && !set_aside(follow_links(new_path), kReplacedSuffix, &error)) {
      reason = "the file already there could not be kept aside: " + error_cause_text(error);
      moved = false;
    } else if (write_pilot_file(record, new_path) != SaveFault::None) {
      const std::optional<SaveOutcome> failed = last_save_outcome();
      reason = failed ? failed->reason : std::string("the pilot file could not be written");
      moved = false;
    } else if (!set_pilot_store_location(new_path)) {
      reason = "the record was written there, but the new place could not be remembered in " +
               std::string(kLocationFileName) + ", so the next start looks at the old place";
      moved = false;
    }
  }
  if (moved && !same_place) {
    // The copy left behind is remembered, so an erase finds it.
    std::vector<std::filesystem::path> places = former_pilot_places();
    std::erase_if(places, [&](const std::filesystem::path& p) { return same_file(p, new_path); });
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(old_path, ec)) &&
        std::find_if(places.begin(), places.end(), [&](const auto& p) { return same_file(p, old_path); }) ==
            places.end())
      places.push_back(old_path);
    write_former_places(places);
    lift_pilot_file_hold();
  }
  settle_pilot_place(moved ? new_path : old_path);
  // Whatever failed, the record is written again by the next save at the location
  // the location file names.
  if (!moved) store_dirty.store(true);
  return moved;
}

std::vector<std::filesystem::path> former_pilot_places() {
  std::vector<std::uint8_t> bytes;
  std::vector<std::filesystem::path> places;
  if (read_whole_file(former_places_file(), bytes) != FileRead::Ok) return places;
  std::string line;
  for (const std::uint8_t b : bytes) {
    if (b != '\n') {
      line.push_back(static_cast<char>(b));
      continue;
    }
    if (!line.empty() && line.front() == '/') places.emplace_back(line);
    line.clear();
  }
  return places;
}

void retry_pilot_file_read() {
  {
    auto guard = lock_shared_store();
    const PilotFileStatus before = pilot_file_status();
    if (before.state != PilotRead::CannotRead) return;
    Store read = load_pilot_file(before.path);
    if (pilot_file_status().state != PilotRead::Read) return;
    // Read at last: the program starts again with it, saving nothing first.
    guard.slot() = std::move(read);
    guard.freeze_pilot_file();
  }
  restart();
}

void set_restart_function(RestartFunction restart) { restart_function.store(restart); }

}  // namespace korva
