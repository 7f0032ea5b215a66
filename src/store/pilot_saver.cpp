#include "store/pilot_saver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace korva {
namespace {

// How many times a take by parts begins again, for a record changed between its
// parts, before the record is taken in one hold: a writer that keeps coming between
// the parts (a feed writing batch after batch) must not hold the save off for good.
constexpr int kPassesByParts = 4;

// The parts of copy_next_part besides the journal's runs: its cases below.
constexpr std::size_t kFieldParts = 12;

std::atomic<BetweenPartsHook> between_parts_hook{nullptr};

}  // namespace

bool copy_next_part(Store& copy, const Store& record, CopyCursor& at) {
  // Every field by name: a field added to Store and not copied here fails to compile.
  auto& [character, journal, notes, last_mission, location, prices, feeds, kills_now, kills_prev, kills_avg, market,
         log_read, log_dir, web_cache, price_times, price_rounds, record_id, unknown_keys] = copy;
  switch (at.field) {
    case 0: copy_if_changed(character, record.character); break;
    case 1: {
      // Runs of entries: a journal of thousands is the one part of the record that
      // grows without bound.
      journal.resize(record.journal.size());
      const std::size_t end = std::min(record.journal.size(), at.entry + kJournalRun);
      for (std::size_t i = at.entry; i < end; ++i) copy_if_changed(journal[i], record.journal[i]);
      at.entry = end;
      if (end < record.journal.size()) return false;
      break;
    }
    case 2: copy_if_changed(notes, record.notes); break;
    case 3:
      copy_if_changed(last_mission, record.last_mission);
      copy_if_changed(location, record.location);
      copy_if_changed(market, record.market);
      copy_if_changed(log_read, record.log_read);
      copy_if_changed(log_dir, record.log_dir);
      copy_if_changed(record_id, record.record_id);
      copy_if_changed(unknown_keys, record.unknown_keys);
      break;
    case 4: copy_if_changed(prices, record.prices); break;
    case 5: copy_if_changed(feeds, record.feeds); break;
    case 6: copy_if_changed(kills_now, record.kills_now); break;
    case 7: copy_if_changed(kills_prev, record.kills_prev); break;
    case 8: copy_if_changed(kills_avg, record.kills_avg); break;
    case 9: copy_if_changed(web_cache, record.web_cache); break;
    case 10: copy_if_changed(price_times, record.price_times); break;
    case 11: copy_if_changed(price_rounds, record.price_rounds); break;
    default: return true;
  }
  at = {.field = at.field + 1};
  return at.field == kFieldParts;
}

void copy_changes(Store& copy, const Store& record) {
  CopyCursor at;
  while (!copy_next_part(copy, record, at)) {
  }
}

void set_between_parts_hook(BetweenPartsHook hook) { between_parts_hook.store(hook); }

PilotSaver::PilotSaver(WriteFunction write, VisitFunction visit) : write_(write), visit_(visit), owner_(::getpid()) {}

PilotSaver::~PilotSaver() { stop(); }

std::uint64_t PilotSaver::submit(const Store& record) {
  // The caller holds the store lock, so the record is as it was at this moment.
  const auto asked = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> hold(lock_);
  const std::uint64_t ticket = ++asked_;
  if (!running_ && !stopping_ && !stopped_) {
    try {
      thread_ = std::thread([this] { run(); });
      running_ = true;
    } catch (const std::system_error&) {
      // No thread to be had: this save is written here, and the next one tries again.
    }
  }
  if (running_) {
    wanted_ = true;
    last_asked_ = asked;
    hold.unlock();
    work_.notify_one();
    return ticket;
  }
  hold.unlock();
  write_(record, asked);
  hold.lock();
  finished_ = std::max(finished_, ticket);
  hold.unlock();
  done_.notify_all();
  return ticket;
}

void PilotSaver::take_by_parts() {
  CopyCursor at;
  std::uint64_t since = 0;  // the record's let-go count when this pass began
  int passes = 0;
  for (bool over = false; !over;) {
    if (at != CopyCursor{})
      if (const BetweenPartsHook hook = between_parts_hook.load()) hook();
    visit_([&](const Store* record, std::uint64_t let_go) {
      std::lock_guard<std::mutex> hold(lock_);
      over = true;
      if (!wanted_) return;  // written meanwhile by a thread that held the store lock
      if (record == nullptr) {
        wanted_ = false;
        finished_ = asked_;  // nothing more is written: those saves are done
        return;
      }
      // Let go and taken again since the pass began: the parts copied so far may be
      // of another record than the rest would be. The pass begins again (copying
      // only what changed meanwhile).
      if (at != CopyCursor{} && let_go != since) {
        at = {};
        ++passes;
      }
      if (at == CopyCursor{}) since = let_go;
      bool whole = true;
      if (passes < kPassesByParts) {
        whole = copy_next_part(copy_, *record, at);
      } else {
        copy_changes(copy_, *record);
      }
      if (!whole) {
        over = false;
        return;
      }
      // Every part copied from the record as it stood since the pass began, with
      // every save asked for by then (each ask holds the store lock).
      wanted_ = false;
      taken_ticket_ = asked_;
      taken_asked_ = last_asked_;
      // From here the write is in flight: a thread that holds the store lock and
      // waits for the saves waits for it, before it moves or erases the file.
      state_ = State::Writing;
    });
  }
}

void PilotSaver::run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_.wait(hold, [this] { return wanted_ || stopping_; });
    if (!wanted_) {
      running_ = false;  // from here saves are written by whoever asks for them
      return;
    }
    state_ = State::Taking;
    hold.unlock();
    take_by_parts();
    hold.lock();
    if (state_ == State::Writing) {
      const std::uint64_t ticket = taken_ticket_;
      const auto asked = taken_asked_;
      hold.unlock();
      write_(copy_, asked);
      hold.lock();
      finished_ = std::max(finished_, ticket);
    }
    state_ = State::Idle;
    done_.notify_all();
  }
}

void PilotSaver::write_here(const Store* record) {
  std::unique_lock<std::mutex> hold(lock_);
  // The write in flight needs no store lock: it ends. A saver taking the record
  // waits for the caller's lock for its next part, and finds the saves written.
  done_.wait(hold, [this] { return state_ != State::Writing; });
  if (!wanted_) return;
  wanted_ = false;
  const std::uint64_t ticket = asked_;
  const auto asked = last_asked_;
  if (record != nullptr) {
    hold.unlock();
    write_(*record, asked);
    hold.lock();
  }
  finished_ = std::max(finished_, ticket);
  hold.unlock();
  done_.notify_all();
}

void PilotSaver::wait_for(std::uint64_t ticket) {
  std::unique_lock<std::mutex> hold(lock_);
  done_.wait(hold, [&] { return finished_ >= ticket; });
}

std::uint64_t PilotSaver::last_ticket() {
  std::lock_guard<std::mutex> hold(lock_);
  return asked_;
}

void PilotSaver::stop() {
  // A child made by fork() has none of its parent's threads: it leaves the parent's
  // saver alone (and makes its own).
  if (owner_ != ::getpid()) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_ || stopping_) return;
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) {
    if (thread_.get_id() != std::this_thread::get_id()) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  stopped_ = true;
  running_ = false;
}

}  // namespace korva
