// Starting a background job: the body runs on a detached thread of its own, with
// everything it needs moved in, and no exception ever leaves that thread. When the
// system refuses a thread the body is dropped unrun, which drops its sending end
// too, so the receiver sees the channel close and the job's kind returns to idle.
#pragma once
#include <thread>
#include <utility>

namespace korva {

template <class Body>
bool start_job_thread(Body body) {
  try {
    std::thread([body = std::move(body)]() mutable {
      try {
        body();
      } catch (...) {
        // A job that fails this way just ends; its channel closes.
      }
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace korva
