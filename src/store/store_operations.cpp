#include "store/store_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "platform/restart.h"
#include "store/guarded.h"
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

// What an erase could not remove, gathered as it goes. It removes regular files
// only (and links in its own data folder), never a folder or anything in one.
struct Eraser {
  std::vector<EraseLeftover> left;

  void remove(const std::filesystem::path& path, bool links_too = false) {
    int error = 0;
    if (remove_file_only(path, links_too, &error)) return;
    left.push_back({path, error == EISDIR   ? std::string("a folder, which the app never removes")
                          : error == ENODEV ? std::string("not a file, so it was left as it is")
                                            : error_cause_text(error)});
  }

  // What saves of that pilot file left behind when they were cut short.
  void remove_temp_files(const std::filesystem::path& pilot) {
    for (const std::filesystem::path& temp : pilot_temp_files(pilot)) remove(temp);
  }
};

// A pilot file of this program: its bytes open under the key. A file another
// program put in a place we left is not ours to delete.
bool is_our_pilot_file(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes, nullptr, kMaxPilotFileBytes) != FileRead::Ok) return false;
  StoreKey key;
  if (bytes.size() >= kStoreNonceBytes) build_store_key(key);
  return std::holds_alternative<std::string>(open_store_envelope(bytes, key));
}

bool ends_with_lock(const std::string& name) { return name.ends_with(".lock"); }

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

// Files left in the places the pilot file was moved from: each of ours goes with
// the temporary files beside it; the list goes with them.
void remove_former_places(Eraser& eraser, const std::filesystem::path& current) {
  std::vector<std::filesystem::path> kept;
  for (const auto& place : former_pilot_places()) {
    if (same_file(place, current)) continue;
    const std::size_t before = eraser.left.size();
    eraser.remove_temp_files(place);
    if (is_our_pilot_file(place)) eraser.remove(follow_links(place));
    if (eraser.left.size() != before) kept.push_back(place);
  }
  write_former_places(kept);
}

// The program's data folder, one level deep: its files go (and links, never what
// they lead to). A folder inside it is named and stays. The folder itself and the
// lock files stay: the folder is locked for the life of the process, and a start
// racing this erase must find the very folder and files it locks.
void remove_data_folder(Eraser& eraser, const std::filesystem::path& dir,
                        const std::optional<std::filesystem::path>& unread) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (ends_with_lock(it->path().filename().string())) continue;
    if (unread && (same_file(it->path(), *unread) || same_file(it->path(), follow_links(*unread)))) continue;
    eraser.remove(it->path(), true);
  }
}

// The data folder when it was not found where it belongs ("./korva-db"): only the
// program's own files go; the folder stays, as above.
void remove_known_files(Eraser& eraser, const std::filesystem::path& dir,
                        const std::optional<std::filesystem::path>& unread) {
  const std::filesystem::path pilot_temp = pilot_temp_path(pilot_file_in(dir));
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool ours = name == kPilotFileName || is_temp_file_name(name, pilot_temp) || is_set_aside_name(name, kPilotFileName);
    for (const char* known : {kLocationFileName, kFormerPlacesFileName})
      ours = ours || name == known || is_temp_file_name(name, dir / (std::string(known) + ".tmp"));
    for (const auto& older : older_file_names()) ours = ours || name == older;
    if (unread && (same_file(it->path(), *unread) || same_file(it->path(), follow_links(*unread)))) ours = false;
    if (ours) eraser.remove(it->path(), name == kPilotFileName);
  }
}

// Whether `path` lies in the data folder itself.
bool in_data_folder(const std::filesystem::path& path, const std::filesystem::path& dir) {
  return same_file(folder_of(path), dir);
}

// What the last erase left, or why it deleted nothing, for the dialogs; never
// destroyed, like the record.
Guarded<std::vector<EraseLeftover>>& kept_leftovers() {
  static auto* left = new Guarded<std::vector<EraseLeftover>>;
  return *left;
}
Guarded<std::optional<std::string>>& kept_refusal() {
  static auto* why = new Guarded<std::optional<std::string>>;
  return *why;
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

std::vector<std::filesystem::path> set_aside_files_elsewhere() {
  const std::filesystem::path dir = app_data_dir();
  std::vector<std::filesystem::path> places = former_pilot_places();
  places.insert(places.begin(), pilot_store_path());
  std::vector<std::filesystem::path> found;
  for (const std::filesystem::path& place : places) {
    const std::filesystem::path real = follow_links(place);
    if (in_data_folder(real, dir)) continue;  // the data folder goes whole
    const std::string name = real.filename().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_of(real), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      if (!is_set_aside_name(it->path().filename().string(), name) ||
          !std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), kind)))
        continue;
      if (std::find(found.begin(), found.end(), it->path()) == found.end()) found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<EraseLeftover> erase_record(bool delete_everything, const std::vector<std::filesystem::path>& also_erase) {
  kept_refusal().set(std::nullopt);
  // Nothing is deleted: the record stays exactly as it was, and the run goes on.
  const auto refuse = [](const std::filesystem::path& path, std::string why) {
    kept_leftovers().set({});
    kept_refusal().set(why);
    return std::vector<EraseLeftover>{{path, std::move(why)}};
  };
  // Without the lock another process may be using these files: nothing is erased.
  if (!local_data_writable()) {
    const std::optional<LockRefusal> unlocked = local_data_unlocked();
    return refuse(pilot_store_path(), "no lock could be had on the app's local data" +
                                          (unlocked ? ": " + unlocked->why : std::string()));
  }
  // The lock is held to the end: a thread that wants the record waits for the
  // restart, and the freeze keeps every later save from writing the old record back.
  // Saves asked for before are written first, so none lands after the delete.
  auto guard = lock_shared_store();
  guard.finish_saves();
  Eraser eraser;
  const std::filesystem::path current = pilot_store_path();
  // A file on hold was never read: it may be the pilot's whole record, and it is no
  // copy of the one in memory. It stays as it is, also once a move lifted the hold.
  const bool on_hold = pilot_file_on_hold();
  const std::optional<std::filesystem::path> unread = unread_pilot_file();
  if (delete_everything) {
    // The pilot file first: while it cannot go, nothing else goes either. What may
    // never be removed (a folder, a device) is only named, as below.
    if (!on_hold) {
      const std::filesystem::path real = follow_links(current);
      int error = 0;
      if (!remove_file_only(real, false, &error) && error != EISDIR && error != ENODEV)
        return refuse(real, "the pilot file " + real.string() + " could not be removed: " + error_cause_text(error));
      eraser.remove(real);  // names what stays
    }
    guard.freeze_pilot_file(current);
    // Chosen by name in the dialog, and still what the program set aside.
    const std::vector<std::filesystem::path> aside = set_aside_files_elsewhere();
    for (const std::filesystem::path& chosen : also_erase)
      if (std::find(aside.begin(), aside.end(), chosen) != aside.end()) eraser.remove(chosen);
    eraser.remove_temp_files(current);
    remove_former_places(eraser, current);
    const DataFolder folder = find_data_folder();
    if (folder.found) {
      remove_data_folder(eraser, folder.dir, unread);
    } else {
      remove_known_files(eraser, folder.dir, unread);
    }
  } else {
    // The pilot's part goes from the pilot file first; the copies elsewhere go only
    // once that is written, so a failed write leaves everything as it was.
    Store emptied = guard.record();
    emptied.character.reset();
    emptied.journal.clear();
    emptied.notes.clear();
    emptied.last_mission.clear();
    emptied.location.clear();
    if (!on_hold && write_pilot_file(emptied, current) != SaveFault::None) {
      const std::optional<SaveOutcome> failed = last_save_outcome();
      const std::filesystem::path written = failed ? failed->path : current;
      return refuse(written, "the pilot file " + written.string() + " could not be written: " +
                                 (failed ? failed->reason : std::string("no cause given")));
    }
    guard.record() = std::move(emptied);
    store_dirty.store(false);
    guard.freeze_pilot_file(current);
    // What was set aside beside it (another pilot's file, a file that could not be
    // read) is no copy of this record and stays.
    eraser.remove_temp_files(current);
    remove_former_places(eraser, current);
    // The older loose files hold the pilot's part too; the rest of them stays.
    const std::filesystem::path dir = app_data_dir();
    for (const std::string& name : older_pilot_file_names()) eraser.remove(dir / name);
  }
  if (unread) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(*unread, ec)))
      eraser.left.push_back({*unread, "it could not be read, so it was left as it is"});
  }
  kept_leftovers().set(eraser.left);
  return eraser.left;
}

std::optional<std::string> erase_refusal() { return kept_refusal().get(); }

void forget_erases_for_tests() {
  kept_leftovers().set({});
  kept_refusal().set(std::nullopt);
}

std::string erase_refusal_text(const std::string& why) { return "Nothing was deleted: " + why + "."; }

std::vector<EraseLeftover> erase_leftovers() {
  return kept_leftovers().get();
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

void restart_now() { restart(); }

PilotMove move_pilot_store_to(const std::filesystem::path& new_path, bool replace) {
  PilotMove out;
  const bool was_dirty = store_dirty.exchange(false);
  // All under the lock, so no other save lands at the old path between the write to
  // the new one and the switch of the location file; the saves asked for before are
  // written first (to the old path, where they were meant to go), so none of them
  // lands at the new path after the move with an older record.
  auto guard = lock_shared_store();
  if (guard.pilot_file_frozen()) {
    out.why = "the record is being erased";
    return out;
  }
  guard.finish_saves();
  const Store& record = guard.record();  // from the old location when still empty
  const auto old_path = pilot_store_path();
  const bool same_place = same_file(new_path, old_path);
  const bool on_hold = pilot_file_on_hold();
  std::optional<std::filesystem::path> to_set_aside;
  if (!same_place) {
    // What stands there: nothing, this record's own copy left at a former place (it is
    // replaced as it is), a file that is set aside only once the player said so, or
    // something the program never moves.
    struct stat st {};
    const std::filesystem::path real = follow_links(new_path);
    const bool occupied = ::lstat(real.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
    const std::vector<std::filesystem::path> former = former_pilot_places();
    const bool own_copy = std::any_of(former.begin(), former.end(), [&](const auto& p) { return same_file(p, new_path); }) &&
                          is_our_pilot_file(new_path);
    if (occupied && !own_copy) {
      int error = 0;
      to_set_aside = what_to_set_aside(new_path, same_file(new_path, default_pilot_store_path()), &error);
      if (!to_set_aside) {
        out.why = error == EISDIR   ? "a folder stands there, and the app never moves a folder"
                  : error == ENODEV ? "something that is not a file stands there, and the app never moves it"
                                    : "what stands there cannot be looked at: " + error_cause_text(error);
      } else if (!replace) {
        out.occupied = true;
        out.why = "a file is already there";
      }
      if (!to_set_aside || !replace) {
        if (was_dirty) store_dirty.store(true);
        return out;  // nothing changed
      }
    }
  }
  bool moved = same_place || claim_pilot_place(new_path, &out.why);
  if (moved) {
    // The file already there is kept under a new name; if it cannot be, it stays
    // and nothing is written over it.
    int error = 0;
    if (to_set_aside) {
      if (const auto kept = set_aside(*to_set_aside, kReplacedSuffix, &error)) out.kept_as = *kept;
    }
    if (to_set_aside && out.kept_as.empty()) {
      out.why = "the file already there could not be kept aside: " + error_cause_text(error);
      moved = false;
    } else if (write_pilot_file(record, new_path) != SaveFault::None) {
      const std::optional<SaveOutcome> failed = last_save_outcome();
      out.why = failed ? failed->reason : std::string("the pilot file could not be written");
      moved = false;
    } else if (!set_pilot_store_location(new_path)) {
      out.why = "the record was written there, but the new place could not be remembered in " +
                std::string(kLocationFileName) + ", so the next start looks at the old place";
      moved = false;
    }
  }
  if (moved && !same_place) {
    // The copy left behind is remembered, so an erase finds it; a file on hold was
    // never read and is no copy of this record, so it is not.
    std::vector<std::filesystem::path> places = former_pilot_places();
    std::erase_if(places, [&](const std::filesystem::path& p) { return same_file(p, new_path); });
    std::error_code ec;
    if (!on_hold && std::filesystem::exists(std::filesystem::symlink_status(old_path, ec)) &&
        std::find_if(places.begin(), places.end(), [&](const auto& p) { return same_file(p, old_path); }) ==
            places.end())
      places.push_back(old_path);
    write_former_places(places);
    lift_pilot_file_hold();
    if (!out.kept_as.empty()) forget_unread_pilot_file(new_path);
  }
  settle_pilot_place(moved ? new_path : old_path);
  // Whatever failed, the record is written again by the next save at the location
  // the location file names.
  if (!moved) store_dirty.store(true);
  out.moved = moved;
  return out;
}

bool move_pilot_store(const std::filesystem::path& new_path, std::string* why) {
  PilotMove move = move_pilot_store_to(new_path, false);
  if (why != nullptr) *why = move.why;
  return move.moved;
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
