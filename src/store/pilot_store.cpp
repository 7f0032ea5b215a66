#include "store/pilot_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <unordered_set>
#include <vector>

#include "store/guarded.h"
#include "store/older_files.h"
#include "store/pilot_saver.h"
#include "store/save_crew.h"
#include "store/still_file.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "store/store_roles.h"

namespace korva {

std::atomic<bool> store_dirty{false};

namespace {

// Every key the file holds, and the kept keys, has its row in the table of roles.
static_assert(kStoreFields == kStoreFieldCount + 1);

// The player's part of the record (store_roles.h: the fields a save must not lose),
// as opposed to what the feeds fetched (prices, map history, the web answers, the
// system last announced) and what names the record. Whether two records hold the
// same part, compared where it lies (nothing is copied); `part` made the record's
// part, copying only what differs; the part alone, the other fields empty.
bool same_players_part(const Store& a, const Store& b) {
  bool same = true;
  for_each_field(
      [&](auto x, auto y) {
        if constexpr (players(decltype(x)::role)) same = same && x.value == y.value;
      },
      a, b);
  return same;
}
void take_players_part(Store& part, const Store& record) {
  for_each_field(
      [](auto to, auto from) {
        if constexpr (players(decltype(to)::role)) copy_if_changed(to.value, from.value);
      },
      part, record);
}
Store players_part(const Store& record) {
  Store part;
  take_players_part(part, record);
  return part;
}

struct SharedStore {
  std::mutex lock;
  // How many threads wait for the lock now (the saver lets them go first between the
  // parts of a take), and how many times a guard has let the record go (each may
  // have changed it: a take by parts that spans one begins again).
  std::atomic<int> waiting{0};
  std::uint64_t let_go = 0;
  std::optional<Store> slot;
  bool frozen = false;  // a delete has begun: nothing may be saved any more
  // What the player's part held when the freeze began (players_part), and the pilot
  // file frozen: a change of it since is what a later save can no longer write.
  std::optional<Store> frozen_part;
  std::filesystem::path frozen_path;
};

SharedStore& shared_store() {
  static SharedStore store;
  return store;
}

// Whether this thread holds the guard (a save here would wait for itself).
thread_local bool holds_store_lock = false;

// The last save's outcome, read by the interface thread, written by the saver. Never
// destroyed: a save still finishing while the process exits may write it.
Guarded<std::optional<SaveOutcome>>& last_outcome() {
  static auto* outcome = new Guarded<std::optional<SaveOutcome>>;
  return *outcome;
}

// A pilot file on hold: how it looked when last seen, and since when it has looked
// so. A held file that looks otherwise has changed since: one that kept changing or
// was missing is judged only once it has stood still.
struct Changing {
  std::filesystem::path path;
  FileLook seen;
  std::chrono::steady_clock::time_point since{};
};

// What the last load found, and whether the pilot file is on hold; read by the
// interface thread, written by whoever loads. Never destroyed, like the outcome.
struct LoadState {
  PilotFileStatus status;
  bool on_hold = false;
  std::optional<std::filesystem::path> unread;  // put on hold and never read since
  std::optional<Changing> changing;             // while the pilot file is on hold
};
Guarded<LoadState>& load_state() {
  static auto* state = new Guarded<LoadState>;
  return *state;
}
void keep_status(PilotFileStatus status, bool on_hold, std::optional<Changing> changing = std::nullopt) {
  load_state().with([&](LoadState& state) {
    if (on_hold) {
      state.unread = status.path;
    } else if (state.unread && (status.path == *state.unread || status.path.empty())) {
      state.unread.reset();  // read, or set aside, at last
    }
    if (changing) {
      state.changing = std::move(changing);
    } else if (!on_hold) {
      state.changing.reset();
    }
    state.status = std::move(status);
    state.on_hold = on_hold;
  });
}

// What this run last read or wrote at each place (the file a path leads to): the
// file's mark, or none when it left nothing there. Never destroyed, like the outcome.
struct KnownPlace {
  std::filesystem::path file;
  std::optional<FileMark> mark;
  // With a mark: the file's folder then, by device and inode. Another folder at its
  // path is the mount point a drive left behind, or one made anew where the player
  // renamed theirs away.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> folder;
};

// A folder by device and inode; nothing when it cannot be looked at.
std::optional<std::pair<std::uint64_t, std::uint64_t>> folder_identity(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return std::pair(static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
}
Guarded<std::vector<KnownPlace>>& known_places() {
  static auto* places = new Guarded<std::vector<KnownPlace>>;
  return *places;
}
// The counts pilot_writes() gives.
std::atomic<std::uint64_t> writes_begun{0};
std::atomic<std::uint64_t> writes_ended{0};
std::atomic<std::uint64_t> marks_changed{0};

void know_place(const std::filesystem::path& path, const std::optional<FileMark>& mark) {
  const std::filesystem::path file = follow_links(path);
  const auto folder = mark ? folder_identity(folder_of(file)) : std::nullopt;
  ++marks_changed;
  known_places().with([&](std::vector<KnownPlace>& places) {
    for (KnownPlace& place : places) {
      if (same_entry(place.file, file)) {
        place.mark = mark;
        place.folder = folder;
        return;
      }
    }
    places.push_back({file, mark, folder});
  });
}

// The file this run last read or wrote at `written` is not there, and another folder
// stands at its folder's path: the drive it was on is no longer mounted there (its
// empty mount point is left), or the folder was renamed away and one made anew.
bool folder_replaced(const std::filesystem::path& written) {
  const auto was = known_places().with([&](const std::vector<KnownPlace>& places) {
    for (const KnownPlace& place : places)
      if (same_entry(place.file, written)) return place.mark ? place.folder : std::nullopt;
    return std::optional<std::pair<std::uint64_t, std::uint64_t>>();
  });
  struct stat info {};
  if (!was || ::lstat(written.c_str(), &info) == 0 || errno != ENOENT) return false;
  const auto now = folder_identity(folder_of(written));
  return now && *now != *was;
}

// The identities records were given in this run (one that started without a pilot
// file, say): a file with another one may still be this very record, saved on
// another computer that named it first. Never destroyed, like the outcome.
Guarded<std::vector<std::string>>& identities_made_here() {
  static auto* made = new Guarded<std::vector<std::string>>;
  return *made;
}
bool identity_made_here(const std::string& id) {
  return identities_made_here().with(
      [&](const std::vector<std::string>& made) { return std::find(made.begin(), made.end(), id) != made.end(); });
}

// The digests of the files this run wrote, newest last (the last kKeptDigests): a
// file kept aside that holds one of them is this run's own older save, put back.
// Never destroyed, like the outcome.
constexpr std::size_t kKeptDigests = 1024;
Guarded<std::vector<FileDigest>>& written_digests() {
  static auto* digests = new Guarded<std::vector<FileDigest>>;
  return *digests;
}
void remember_written(const FileMark& mark) {
  written_digests().with([&](std::vector<FileDigest>& digests) {
    if (digests.size() >= kKeptDigests) digests.erase(digests.begin());
    digests.push_back(mark.digest);
  });
}
bool written_here(const FileDigest& digest) {
  return written_digests().with([&](const std::vector<FileDigest>& digests) {
    return std::find(digests.begin(), digests.end(), digest) != digests.end();
  });
}

Guarded<std::vector<KeptAside>>& kept_files() {
  static auto* kept = new Guarded<std::vector<KeptAside>>;
  return *kept;
}

// The player's part of the record (players_part: the other fields empty) as this run
// last read or wrote it at the pilot file (empty while nothing was read: an empty
// start, or the slot filled by hand). A save replaces a file that is not this
// record's own only when the record's part differs from it: the player changed
// something since. Set when the slot is filled and after every write, by whichever
// thread wrote; never destroyed, like the outcome.
Guarded<Store>& part_on_disk() {
  static auto* part = new Guarded<Store>;
  return *part;
}
// The settings the player chose in this run since it last read or wrote the pilot
// file (store_roles.h): marked where a save is asked for (each is saved at once), and
// kept when the setting comes back to what the file held, as the first hub does after
// an empty start: that is a choice too, which TRY AGAIN carries. Cleared with
// part_on_disk; never destroyed, like it.
Guarded<ChosenFields>& chosen_since_stored() {
  static auto* chosen = new Guarded<ChosenFields>;
  return *chosen;
}
// The player's part as this process first read the pilot file (the empty record after
// an empty start, or while the slot was filled by hand): what this run's writes since
// are told from, in a file another computer saved from that same reading. Set once,
// where the slot is first filled from the file; never destroyed, like part_on_disk.
Guarded<Store>& part_first_read() {
  static auto* part = new Guarded<Store>;
  return *part;
}
// The journal entries this run wrote to the pilot file that its first reading lacks,
// also those edited or removed since (a draft saved, then finished): a file saved
// elsewhere from one of this run's saves may hold them, and they are no entry of the
// other computer's. Cleared with part_first_read; never destroyed, like it.
// Each entry is known by its fields spelled out (entry_key), so that a save of a long
// journal tells the new ones in one pass.
struct WrittenHere {
  std::vector<JournalEntry> entries;
  std::unordered_set<std::string> written;      // their keys
  std::unordered_set<std::string> first_read;   // the keys of the first reading's entries
};
Guarded<WrittenHere>& entries_written_here() {
  static auto* entries = new Guarded<WrittenHere>;
  return *entries;
}
// Every field with its length before it: two entries have one key only if they are equal.
std::string entry_key(const JournalEntry& e) {
  std::string key;
  for (const std::string* field : {&e.kind, &e.title, &e.body, &e.stamp, &e.unknown_keys}) {
    key += std::to_string(field->size());
    key += ':';
    key += *field;
  }
  key += e.confirmed ? '1' : '0';
  return key;
}
// After the first reading: none written yet, and the reading's entries known.
void first_read_entries(const std::vector<JournalEntry>& journal) {
  entries_written_here().with([&](WrittenHere& here) {
    here = {};
    for (const JournalEntry& entry : journal) here.first_read.insert(entry_key(entry));
  });
}
// After a save of `journal`: the entries in it that the first reading lacks.
void note_entries_written(const std::vector<JournalEntry>& journal) {
  entries_written_here().with([&](WrittenHere& here) {
    for (const JournalEntry& entry : journal) {
      std::string key = entry_key(entry);
      if (here.first_read.contains(key) || here.written.contains(key)) continue;
      here.written.insert(std::move(key));
      here.entries.push_back(entry);
    }
  });
}
// `record` is what the pilot file holds now, as this run read or wrote it.
void part_stored(const Store& record) {
  part_on_disk().with([&](Store& part) { take_players_part(part, record); });
  chosen_since_stored().set({});
}
bool players_part_on_disk(const Store& record) {
  return part_on_disk().with([&](const Store& part) { return same_players_part(record, part); });
}

// The saves that found another file at the pilot file's place with nothing of the
// player's to write over it, and left it: counted once until a save writes the file
// again (the autosaves after it find the same news). Never destroyed, like the outcome.
struct FilesLeft {
  PilotFileLeft told;
  bool since_written = false;
};
Guarded<FilesLeft>& files_left() {
  static auto* left = new Guarded<FilesLeft>;
  return *left;
}

// A file that cannot be read now: left exactly as it is, and nothing is saved over
// it until it was read or the player starts afresh. How it looks now is kept, so
// that a change of it is seen.
Store hold_unread(const std::filesystem::path& path, std::string why, int error, bool cannot_set_aside = false,
                  bool not_pilot_file = false) {
  keep_status(PilotFileStatus{.state = PilotRead::CannotRead,
                              .path = path,
                              .why = std::move(why),
                              .error = error,
                              .not_pilot_file = not_pilot_file,
                              .cannot_set_aside = cannot_set_aside},
              true, Changing{.path = path, .seen = look_at(path), .since = still_clock_now()});
  return Store{};
}

// The pilot file's own place in the data folder, where whatever stands is the
// program's to move; anywhere else only a regular file is. By its name in that folder,
// however the folder is reached, so also while no file stands there.
bool own_place(const std::filesystem::path& path) { return same_entry(path, default_pilot_store_path()); }

// Whether the pilot file at `path` is on hold (what stood there could not be read).
bool held_at(const std::filesystem::path& path) {
  return load_state().with([&](const LoadState& state) { return state.on_hold && same_file(state.status.path, path); });
}

// What stands where a pilot file should be, in words, from what_to_set_aside's error.
std::string not_movable_text(const std::filesystem::path& path, int error) {
  std::error_code ec;
  const bool link = std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
  const std::string where = link ? "it is a link to " + follow_links(path).string() + ", " : std::string("it is ");
  switch (error) {
    case EISDIR: return where + "a folder, not a file";
    case ENODEV: return where + "a device or a pipe, not a file";
    case ELOOP: return "it is a link that leads on to links without end";
  }
  return error_cause_text(error);
}

// An attempt to rename aside what may be moved for the pilot file at `path`
// (what_to_set_aside): the copy, or why there is none.
struct AsideAttempt {
  std::optional<std::filesystem::path> kept;
  bool may_not_move = false;  // a folder, device or fifo the program never moves
  std::string cause;          // in words
  int error = 0;              // the system's error number of the failed step
};
AsideAttempt set_pilot_file_aside(const std::filesystem::path& path) {
  AsideAttempt attempt;
  int error = 0;
  const std::optional<std::filesystem::path> target = what_to_set_aside(path, own_place(path), &error);
  if (target) attempt.kept = set_aside(*target, kUnreadableSuffix, &error);
  if (attempt.kept) return attempt;
  attempt.error = error;
  attempt.may_not_move = !target && (error == EISDIR || error == ENODEV || error == ELOOP);
  attempt.cause = attempt.may_not_move ? not_movable_text(path, error) : error_cause_text(error);
  return attempt;
}

// Not a pilot file: moved out of the way, so the empty record can take its place;
// what may not be moved, or cannot be, is held instead (left exactly as it is).
Store set_aside_unreadable(const std::filesystem::path& path, std::string why) {
  const AsideAttempt attempt = set_pilot_file_aside(path);
  if (attempt.kept) {
    keep_status(PilotFileStatus{.state = PilotRead::SetAside, .path = path, .kept_as = *attempt.kept, .why = std::move(why)}, false);
    know_place(path, std::nullopt);  // nothing of this record's is there now
    return Store{};
  }
  return hold_unread(path, attempt.may_not_move ? attempt.cause : why + ", and it could not be kept aside: " + attempt.cause,
                     attempt.error, attempt.may_not_move);
}

// Nothing at a place of the player's: said with whether its folder is there, and
// nothing is made there until the player starts afresh there. A file that is there
// when it is read again has changed since (it was not there): it is judged once it
// has stood still.
Store hold_missing(const std::filesystem::path& path) {
  const std::filesystem::path folder = folder_of(follow_links(path));
  std::error_code ec;
  const bool folder_there = std::filesystem::is_directory(folder, ec);
  const std::string why = folder_there ? " is there, but the file is not: moved away, or not synced yet?"
                                       : " is missing: a drive or share not connected?";
  keep_status(PilotFileStatus{.state = PilotRead::CannotRead,
                              .path = path,
                              .why = "its folder " + folder.string() + why,
                              .error = ENOENT,
                              .missing = true,
                              .folder_missing = !folder_there,
                              .folder = folder},
              true, Changing{.path = path, .seen = FileLook{}, .since = still_clock_now()});
  return Store{};
}

constexpr const char* kNotOurBytes =
    "its bytes do not open under this installation's key: not all of them may be there yet (a download or a sync "
    "tool still writing it), or it is damaged, was written by another installation, or is some other kind of file";
constexpr const char* kUnpacksTooLarge = "it unpacks to more than 256 MB, more than any pilot file holds";

// Something the system alone shows to be no pilot file: in the data folder it is set
// aside as above; at a place of the player's (a document named by the location file,
// say) it is left exactly as it is and saves wait until another folder is chosen.
Store not_a_pilot_file(const std::filesystem::path& path, std::string why) {
  if (same_file(folder_of(follow_links(path)), app_data_dir())) return set_aside_unreadable(path, std::move(why));
  return hold_unread(path, std::move(why), 0, false, true);
}

std::string size_text(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}


constexpr const char* kNotThisVersion = "it was written by another version of KORVA-DB, or damaged";

// Where the JSON text is cut into pieces written at once: the character (mostly
// the portrait), the journal, the small fields with the prices, the feeds, each
// kill map with what follows it.
constexpr std::array<std::size_t, 8> kPieceCuts{0, 1, 2, 6, 7, 8, 9, kStoreFieldCount};
constexpr std::size_t kPieces = kPieceCuts.size() - 1;

// Helper threads: a few, leaving one core to the caller.
unsigned helper_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, 4u) : 0u;
}

// What every save reuses: the helper threads, the compressor with its threads and
// the buffers of the pieces and the file; one write uses it at a time.
struct SaveEngine {
  const pid_t pid = ::getpid();
  std::mutex lock;
  SaveCrew crew{helper_threads()};
  EnvelopeSealer sealer{static_cast<int>(helper_threads())};
  std::array<std::string, kPieces> pieces;

  pid_t owner() const { return pid; }
};

// One per process, never destroyed. A child made by fork() has none of its parent's
// threads, so it makes its own and leaves the parent's copy (and its locks) untouched.
template <class T, class Make>
T& this_process_one(std::atomic<T*>& current, Make make) {
  T* now = current.load(std::memory_order_acquire);
  if (now != nullptr && now->owner() == ::getpid()) return *now;
  T* fresh = make();
  if (current.compare_exchange_strong(now, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;  // another thread of this process made one first
  return *now;
}

SaveEngine& save_engine() {
  static std::atomic<SaveEngine*> current{nullptr};
  return this_process_one(current, [] { return new SaveEngine; });
}

SaveFault file_fault(AtomicWrite result) {
  switch (result) {
    case AtomicWrite::Done: return SaveFault::None;
    case AtomicWrite::TempFile: return SaveFault::TempFile;
    case AtomicWrite::Rename: return SaveFault::Rename;
    case AtomicWrite::Left: return SaveFault::LeftAsIs;
  }
  return SaveFault::TempFile;
}

}  // namespace

namespace {
std::mutex& counted_as_waiting() {
  shared_store().waiting.fetch_add(1);
  return shared_store().lock;
}
}  // namespace

StoreGuard::StoreGuard() : lock_(counted_as_waiting()) {
  shared_store().waiting.fetch_sub(1);
  holds_store_lock = true;
}
StoreGuard::~StoreGuard() {
  ++shared_store().let_go;  // still under the lock: the member goes after this
  holds_store_lock = false;
}

std::optional<Store>& StoreGuard::slot() { return shared_store().slot; }

Store& StoreGuard::record() {
  auto& slot = shared_store().slot;
  if (!slot) {
    slot = load_pilot_store();
    part_stored(*slot);  // what was read (or nothing, on an empty start)
    part_first_read().set(players_part(*slot));
    first_read_entries(slot->journal);
  }
  return *slot;
}

void StoreGuard::record_is_stored() {
  part_stored(*shared_store().slot);
}

void StoreGuard::freeze_pilot_file(const std::filesystem::path& path) {
  SharedStore& store = shared_store();
  store.frozen = true;
  store.frozen_path = path;
  if (store.slot) store.frozen_part = players_part(*store.slot);
}
bool StoreGuard::pilot_file_frozen() const { return shared_store().frozen; }

StoreGuard lock_shared_store() { return StoreGuard(); }

namespace {

// One reading of the pilot file, as far as it got.
struct Reading {
  FileRead read = FileRead::Ok;
  int error = 0;
  struct stat info {};
  std::vector<std::uint8_t> bytes;
  std::optional<EnvelopeFault> fault;  // read, but its bytes do not open
  std::optional<Store> record;         // read, opened, and its record read

  // Read, and nothing came of it: no bytes yet, bytes that do not open, or a
  // record that does not read (memory running out says nothing of the file).
  bool does_not_open() const { return read == FileRead::Ok && !record && fault != EnvelopeFault::OutOfMemory; }
};

Reading read_pilot_bytes(const std::filesystem::path& path) {
  Reading r;
  r.read = read_whole_file(path, r.bytes, &r.error, kMaxPilotFileBytes, &r.info);
  if (r.read != FileRead::Ok) return r;
  StoreKey key;
  if (r.bytes.size() >= kStoreNonceBytes) build_store_key(key);
  auto opened = open_store_envelope(r.bytes, key);
  if (const auto* fault = std::get_if<EnvelopeFault>(&opened)) {
    r.fault = *fault;
    return r;
  }
  r.record = read_store_json(std::get<std::string>(opened));
  return r;
}

// A file that reads and does not open, and stood still (or was read again on hold):
// what is still to come of a download cannot be told from damage, so it is left where
// it is, wherever that is, and held; `seen` is how it looked, since when.
Store hold_not_opening(const std::filesystem::path& path, std::string why, Changing seen) {
  keep_status(PilotFileStatus{.state = PilotRead::CannotRead, .path = path, .why = std::move(why), .does_not_open = true},
              true, std::move(seen));
  return Store{};
}

// What a reading gives, as it is: the record, or what stands in for it. `seen`: how
// a file that does not open looked, since when (the watch that waited for it).
Store take_reading(const std::filesystem::path& path, Reading r, std::optional<Changing> seen = std::nullopt) {
  switch (r.read) {
    case FileRead::Missing:
      // Nothing at a place of the player's (a drive not connected): said, and held.
      // Nor is a file on hold that has gone since (deleted, or taken away by a sync
      // tool that writes it anew) any start of an empty record: it stays on hold, as
      // missing, until it is back or the player chooses.
      if (!own_place(path) || held_at(path)) return hold_missing(path);
      keep_status(PilotFileStatus{.state = PilotRead::Read, .path = path}, false);
      know_place(path, std::nullopt);
      return import_older_files();
    case FileRead::Unreadable: return hold_unread(path, error_cause_text(r.error), r.error);
    case FileRead::NotAFile: return set_aside_unreadable(path, "it is a folder or a device, not a file");
    case FileRead::TooLarge: {
      std::error_code ec;
      const std::uint64_t size = std::filesystem::file_size(path, ec);
      return not_a_pilot_file(path, "it is " + (ec ? std::string("far too large") : size_text(size)) +
                                        ", larger than any pilot file");
    }
    case FileRead::Ok: break;
  }
  if (r.fault == EnvelopeFault::OutOfMemory) return hold_unread(path, "there was not enough memory to open it", ENOMEM);
  if (r.does_not_open()) {
    if (!seen) seen = Changing{.path = path, .seen = look_of(r.info), .since = still_clock_now()};
    const char* why = r.fault == EnvelopeFault::TooLarge ? kUnpacksTooLarge : r.fault ? kNotOurBytes : kNotThisVersion;
    return hold_not_opening(path, why, std::move(*seen));
  }
  keep_status(PilotFileStatus{.state = PilotRead::Read, .path = path}, false);
  know_place(path, mark_of(r.bytes, r.info));
  return std::move(*r.record);
}

// A file that does not open and kept changing while it was watched: left exactly as
// it is, and held like one that cannot be read now.
Store hold_changing(const std::filesystem::path& path, Changing changing) {
  keep_status(PilotFileStatus{.state = PilotRead::CannotRead,
                              .path = path,
                              .why = "it does not open yet, and it was still changing: a download or sync may "
                                     "still be writing it",
                              .still_changing = true},
              true, std::move(changing));
  return Store{};
}

// After a first reading that did not open: the reading of the file once it has
// stood still (whatever it then gives), or nothing while it is still changing
// (`changing`: how it looked last, and since when).
std::optional<Reading> read_once_still(const std::filesystem::path& path, Reading first, Changing& changing) {
  changing = Changing{.path = path, .seen = look_of(first.info), .since = still_clock_now()};
  const auto [held, was_changing, may_change] = load_state().with([&](const LoadState& state) {
    const PilotFileStatus& status = state.status;
    return std::tuple(status.state == PilotRead::CannotRead && same_file(status.path, path), state.changing,
                      status.still_changing || status.missing);
  });
  if (held) {
    // Read again while on hold (TRY AGAIN, on the interface thread, or once the watch
    // saw it stand still): nothing waits. A file held for another cause is judged as
    // it reads now; one held as changing or missing, by how long it has looked as it
    // does now.
    if (!was_changing || !may_change) return first;
    if (was_changing->seen != changing.seen) return std::nullopt;
    changing.since = was_changing->since;
    if (still_clock_now() - changing.since >= kStillFor) return first;
    return std::nullopt;
  }
  std::fprintf(stderr, "The pilot file %s does not open yet: waiting for it to stand still.\n", path.c_str());
  const auto until = changing.since + kStillWatchAtMost;
  for (;;) {
    const std::optional<FileLook> still = wait_until_still(path, changing.seen, changing.since, until);
    if (!still) return std::nullopt;
    Reading again = read_pilot_bytes(path);
    // What opens now, or is no file to open any more, is taken as it reads; so is
    // one that stood still and still does not open.
    if (!again.does_not_open() || look_of(again.info) == *still) return again;
    // It changed between the look and the read: watched on.
    changing.seen = look_of(again.info);
    changing.since = still_clock_now();
  }
}

Store load_pilot_file_once(const std::filesystem::path& path) {
  Reading first = read_pilot_bytes(path);
  if (!first.does_not_open()) return take_reading(path, std::move(first));
  Changing changing;
  std::optional<Reading> settled = read_once_still(path, std::move(first), changing);
  if (!settled) return hold_changing(path, std::move(changing));
  // The watch's account of it stands for one that still does not open as it stood.
  const bool as_watched = settled->does_not_open() && look_of(settled->info) == changing.seen;
  return take_reading(path, std::move(*settled), as_watched ? std::optional(std::move(changing)) : std::nullopt);
}

}  // namespace

Store load_pilot_file(const std::filesystem::path& path) {
  try {
    return load_pilot_file_once(path);
  } catch (const std::bad_alloc&) {
    // No memory for it now says nothing of the file: it is left as it is, on hold.
    return hold_unread(path, "there was not enough memory to open it", ENOMEM);
  }
}

PilotWrites pilot_writes() {
  // Begun first: a write that begins between the two is seen as under way by the next
  // call, never as one that ended.
  const std::uint64_t begun = writes_begun.load();
  return PilotWrites{.begun = begun, .ended = writes_ended.load(), .marks = marks_changed.load()};
}

PilotFileNow read_pilot_file_now(const std::filesystem::path& path) {
  PilotFileNow now;
  try {
    Reading r = read_pilot_bytes(path);
    now.read = r.read;
    if (r.read != FileRead::Ok) return now;
    now.mark = mark_of(r.bytes, r.info);
    now.record = std::move(r.record);
  } catch (const std::bad_alloc&) {
    now.read = FileRead::Unreadable;  // no memory for it now says nothing of the file
  }
  return now;
}

std::optional<FileMark> own_mark_at(const std::filesystem::path& path) {
  const std::filesystem::path file = follow_links(path);
  return known_places().with([&](const std::vector<KnownPlace>& places) -> std::optional<FileMark> {
    for (const KnownPlace& place : places)
      if (same_entry(place.file, file)) return place.mark;
    return std::nullopt;
  });
}

void take_as_own(const std::filesystem::path& path, const std::optional<FileMark>& mark) { know_place(path, mark); }

std::vector<KeptAside> kept_aside_files() { return kept_files().get(); }

std::size_t kept_aside_count() {
  return kept_files().with([](const std::vector<KeptAside>& kept) { return kept.size(); });
}

void give_record_identity(Store& record) {
  if (!record.record_id.empty()) return;
  record.record_id = random_hex(32);
  identities_made_here().with([&](std::vector<std::string>& made) { made.push_back(record.record_id); });
}

PilotFileStatus pilot_file_status() {
  return load_state().with([](const LoadState& state) { return state.status; });
}

bool pilot_file_on_hold() {
  return load_state().with([](const LoadState& state) { return state.on_hold; });
}

std::optional<FileLook> held_pilot_file_look() {
  return load_state().with([](const LoadState& state) -> std::optional<FileLook> {
    if (!state.on_hold || !state.changing) return std::nullopt;
    return state.changing->seen;
  });
}

void pilot_file_stood_still(const std::filesystem::path& path, const FileLook& look) {
  const PilotFileStatus status = pilot_file_status();
  if (!same_file(status.path, path)) return;
  const auto since = still_clock_now() - kStillFor;
  load_state().with([&](LoadState& state) {
    if (state.on_hold && state.status.path == status.path) state.changing = Changing{status.path, look, since};
  });
}

void keep_pilot_file_on_hold(PilotFileStatus status) { keep_status(std::move(status), true); }

void lift_pilot_file_hold() {
  load_state().with([](LoadState& state) { state.on_hold = false; });
}

std::optional<std::filesystem::path> unread_pilot_file() {
  return load_state().with([](const LoadState& state) { return state.unread; });
}

void forget_unread_pilot_file(const std::filesystem::path& path) {
  load_state().with([&](LoadState& state) {
    std::error_code ec;
    if (state.unread && (*state.unread == path || std::filesystem::equivalent(*state.unread, path, ec)))
      state.unread.reset();
  });
}

std::optional<std::filesystem::path> start_pilot_file_afresh() {
  auto guard = lock_shared_store();
  PilotFileStatus status = pilot_file_status();
  if (status.state != PilotRead::CannotRead) return std::nullopt;
  if (status.missing) {
    // Nothing there to set aside: the player asks for a new record at that place,
    // so its folder is made now (the next save writes the file there).
    int error = 0;
    const std::filesystem::path folder = folder_of(follow_links(status.path));
    if (!create_private_folders(folder, &error)) {
      const LockRefusal refused = folder_not_made("its folder", folder, nearest_existing_folder(folder), error, false);
      status.afresh_refused = refused.why;
      status.afresh_error = error;
      status.afresh_put_right = refused.put_right;
      keep_status(std::move(status), true);
      return std::nullopt;
    }
    know_place(status.path, std::nullopt);
    keep_status(PilotFileStatus{.state = PilotRead::Read, .path = status.path}, false);
    return std::nullopt;
  }
  if (status.not_pilot_file) {
    // No pilot file, at a place of the player's: only another folder helps.
    status.afresh_refused = "it is no pilot file, and the app never moves a file of yours";
    keep_status(std::move(status), true);
    return std::nullopt;
  }
  // Only once the file is really out of the way may a save take its place: a file
  // that merely could not be moved (the disk still failing) would be written over.
  const AsideAttempt attempt = set_pilot_file_aside(status.path);
  if (!attempt.kept) {
    status.afresh_refused = attempt.may_not_move ? attempt.cause + ", which the app never moves"
                                                 : "it could not be set aside: " + attempt.cause;
    status.afresh_error = attempt.error;
    status.afresh_put_right = folder_of(follow_links(status.path));
    status.cannot_set_aside = status.cannot_set_aside || attempt.may_not_move;
    keep_status(std::move(status), true);
    return std::nullopt;
  }
  status.state = PilotRead::SetAside;
  status.kept_as = *attempt.kept;
  status.afresh_refused.clear();
  status.afresh_error = 0;
  status.afresh_put_right.clear();
  know_place(status.path, std::nullopt);
  keep_status(std::move(status), false);
  return attempt.kept;
}

Store load_pilot_store() { return load_pilot_file(pilot_store_path()); }

Store load_shared_pilot_store() {
  auto guard = lock_shared_store();
  return guard.record();
}

namespace {

// `replace_other`: a file that is not this run's own may be written over (kept aside
// first); otherwise it is left as it is and nothing is written (SaveFault::LeftAsIs).
SaveFault encode_and_write(const Store& record, const std::filesystem::path& path, bool replace_other, int& error,
                           std::optional<std::filesystem::path>& kept) {
  // A file changed by something else, to be left as it is: nothing to encode.
  const std::optional<FileMark> own = own_mark_at(path);
  if (!replace_other && other_file_stands(path, own)) return SaveFault::LeftAsIs;
  SaveEngine& e = save_engine();
  std::lock_guard<std::mutex> hold(e.lock);
  e.crew.start(kPieces, [&e, &record](std::size_t i) {
    e.pieces[i].clear();
    write_store_fields(e.pieces[i], record, kPieceCuts[i], kPieceCuts[i + 1]);
  });
  // Each piece goes to the compressor as soon as it and those before it are done;
  // every piece is waited for, whatever happens, as the helpers read the record.
  bool compressed = e.sealer.begin();
  for (std::size_t i = 0; i < kPieces; ++i) {
    e.crew.wait(i);
    if (compressed) compressed = e.sealer.add(e.pieces[i]);
  }
  if (!compressed) return SaveFault::Compressor;
  StoreKey key;
  build_store_key(key);
  const auto bytes = e.sealer.finish(key);
  if (bytes.empty()) return SaveFault::Compressor;
  if (bytes.size() > kMaxPilotFileBytes) return SaveFault::TooLarge;  // the next start would set it aside
  // `path` is the file written: where the pilot file's link leads, its folder made
  // when it is missing.
  if (!create_private_folders(path.parent_path(), &error)) return SaveFault::Folder;
  // Only what this run last read or wrote there is replaced; anything else there is
  // kept beside it, or left as it is (see write_file_atomically for the one window
  // that remains).
  const TargetCheck check{.expected = own, .keep_as = kOtherSuffix, .replace_other = replace_other};
  const AtomicWriteResult written = write_file_atomically(path, pilot_temp_path(path), bytes, &check);
  error = written.error;
  kept = written.kept;
  if (written.written) {
    know_place(path, written.written);
    remember_written(*written.written);
  }
  if (written.step == AtomicWrite::Left) return SaveFault::LeftAsIs;
  return file_fault(written.step);
}

// What a file kept aside holds, in words, for the player: read once, as it was kept.
// `opens` tells whether it opened as a pilot file this version reads.
std::string what_it_holds(const std::filesystem::path& kept, const std::string& own_id, bool& opens) {
  opens = false;
  std::vector<std::uint8_t> bytes;
  int error = 0;
  switch (read_whole_file(kept, bytes, &error, kMaxPilotFileBytes)) {
    case FileRead::Ok: break;
    // Not read, so not known to be no pilot file: what it holds is not said.
    case FileRead::Unreadable: return "a file this app cannot read (" + error_cause_text(error) + ")";
    case FileRead::Missing: return "a file that was gone again before it could be read";
    case FileRead::NotAFile: return "something that is not a file";
    case FileRead::TooLarge: return "a file larger than any pilot file";
  }
  StoreKey key;
  if (bytes.size() >= kStoreNonceBytes) build_store_key(key);
  auto opened = open_store_envelope(bytes, key);
  const auto* json = std::get_if<std::string>(&opened);
  if (json == nullptr) return "a file that is no pilot file this app can open";
  const std::optional<Store> other = read_store_json(*json);
  if (!other) return "a pilot file written by another version of KORVA-DB, or damaged";
  opens = true;
  const std::string whose = other->character ? " (" + other->character->name + ")" : std::string();
  if (other->record_id.empty()) return "a pilot file saved by an older version of KORVA-DB" + whose;
  if (!own_id.empty() && other->record_id == own_id) {
    // Bytes this run wrote itself, put back (a sync tool bringing this computer's
    // own save round again): no other computer's.
    if (written_here(digest_of(bytes)))
      return "an older save of this same record" + whose + ", written by this run here and put back since (by a "
             "sync tool, say)";
    return "another save of this same record" + whose +
           " that this run did not write: made on another computer, say, or by an earlier run of KORVA-DB";
  }
  // This record was given its identity in this run, not read with it: the file may
  // be this very record as another computer saved it, so it is called no one's.
  if (identity_made_here(own_id))
    return "a pilot file saved elsewhere" + whose +
           ": this run began without reading one, so it may be this very record, saved on another computer";
  return "another pilot's record" + whose;
}

std::atomic<WallClock> save_wall_clock{nullptr};

// `asked`: when the record the save was for was taken. `reason`: the words when the
// fault's own (save_fault_text) do not say enough.
void keep_outcome(std::chrono::steady_clock::time_point asked, SaveFault fault, int error,
                  const std::filesystem::path& path, std::string reason = {}) {
  const WallClock wall = save_wall_clock.load();
  last_outcome().set(SaveOutcome{.when = wall != nullptr ? wall() : std::chrono::system_clock::now(),
                                 .asked = asked,
                                 .ended = std::chrono::steady_clock::now(),
                                 .fault = fault,
                                 .reason = reason.empty() ? save_fault_text(fault, error) : std::move(reason),
                                 .path = path,
                                 .error = error});
}

std::atomic<LockRetry> pilot_lock_retry{nullptr};
std::atomic<PlaceLockHold> pilot_place_hold{nullptr};

// What a write may do to a file at the pilot file's place that is not this run's own.
enum class OverOther {
  KeepAside,  // the player asked for this write (a move, an erase): keep it aside, write
  WhenChanged,  // a save: keep it aside and write only when the player's part changed since
};

// Nothing stands at the folder's path (or at a folder above it).
bool folder_gone(const std::filesystem::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// write_pilot_file for a record taken at `asked`.
// A write of a pilot file, counted from its start to its end (pilot_writes).
struct CountedWrite {
  CountedWrite() { ++writes_begun; }
  ~CountedWrite() { ++writes_ended; }
  CountedWrite(const CountedWrite&) = delete;
  CountedWrite& operator=(const CountedWrite&) = delete;
};

// A save over a file that lacks this run's writes (other_file_lacks_own_writes)
// failed (a full disk, say): what this run wrote is in no file.
std::atomic<bool> own_writes_lacking{false};

// A file changed by something else stands at `written` (another save of this record,
// `record_id`) without what this run wrote of the player's own since it first read the
// pilot file (holds_own_changes): another computer's save made from that first
// reading. Left as it is, those writes would be in no file. A file of another record
// is left as any is with nothing new. Read only when another file stands there (a look
// at the file's times tells the common case, this run's own file) and this run wrote
// something of the player's since its first reading.
bool other_file_lacks_own_writes(const std::filesystem::path& written, const std::string& record_id) {
  if (record_id.empty() || !other_file_stands(written, own_mark_at(written))) return false;
  const Store last = part_on_disk().get();
  const Store first = part_first_read().get();
  if (same_players_part(last, first)) return false;
  const PilotFileNow now = read_pilot_file_now(written);
  return now.record && now.record->record_id == record_id && !holds_own_changes(*now.record, last, first);
}

SaveFault write_record(const Store& record, const std::filesystem::path& path,
                       std::chrono::steady_clock::time_point asked, OverOther over_other) {
  const CountedWrite counted;
  int error = 0;
  const std::filesystem::path written = follow_links(path);
  LockRefusal refusal;
  if (const LockRetry retry = pilot_lock_retry.load(); retry != nullptr && !retry(written, refusal)) {
    // Nothing is written while the lock cannot be had; the reason names the cause.
    keep_outcome(asked, SaveFault::NoLock, refusal.error, written,
                 save_fault_text(SaveFault::NoLock) + ": " + refusal.why);
    return SaveFault::NoLock;
  }
  // The folder of a file this run read or wrote there is gone (a stick pulled out,
  // a share unmounted, the folder renamed away), or the file went with it and another
  // folder stands at its path (the empty mount point a drive left): a save never makes
  // the folder anew nor writes into the one there, which would hide the record under
  // the mount point or beside the folder the player renamed, while the next start
  // reads the older file once it is back. Nothing is written until it is back; the
  // record stays as dirty as it was.
  if (const std::filesystem::path folder = folder_of(written);
      over_other == OverOther::WhenChanged && own_mark_at(written) &&
      (folder_gone(folder) || folder_replaced(written))) {
    keep_outcome(asked, SaveFault::Folder, ENOENT, written,
                 "the pilot file's folder " + folder.string() +
                     (folder_gone(folder) ? " is missing"
                                          : " is not the folder the file was in (an empty mount point, say)") +
                     ", so nothing is written there: a drive or share not connected?");
    return SaveFault::Folder;
  }
  std::optional<std::filesystem::path> kept;
  const PlaceLockHold hold = pilot_place_hold.load();
  // Nothing of the player's since the file was last read or written here: what the
  // feeds fetched is fetched again, and never goes over a file changed by something
  // else (another computer's newer save), nor does an empty record. A file that lacks
  // what this run already wrote is no newer save of it: it is kept aside as for a
  // change of the player's, so that those writes stay in the pilot file.
  const bool changed_here = over_other == OverOther::KeepAside || !players_part_on_disk(record);
  const bool lacks_own = !changed_here && other_file_lacks_own_writes(written, record.record_id);
  const bool replace_other = changed_here || lacks_own;
  const SaveFault fault = hold != nullptr && !hold(written)
                              ? SaveFault::InUse
                              : encode_and_write(record, written, replace_other, error, kept);
  if (kept) {
    KeptAside aside{.place = written, .kept_as = *kept, .when = std::chrono::system_clock::now()};
    aside.what = what_it_holds(*kept, record.record_id, aside.opens);
    kept_files().with([&](std::vector<KeptAside>& files) { files.push_back(std::move(aside)); });
  }
  // Until a save writes them there, those writes are in no file: the record counts as
  // unsaved (unsaved_changes), so a failed save on the way out is said, not closed on.
  if (fault != SaveFault::None && lacks_own) own_writes_lacking.store(true);
  if (fault == SaveFault::None) {
    own_writes_lacking.store(false);
    part_stored(record);
    note_entries_written(record.journal);
    files_left().with([&](FilesLeft& left) {
      left.since_written = false;
      if (left.told.path == written) left.told.written_over = true;
    });
  } else if (fault == SaveFault::LeftAsIs) {
    files_left().with([&](FilesLeft& left) {
      if (std::exchange(left.since_written, true)) return;
      ++left.told.times;
      left.told.path = written;
      left.told.when = std::chrono::system_clock::now();
      left.told.written_over = false;
    });
  }
  keep_outcome(asked, fault, error, written);
  return fault;
}

}  // namespace

void hold_pilot_writes_until_locked(LockRetry retry) { pilot_lock_retry.store(retry); }
void hold_pilot_place_for_writes(PlaceLockHold hold) { pilot_place_hold.store(hold); }

SaveFault write_pilot_file(const Store& record, const std::filesystem::path& path) {
  return write_record(record, path, std::chrono::steady_clock::now(), OverOther::KeepAside);
}

PilotFileLeft pilot_file_left() {
  return files_left().with([](const FilesLeft& left) { return left.told; });
}

namespace {

// What the saver thread does with each record: the path is found there too, so the
// location file is read off the interface thread, and always as it is at the write.
void save_on_saver(const Store& record, std::chrono::steady_clock::time_point asked) {
  const SaveFault fault = write_record(record, pilot_store_path(), asked, OverOther::WhenChanged);
  // A file left as it is is no failure: nothing of the player's waits to be written.
  if (fault != SaveFault::None && fault != SaveFault::LeftAsIs) {
    store_dirty.store(true, std::memory_order_release);  // the autosave tries again
  }
}

// The record the saver is to write now, from the slot; the store lock is held.
// Nothing once an erase froze the file (nothing more is written before the restart).
const Store* record_to_save() {
  const SharedStore& store = shared_store();
  return store.slot && !store.frozen ? &*store.slot : nullptr;
}

// On the saver thread: one part of the take of the record for the saves asked for,
// under the store lock, once the writers that wait for it had it (the lock goes to
// no one in particular: let go and taken again at once, it would mostly stay with
// the saver). Not a guard: the saver's own holds change nothing.
void visit_for_saver(const PilotSaver::Part& part) {
  SharedStore& store = shared_store();
  // A writer that is woken gets the lock within microseconds; one that no processor
  // takes up for longer (a busy machine) waits for the next part.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  while (store.waiting.load() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  std::lock_guard<std::mutex> hold(store.lock);
  part(record_to_save(), store.let_go);
}

std::atomic<PilotSaver*>& saver_slot() {
  static std::atomic<PilotSaver*> current{nullptr};
  return current;
}

PilotSaver& saver() {
  return this_process_one(saver_slot(), [] {
    // Registered once in every process that saves: a normal exit writes what waits
    // and joins the thread before anything it uses is torn down.
    static std::atomic<pid_t> registered{0};
    if (registered.exchange(::getpid()) != ::getpid()) std::atexit(stop_pilot_saver);
    return new PilotSaver(save_on_saver, visit_for_saver);
  });
}

// Whether the player's part changed since the freeze began; the store lock is held.
bool changed_since_freeze() {
  const SharedStore& store = shared_store();
  return store.slot && store.frozen_part && !same_players_part(*store.slot, *store.frozen_part);
}

// Hands the record in the slot to the saver; the ticket of that save, or nothing
// when nothing is to be written.
std::optional<std::uint64_t> ask_for_save(bool force) {
  const bool was_dirty = store_dirty.exchange(false, std::memory_order_seq_cst);
  if (!force && !was_dirty) return std::nullopt;
  if (holds_store_lock) {
    // Saving here would wait for our own lock: leave it to the next save.
    store_dirty.store(true, std::memory_order_release);
    return std::nullopt;
  }
  // The lock is held here only while the save is asked for; the saver takes it again
  // to take what changed in the record, a part at a time, and holds it for that
  // alone, not for the whole save (JSON, compression, encryption, the write, its
  // flushes and the rename): a writer on the interface thread (a keystroke in a
  // journal entry, a note's Save) must never wait for the disk, and a flush can take
  // hundreds of milliseconds on a disk shared with the game; nor does it wait for the
  // whole record to be compared, nor does the interface thread compare or copy the
  // record at every keystroke. What the saver takes is consistent (a record changed
  // between its parts is taken again) and holds every change made before the ask,
  // saves stay in the order they were asked for (the ticket is drawn under this
  // lock), and the saver writes one record at a time.
  auto guard = lock_shared_store();
  if (!guard.slot()) return std::nullopt;
  if (was_dirty) {
    const ChosenFields chosen =
        part_on_disk().with([&](const Store& part) { return chosen_that_differ(*guard.slot(), part); });
    chosen_since_stored().with([&](ChosenFields& marks) { marks |= chosen; });
  }
  if (guard.pilot_file_frozen()) {
    // After an erase nothing is written again before the restart. A change of the
    // player's own made since is refused aloud, so the window says it is not saved.
    if (was_dirty) {
      store_dirty.store(true, std::memory_order_release);
      if (changed_since_freeze())
        keep_outcome(std::chrono::steady_clock::now(), SaveFault::Erased, 0, shared_store().frozen_path);
    }
    return std::nullopt;
  }
  if (pilot_file_on_hold()) {
    // Nothing goes over a file that could not be read; what changed stays unsaved.
    if (was_dirty) {
      store_dirty.store(true, std::memory_order_release);
      keep_outcome(std::chrono::steady_clock::now(), SaveFault::NotRead, 0, pilot_file_status().path);
    }
    return std::nullopt;
  }
  give_record_identity(*guard.slot());
  return saver().submit(*guard.slot());
}

}  // namespace

void save_pilot_store(bool force) { ask_for_save(force); }

namespace {

// Until the saves up to `ticket` are written. A thread that holds the store lock
// (a move, an erase) writes what the saver could not take meanwhile itself.
void wait_for_saves_up_to(std::uint64_t ticket) {
  PilotSaver& s = saver();
  if (holds_store_lock) {
    s.write_here(record_to_save());
  } else {
    s.wait_for(ticket);
  }
}

}  // namespace

void save_pilot_store_and_wait(bool force) {
  const std::optional<std::uint64_t> ticket = ask_for_save(force);
  wait_for_saves_up_to(ticket ? *ticket : saver().last_ticket());
}

void wait_for_pilot_saves() { wait_for_saves_up_to(saver().last_ticket()); }

void stop_pilot_saver() {
  PilotSaver* s = saver_slot().load(std::memory_order_acquire);
  if (s == nullptr || s->owner() != ::getpid()) return;
  if (holds_store_lock) s->write_here(record_to_save());  // the saver could not take it meanwhile
  s->stop();
}

void StoreGuard::finish_saves() { wait_for_pilot_saves(); }

std::optional<SaveOutcome> last_save_outcome() {
  return last_outcome().get();
}

void set_save_wall_clock_for_tests(WallClock clock) { save_wall_clock.store(clock); }

std::string save_fault_text(SaveFault fault) {
  switch (fault) {
    case SaveFault::None: return {};
    case SaveFault::Compressor: return "the compressor failed";
    case SaveFault::Folder: return "the folder could not be created";
    case SaveFault::TempFile: return "the temporary file could not be written";
    case SaveFault::Rename: return "the temporary file could not replace the pilot file";
    case SaveFault::NotRead: return "the pilot file could not be read at start, so nothing is written over it";
    case SaveFault::TooLarge: return "the record is larger than a pilot file may be";
    case SaveFault::NoLock: return "no lock could be had on the app's local data, so nothing is written";
    case SaveFault::InUse: return "another KORVA-DB is running with this pilot file, so nothing is written over its saves";
    case SaveFault::Erased: return "the record was erased, so nothing more is written before the app restarts";
    case SaveFault::LeftAsIs:
      return "the pilot file was changed by something else, and nothing of yours was waiting to be saved, so it is "
             "left as it is and read at the next start";
  }
  return "unknown failure";
}

std::string save_fault_text(SaveFault fault, int error) {
  std::string text = save_fault_text(fault);
  if (fault != SaveFault::None && error != 0) text += ": " + error_cause_text(error);
  return text;
}

std::string put_right_text(int error, const std::filesystem::path& folder) {
  if (error == EROFS) return "Make " + folder.string() + " writable";
  if (error == EACCES || error == EPERM) return "Give yourself access to " + folder.string();
  return {};
}

std::string error_cause_text(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EROFS: return "the folder is read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "the folder is missing";
    case ENOTDIR: return "a file stands where a folder should be";
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST: return "a folder stands where the file should be";
    case EIO: return "the disk reported an input/output error";
    case ELOOP: return "its path's links lead round in a loop";
    case ENAMETOOLONG: return "its path is longer than the system allows";
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH: return "the network folder did not answer";
    case ESTALE: return "the network folder was changed or went away";
    case EBUSY:
    case EAGAIN: return "the file is busy";
    case 0: return "no cause given";
  }
  return std::strerror(error);
}

bool unsaved_changes() {
  {
    auto guard = lock_shared_store();
    if (guard.pilot_file_frozen()) return changed_since_freeze();
  }
  if (pilot_file_on_hold()) {
    if (!store_dirty.load(std::memory_order_acquire)) return false;
    // The part a record on hold over a file that could not be read would lose: what
    // the player changed or chose since this run last read or wrote the pilot file
    // (on an empty start, anything of the player's in it, and any setting chosen).
    auto guard = lock_shared_store();
    return guard.slot() && (!players_part_on_disk(*guard.slot()) || chosen_since_stored().get().any());
  }
  const std::optional<SaveOutcome> last = last_save_outcome();
  if (!last || last->fault == SaveFault::None || last->fault == SaveFault::LeftAsIs) return false;
  // A failed save leaves nothing unsaved while the player's part is what the pilot
  // file holds: what the feeds fetched since is fetched again. It is not, when the
  // failed save was to replace a file that lacks this run's writes.
  if (own_writes_lacking.load()) return true;
  auto guard = lock_shared_store();
  return !guard.slot() || !players_part_on_disk(*guard.slot());
}

bool players_part_changed_since_save() {
  auto guard = lock_shared_store();
  return guard.slot() && !players_part_on_disk(*guard.slot());
}

Store players_part_last_stored() { return part_on_disk().get(); }

Store players_part_first_read() { return part_first_read().get(); }

std::vector<JournalEntry> journal_entries_written_here() { return entries_written_here().get().entries; }

bool lacks_this_runs_saves(const Store& file) {
  const Store last = part_on_disk().get();
  const Store first = part_first_read().get();
  return !same_players_part(last, first) && !holds_own_changes(file, last, first);
}

ChosenFields players_choices_since_stored() { return chosen_since_stored().get(); }

void reset_shared_store_for_tests() {
  wait_for_pilot_saves();  // a save still on its way would land in the next test's folder
  last_outcome().set(std::nullopt);
  save_wall_clock.store(nullptr);
  keep_status(PilotFileStatus{}, false);
  known_places().set({});
  kept_files().set({});
  written_digests().set({});
  identities_made_here().set({});
  part_on_disk().set({});
  part_first_read().set({});
  entries_written_here().set({});
  own_writes_lacking.store(false);
  chosen_since_stored().set({});
  files_left().set({});
  hold_pilot_writes_until_locked(nullptr);
  hold_pilot_place_for_writes(nullptr);
  forget_location_readings_for_tests();
  forget_erases_for_tests();
  auto guard = lock_shared_store();
  guard.slot().reset();
  shared_store().frozen = false;
  shared_store().frozen_part.reset();
  shared_store().frozen_path.clear();
  store_dirty.store(false);
}

}  // namespace korva
