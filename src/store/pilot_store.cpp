#include "store/pilot_store.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "store/older_files.h"
#include "store/save_crew.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"

namespace korva {

std::atomic<bool> store_dirty{false};

namespace {

struct SharedStore {
  std::mutex lock;
  std::optional<Store> slot;
  bool frozen = false;  // a delete has begun: nothing may be saved any more
};

SharedStore& shared_store() {
  static SharedStore store;
  return store;
}

// Whether this thread holds the guard (a save here would wait for itself).
thread_local bool holds_store_lock = false;

// The last save's outcome, read by the interface thread, written by any saver.
std::mutex& last_outcome_mutex() {
  static std::mutex m;
  return m;
}
std::optional<SaveOutcome>& last_outcome() {
  static std::optional<SaveOutcome> outcome;
  return outcome;
}

// The empty record, after the unreadable file has been moved out of the way.
Store set_aside_unreadable(const std::filesystem::path& path) {
  set_aside(path, kUnreadableSuffix);
  return Store{};
}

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
// the buffers of the pieces and the file.
struct SaveEngine {
  pid_t owner = ::getpid();
  SaveCrew crew{helper_threads()};
  EnvelopeSealer sealer{static_cast<int>(helper_threads())};
  std::array<std::string, kPieces> pieces;
};

std::mutex save_engine_lock;

// The engine of this process. A child made by fork() has none of its parent's
// threads, so it makes its own and leaves the parent's copy untouched.
SaveEngine& save_engine() {
  static SaveEngine* engine = nullptr;
  if (engine == nullptr || engine->owner != ::getpid()) engine = new SaveEngine;
  return *engine;
}

SaveFault file_fault(AtomicWrite result) {
  switch (result) {
    case AtomicWrite::Done: return SaveFault::None;
    case AtomicWrite::TempFile: return SaveFault::TempFile;
    case AtomicWrite::Rename: return SaveFault::Rename;
  }
  return SaveFault::TempFile;
}

}  // namespace

StoreGuard::StoreGuard() : lock_(shared_store().lock) { holds_store_lock = true; }
StoreGuard::~StoreGuard() { holds_store_lock = false; }

std::optional<Store>& StoreGuard::slot() { return shared_store().slot; }

Store& StoreGuard::record() {
  auto& slot = shared_store().slot;
  if (!slot) slot = load_pilot_store();
  return *slot;
}

void StoreGuard::freeze_pilot_file() { shared_store().frozen = true; }
bool StoreGuard::pilot_file_frozen() const { return shared_store().frozen; }

StoreGuard lock_shared_store() { return StoreGuard(); }

Store load_pilot_file(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  switch (read_whole_file(path, bytes)) {
    case FileRead::Missing: return import_older_files();
    case FileRead::Unreadable: return set_aside_unreadable(path);
    case FileRead::Ok: break;
  }
  StoreKey key;
  if (bytes.size() >= kStoreNonceBytes) build_store_key(key);
  auto opened = open_store_envelope(bytes, key);
  auto* json = std::get_if<std::string>(&opened);
  if (json == nullptr) return set_aside_unreadable(path);
  auto record = read_store_json(*json);
  if (!record) return set_aside_unreadable(path);
  return std::move(*record);
}

Store load_pilot_store() { return load_pilot_file(pilot_store_path()); }

Store load_shared_pilot_store() {
  auto guard = lock_shared_store();
  return guard.record();
}

namespace {

SaveFault encode_and_write(const Store& record, const std::filesystem::path& path) {
  std::lock_guard<std::mutex> hold(save_engine_lock);
  SaveEngine& e = save_engine();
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
  if (!create_private_folders(path.parent_path())) return SaveFault::Folder;
  return file_fault(write_file_atomically(path, temp_store_path(path), bytes));
}

}  // namespace

SaveFault write_pilot_file(const Store& record, const std::filesystem::path& path) {
  const SaveFault fault = encode_and_write(record, path);
  std::lock_guard<std::mutex> outcome_lock(last_outcome_mutex());
  last_outcome() = SaveOutcome{std::chrono::system_clock::now(), fault, save_fault_text(fault), path};
  return fault;
}

void save_pilot_store(bool force) {
  const bool was_dirty = store_dirty.exchange(false, std::memory_order_seq_cst);
  if (!force && !was_dirty) return;
  if (holds_store_lock) {
    // Saving here would wait for our own lock: leave it to the next save.
    store_dirty.store(true, std::memory_order_release);
    return;
  }
  auto guard = lock_shared_store();
  if (!guard.slot() || guard.pilot_file_frozen()) return;
  const std::filesystem::path path = pilot_store_path();
  const SaveFault fault = write_pilot_file(*guard.slot(), path);
  if (fault != SaveFault::None) store_dirty.store(true, std::memory_order_release);
}

std::optional<SaveOutcome> last_save_outcome() {
  std::lock_guard<std::mutex> lock(last_outcome_mutex());
  return last_outcome();
}

std::string save_fault_text(SaveFault fault) {
  switch (fault) {
    case SaveFault::None: return {};
    case SaveFault::Compressor: return "the compressor failed";
    case SaveFault::Folder: return "the folder could not be created";
    case SaveFault::TempFile: return "the temporary file could not be written";
    case SaveFault::Rename: return "the temporary file could not replace the pilot file";
  }
  return "unknown failure";
}

void reset_shared_store_for_tests() {
  {
    std::lock_guard<std::mutex> lock(last_outcome_mutex());
    last_outcome().reset();
  }
  auto guard = lock_shared_store();
  guard.slot().reset();
  shared_store().frozen = false;
  store_dirty.store(false);
}

}  // namespace korva
