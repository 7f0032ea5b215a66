// A value that threads share, behind a lock of its own. The shared ones are made on
// first use and never destroyed (`static auto* x = new Guarded<T>`), so a thread
// still finishing while the process exits may reach them.
#pragma once
#include <mutex>
#include <utility>

namespace korva {

template <class T>
class Guarded {
 public:
  T get() {
    std::lock_guard<std::mutex> hold(lock_);
    return value_;
  }
  void set(T value) {
    std::lock_guard<std::mutex> hold(lock_);
    value_ = std::move(value);
  }
  // Calls `change` with the value under the lock; returns what it returns.
  template <class F>
  auto with(F&& change) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::forward<F>(change)(value_);
  }

 private:
  std::mutex lock_;
  T value_{};
};

}  // namespace korva
