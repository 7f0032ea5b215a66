// Driving the background pump with its real jobs against the local server: a
// small application state, and ticks until every job has ended.
#pragma once
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "feeds/map_feeds.h"
#include "shell/app.h"
#include "shell/pump.h"

namespace korva::test {

// Prices for `type_ids` at Jita, both map feeds due, reading off; built from the
// pilot store's record as the constructor builds it.
inline App small_app(std::vector<std::uint64_t> type_ids, const Store& store = {}) {
  App app;
  app.price_type_ids = std::move(type_ids);
  app.price_outstanding = HashSet<std::uint64_t>(app.price_type_ids.begin(), app.price_type_ids.end());
  app.prices = store.prices;
  app.price_times = store.price_times;
  app.kills_now = store.kills_now;
  app.kills_prev = store.kills_prev;
  app.kills_avg = store.kills_avg;
  for (const FeedSpec& feed : feed_table) {
    const auto it = store.feeds.find(feed.feed_name);
    app.feeds[std::string(feed.feed_name)] = it != store.feeds.end() ? it->second : FeedMap{};
  }
  app.feed_due = initial_feed_due();
  app.next_autosave = 1e12;  // the tests save when they mean to
  return app;
}

inline bool jobs_idle(const App& app) {
  if (app.price_rx || app.kills_rx || !app.feed_rx.empty()) return false;
  if (app.price_job.running() || app.kills_job.running()) return false;
  for (const auto& [name, job] : app.feed_jobs)
    if (job.running()) return false;
  return true;
}

// Ticks at `now` (a tick every few milliseconds, the GUI clock standing still) until
// no job runs; false when one still does after `limit`.
inline bool tick_until_idle(App& app, double now, const JobStarters& jobs,
                            std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  run_background_tick(app, now, jobs);
  for (;;) {
    while (!jobs_idle(app)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      run_background_tick(app, now, jobs);
    }
    // A job that ended during a tick, after that tick looked whether to start the next
    // round, leaves the round to the next tick: idle means a whole tick started nothing.
    run_background_tick(app, now, jobs);
    if (jobs_idle(app)) return true;
  }
}

// Both clocks move a second a tick (the web clock through `clock.advance`), for
// `seconds`; after each tick, ticks at the same instant while jobs run, at most
// `settle` of them. The requests themselves are real and take what they take (well
// under a second against the local server).
template <class WebClock>
void run_simulated(App& app, WebClock& clock, double& gui, double seconds, const JobStarters& jobs, int settle = 40) {
  for (const double end = gui + seconds; gui < end; gui += 1.0) {
    clock.advance(1.0);
    run_background_tick(app, gui, jobs);
    for (int i = 0; i < settle && !jobs_idle(app); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      run_background_tick(app, gui, jobs);
    }
  }
}

}  // namespace korva::test
