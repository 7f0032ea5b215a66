// One process at a time on the program's local data: this process's locks on the
// data folder and on the pilot file itself, wherever it lies (in the data folder
// too): on the file's name in the folder a link leads to (a lock on that folder, so
// a sync tool that renames files in it cannot take it away) and on "<file>.lock"
// beside it (which older versions lock). They are held until the process ends (or
// lets go of them to restart), so a second start on the same data, or on the same
// pilot file through another data folder or a link, is refused instead of writing
// over this one's saves; and every write of the pilot file takes the lock of the
// file it actually writes first, and finds that lock still on what its path names.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/instance_lock.h"
#include "store/pilot_store.h"

namespace korva {

inline constexpr const char* kDataFolderLockName = "korva-db.lock";
// Why a move onto a pilot file another running KORVA-DB keeps is refused.
inline constexpr const char* kPlaceInUse = "another KORVA-DB is running with the pilot file there";

enum class Claim {
  Claimed,   // this process holds the data (again, when it already did)
  InUse,     // another process holds it
  Unlocked,  // no lock could be had (a data folder this user cannot read, ...): the run
             // goes on, and no save writes the pilot file until a lock is taken
};

struct StoreClaim {
  Claim result = Claim::Unlocked;
  std::filesystem::path pilot_path;  // the pilot file claimed, or the one in use
  pid_t holder = 0;                  // InUse: the other process, 0 when unknown
  LockedObject held;                 // InUse: what the other process holds the lock on
  std::filesystem::path held_path;   // InUse: the file or folder locked
  bool holder_is_us = false;         // InUse: the holder runs this very program
  LockRefusal unlocked;              // Unlocked: why, in words
};

// Takes the locks for the data folder and the pilot file that the location file now
// names. The data folder's lock is on the folder itself (it needs only that the
// folder can be read) and, when the file can be opened, on its lock file too (which
// older versions lock). The pilot file's folder (where its link leads) is made when
// missing, as a save would make it, before its locks are taken, but never at a
// place the player chose (a drive not connected): there no lock is taken until a
// save makes the folder, after the player started afresh there; no
// lock is taken where no pilot file can be kept (not_a_pilot_place: nothing is ever
// written there). Leftover temporary files of earlier saves beside the pilot file
// go once the locks are held (no other process can be writing them). When it ends
// Unlocked, saves are held (SaveFault::NoLock) until a later claim, which each save
// tries first, takes the locks.
StoreClaim claim_local_data();
// Why the last claim could not lock the local data; nothing while it is held.
std::optional<LockRefusal> local_data_unlocked();
// Whether this process may change the local data on disk: true unless the last claim
// ended Unlocked and the locks still cannot be had (tried again here).
bool local_data_writable();

// Before the pilot file is saved at `pilot_path`: takes the lock for that file. False
// when another process holds it (`why` says so); the locks held before stay.
bool claim_pilot_place(const std::filesystem::path& pilot_path, std::string* why);
// Whether another process holds the lock of the pilot file at `pilot_path` now;
// nothing is made or kept (before a move asks the player anything).
bool pilot_place_in_use(const std::filesystem::path& pilot_path);
// After a move, whether it worked or not: keeps the lock of the place the pilot file
// now has (`pilot_path`) and lets go of the other. A run held for want of a lock
// claims again here, so its notice goes once the move had the lock.
void settle_pilot_place(const std::filesystem::path& pilot_path);

// Why `what` ("the data folder", "the pilot file's folder") cannot be made at
// `folder`, naming the nearest folder there is above it (`parent`), where the cause
// lies: "the data folder /ro/new cannot be made in /ro: the folder is read-only".
LockRefusal folder_not_made(std::string_view what, const std::filesystem::path& folder,
                            const std::filesystem::path& parent, int error, bool data_folder);
// The nearest folder above `folder` that exists (links followed); "/" at worst.
std::filesystem::path nearest_existing_folder(const std::filesystem::path& folder);

// Lets go of every lock: only right before this process starts its successor.
void release_local_data();

// The line a second start shows: "KORVA-DB is already running with the pilot file
// /path/pilot.korva (process 1234). ..."; when the lock's holder is another
// program, that program and the file it holds locked, never called KORVA-DB.
std::string already_running_text(const StoreClaim& claim);

}  // namespace korva
