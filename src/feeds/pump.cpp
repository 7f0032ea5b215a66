#include "feeds/pump.h"

#include "database/unicode_text.h"
#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "feeds/price_sweep.h"
#include "map/fw_owners.h"
#include "shell/app.h"
#include "shell/widgets/clock_text.h"
#include "store/pilot_store.h"
#include "store/store_operations.h"

namespace korva {
namespace {

void start_price_sweep(App& app, double now, const JobStarters& jobs) {
  if (app.price_rx || now < app.next_price_sweep) return;
  app.next_price_sweep = now + price_sweep_period;
  // Each sweep counts into a counter of its own, so a sweep dropped by a hub change
  // can never move the new sweep's gauge.
  app.price_progress = make_price_progress();
  auto [tx, rx] = make_channel<PriceBatch>();
  app.price_rx.emplace(std::move(rx));
  app.price_batches_received = 0;
  jobs.price(app.price_type_ids, trade_hub(app.market_hub).region_id, std::move(tx), app.price_progress);
}

void take_prices(App& app, const JobStarters& jobs) {
  if (!app.price_rx) return;
  bool arrived = false;
  PriceBatch batch;
  for (;;) {
    const PollState state = app.price_rx->try_recv(batch);
    if (state == PollState::Message) {
      for (const auto& [type_id, price] : batch.prices) app.prices[type_id] = price;
      arrived = true;
      ++app.price_batches_received;
      continue;
    }
    if (arrived) store_set_prices(app.prices);
    if (state == PollState::Closed) {
      app.price_rx.reset();
      // A sweep that priced nothing is no fresh sweep: its stamp stays as it was.
      if (app.price_batches_received > 0) app.prices_status = jobs.now_stamp();
    }
    return;
  }
}

void start_kills_sweep(App& app, double now, const JobStarters& jobs) {
  if (app.kills_rx || now < app.next_kills_sweep) return;
  app.next_kills_sweep = now + kills_sweep_period;
  auto [tx, rx] = make_channel<KillsOutcome>();
  app.kills_rx.emplace(std::move(rx));
  jobs.kills(std::move(tx));
}

void merge_kills(App& app, KillCountsMap counts, const JobStarters& jobs) {
  app.kills_prev = std::move(app.kills_now);
  app.kills_now = std::move(counts);
  for (const auto& [system_id, kills] : app.kills_now) {
    KillAverage& avg = app.kills_avg[system_id];
    const std::uint32_t n = avg.samples;
    const std::uint32_t k = kills.ship_kills + kills.pod_kills;
    avg.mean = (static_cast<double>(n) * avg.mean + static_cast<double>(k)) / (static_cast<double>(n) + 1.0);
    avg.samples = n + 1;
  }
  update_shared_store([&](Store& store) {
    store.kills_now = app.kills_now;
    store.kills_prev = app.kills_prev;
    store.kills_avg = app.kills_avg;
  });
  save_pilot_store(true);
  app.kills_status = jobs.now_stamp();
}

void take_kills(App& app, const JobStarters& jobs) {
  if (!app.kills_rx) return;
  KillsOutcome outcome;
  switch (app.kills_rx->try_recv(outcome)) {
    case PollState::Empty: return;
    case PollState::Closed: app.kills_rx.reset(); return;
    case PollState::Message:
      app.kills_rx.reset();
      if (outcome.ok) merge_kills(app, std::move(outcome.kills), jobs);
      return;
  }
}

void start_or_stop_follower(App& app, const JobStarters& jobs) {
  const bool wanted = app.log_read && !app.log_dir.empty();
  if (!wanted || (app.log_rx && app.log_follow_dir != app.log_dir)) {
    if (app.log_rx) stop_log_follower(app);
    if (!wanted) return;
  }
  if (app.log_rx) return;
  ChatLogFollower follower = jobs.follower(app.log_dir);
  app.log_rx.emplace(std::move(follower.updates));
  app.log_stop = std::move(follower.stop);
  app.log_follow_dir = follower.folder;
}

std::optional<std::uint64_t> resolve_system(const App& app, const std::string& name) {
  const auto it = app.system_ids_by_name.find(to_lower(name));
  if (it == app.system_ids_by_name.end()) return std::nullopt;
  return it->second;
}

void take_system_names(App& app) {
  bool arrived = false;
  if (app.log_rx) {
    SystemNameUpdate update;
    while (app.log_rx->try_recv(update) == PollState::Message) {
      app.location = std::move(update.name);
      arrived = true;
    }
  }
  if (!arrived) {
    // A name read before the map knew it, or the stored location at start.
    if (!app.pilot_system && !app.location.empty()) {
      app.pilot_system = resolve_system(app, app.location);
      app.pilot_travel = 1.0f;
    }
    return;
  }
  const std::optional<std::uint64_t> old = app.pilot_system;
  app.pilot_system = resolve_system(app, app.location);
  update_shared_store([&](Store& store) { store.location = app.location; });
  if (old && app.pilot_system && *old != *app.pilot_system) {
    app.previous_pilot_system = old;
    app.pilot_travel = 0.0f;
  } else {
    app.previous_pilot_system.reset();
    app.pilot_travel = 1.0f;
  }
  if (app.pilot_system && app.follow_pilot) app.centre_on_pilot = true;
}

void autosave(App& app, double now) {
  if (now < app.next_autosave) return;
  app.next_autosave = now + autosave_period;
  save_pilot_store(false);
}

void pump_feed(App& app, double now, const FeedSpec& spec, const JobStarters& jobs) {
  const std::string name(spec.feed_name);
  auto rx = app.feed_rx.find(name);
  if (rx == app.feed_rx.end()) {
    const auto due = app.feed_due.find(name);
    if (now >= (due == app.feed_due.end() ? 0.0 : due->second)) {
      app.feed_due[name] = now + spec.period_secs;
      auto [tx, receiver] = make_channel<FeedOutcome>();
      rx = app.feed_rx.emplace(name, std::move(receiver)).first;
      jobs.feed(spec, std::move(tx));
    }
  }
  if (rx == app.feed_rx.end()) return;
  FeedOutcome outcome;
  const PollState state = rx->second.try_recv(outcome);
  if (state == PollState::Empty) return;
  app.feed_rx.erase(rx);
  if (state == PollState::Message && outcome.ok) {
    app.feeds[name] = std::move(outcome.map);
    app.feeds_status = jobs.now_stamp();
    app.feed_status[name] = app.feeds_status;
    recompute_fw_owners(app);
  }
}

}  // namespace

JobStarters real_job_starters() {
  JobStarters jobs;
  jobs.price = [](std::vector<std::uint64_t> ids, std::uint64_t region, Sender<PriceBatch> tx, PriceProgress p) {
    spawn_price_sweep(std::move(ids), region, std::move(tx), std::move(p));
  };
  jobs.kills = [](Sender<KillsOutcome> tx) { spawn_kills_sweep(std::move(tx)); };
  jobs.follower = [](std::string folder) { return start_chat_log_follower(std::move(folder)); };
  jobs.feed = [](FeedSpec spec, Sender<FeedOutcome> tx) { spawn_feed_sweep(spec, std::move(tx)); };
  jobs.now_stamp = [] { return format_now_stamp(); };
  return jobs;
}

void stop_log_follower(App& app) {
  if (app.log_stop) app.log_stop->raise();
  app.log_rx.reset();
  app.log_stop.reset();
  app.log_follow_dir.clear();
  app.pilot_system.reset();
  app.location.clear();
}

void run_background_tick(App& app, double now, const JobStarters& jobs) {
  start_price_sweep(app, now, jobs);
  take_prices(app, jobs);
  start_kills_sweep(app, now, jobs);
  take_kills(app, jobs);
  start_or_stop_follower(app, jobs);
  take_system_names(app);
  autosave(app, now);
  for (const FeedSpec& spec : feed_table) pump_feed(app, now, spec, jobs);
}

void pump_background_jobs(App& app, double now) {
  static const JobStarters jobs = real_job_starters();
  run_background_tick(app, now, jobs);
}

}  // namespace korva
