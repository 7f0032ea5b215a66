// Every change to the pilot's record, whichever thread makes it, and the deletes
// that end in a restart.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_mark.h"
#include "store/store_record.h"
#include "store/store_roles.h"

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

// A file an erase could not remove, and why.
struct EraseLeftover {
  std::filesystem::path path;
  std::string why;
  bool read_next = false;  // the file the next start reads as the pilot file
};

// Deletes the pilot's part of the record (what store_roles.h marks Erased: the
// character, journal, notes, last mission and location) and saves, or with
// `delete_everything` all local data: the pilot file and the program's own files in
// its data folder (the location file, the former-places list, the older loose
// files). The record's own copies go too: the
// pilot files it left in the places it was moved from, the temporary files of saves
// cut short and (for the pilot's part) the older loose files that hold it, each only
// while it is exactly what this record left there. What the program set aside stays
// (another pilot's file found where the pilot file was moved, a file that could not
// be read, one that took the pilot file's place), and so does every file in the data
// folder it did not make, but for those of `also_erase` that the player chose by
// name among reset_device_files() when everything goes. A pilot file that could not
// be read stays as it is, and so does anything else at a place the record was moved
// from.
// Only regular files are removed, never a folder or what is in one, nor a lock file.
// The pilot file goes first (its pilot's part rewritten, or the file removed): when
// that fails, nothing else is touched, the record stays as it was in memory and on
// disk, saves go on, and the erase is refused (erase_refusal). Once it went, no save
// from any thread writes the pilot file again. Returns what could not be removed
// (nothing: all gone), or when refused the pilot file with why; what was left is
// kept too for the dialogs (erase_leftovers).
std::vector<EraseLeftover> erase_record(bool delete_everything,
                                        const std::vector<std::filesystem::path>& also_erase = {});
// Why the last erase deleted nothing ("the pilot file /a/pilot.korva could not be
// written: ..."); nothing when it went ahead.
std::optional<std::string> erase_refusal();
// "Nothing was deleted: <why>." for the dialogs.
std::string erase_refusal_text(const std::string& why);
// As before any erase (tests only, with reset_shared_store_for_tests).
void forget_erases_for_tests();
// The files for the player to choose from by name: what the program set aside
// outside its data folder, beside the pilot file and beside the places it was moved
// from; files that took the pilot file's place under a running program, wherever
// they are kept; what stands at a place it was moved from without being the copy
// it left there; and files a failed move kept aside.
std::vector<std::filesystem::path> set_aside_files_elsewhere();
// What RESET DEVICE leaves unless the player ticks it by name, in this order: the
// file at the data folder's pilot.korva when it is not exactly this record's (it is
// not removed, and the next start reads it); set_aside_files_elsewhere() with every
// file set aside in the data folder; every other file there that the program did not
// make (a sync tool's conflict copy, a note of the player's), lock files aside.
// Regular files only (and links among those the program did not make), each kind by
// path. A pilot file that could not be read is none of them: it stays unasked.
struct ResetFile {
  enum class Kind { ReadNext, SetAside, NotTheApps };
  std::filesystem::path path;
  Kind kind = Kind::SetAside;
};
std::vector<ResetFile> reset_device_files();
std::vector<EraseLeftover> erase_leftovers();
// "Still on disk: /a/pilot.korva (permission denied); ..." for the dialogs, with what a
// restart then does; empty for none.
std::string erase_leftovers_text(const std::vector<EraseLeftover>& leftovers);
// Starts the program afresh (after an erase, or once the pilot file can be read).
void restart_now();

// Moves the pilot file: the record (read from the current location first when no
// writer has touched it yet) is saved to `new_path`; only after that save succeeded
// is the location file rewritten, and the old place is remembered with the mark of
// the copy left there (so an erase finds that copy; not a file that could not be
// read). A file already there is this record's own copy only while it is exactly
// the copy it left at a place it was moved from (it is replaced); anything else
// changes nothing unless `replace`: then it is set aside ("<name>.replaced-<UTC
// time>", kept_as) before the record takes its place, and put back under its own
// name when the save there then fails (or, when it cannot be, named and remembered
// for RESET DEVICE). A folder, device or fifo there is never moved: the move is
// refused. A place another running KORVA-DB keeps is refused before anything else.
struct PilotMove {
  bool moved = false;
  bool occupied = false;           // a file is there and `replace` was not given: nothing changed
  std::filesystem::path kept_as;   // the file that was there, set aside (also when the move then failed)
  bool put_back = false;           // it was set aside, the move failed, and it is back under its own name
  std::string why;                 // why it did not move
  std::vector<std::filesystem::path> named;  // the paths `why` names, to be drawn whole
};
// Why a move's folder cannot be made, with what to do: "the folder /ro/new cannot be
// made in /ro: the folder is read-only. Make /ro writable, or choose another folder"
// (`named`: the folder and the one it was to be made in).
std::string move_folder_refusal(const std::filesystem::path& folder, int error,
                                std::vector<std::filesystem::path>* named = nullptr);
PilotMove move_pilot_store_to(const std::filesystem::path& new_path, bool replace);
// The same without replacing anything: true when it moved, otherwise `why` says why.
bool move_pilot_store(const std::filesystem::path& new_path, std::string* why = nullptr);

// What this run made of its own while the pilot file could not be read, where the
// file read again holds something else in the same place.
struct BothChanged {
  enum class What { Note, Pilot, Bio };
  What what = What::Note;
  std::string key;   // Note: its key (mission id, or mission id + "#" + pocket position)
  std::string file;  // Pilot: the pilot's name in the file
  std::string mine;  // Pilot: the pilot imported in this run
};
// Whose version stays where both changed: asked (nothing is taken yet), this run's,
// or the file's.
enum class BothChangedAnswer { Ask, Mine, File };

// This run's own part added to the record read (`read`): what the player's fields
// (store_roles.h) of the run's record (`run`) changed since this run last read or
// wrote the pilot file (`since`; the empty record after an empty start). Notes added,
// changed or removed and journal entries added or removed (removed only where the
// file still holds them as they were), the imported pilot where the file has none,
// the same one or the one this run last read, (the biography entry of the import only
// with its pilot), and every setting chosen in this run: one that differs from
// `since`, or one marked in `chosen` (players_choices_since_stored), which the player
// may have chosen back to what `since` holds (the first hub after an empty start); the
// rest is the file's. What both changed otherwise (a note, another pilot, the
// biography entry) is listed, and taken from `answer`'s side (the file's while asked).
struct CarriedOver {
  Store record;
  std::vector<BothChanged> both_changed;
};
// Entries in `written_here` (journal_entries_written_here) that neither `since` nor
// `run` holds were this run's and are gone from it: the file loses them too.
CarriedOver carry_over(const Store& read, const Store& run, BothChangedAnswer answer, const Store& since,
                       const ChosenFields& chosen = {}, const std::vector<JournalEntry>& written_here = {});
// The same from what this run last read or wrote and chose since
// (players_part_last_stored, players_choices_since_stored).
CarriedOver carry_over(const Store& read, const Store& run, BothChangedAnswer answer);

// Whether the record in a file (`file`) holds what this run wrote of the player's own
// (Role::Own: the pilot, journal and notes) since it first read the pilot file: the
// part last read or written (`written`) carried onto it from that first reading
// (`first`) changes nothing and asks nothing. A file made from `written` holds it; one
// made from `first` by another computer, while this run's saves went on, does not.
bool holds_own_changes(const Store& file, const Store& written, const Store& first);

// What reading the pilot file again gave.
struct ReadAgain {
  bool read = false;     // it read (with both_changed or not_written: nothing was taken, the hold stays)
  bool carried = false;  // this run's own changes were added to it, and written there
  std::vector<BothChanged> both_changed;  // asked: the file stays on hold until the player answers
  std::string not_written;                // why the record with this run's changes could not be written
};
// Reads the pilot file again while it is on hold (it could not be read at start).
// When it reads now, this run's own changes are carried over onto the record read
// (carry_over) and that record is written there first; where both changed and
// `answer` is Ask, nothing is taken and the changes are returned. Then the program
// restarts with the record, or, without `restart` (on the way out), the record stays
// in the slot for the close. Otherwise the status says what was found
// (pilot_file_status). Returns only when it does not restart. `note`: what the
// restart leaves for the next start (kReadHeldNote), kCarriedNote added when this
// run's changes were written into the file.
ReadAgain retry_pilot_file_read(BothChangedAnswer answer = BothChangedAnswer::Ask, bool restart = true,
                                std::string_view note = {});


// What READ IT NOW gave for another save of this record put in the pilot file's
// place under the running window: the record taken (`carried`: with this run's
// changes, written there first), or what both changed (nothing is taken until the
// player says whose), or why nothing was taken.
struct ChangedFileRead {
  bool taken = false;
  bool carried = false;
  std::vector<BothChanged> both_changed;
  std::string not_taken;
  bool gone = false;  // not_taken: the file offered is no longer there as it was
};
// Reads the file at the pilot file's place `path` that was offered (`offered`, found
// while this run's own mark there was `own`) and, where this run changed something
// since its last read or write, carries it onto the record read (carry_over) and
// writes that there (since it first read the pilot file, when the file does not hold
// what this run wrote: holds_own_changes); then the program restarts with it, or, without `restart`, the
// record stays in the slot. Nothing is taken from a file that is no longer exactly the
// one offered (it changed again, or a save of this run kept it aside or replaced it),
// nor while the pilot file is on hold or frozen. The restart tells the next start
// what was done (restart_note).
ChangedFileRead read_changed_pilot_file(const std::filesystem::path& path, const FileMark& offered,
                                        const std::optional<FileMark>& own, BothChangedAnswer answer,
                                        bool restart = true);

// What the restart after read_changed_pilot_file, or after a read again of the file
// on hold that no one pressed for, leaves for the next start (restart_note there):
// which it was, and kCarriedNote after it when this run's changes went into the file.
inline constexpr std::string_view kReadChangedNote = "read-changed";
inline constexpr std::string_view kReadHeldNote = "read-held";
inline constexpr std::string_view kCarriedNote = "-carried";

// The places the pilot file was moved away from, as remembered in the data folder.
inline constexpr const char* kFormerPlacesFileName = "former_pilot_files.txt";
std::vector<std::filesystem::path> former_pilot_places();

// What the deletes call last. The real restart never returns; tests put a function
// here that does (nullptr restores the real one).
using RestartFunction = void (*)();
void set_restart_function(RestartFunction restart);
// What the last restart left for the next start (empty: nothing), whether or not it
// ended the process.
std::string last_restart_note();

}  // namespace korva
