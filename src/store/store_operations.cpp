#include "store/store_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <type_traits>

#include "platform/restart.h"
#include "store/guarded.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
#include "store/older_files.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_roles.h"

namespace korva {
namespace {

std::atomic<RestartFunction> restart_function{nullptr};

Guarded<std::string>& restart_note_left() {
  static auto* note = new Guarded<std::string>;
  return *note;
}

// `note`: what the next start is told (restart_note there).
void restart(std::string_view note = {}) {
  restart_note_left().set(std::string(note));
  if (const RestartFunction f = restart_function.load()) {
    f();
    return;
  }
  // The successor takes the locks: this process lets go first, saves nothing more
  // and ends at once.
  release_local_data();
  restart_program(note);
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

  // The pilot file at `path` when it is exactly what this record left there (`mark`);
  // anything else stays, and the later steps spare it. False when it stays.
  Removal remove_own(const std::filesystem::path& path, const std::optional<FileMark>& mark) {
    int error = 0;
    struct stat st {};
    const bool there = ::lstat(follow_links(path).c_str(), &st) == 0;
    const Removal removal = !there ? Removal::Missing : mark ? remove_if_exactly(path, *mark, &error) : Removal::NotOurs;
    if (removal == Removal::Failed) left.push_back({follow_links(path), error_cause_text(error)});
    if (removal == Removal::NotOurs || removal == Removal::Failed) spared.push_back(follow_links(path));
    return removal;
  }
  bool spares(const std::filesystem::path& path) const {
    return std::any_of(spared.begin(), spared.end(), [&](const auto& p) { return same_file(p, path); });
  }

  std::vector<std::filesystem::path> spared;  // left as they are: no later step removes them
};

bool ends_with_lock(const std::string& name) { return name.ends_with(".lock"); }

std::filesystem::path former_places_file() { return app_data_dir() / kFormerPlacesFileName; }

// What the data folder remembers of other places: each place the pilot file was moved
// from with the mark of the copy this record left there (none for places an older
// version remembered: whatever is there is never taken for a copy), and files set
// aside in places that are neither (a move that failed after it had set one aside).
// One line each: "mark <mark> <path>", "kept <path>", or an older version's bare path.
struct FormerPlace {
  std::filesystem::path path;
  std::optional<FileMark> mark;
};
struct Remembered {
  std::vector<FormerPlace> former;
  std::vector<std::filesystem::path> kept;
};

constexpr std::string_view kMarkLine = "mark ";
constexpr std::string_view kKeptLine = "kept ";

Remembered read_remembered() {
  Remembered out;
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(former_places_file(), bytes) != FileRead::Ok) return out;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;  // a line without its end was cut short
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.starts_with('/')) {
      out.former.push_back({std::filesystem::path(line), std::nullopt});
    } else if (line.starts_with(kKeptLine) && line.size() > kKeptLine.size() && line[kKeptLine.size()] == '/') {
      out.kept.emplace_back(line.substr(kKeptLine.size()));
    } else if (line.starts_with(kMarkLine)) {
      line.remove_prefix(kMarkLine.size());
      const std::size_t path_at = line.find(" /");
      if (path_at == std::string_view::npos) continue;
      out.former.push_back({std::filesystem::path(line.substr(path_at + 1)), parse_mark(line.substr(0, path_at))});
    }
  }
  return out;
}

void write_remembered(const Remembered& remembered) {
  if (remembered.former.empty() && remembered.kept.empty()) {
    ::unlink(former_places_file().c_str());
    return;
  }
  std::string text;
  for (const FormerPlace& p : remembered.former)
    text += (p.mark ? std::string(kMarkLine) + mark_text(*p.mark) + " " : std::string()) + p.path.string() + "\n";
  for (const auto& p : remembered.kept) text += std::string(kKeptLine) + p.string() + "\n";
  auto temp = former_places_file();
  temp += ".tmp";
  write_file_atomically(former_places_file(), temp,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The copy this record left at a place it was moved from, while it is still exactly
// that: a file another computer or program put there since is another occupant.
bool own_copy_at(const FormerPlace& place) { return place.mark && file_is_exactly(place.path, *place.mark); }

// A file kept aside where no listing would find it: remembered for RESET DEVICE.
void remember_kept(const std::filesystem::path& kept) {
  Remembered remembered = read_remembered();
  remembered.kept.push_back(kept);
  write_remembered(remembered);
}

// Files left in the places the pilot file was moved from: each that is still
// exactly this record's copy goes with the temporary files beside it. Whatever else
// stands there (another computer's file copied over it, say) stays, and so does its
// place in the list, so that RESET DEVICE can offer it by name.
void remove_former_places(Eraser& eraser, const std::filesystem::path& current) {
  Remembered remembered = read_remembered();
  std::vector<FormerPlace> kept;
  for (const FormerPlace& place : remembered.former) {
    if (same_file(place.path, current)) continue;
    const std::size_t before = eraser.left.size();
    eraser.remove_temp_files(place.path);
    const Removal removal = eraser.remove_own(place.path, place.mark);
    if (removal == Removal::NotOurs || eraser.left.size() != before) kept.push_back(place);
  }
  remembered.former = std::move(kept);
  write_remembered(remembered);
}

// Whether `name` in the data folder `dir` is a file the program makes there: its
// pilot file, the location file, the former-places list, the older loose files it
// imports, and the temporary files of saves of those cut short. What it sets aside
// and its lock files are neither.
bool made_by_the_app(const std::string& name, const std::filesystem::path& dir) {
  if (name == kPilotFileName || is_temp_file_name(name, pilot_temp_path(pilot_file_in(dir)))) return true;
  for (const char* known : {kLocationFileName, kFormerPlacesFileName})
    if (name == known || is_temp_file_name(name, dir / (std::string(known) + ".tmp"))) return true;
  const std::vector<std::string> older = older_file_names();
  return std::find(older.begin(), older.end(), name) != older.end();
}

bool is_unread(const std::filesystem::path& path, const std::optional<std::filesystem::path>& unread) {
  return unread && (same_file(path, *unread) || same_file(path, follow_links(*unread)));
}

// The program's own files in its data folder, one level deep (links among them go,
// never what they lead to): the pilot file there only while it is exactly this
// record's, and the rest of made_by_the_app. What it set aside there went above when
// ticked; a folder under such a name is named and stays. Everything else stays: a
// file it did not make (a sync tool's conflict copy, a note of the player's) unless
// ticked, a folder, the folder itself and the lock files: the folder is locked for
// the life of the process, and a start racing this erase must find the very folder
// and files it locks.
void remove_data_folder(Eraser& eraser, const std::filesystem::path& dir, const std::filesystem::path& current,
                        const std::optional<std::filesystem::path>& unread) {
  // Neither the pilot file nor a place it was moved from (both done above): an older
  // start's file, or one put there since, is never taken for this record's copy.
  const std::filesystem::path own = pilot_file_in(dir);
  if (!same_file(own, current) && !eraser.spares(own) && !is_unread(own, unread)) eraser.remove_own(own, own_mark_at(own));
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    const auto status = std::filesystem::symlink_status(it->path(), kind);
    const bool file = std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status);
    const bool ours = is_set_aside_name(name, kPilotFileName) ? !file : made_by_the_app(name, dir);
    if (!ours || ends_with_lock(name) || is_unread(it->path(), unread) || eraser.spares(it->path())) continue;
    eraser.remove(it->path(), true);
  }
}

// Whether `path` lies in the data folder itself.
bool in_data_folder(const std::filesystem::path& path, const std::filesystem::path& dir) {
  return same_file(folder_of(path), dir);
}

// DELETE RECORD's change of the record: the fields it erases (store_roles.h) made
// empty, the rest left as it is.
void erase_pilots_part(Store& record) {
  for_each_field(
      [](auto field) {
        if constexpr (decltype(field)::on_delete == OnDelete::Erased)
          field.value = std::remove_cvref_t<decltype(field.value)>{};
      },
      record);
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
  const Remembered remembered = read_remembered();
  // The data folder's own place too: what took the pilot file's place there stays
  // offered after the record moved away and its copy there went.
  std::vector<std::filesystem::path> places{pilot_store_path(), pilot_file_in(dir)};
  for (const FormerPlace& place : remembered.former) places.push_back(place.path);
  std::vector<std::filesystem::path> found;
  const auto offer = [&](const std::filesystem::path& file) {
    std::error_code kind;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, kind)) &&
        std::find(found.begin(), found.end(), file) == found.end())
      found.push_back(file);
  };
  for (const std::filesystem::path& place : places) {
    const std::filesystem::path real = follow_links(place);
    // In the data folder only what took the pilot file's place under a running
    // program (reset_device_files lists the rest there).
    const bool inside = in_data_folder(real, dir);
    const std::string name = real.filename().string();
    const std::string other = name + "." + std::string(kOtherSuffix) + "-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_of(real), ec), end; !ec && it != end; it.increment(ec)) {
      const std::string file = it->path().filename().string();
      if (is_set_aside_name(file, name) && (!inside || file.starts_with(other))) offer(it->path());
    }
  }
  // What stands where the pilot file was moved from without being the copy this
  // record left there, and files kept aside where no listing above looks.
  for (const FormerPlace& place : remembered.former)
    if (!own_copy_at(place)) offer(follow_links(place.path));
  for (const std::filesystem::path& kept : remembered.kept) offer(kept);
  std::sort(found.begin(), found.end());
  return found;
}

namespace {

// Whether the file at `path` is exactly this record's own copy: what this run last
// read or wrote there, or the copy it left at a place it was moved from.
bool exactly_this_records(const std::filesystem::path& path, const Remembered& remembered) {
  if (const std::optional<FileMark> mark = own_mark_at(path); mark && file_is_exactly(path, *mark)) return true;
  return std::any_of(remembered.former.begin(), remembered.former.end(),
                     [&](const FormerPlace& place) { return same_file(place.path, path) && own_copy_at(place); });
}

}  // namespace

std::vector<ResetFile> reset_device_files() {
  const std::filesystem::path dir = find_data_folder().dir;
  const std::optional<std::filesystem::path> unread = unread_pilot_file();
  std::vector<ResetFile> files;
  const auto listed = [&](const std::filesystem::path& path) {
    return std::any_of(files.begin(), files.end(), [&](const ResetFile& f) { return f.path == path; });
  };
  // What the next start reads once the location file is gone, when it is not this
  // record's own copy (that one goes); a file that could not be read is left out.
  const std::filesystem::path own = follow_links(pilot_file_in(dir));
  std::error_code kind;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(own, kind)) && !is_unread(own, unread) &&
      !exactly_this_records(own, read_remembered()))
    files.push_back({own, ResetFile::Kind::ReadNext});
  for (const std::filesystem::path& path : set_aside_files_elsewhere())
    if (!listed(path)) files.push_back({path, ResetFile::Kind::SetAside});
  std::vector<ResetFile> in_folder;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto status = std::filesystem::symlink_status(it->path(), kind);
    const bool aside = is_set_aside_name(name, kPilotFileName);
    if (aside ? !std::filesystem::is_regular_file(status)
              : !std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status))
      continue;  // a folder, device or fifo is never removed, so never offered
    if (!aside && (made_by_the_app(name, dir) || ends_with_lock(name))) continue;
    if (listed(it->path()) || is_unread(it->path(), unread)) continue;
    in_folder.push_back({it->path(), aside ? ResetFile::Kind::SetAside : ResetFile::Kind::NotTheApps});
  }
  files.insert(files.end(), in_folder.begin(), in_folder.end());
  std::stable_sort(files.begin(), files.end(), [](const ResetFile& a, const ResetFile& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.path < b.path;
  });
  return files;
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
  guard.record();  // read first when no writer has: only what it read is its own copy
  Eraser eraser;
  const std::filesystem::path current = pilot_store_path();
  // A file on hold was never read: it may be the pilot's whole record, and it is no
  // copy of the one in memory. It stays as it is, also once a move lifted the hold.
  const bool on_hold = pilot_file_on_hold();
  const std::optional<std::filesystem::path> unread = unread_pilot_file();
  if (delete_everything) {
    // What stays unless the player ticked it by name, as it is before anything goes.
    const std::vector<ResetFile> offered = reset_device_files();
    const auto ticked = [&](const std::filesystem::path& path) {
      return std::find(also_erase.begin(), also_erase.end(), path) != also_erase.end();
    };
    // The pilot file first: while it cannot go, nothing else goes either. What may
    // never be removed (a folder, a device) is only named, as below.
    // Only this record's own copy goes: anything else that stands there stays, named.
    if (!on_hold) {
      const std::filesystem::path real = follow_links(current);
      const std::size_t before = eraser.left.size();
      if (eraser.remove_own(current, own_mark_at(current)) == Removal::NotOurs) {
        // In the data folder it is what the next start reads.
        const bool read_next = same_file(real, follow_links(pilot_file_in(find_data_folder().dir)));
        if (!ticked(real))
          eraser.left.push_back({real,
                                 std::string("it is not what this record last wrote there, so it was left as it is") +
                                     (read_next ? ", and the next start reads it" : ""),
                                 read_next});
      } else if (eraser.left.size() != before) {
        const std::string why = eraser.left.back().why;
        return refuse(real, "the pilot file " + real.string() + " could not be removed: " + why);
      }
    }
    guard.freeze_pilot_file(current);
    // Chosen by name in the dialog, and still there; the others stay. A link the
    // player put in the data folder goes itself, never what it leads to.
    for (const ResetFile& file : offered) {
      if (ticked(file.path)) {
        eraser.remove(file.path, file.kind == ResetFile::Kind::NotTheApps);
      } else {
        eraser.spared.push_back(file.path);
      }
    }
    eraser.remove_temp_files(current);
    remove_former_places(eraser, current);
    remove_data_folder(eraser, find_data_folder().dir, current, unread);
  } else {
    // The pilot's part goes from the pilot file first; the copies elsewhere go only
    // once that is written, so a failed write leaves everything as it was.
    Store emptied = guard.record();
    erase_pilots_part(emptied);
    give_record_identity(emptied);
    const std::size_t kept_before = kept_aside_count();
    if (!on_hold && write_pilot_file(emptied, current) != SaveFault::None) {
      const std::optional<SaveOutcome> failed = last_save_outcome();
      const std::filesystem::path written = failed ? failed->path : current;
      return refuse(written, "the pilot file " + written.string() + " could not be written: " +
                                 (failed ? failed->reason : std::string("no cause given")));
    }
    guard.record() = std::move(emptied);
    store_dirty.store(false);
    // A file that had taken the pilot file's place (another computer's save) was kept
    // by that save, not erased: said, as the program restarts next.
    const std::vector<KeptAside> kept = kept_aside_files();
    for (std::size_t i = kept_before; i < kept.size(); ++i)
      eraser.left.push_back({kept[i].kept_as, "it had taken the pilot file's place, so it was kept, not erased"});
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
    // The next start reads it when it lies where that start looks: the place kept,
    // or once everything went, the data folder's own.
    const std::filesystem::path next = delete_everything ? pilot_file_in(find_data_folder().dir) : current;
    const bool read_next = same_file(follow_links(*unread), follow_links(next));
    if (std::filesystem::exists(std::filesystem::symlink_status(*unread, ec)))
      eraser.left.push_back({*unread,
                             std::string("it could not be read, so it was left as it is") +
                                 (read_next ? ", and the next start reads it" : ""),
                             read_next});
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
  const bool read_next = std::any_of(leftovers.begin(), leftovers.end(), [](const auto& l) { return l.read_next; });
  return text + (read_next ? ". Remove it yourself first, or restart to go on with it as the pilot file."
                           : ". Remove it yourself, or restart to go on without it.");
}

void restart_now() { restart(); }

namespace {

// What stands at the new place and is not this record's own copy: set aside (into
// `to_set_aside`) only once the player said so. False, with the reason, when the move
// stops there.
bool may_set_aside(const std::filesystem::path& new_path, bool replace, PilotMove& out,
                   std::optional<std::filesystem::path>& to_set_aside) {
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
  return to_set_aside.has_value() && replace;
}

// The new place made ready for the record, or false, with the reason, when nothing
// changes.
bool ready_new_place(const std::filesystem::path& new_path, bool replace, const Remembered& remembered,
                     PilotMove& out, std::optional<std::filesystem::path>& to_set_aside) {
  // A place the location file cannot name would be lost at the next start.
  if (const std::optional<std::string> unnamed = unnameable_place(new_path)) {
    out.why = *unnamed;
    return false;
  }
  // A file another running KORVA-DB keeps is refused before anything is asked.
  if (pilot_place_in_use(new_path)) {
    out.why = kPlaceInUse;
    return false;
  }
  // What stands there: nothing, exactly the copy this record left at a place it was
  // moved from (replaced as it is), a file that is set aside only once the player
  // said so, or something the program never moves.
  struct stat st {};
  const std::filesystem::path real = follow_links(new_path);
  const bool occupied = ::lstat(real.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
  const auto former = std::find_if(remembered.former.begin(), remembered.former.end(),
                                   [&](const FormerPlace& p) { return same_file(p.path, new_path); });
  const bool own_copy = former != remembered.former.end() && own_copy_at(*former);
  if (occupied && !own_copy && !may_set_aside(new_path, replace, out, to_set_aside)) return false;
  // Going ahead: the place's lock first (made only now, so an answer that changes
  // nothing leaves nothing there).
  if (!claim_pilot_place(new_path, &out.why)) return false;
  // The save there replaces only this record's own copy, and nothing when the place
  // is free (or was made free): whatever else comes meanwhile is kept.
  take_as_own(new_path, own_copy ? former->mark : std::nullopt);
  return true;
}

// The record written at the new place and the place remembered as the record's;
// false, with the reason, when the move did not happen.
bool write_at_new_place(const Store& record, const std::filesystem::path& new_path,
                        const std::optional<std::filesystem::path>& to_set_aside, PilotMove& out) {
  bool moved = true;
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
    if (failed && failed->fault == SaveFault::Folder)
      out.why = move_folder_refusal(failed->path.parent_path(), failed->error, &out.named);
    moved = false;
    // Nothing of this record went there: the file set aside goes back under its own
    // name, and the place is as it was.
    if (!out.kept_as.empty() && put_back(out.kept_as, *to_set_aside)) {
      out.kept_as.clear();
      out.put_back = true;
    }
  } else if (!set_pilot_store_location(new_path)) {
    out.why = "the record was written there, but the new place could not be remembered in " +
              std::string(kLocationFileName) + ", so the next start looks at the old place";
    moved = false;
  }
  return moved;
}

// What a failed move kept aside lies where no listing looks: remembered, so RESET
// DEVICE offers it by name (and the note names it).
void remember_kept_by_failed_move(const PilotMove& out, std::size_t kept_before, Remembered& remembered) {
  if (!out.kept_as.empty()) remember_kept(out.kept_as);
  const std::vector<KeptAside> kept = kept_aside_files();
  for (std::size_t i = kept_before; i < kept.size(); ++i) remember_kept(kept[i].kept_as);
  remembered = read_remembered();
}

// The move done: the old place is remembered and the old file's hold lifted.
void remember_moved_from(Remembered& remembered, const std::filesystem::path& new_path,
                         const std::filesystem::path& old_path, bool on_hold, const PilotMove& out) {
  // The copy left behind is remembered with its mark, so an erase removes it while
  // it is still exactly that; a file on hold was never read and is no copy of this
  // record, nor is one something else has taken the place of since.
  std::erase_if(remembered.former, [&](const FormerPlace& p) { return same_file(p.path, new_path) || same_file(p.path, old_path); });
  const std::optional<FileMark> left_there = own_mark_at(old_path);
  if (!on_hold && left_there && file_is_exactly(old_path, *left_there))
    remembered.former.push_back({old_path, left_there});
  write_remembered(remembered);
  lift_pilot_file_hold();
  if (!out.kept_as.empty()) forget_unread_pilot_file(new_path);
}

}  // namespace

std::string move_folder_refusal(const std::filesystem::path& folder, int error,
                                std::vector<std::filesystem::path>* named) {
  // Named as the start names a folder it cannot make, where the cause lies.
  const LockRefusal refusal = folder_not_made("the folder", folder, nearest_existing_folder(folder), error, false);
  if (named != nullptr) *named = refusal.paths;
  const std::string fix = put_right_text(error, refusal.put_right);
  return refusal.why + ". " + (fix.empty() ? std::string("Put that right") : fix) + ", or choose another folder";
}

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
  Store& record = guard.record();  // from the old location when still empty
  const auto old_path = pilot_store_path();
  const bool same_place = same_file(new_path, old_path);
  const bool on_hold = pilot_file_on_hold();
  std::optional<std::filesystem::path> to_set_aside;
  Remembered remembered = read_remembered();
  if (!same_place && !ready_new_place(new_path, replace, remembered, out, to_set_aside)) {
    if (was_dirty) store_dirty.store(true);
    settle_pilot_place(old_path);
    return out;  // nothing changed
  }
  give_record_identity(record);
  const std::size_t kept_before = kept_aside_count();
  const bool moved = write_at_new_place(record, new_path, to_set_aside, out);
  if (!moved && !same_place) remember_kept_by_failed_move(out, kept_before, remembered);
  if (moved && !same_place) remember_moved_from(remembered, new_path, old_path, on_hold, out);
  settle_pilot_place(moved ? new_path : old_path);
  // Whatever failed, the record is written again by the next save at the location
  // the location file names.
  if (!moved) store_dirty.store(true);
  if (moved) guard.record_is_stored();
  out.moved = moved;
  return out;
}

bool move_pilot_store(const std::filesystem::path& new_path, std::string* why) {
  PilotMove move = move_pilot_store_to(new_path, false);
  if (why != nullptr) *why = move.why;
  return move.moved;
}

std::vector<std::filesystem::path> former_pilot_places() {
  std::vector<std::filesystem::path> places;
  for (const FormerPlace& place : read_remembered().former) places.push_back(place.path);
  return places;
}

namespace {

// The entry an import makes from the pilot's biography (the journal's own name for it).
constexpr std::string_view kBioKind = "Bio";

// A field of the player's own is carried by its kind (carry_own): `to` starts as the
// file's (`read`), and what this run changed since it last read or wrote the file
// (`run` against `since`) goes onto it. Beside the field, a carry goes by the answer
// where both changed, lists those, and reads the whole records for what goes with
// what (the biography entry with its pilot).
struct Carrying {
  const Store& run;
  const Store& to;
  BothChangedAnswer answer;
  std::vector<BothChanged>& both_changed;
  const std::vector<JournalEntry>& written_here;
};

// The pilot imported in this run: taken where the file has none, or the same one
// (a fresher import); another pilot is the player's to choose.
void carry_own(std::optional<CharProfile>& to, const std::optional<CharProfile>& read,
               const std::optional<CharProfile>& run, const std::optional<CharProfile>& since, Carrying& c) {
  if (!run || run == read || run == since) return;
  if (!read || read == since || read->id == run->id) {
    to = run;
    return;
  }
  c.both_changed.push_back({.what = BothChanged::What::Pilot, .file = read->name, .mine = run->name});
  if (c.answer == BothChangedAnswer::Mine) to = run;
}

// The first entry of `journal` equal to `entry` taken out; false when there is none.
bool take_out(std::vector<JournalEntry>& journal, const JournalEntry& entry) {
  const auto it = std::find(journal.begin(), journal.end(), entry);
  if (it == journal.end()) return false;
  journal.erase(it);
  return true;
}

// The journal entries this run added, and those it removed (an entry edited here is
// one removed and one added): these go from the file's journal where it still has
// them; the biography entry only with its pilot.
void carry_own(std::vector<JournalEntry>& to, const std::vector<JournalEntry>&, const std::vector<JournalEntry>& run,
               const std::vector<JournalEntry>& since, Carrying& c) {
  std::vector<JournalEntry> added = run;
  for (const JournalEntry& entry : since)
    if (!take_out(added, entry)) take_out(to, entry);
  // One this run wrote after `since` and no longer holds (a draft finished since).
  for (const JournalEntry& entry : c.written_here)
    if (std::find(since.begin(), since.end(), entry) == since.end() && std::find(run.begin(), run.end(), entry) == run.end())
      take_out(to, entry);
  for (const JournalEntry& entry : added) {
    if (std::find(to.begin(), to.end(), entry) != to.end()) continue;  // the file has it too
    if (entry.kind != kBioKind) {
      to.push_back(entry);
      continue;
    }
    // The biography entry is the imported pilot's: it goes only with that pilot.
    if (c.run.character && c.to.character != c.run.character) continue;
    // One biography entry, in front, as an import puts it.
    const auto theirs = std::find_if(to.begin(), to.end(), [](const JournalEntry& e) { return e.kind == kBioKind; });
    if (theirs == to.end()) {
      to.insert(to.begin(), entry);
      continue;
    }
    c.both_changed.push_back({.what = BothChanged::What::Bio});
    if (c.answer == BothChangedAnswer::Mine) *theirs = entry;
  }
}

// The notes this run wrote, changed or removed: one the file changed otherwise is
// listed; one removed here goes where the file still holds it as it was.
void carry_own(NoteMap& to, const NoteMap& read, const NoteMap& run, const NoteMap& since, Carrying& c) {
  std::vector<BothChanged> differing;
  for (const auto& [key, text] : run) {
    const auto was = since.find(key);
    if (was != since.end() && was->second == text) continue;  // not changed in this run
    const auto theirs = read.find(key);
    if (theirs != read.end() && theirs->second == text) continue;
    const bool theirs_changed = theirs != read.end() && (was == since.end() || was->second != theirs->second);
    if (theirs_changed) differing.push_back({.what = BothChanged::What::Note, .key = key});
    if (!theirs_changed || c.answer == BothChangedAnswer::Mine) to[key] = text;
  }
  for (const auto& [key, text] : since) {
    const auto theirs = read.find(key);
    if (!run.contains(key) && theirs != read.end() && theirs->second == text) to.erase(key);
  }
  std::sort(differing.begin(), differing.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  c.both_changed.insert(c.both_changed.end(), differing.begin(), differing.end());
}

}  // namespace

CarriedOver carry_over(const Store& read, const Store& run, BothChangedAnswer answer, const Store& since,
                       const ChosenFields& chosen, const std::vector<JournalEntry>& written_here) {
  CarriedOver out{.record = read};
  Carrying carrying{
      .run = run, .to = out.record, .answer = answer, .both_changed = out.both_changed, .written_here = written_here};
  // By the table's order: the pilot before the journal, whose biography entry goes
  // with it. The setting the player chose in this run is the player's latest, also
  // one chosen back to what the empty record holds; the rest is the file's.
  std::size_t at = 0;
  for_each_field(
      [&](auto to, auto from_file, auto mine, auto was) {
        constexpr Role role = decltype(to)::role;
        if constexpr (role == Role::Own) {
          carry_own(to.value, from_file.value, mine.value, was.value, carrying);
        } else if constexpr (role == Role::Chosen) {
          if (chosen.test(at) || !(mine.value == was.value)) to.value = mine.value;
        }
        ++at;
      },
      out.record, read, run, since);
  return out;
}

CarriedOver carry_over(const Store& read, const Store& run, BothChangedAnswer answer) {
  return carry_over(read, run, answer, players_part_last_stored(), players_choices_since_stored());
}

bool holds_own_changes(const Store& file, const Store& written, const Store& first) {
  const CarriedOver carried = carry_over(file, written, BothChangedAnswer::File, first);
  bool same = carried.both_changed.empty();
  for_each_field(
      [&](auto x, auto y) {
        if constexpr (decltype(x)::role == Role::Own) same = same && x.value == y.value;
      },
      carried.record, file);
  return same;
}

ReadAgain retry_pilot_file_read(BothChangedAnswer answer, bool restart_after, std::string_view note) {
  ReadAgain out;
  {
    auto guard = lock_shared_store();
    if (!pilot_file_on_hold() || guard.pilot_file_frozen()) return out;
    guard.finish_saves();
    const PilotFileStatus before = pilot_file_status();
    Store read = load_pilot_file(before.path);
    if (pilot_file_status().state != PilotRead::Read) return out;
    out.read = true;
    // What the player made or chose since this run last read or wrote the pilot file
    // (after an empty start: anything of the player's) goes onto the record read, and
    // is written there before anything switches to it.
    CarriedOver carried = carry_over(read, guard.record(), answer);
    if (!carried.both_changed.empty() && answer == BothChangedAnswer::Ask) {
      keep_pilot_file_on_hold(before);  // nothing changes until the player says whose
      out.both_changed = std::move(carried.both_changed);
      return out;
    }
    if (!(carried.record == read)) {
      give_record_identity(carried.record);
      if (write_pilot_file(carried.record, before.path) != SaveFault::None) {
        const std::optional<SaveOutcome> failed = last_save_outcome();
        out.not_written = failed ? failed->reason : std::string("the pilot file could not be written");
        keep_pilot_file_on_hold(before);
        return out;
      }
      out.carried = true;
    }
    guard.slot() = std::move(carried.record);
    guard.record_is_stored();
    store_dirty.store(false);
    if (!restart_after) return out;  // the way out closes on it
    // The program starts again with it, saving nothing more.
    guard.freeze_pilot_file();
  }
  restart(note.empty() || !out.carried ? std::string(note) : std::string(note) + std::string(kCarriedNote));
  return out;
}

ChangedFileRead read_changed_pilot_file(const std::filesystem::path& path, const FileMark& offered,
                                        const std::optional<FileMark>& own, BothChangedAnswer answer,
                                        bool restart_after) {
  ChangedFileRead out;
  {
    auto guard = lock_shared_store();
    if (guard.pilot_file_frozen() || pilot_file_on_hold()) {
      out.not_taken = "the pilot file is no longer open here as it was";
      return out;
    }
    // A save asked for before is written first, where it was meant to go: one that
    // kept the file aside, or wrote over it, leaves it no longer the one offered.
    guard.finish_saves();
    const PilotFileNow now = read_pilot_file_now(path);
    if (own_mark_at(path) != own) {
      out.gone = true;
      out.not_taken = "a save of this window has written the pilot file since, keeping that file aside";
      return out;
    }
    if (now.read != FileRead::Ok || !now.record || now.mark.size != offered.size || now.mark.digest != offered.digest) {
      out.gone = true;
      out.not_taken = now.read == FileRead::Missing ? "it is no longer there" : "it changed again since it was offered";
      return out;
    }
    Store& mine = guard.record();
    // A file saved elsewhere from what this process first read, before this run's
    // own saves, holds none of them: what this run wrote since that first read goes
    // onto it too, or the next start would read a record without it.
    // It may be made from one of those saves: an entry this run wrote and has finished
    // or removed since goes from it too.
    Store since = players_part_last_stored();
    std::vector<JournalEntry> written_here;
    if (Store first = players_part_first_read(); !holds_own_changes(*now.record, since, first)) {
      since = std::move(first);
      written_here = journal_entries_written_here();
    }
    CarriedOver carried = carry_over(*now.record, mine, answer, since, players_choices_since_stored(), written_here);
    if (!carried.both_changed.empty() && answer == BothChangedAnswer::Ask) {
      out.both_changed = std::move(carried.both_changed);
      return out;
    }
    // The file read is what this run last read there: the write replaces it, and only it.
    take_as_own(path, now.mark);
    if (!(carried.record == *now.record)) {
      give_record_identity(carried.record);
      if (write_pilot_file(carried.record, path) != SaveFault::None) {
        take_as_own(path, own);  // not taken: as it was before the read
        const std::optional<SaveOutcome> failed = last_save_outcome();
        out.not_taken = "what you changed here could not be written into it: " +
                        (failed ? failed->reason : std::string("the pilot file could not be written"));
        return out;
      }
      out.carried = true;
    }
    guard.slot() = std::move(carried.record);
    guard.record_is_stored();
    store_dirty.store(false);
    out.taken = true;
    if (!restart_after) return out;
    guard.freeze_pilot_file();
  }
  restart(std::string(kReadChangedNote) + (out.carried ? std::string(kCarriedNote) : std::string()));
  return out;
}

void set_restart_function(RestartFunction restart) { restart_function.store(restart); }

std::string last_restart_note() { return restart_note_left().get(); }

}  // namespace korva
