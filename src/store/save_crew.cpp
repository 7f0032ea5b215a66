/*
 * Jobs go out by index: start() publishes a batch under lock_, each helper takes the next index,
 * runs it unlocked and marks it in done_, and wait() sleeps until that mark is set.
 */
#include "store/save_crew.h"

namespace korva {

SaveCrew::SaveCrew(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

SaveCrew::~SaveCrew() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock, so a helper about to sleep cannot miss the wake-up. Jobs not yet taken
    // are dropped.
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void SaveCrew::start(std::size_t count, std::function<void(std::size_t)> job) {
  if (threads_.empty()) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    std::lock_guard<std::mutex> hold(lock_);
    done_.assign(count, 1);
    count_ = next_ = count;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = std::move(job);
    done_.assign(count, 0);
    count_ = count;
    next_ = 0;
  }
  work_ready_.notify_all();
}

void SaveCrew::wait(std::size_t i) {
  std::unique_lock<std::mutex> hold(lock_);
  // An index past the batch returns at once: wait(5) after a batch of 3 never reads outside done_.
  job_done_.wait(hold, [&] { return i >= count_ || done_[i] != 0; });
}

void SaveCrew::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_ready_.wait(hold, [&] { return stopping_ || next_ < count_; });
    if (stopping_) return;
    const std::size_t i = next_++;
    const auto job = job_;  // the batch's job stays while any of its jobs runs
    hold.unlock();
    job(i);
    hold.lock();
    done_[i] = 1;
    job_done_.notify_all();
  }
}

}  // namespace korva
