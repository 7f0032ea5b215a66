// The saver thread: the one thread that writes the pilot file for the saves that
// are asked for. Whoever asks only says so, under the store lock, and goes on; the
// saver takes the record from the store itself, copying into its own copy only
// what changed since the record it took before, and encodes, compresses, encrypts
// and writes it. It takes the record by parts, each under a short hold of the store
// lock, so that a writer that comes meanwhile (a keystroke on the interface thread)
// waits for one part, never for the whole record; a record changed between two
// parts is taken again, so what is written is always the record as it stood at one
// moment. Saves asked for while one is being written wait as one: the next record
// taken is the newest, and it stands for all of them. Each write is told when the
// last save it stands for was asked for.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The same work a part at a time: a field, or a run of kJournalRun journal entries.
// `at` says where the copy stands (start from CopyCursor{}); true once the copy is
// the record, provided the record did not change between the parts.
struct CopyCursor {
  std::size_t field = 0;
  std::size_t entry = 0;  // in the journal: the next entry
  bool operator==(const CopyCursor&) const = default;
};
inline constexpr std::size_t kJournalRun = 256;
bool copy_next_part(Store& copy, const Store& record, CopyCursor& at);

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

// Tests only: called on the saver thread between two parts of a take, with the store
// lock let go (where a writer gets in). nullptr: none.
using BetweenPartsHook = void (*)();
void set_between_parts_hook(BetweenPartsHook hook);

class PilotSaver {
 public:
  // `write` does one save of a record; `asked` is when the last save it stands for
  // was asked for (on the steady clock).
  using WriteFunction = void (*)(const Store& record, std::chrono::steady_clock::time_point asked);
  // One part of a take, on the saver thread: `record` is the one in the slot (nullptr:
  // nothing is to be written any more, an erase froze the file) and `let_go` how many
  // times a holder of the store lock has let the record go so far (each of them may
  // have changed it).
  using Part = std::function<void(const Store* record, std::uint64_t let_go)>;
  // Calls `part` under the store lock, once any writer that waits for the lock has
  // had it.
  using VisitFunction = void (*)(const Part& part);
  PilotSaver(WriteFunction write, VisitFunction visit);
  ~PilotSaver();
  PilotSaver(const PilotSaver&) = delete;
  PilotSaver& operator=(const PilotSaver&) = delete;

  // A save of the record is asked for; the caller holds the store lock and `record`
  // is the one in the slot. Nothing is copied here: the saver wakes and takes the
  // record itself (TakeFunction) as it then stands, so every change made before this
  // call is in it, and the saves asked for before it takes one are written as one.
  // Returns the save's ticket. When the saver has stopped, or its thread cannot
  // start, `record` is written here, on the caller.
  std::uint64_t submit(const Store& record);

  // For a thread that holds the store lock and waits for the saves (a move, an erase,
  // a way out): the saver cannot take the record meanwhile, so after the write in
  // flight, what was asked for and not yet taken is written here, from `record` (the
  // one in the slot; nullptr: nothing), under the caller's lock. Afterwards every
  // save asked for so far is written or has failed.
  void write_here(const Store* record);

  // Until every save up to `ticket` is written or has failed (saves written as one
  // count as done together). Never called with the store lock held: write_here.
  void wait_for(std::uint64_t ticket);
  // The last ticket given out (0: none yet).
  std::uint64_t last_ticket();

  // Writes what was asked for, ends the thread and joins it; later saves are
  // written on the caller. Only the process that made the saver joins its thread.
  void stop();

  pid_t owner() const { return owner_; }

 private:
  void run();
  // On the saver thread: what was asked for and not yet taken is taken from the
  // record into the saver's own copy, a part at a time (copy_next_part: only what
  // changed since the record it took before), and is written once it is whole.
  void take_by_parts();

  enum class State {
    Idle,
    Taking,   // the saver thread takes the record, a part at a time
    Writing,  // the saver thread took a record and writes it
  };

  const WriteFunction write_;
  const VisitFunction visit_;
  const pid_t owner_;
  std::mutex lock_;
  std::condition_variable work_;  // the saver waits here for a save to be asked for
  std::condition_variable done_;  // waiters for a ticket, and for the write in flight, wait here
  Store copy_;                    // the record last taken (the saver thread's while it writes)
  State state_ = State::Idle;
  bool wanted_ = false;           // a save was asked for whose record is not yet taken
  std::chrono::steady_clock::time_point last_asked_{};  // when the last save was asked for
  std::uint64_t taken_ticket_ = 0;                       // the last ticket the record taken stands for
  std::chrono::steady_clock::time_point taken_asked_{};
  std::uint64_t asked_ = 0;       // tickets given out
  std::uint64_t finished_ = 0;    // every ticket up to this one is done
  bool running_ = false;          // the thread takes records
  bool stopping_ = false;
  bool stopped_ = false;          // stop() ran: no thread again
  std::thread thread_;
};

}  // namespace korva
