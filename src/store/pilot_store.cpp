#include "store/pilot_store.h"

#include <string_view>
#include <vector>

#include "store/older_files.h"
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

// The empty record, after the unreadable file has been moved out of the way.
Store set_aside_unreadable(const std::filesystem::path& path) {
  set_aside(path, kUnreadableSuffix);
  return Store{};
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

bool write_pilot_file(const Store& record, const std::filesystem::path& path) {
  const std::string json = write_store_json(record);
  StoreKey key;
  build_store_key(key);
  const auto bytes = seal_store_envelope(json, key);
  if (bytes.empty()) return false;
  create_private_folders(path.parent_path());
  return write_file_atomically(path, temp_store_path(path), bytes);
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
  if (!write_pilot_file(*guard.slot(), pilot_store_path())) store_dirty.store(true, std::memory_order_release);
}

void reset_shared_store_for_tests() {
  auto guard = lock_shared_store();
  guard.slot().reset();
  shared_store().frozen = false;
  store_dirty.store(false);
}

}  // namespace korva
