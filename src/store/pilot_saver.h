// The saver thread: the one thread that writes the pilot file for the saves that
// are asked for. Whoever asks hands over a copy of the record and goes on; the
// saver encodes, compresses, encrypts and writes it. Saves asked for while one is
// being written wait as one: the newest record takes the place of the one waiting,
// so at most one save waits behind the one in flight and it writes the newest
// record. Each write is told when its record was handed over: for a write that
// stands for several asks, the latest of them.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "store/store_record.h"

namespace korva {

// Makes `copy` equal to `record`, copying only what differs: the fields, list
// entries and map entries that are the same already are compared and left, so the
// save after a keystroke copies the one entry typed in, not the whole journal, and
// the memory of the copy is reused.
void copy_changes(Store& copy, const Store& record);

// The same, for one value: compared, and copied only when it differs. A list is
// taken entry by entry; a map whose keys stand in the same order as the other's (one
// copied from the other keeps that order until either changes) entry by entry,
// otherwise copied whole, so the copy always visits its entries in the record's
// order and two saves of one record write the same text.
template <class T>
void copy_if_changed(T& to, const T& from) {
  if (!(to == from)) to = from;
}
template <class T>
void copy_if_changed(std::vector<T>& to, const std::vector<T>& from) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (to != from) to = from;
  } else {
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) copy_if_changed(to[i], from[i]);
  }
}
template <class K, class V>
void copy_if_changed(HashMap<K, V>& to, const HashMap<K, V>& from) {
  if (to.size() == from.size()) {
    auto t = to.begin();
    auto f = from.begin();
    for (; f != from.end() && t->first == f->first; ++t, ++f) copy_if_changed(t->second, f->second);
    if (f == from.end()) return;
  }
  to = from;
}

class PilotSaver {
 public:
  // `write` does one save of a record, on the saver thread; `asked` is when that
  // record was handed over (on the steady clock).
  using WriteFunction = void (*)(const Store& record, std::chrono::steady_clock::time_point asked);
  explicit PilotSaver(WriteFunction write);
  ~PilotSaver();
  PilotSaver(const PilotSaver&) = delete;
  PilotSaver& operator=(const PilotSaver&) = delete;

  // Copies the record into the waiting place, replacing a record that waits there
  // (copy_changes over the record written before: only what changed since is
  // copied, into memory already there), and wakes the saver; the time it is handed
  // over goes with it. Returns the save's ticket.
  // Callers ask in the order of their records (they hold the store lock), so a
  // later ticket always carries a newer record. When the saver has stopped, or its
  // thread cannot start, the record is written here, on the caller.
  std::uint64_t submit(const Store& record);

  // Until every save up to `ticket` is written or has failed (a save replaced by a
  // newer one counts as done when the newer one is).
  void wait_for(std::uint64_t ticket);
  // The last ticket given out (0: none yet).
  std::uint64_t last_ticket();

  // Writes what waits, ends the thread and joins it; later saves are written on the
  // caller. Only the process that made the saver joins its thread.
  void stop();

  pid_t owner() const { return owner_; }

 private:
  void run();

  const WriteFunction write_;
  const pid_t owner_;
  std::mutex lock_;
  std::condition_variable work_;  // the saver waits here for a record
  std::condition_variable done_;  // waiters for a ticket wait here
  Store waiting_;                 // the newest record not yet taken by the saver
  Store writing_;                 // the record being written (saver thread only)
  std::chrono::steady_clock::time_point waiting_asked_{};  // when the waiting record was handed over
  bool has_waiting_ = false;
  std::uint64_t asked_ = 0;       // tickets given out
  std::uint64_t finished_ = 0;    // every ticket up to this one is done
  bool running_ = false;          // the thread takes records
  bool stopping_ = false;
  bool stopped_ = false;          // stop() ran: no thread again
  std::thread thread_;
};

}  // namespace korva
