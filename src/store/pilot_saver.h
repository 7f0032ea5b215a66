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
#include <thread>

#include "store/store_record.h"

namespace korva {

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
  // (the copy reuses the memory of the records written before, so a steady stream
  // of saves allocates little), and wakes the saver; the time it is handed over
  // goes with it. Returns the save's ticket.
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
