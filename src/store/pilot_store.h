// The pilot store in memory and on disk: the process-wide lock-guarded slot
// `shared_store` with its dirty flag, and the load and save of the pilot file.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/file_mark.h"
#include "store/still_file.h"
#include "store/store_files.h"
#include "store/store_record.h"
#include "store/store_roles.h"

namespace korva {

// Set by every writer after its change (release store, before unlocking); cleared
// by save_pilot_store when it starts.
extern std::atomic<bool> store_dirty;

// Holds the lock of `shared_store` for as long as it lives. One thread holds at
// most one guard at a time and never calls save_pilot_store while it holds it.
class StoreGuard {
 public:
  StoreGuard();
  ~StoreGuard();
  StoreGuard(const StoreGuard&) = delete;
  StoreGuard& operator=(const StoreGuard&) = delete;

  // The slot: empty until the first writer fills it.
  std::optional<Store>& slot();
  // The record, filled from the pilot file first when the slot is empty.
  Store& record();

  // After this no save writes the pilot file again in this process (the record is
  // being deleted and the program restarts). A change of the player's part made
  // since is refused aloud (SaveFault::Erased, for the pilot file at `path`) and
  // counts as unsaved.
  void freeze_pilot_file(const std::filesystem::path& path = {});
  bool pilot_file_frozen() const;

  // The record in the slot is what the pilot file now holds (read again, or written
  // by a move): a save that fails after it leaves nothing of the player's unsaved
  // until the player's part changes.
  void record_is_stored();

  // Until every save asked for so far is written (or has failed): the one in flight
  // on the saver, then what the saver could not take meanwhile, written here. No save
  // can be asked for while the guard is held, so afterwards the pilot file is this
  // thread's alone until the guard goes: moving and deleting it start here.
  void finish_saves();

 private:
  std::unique_lock<std::mutex> lock_;
};

StoreGuard lock_shared_store();

// The largest pilot file the program reads. A record holding prices for every
// traded type, both map feeds and the kill statistics of every system, a portrait
// and thousands of journal entries and notes compresses to a few megabytes; a file
// this large is no pilot file of ours. It is judged by its size alone (never read
// whole: a 1 GB file would cost seconds and two copies of it in memory) and set
// aside. No save writes a file larger than this.
inline constexpr std::uint64_t kMaxPilotFileBytes = 256ull << 20;

// Builds a record from the pilot file whatever state it is in; never fails and
// does not touch the slot or the dirty flag. A missing file gives the older files'
// record at the pilot file's own place in the data folder; at a place of the
// player's, or where the file on hold went away since, it gives the empty record and
// puts the pilot file on hold (`missing`): nothing is made or written there unasked.
// A file that reads but does not open (no bytes yet, half of them, bytes that do not
// open under the key, a frame that does not unpack or unpacks past
// kMaxRecordTextBytes, a record that does not read as this version expects) may be
// one a download or a sync tool is still writing in place: it is read again once it
// has stood still (kStillFor, watched for at most
// kStillWatchAtMost; read again after such a hold, it is judged without a wait by
// how long it has looked as it does). No wait tells a paused download from a
// damaged file, so one that stood still and still does not open is never moved
// either, wherever it lies: it gives the empty record and the pilot file is put on
// hold (`does_not_open`), until it reads (TRY AGAIN, or a read again once it changed
// and stood still) or the player starts afresh (which sets it aside); one that kept
// changing is put on hold too (`still_changing`). A file that opens at once costs
// nothing more. A file that cannot be read now (access denied, an I/O error) gives
// the empty record and puts the pilot file on hold: it is left exactly as it is and
// no save writes over it until it was read or the player starts afresh. What the
// system alone shows to be no pilot file (a file larger than kMaxPilotFileBytes,
// judged by its size) gives the empty record and is renamed aside
// ("<name>.unreadable-<UTC time>") in the data folder, so that no later save
// destroys it (through a link the file it leads to is renamed, beside it); at a
// place of the player's it is left exactly as it is and the pilot file is put on
// hold (`not_pilot_file`). A folder, device or fifo is renamed only when it stands
// at the pilot file's own place in the data folder; one that a link leads to, or
// that stands at a place of the player's, is left exactly as it is and the pilot
// file is put on hold, as it is when the rename fails. What was found is kept
// (pilot_file_status), and so is what was read (own_mark_at).
Store load_pilot_store();
Store load_pilot_file(const std::filesystem::path& path);

// What the last load found at the pilot file's path.
enum class PilotRead {
  Read,        // read (or nothing there: the older files were imported)
  SetAside,    // not a pilot file: kept as `kept_as`, the record starts empty
  CannotRead,  // cannot be read now: left as it is, on hold
};
struct PilotFileStatus {
  PilotRead state = PilotRead::Read;
  std::filesystem::path path{};     // the pilot file the load was for
  std::filesystem::path kept_as{};  // SetAside: the copy's path
  std::string why{};                // SetAside, CannotRead: the cause in words
  // CannotRead, and SetAside once the player started afresh over such a file: the
  // system's error number of the failed read (0 when none was given).
  int error = 0;
  // CannotRead: why starting afresh did not go ahead (the file could not be set
  // aside), empty before it was tried.
  std::string afresh_refused{};
  // With afresh_refused: the system's error number of the step that failed, and the
  // folder there is to put right (the file's own, or the nearest there is above a
  // folder that could not be made).
  int afresh_error = 0;
  std::filesystem::path afresh_put_right{};
  // CannotRead: a file that is no pilot file at all (a document, say) at a place of
  // the player's. It is never moved: saves wait until another folder is chosen, and
  // starting afresh is refused.
  bool not_pilot_file = false;
  // CannotRead: what stands there is never moved by the app (a folder, device or
  // fifo that a link leads to or that stands at a place of the player's, links
  // without end), so starting afresh cannot set it aside: only another place can
  // take the record.
  bool cannot_set_aside = false;
  // CannotRead: nothing stands at a place of the player's (one store_location.txt
  // names): a drive or share not connected, a file moved away. Nothing is made or
  // written there until the player starts afresh there (which makes its folder) or
  // chooses another folder; `folder_missing`: its folder is missing too.
  bool missing = false;
  bool folder_missing = false;
  // CannotRead, missing: the folder the file was looked for in (where its link
  // leads), as `why` names it.
  std::filesystem::path folder{};
  // CannotRead: the file did not open and kept changing while it was watched (a
  // download or a sync tool still writing it in place), or appeared, not opening,
  // where it was missing. Read again, it is judged once it has stood still.
  bool still_changing = false;
  // CannotRead: the file stood still and does not open (see load_pilot_file): the
  // rest of a download may still come, or it is damaged. It is left where it is;
  // starting afresh sets it aside.
  bool does_not_open = false;
};
PilotFileStatus pilot_file_status();
// While on hold no save writes the pilot file (each is refused with
// SaveFault::NotRead and the record stays dirty).
bool pilot_file_on_hold();
// The player starts afresh over a file that could not be read: it is renamed aside
// and saves are let through; where the file was missing, its folder is made (the
// record is written there by the next save). When it cannot be set aside (the disk still fails, a
// link leads to a folder) nothing changes: the hold stays and the status says why
// (afresh_refused). The copy's path, when one was made.
std::optional<std::filesystem::path> start_pilot_file_afresh();
// How the pilot file on hold looked when it was last read (or, once a watch saw it
// stand still, how it stood still); nothing while no file is on hold. A held file
// that looks otherwise has changed since, and is read again once it stands still.
std::optional<FileLook> held_pilot_file_look();
// A watch saw the pilot file on hold at `path` look as `look` for kStillFor since
// its last change: read again, it is judged as it then reads, without a wait.
void pilot_file_stood_still(const std::filesystem::path& path, const FileLook& look);
// A file read again whose record the player has not taken yet (asked what to do
// with this run's own changes, or they could not be written into it): on hold again,
// as `status` said before the read.
void keep_pilot_file_on_hold(PilotFileStatus status);
// The record went to another place (the file on hold stays as it is): saves go
// through again.
void lift_pilot_file_hold();
// The pilot file this run put on hold and never read, even once the hold was lifted
// by a move: it may hold the pilot's whole record, so no erase removes it. Nothing
// once it was read or set aside.
std::optional<std::filesystem::path> unread_pilot_file();
// A move set the unread file at `path` aside and wrote the record there: no longer
// the unread file.
void forget_unread_pilot_file(const std::filesystem::path& path);

// What this run last read or wrote at the pilot file `path` (links followed), so
// that the file there can be known again: its mark, or nothing when this run left
// nothing there or never was there. A save replaces only the file its mark
// describes; anything else standing there is kept aside (kept_aside_files).
std::optional<FileMark> own_mark_at(const std::filesystem::path& path);
// What this process has done to pilot files so far, counted: writes begun and ended
// (saves, moves, a read again's write), and changes of what this run last read or
// wrote at a place (own_mark_at). A watch that reads the pilot file off the
// interface thread takes them before and after, so that it never takes this run's
// own save, caught between its rename and its mark, for another's file; a window
// that shows what it found asks `marks` again to know that no save wrote the file
// since.
struct PilotWrites {
  std::uint64_t begun = 0;
  std::uint64_t ended = 0;
  std::uint64_t marks = 0;
  bool under_way() const { return begun != ended; }
  bool operator==(const PilotWrites&) const = default;
};
PilotWrites pilot_writes();

// The pilot file at `path` as it reads now, judged by nothing and kept nowhere (the
// load's status and this run's marks stay as they are): how the read went, the mark
// of the bytes read, and their record when they open as a pilot file.
struct PilotFileNow {
  FileRead read = FileRead::Ok;
  FileMark mark{};
  std::optional<Store> record;
};
PilotFileNow read_pilot_file_now(const std::filesystem::path& path);

// A move back onto a copy this record left at a place it was moved from: that copy,
// as remembered (`mark`), is the file the move's save may replace there.
void take_as_own(const std::filesystem::path& path, const std::optional<FileMark>& mark);

// A file that stood where a save of this record went without being what this
// record last read or wrote there (a sync tool put another computer's save in its
// place, another program wrote it, or it appeared where none was expected): kept
// byte for byte beside it, never written over.
struct KeptAside {
  std::filesystem::path place;    // the pilot file it stood as
  std::filesystem::path kept_as;  // where it is now
  std::string what;               // what it holds, in words: "another save of this record", ...
  std::chrono::system_clock::time_point when{};
  // It opened as a pilot file this version reads: one the player could use instead.
  bool opens = false;
};
// Every such file of this run, oldest first (memory only).
std::vector<KeptAside> kept_aside_files();
std::size_t kept_aside_count();

// A save that found the pilot file changed by something else (not exactly what this
// record last read or wrote there: another computer's newer save, brought by a sync
// tool, or a file that arrived after an empty start) while nothing of the player's
// had changed since, and so left that file exactly as it is and wrote nothing
// (SaveFault::LeftAsIs): the next start reads it. Counted once until a save writes
// the pilot file again, so the autosaves that find the same file meanwhile say
// nothing new (memory only).
struct PilotFileLeft {
  std::size_t times = 0;  // how many times in this run; 0: never
  std::filesystem::path path{};  // the last file left (where the pilot file's link leads)
  std::chrono::system_clock::time_point when{};
  // A later save wrote the pilot file there (keeping the file left aside, when it
  // still stood there): that file is no longer the pilot file, nothing is left to tell.
  bool written_over = false;
};
PilotFileLeft pilot_file_left();

// The record's identity: made once, by the first save of a record that has none,
// and kept inside the encrypted record from then on.
void give_record_identity(Store& record);

// What the application constructor calls once at start: fills the empty slot from
// the pilot file and returns a copy of the very record in the slot, so the
// application's copy and the shared record come from one read.
Store load_shared_pilot_store();

// Saves the record in the slot to the pilot file atomically, on the saver thread:
// the caller asks under the store lock and returns; the saver copies what changed in
// the record since the last save it took into its own copy, a part at a time under
// short holds of the lock (a record changed between two parts is taken again), and
// writes that. With `force` false it saves only when the record is dirty. An empty slot saves
// nothing. A pilot file that is not this record's own (see write_pilot_file) is
// written over, kept aside first, only when the player's part of the record (the
// fields of the player's own and the settings the player chose, store_roles.h)
// changed since this run last read or wrote the pilot file, or when that file does not
// hold what this run wrote of the player's own since it first read the pilot file
// (holds_own_changes: another computer's save made before this run's saves);
// otherwise it is left as it is (pilot_file_left): an empty record,
// or one that only the feeds changed, never replaces a file. Saves are written one at a time in the order they were
// asked for; while one is being written, later ones wait as one that writes the
// newest record. A failed write leaves the record dirty, so the autosave tries
// again, and is kept as the last save's outcome for the program to show.
void save_pilot_store(bool force);
// The same save, returning only once the pilot file holds it (or the write has
// failed): after any save in flight, this one is written. For the ways out of the
// program, where the file must be on disk before the process ends.
void save_pilot_store_and_wait(bool force);
// Until every save asked for before this call, by any thread, is written or has
// failed.
void wait_for_pilot_saves();
// Writes what waits and ends the saver thread; saves asked for afterwards are
// written on the thread that asks. Called on the way out of the program and at
// exit.
void stop_pilot_saver();

// Why a save did not replace the pilot file.
enum class SaveFault {
  None,        // written
  Compressor,  // the compressor failed: nothing was written
  Folder,      // the pilot file's folder could not be created
  TempFile,    // the temporary file could not be created, written or flushed
  Rename,      // the temporary file could not replace the pilot file
  NotRead,     // the pilot file could not be read at start: nothing is written over it
  TooLarge,    // the record would make a file larger than kMaxPilotFileBytes: nothing was written
  InUse,       // another running KORVA-DB holds the lock of the very file written
  NoLock,      // no lock on the local data could be had: the reason says why
  Erased,      // the record was erased in this run: nothing more is written before the restart
  // Not written, and no failure: the pilot file was changed by something else and
  // nothing of the player's was waiting to be saved, so it is left as it is (read at
  // the next start) and the record stays as clean as it was.
  LeftAsIs,
};

// Why this process may not write the local data: the cause in words, the system's
// error number of the step that failed (EWOULDBLOCK while another process holds the
// lock), and whether it is the data folder itself that cannot be locked (then no
// other folder for the pilot file helps, as the location file lives there).
struct LockRefusal {
  std::string why;
  int error = 0;
  bool data_folder = false;
  // The folder the player is to put right, when it is not the one `why` names first:
  // for a folder that cannot be made, the nearest folder there is above it.
  std::filesystem::path put_right{};
  // The paths `why` names, so that where it is drawn none is broken inside a name.
  std::vector<std::filesystem::path> paths{};
};
// From now on every write of the pilot file first asks `retry` whether this process
// may write the file at `written` (where the pilot file's links lead) now; while it
// may not, nothing is written (SaveFault::NoLock, its reason naming the refusal's
// cause) and the record stays dirty. `retry` ends the check itself, by calling this
// with nullptr, once the locks are held for good. nullptr: no such check (the start
// when the lock was taken).
using LockRetry = bool (*)(const std::filesystem::path& written, LockRefusal& refusal);
void hold_pilot_writes_until_locked(LockRetry retry);
// From now on every write of the pilot file first asks `hold` to take (or keep) the
// lock of the file it actually writes (links followed): one writer per pilot file,
// whatever path reaches it. While another process holds that lock nothing is
// written (SaveFault::InUse) and the record stays dirty. nullptr: no such check.
using PlaceLockHold = bool (*)(const std::filesystem::path& written);
void hold_pilot_place_for_writes(PlaceLockHold hold);

// JSON, compression, encryption and the atomic write of one record to one path
// (through a link, to the file it leads to, whose folder is made when missing),
// with the key built for this write and wiped after it. Only the file this run last
// read or wrote there is replaced (own_mark_at); anything else is kept aside under
// "<name>.other-<UTC time>" and the write goes on (a move or an erase: the player
// asked for it); what it wrote is remembered. The file written has the mode the
// player gave this record's own file there, else the owner's only (0600): a file
// kept aside lends it none. "Exactly" is the file's bytes: its
// digest, not only its size and time. The work is shared out:
// helper threads write parts of the JSON text at once, the compressor's own
// threads compress it while it is still being written, and the caller only feeds
// the compressor, encrypts and writes; it returns once the file is on disk (or
// the save failed). The record must not change meanwhile: the saver writes its own
// copy, moves and deletes hold the store lock. The outcome is kept as the last
// save's (last_save_outcome), asked at this call.
SaveFault write_pilot_file(const Store& record, const std::filesystem::path& path);

// The outcome of the last save that wrote or tried to write the pilot file: when,
// why it failed (None: written), the reason in words and the path of the file it
// wrote or tried to write (where the pilot file's link leads, when it is one).
struct SaveOutcome {
  std::chrono::system_clock::time_point when{};  // for the player: the local time it is said at
  // On the steady clock, which never steps back (the wall clock may step back or
  // jump, by NTP, a suspend or the player's hand): when the record this save wrote
  // was taken (for a write that stands for several asks, the latest of them), and
  // when the save ended. A press is answered only by a save asked at or after it:
  // an earlier save still being written when the press came ends after the press
  // without holding what the press changed.
  std::chrono::steady_clock::time_point asked{};
  std::chrono::steady_clock::time_point ended{};
  SaveFault fault = SaveFault::None;
  std::string reason{};  // empty after a save that wrote the file
  std::filesystem::path path{};
  int error = 0;       // the system's error number of the failed step, 0 when none
};
// The last save's outcome; nothing before the first save of this run.
std::optional<SaveOutcome> last_save_outcome();
// Tests: the wall clock outcomes are stamped with (nullptr: the system's).
using WallClock = std::chrono::system_clock::time_point (*)();
void set_save_wall_clock_for_tests(WallClock clock);
// The words for a fault: "the folder could not be created", ...; empty for None.
std::string save_fault_text(SaveFault fault);
// The fault's words with the cause named, when the system gave one: "the temporary
// file could not be written: the disk is full".
std::string save_fault_text(SaveFault fault, int error);
// A system error number in a player's words: "the disk is full", "the folder is
// read-only", "permission denied", "the folder is missing", ...
std::string error_cause_text(int error);
// What the player does about `error` at `folder`: "Make /ro writable" where it is
// read-only, "Give yourself access to /ro" where access is denied; nothing for any
// other cause.
std::string put_right_text(int error, const std::filesystem::path& folder);
// True when the record holds changes of the player's own that no save has written
// (what the feeds fetched is fetched again and does not count): the last save failed
// (a pilot file left as it is, LeftAsIs, is no failure) and the player's part is not
// what this run last read or wrote at the pilot file, or the pilot file is on hold
// and the player's part changed since this run last read or wrote it, or the player
// chose a setting since, even one chosen back (on an empty start: the player made or
// chose something in this run), or an erase froze the file
// and the player's part changed since. Takes the store lock: never called with a
// guard held.
bool unsaved_changes();

// Whether the player's part of the record (store_roles.h: the character, journal,
// notes and the settings the player chose; not what the feeds fetched, which is
// fetched again) changed since this run last read or wrote the pilot file (a save
// asked for and not yet written, or one that failed, leaves it changed; false for an
// empty slot). Takes the store lock: never called with a guard held.
bool players_part_changed_since_save();
// The player's part (players_part) as this run last read or wrote it at the pilot
// file, the other fields empty: the empty record's while nothing was read.
Store players_part_last_stored();
// The player's part (players_part) as this process first read the pilot file, the
// other fields empty: the empty record's after an empty start. A record read again
// (TRY AGAIN, READ IT NOW) starts the process again, which reads it first.
Store players_part_first_read();
// The journal entries this run wrote to the pilot file that its first reading lacks,
// also those it edited or removed since: taken out of a file saved elsewhere from one
// of this run's saves where this run no longer holds them.
std::vector<JournalEntry> journal_entries_written_here();
// Whether the record in a file (another save of this record) lacks what this run wrote
// of the player's own since it first read the pilot file (holds_own_changes): one made
// elsewhere from that first reading, while this run's saves went on. False while this
// run wrote nothing of the player's. Takes no store lock.
bool lacks_this_runs_saves(const Store& file);
// The settings the player chose (store_roles.h) since this run last read or wrote the
// pilot file, also those chosen back to what it held: marked as each is saved.
ChosenFields players_choices_since_stored();

// Once the saves asked for are written, empties the slot and clears the dirty flag,
// the freeze, the hold, the last outcome, the load status and what the readings of
// the location file and the erases kept (tests only).
void reset_shared_store_for_tests();

}  // namespace korva
