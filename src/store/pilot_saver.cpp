#include "store/pilot_saver.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace korva {

void copy_changes(Store& copy, const Store& record) {
  // Every field by name: a field added to Store and not copied here fails to compile.
  auto& [character, journal, notes, last_mission, location, prices, feeds, kills_now, kills_prev, kills_avg, market,
         log_read, log_dir, web_cache, price_times, price_rounds, record_id, unknown_keys] = copy;
  copy_if_changed(character, record.character);
  copy_if_changed(journal, record.journal);
  copy_if_changed(notes, record.notes);
  copy_if_changed(last_mission, record.last_mission);
  copy_if_changed(location, record.location);
  copy_if_changed(prices, record.prices);
  copy_if_changed(feeds, record.feeds);
  copy_if_changed(kills_now, record.kills_now);
  copy_if_changed(kills_prev, record.kills_prev);
  copy_if_changed(kills_avg, record.kills_avg);
  copy_if_changed(market, record.market);
  copy_if_changed(log_read, record.log_read);
  copy_if_changed(log_dir, record.log_dir);
  copy_if_changed(web_cache, record.web_cache);
  copy_if_changed(price_times, record.price_times);
  copy_if_changed(price_rounds, record.price_rounds);
  copy_if_changed(record_id, record.record_id);
  copy_if_changed(unknown_keys, record.unknown_keys);
}

PilotSaver::PilotSaver(WriteFunction write, TakeFunction take) : write_(write), take_(take), owner_(::getpid()) {}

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

void PilotSaver::take(const Store* record) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!wanted_) return;  // written meanwhile by a thread that held the store lock
  wanted_ = false;
  if (record == nullptr) {
    finished_ = asked_;  // nothing more is written: those saves are done
    hold.unlock();
    done_.notify_all();
    return;
  }
  copy_changes(copy_, *record);
  taken_ticket_ = asked_;
  taken_asked_ = last_asked_;
  // From here the write is in flight: a thread that holds the store lock and waits
  // for the saves waits for it, before it moves or erases the file.
  state_ = State::Writing;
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
    take_(*this);  // the store lock, then take()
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
  // The write in flight needs no store lock: it ends. A saver that waits to take the
  // record waits for the caller's lock, and finds the saves written.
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
