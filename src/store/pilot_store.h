// The pilot store in memory and on disk: the process-wide lock-guarded slot
// `shared_store` with its dirty flag, and the load and save of the pilot file.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "store/store_record.h"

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
  // being deleted and the program restarts).
  void freeze_pilot_file();
  bool pilot_file_frozen() const;

  // Until every save asked for so far is written (or has failed). No save can be
  // asked for while the guard is held, so afterwards the pilot file is this
  // thread's alone until the guard goes: moving and deleting it start here.
  void finish_saves();

 private:
  std::unique_lock<std::mutex> lock_;
};

StoreGuard lock_shared_store();

// Builds a record from the pilot file whatever state it is in; never fails and
// does not touch the slot or the dirty flag. A missing file gives the older files'
// record; a file that is there but cannot be read, decrypted, decompressed or
// parsed gives the empty record and is first renamed aside
// ("<name>.unreadable-<UTC time>") so that no later save destroys it.
Store load_pilot_store();
Store load_pilot_file(const std::filesystem::path& path);

// What the application constructor calls once at start: fills the empty slot from
// the pilot file and returns a copy of the very record in the slot, so the
// application's copy and the shared record come from one read.
Store load_shared_pilot_store();

// Saves the record in the slot to the pilot file atomically, on the saver thread:
// the caller takes a copy of the record under the store lock and returns; the
// saver writes it. With `force` false it saves only when the record is dirty. An
// empty slot saves nothing. Saves are written one at a time in the order they were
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
};

// JSON, compression, encryption and the atomic write of one record to one path,
// with the key built for this write and wiped after it. The work is shared out:
// helper threads write parts of the JSON text at once, the compressor's own
// threads compress it while it is still being written, and the caller only feeds
// the compressor, encrypts and writes; it returns once the file is on disk (or
// the save failed). The record must not change meanwhile: the saver writes its own
// copy, moves and deletes hold the store lock. The outcome is kept as the last
// save's (last_save_outcome).
SaveFault write_pilot_file(const Store& record, const std::filesystem::path& path);

// The outcome of the last save that wrote or tried to write the pilot file: when,
// why it failed (None: written), the reason in words and the path it was for.
struct SaveOutcome {
  std::chrono::system_clock::time_point when{};
  SaveFault fault = SaveFault::None;
  std::string reason;  // empty after a save that wrote the file
  std::filesystem::path path;
};
// The last save's outcome; nothing before the first save of this run.
std::optional<SaveOutcome> last_save_outcome();
// The words for a fault: "the folder could not be created", ...; empty for None.
std::string save_fault_text(SaveFault fault);

// Once the saves asked for are written, empties the slot and clears the dirty flag,
// the freeze and the last outcome (tests only).
void reset_shared_store_for_tests();

}  // namespace korva
