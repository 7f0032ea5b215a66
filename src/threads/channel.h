// The job channel: an unbounded multi-producer queue from background jobs to the
// interface thread. The receiving end is polled without waiting; it reports a
// message, Empty while some sender is alive, or Closed once every sender is gone
// and everything sent was taken. A send fails once the receiver is gone, which
// tells the job to stop; a job also asks open() before each piece of work, so it
// stops before its next request rather than after its next send.
//
// The receiving end hands out a JobWatch that tells whether any sending end still
// lives, that is whether the job's thread is still running, even after the
// receiving end is dropped: the pump never starts a job while the one it replaces
// is still winding down.
#pragma once
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace korva {

enum class PollState { Message, Empty, Closed };

template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::deque<T> queue;
  int senders = 0;
  bool receiver_alive = true;
  std::weak_ptr<const void> presence;  // held by every sending end
};

// Whether some sending end of a channel still lives.
class JobWatch {
 public:
  JobWatch() = default;
  explicit JobWatch(std::weak_ptr<const void> presence) : presence_(std::move(presence)) {}
  bool running() const { return !presence_.expired(); }

 private:
  std::weak_ptr<const void> presence_;
};

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(std::shared_ptr<ChannelCore<T>> core, std::shared_ptr<const void> presence)
      : core_(std::move(core)), presence_(std::move(presence)) {
    attach();
  }
  Sender(const Sender& other) : core_(other.core_), presence_(other.presence_) { attach(); }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)), presence_(std::move(other.presence_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    std::swap(presence_, other.presence_);
    return *this;
  }
  ~Sender() { detach(); }

  // False when the receiver is gone (or this sender is empty): the job should stop.
  bool send(T value) {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    if (!core_->receiver_alive) return false;
    core_->queue.push_back(std::move(value));
    return true;
  }

  // False once the receiver is gone (or this sender is empty).
  bool open() const {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    return core_->receiver_alive;
  }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  void detach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    --core_->senders;
  }
  std::shared_ptr<ChannelCore<T>> core_;
  std::shared_ptr<const void> presence_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  // Takes the next message into `out` when there is one.
  PollState try_recv(T& out) {
    if (!core_) return PollState::Closed;
    std::lock_guard lock(core_->mutex);
    if (!core_->queue.empty()) {
      out = std::move(core_->queue.front());
      core_->queue.pop_front();
      return PollState::Message;
    }
    return core_->senders > 0 ? PollState::Empty : PollState::Closed;
  }

  JobWatch watch() const {
    if (!core_) return JobWatch();
    std::lock_guard lock(core_->mutex);
    return JobWatch(core_->presence);
  }

 private:
  void release() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
    core_->queue.clear();
  }
  std::shared_ptr<ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<ChannelCore<T>>();
  auto presence = std::make_shared<const char>('\0');
  core->presence = presence;
  return {Sender<T>(core, std::move(presence)), Receiver<T>(core)};
}

}  // namespace korva
