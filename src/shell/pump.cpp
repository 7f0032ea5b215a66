#include "shell/pump.h"

#include <algorithm>

#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "feeds/price_sweep.h"
#include "json/unicode_text.h"
#include "map_data/fw_owners.h"
#include "shell/app.h"
#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "ui/clock_text.h"
#include "web/web_cache.h"
#include "web/web_clock.h"

namespace korva {
namespace {

// While the PILOT FILE CHANGED box waits for the player's answer, nothing saves by
// itself: a save of a change of the player's would keep the file offered aside and
// take the answer out of the player's hands (a save that failed, on a full disk say,
// leaves such a change waiting). What the player does meanwhile saves as always.
bool saves_wait_for_answer(const App& app) { return app.changed_file.has_value(); }

// Seconds from now until the error gate opens (0 when it is open).
double gate_wait(double held_until) { return std::max(held_until - web_now(), 0.0); }

// How long an answer that stayed good until `expires` (web clock) is good from now.
double fresh_for(double expires) { return expires > 0 ? expires - web_now() : 0.0; }

// A round of an hourly feed got no answer: it failed, or the client waits (nothing
// failed). When it is tried again, and the card's account.
double hourly_round_missed(SweepSchedule& schedule, double now, double held_until, WebWait wait, WebTls tls) {
  const double due = wait != WebWait::None ? round_waited(schedule, now, gate_wait(held_until), wait)
                                           : round_failed(schedule, now, gate_wait(held_until));
  schedule.tls = tls;
  schedule.failed_at = web_now();
  schedule.retry_at = schedule.failed_at + (due - now);
  return due;
}

// The stamp of an answer the data stands on: its own time when known.
std::string stamp_of(const JobStarters& jobs, double web_time) {
  return web_time > 0 && jobs.stamp_at ? jobs.stamp_at(web_time) : jobs.now_stamp();
}

void start_price_sweep(App& app, double now, const JobStarters& jobs) {
  if (app.price_rx || app.price_job.running() || now < app.next_price_sweep) return;
  // A round after a failed one asks only what failed, unless the regular round is due.
  const bool retry = !app.price_retry_ids.empty() && now < app.price_schedule.cycle_due;
  std::vector<std::uint64_t> ids = retry ? std::move(app.price_retry_ids) : app.price_type_ids;
  app.price_retry_ids.clear();
  app.next_price_sweep =
      retry ? app.price_schedule.cycle_due : start_regular_round(app.price_schedule, now, price_sweep_period);
  // Each sweep counts into a counter of its own, so a sweep dropped by a hub change
  // can never move the new sweep's gauge.
  app.price_progress = make_price_progress();
  app.price_outstanding = HashSet<std::uint64_t>(ids.begin(), ids.end());
  app.price_round_failed.clear();
  app.price_round_size = ids.size();
  app.price_round_end.reset();
  auto [tx, rx] = make_channel<PriceBatch>();
  app.price_job = rx.watch();
  app.price_rx.emplace(std::move(rx));
  jobs.price(std::move(ids), trade_hub(app.market_hub).region_id, std::move(tx), app.price_progress);
}

// A restart stood on the stored prices: they are those of the round that ended at
// `end.stood_on`, asked again once that round is a period old (not before its
// answer's Expires).
void stand_on_stored_prices(App& app, double now, const SweepEnd& end, const JobStarters& jobs) {
  PriceRoundReport& report = app.price_report;
  report.state = PriceRoundState::Standing;
  report.stood_on = end.stood_on;
  const double fresh_for = std::max(end.stood_on + price_sweep_period, end.stands_until) - web_now();
  app.next_price_sweep = round_answered(app.price_schedule, now, fresh_for);
  report.retry_at = web_now() + (app.next_price_sweep - now);
  app.prices_status = stamp_of(jobs, end.stood_on);
}

// The round's channel closed: what it came to, and when prices are asked again.
void end_price_round(App& app, double now, const JobStarters& jobs) {
  // A thread that ended without its last batch did not finish its round.
  const SweepEnd end = app.price_round_end.value_or(SweepEnd{.cut_short = true});
  std::vector<std::uint64_t> failed;
  std::size_t priced = 0;
  for (const std::uint64_t type_id : app.price_type_ids) {
    if (app.price_round_failed.count(type_id) || app.price_outstanding.count(type_id)) {
      failed.push_back(type_id);
    } else if (app.prices.count(type_id)) {
      ++priced;
    }
  }
  PriceRoundReport& report = app.price_report;
  report = PriceRoundReport{};
  report.total = app.price_type_ids.size();
  report.priced = priced;
  report.failed = failed.size();
  report.tls = end.tls;
  report.book_not_whole = end.book_not_whole;
  report.named_too_few = end.named_too_few;
  report.book_changed = end.book_changed;
  report.named_pages = end.named_pages;
  report.missing_page = end.missing_page;
  report.short_book = end.short_book;
  report.skipped_orders = end.skipped_orders;
  // What the round never asked failed with it, until an answer comes.
  app.price_failed.insert(failed.begin(), failed.end());
  const bool waited = end.cut_short && end.wait != WebWait::None;
  // A round in which a page or a type failed is no sweep, whatever else it brought.
  const bool failed_round =
      end.cut_short || !failed.empty() || end.book_not_whole || end.book_changed != BookChange::None || end.short_book;
  if (end.stood_on > 0 && !end.cut_short && failed.empty()) {
    stand_on_stored_prices(app, now, end, jobs);
  } else if (waited) {
    app.next_price_sweep = round_waited(app.price_schedule, now, gate_wait(end.held_until), end.wait);
    report.retry_at = web_now() + (app.next_price_sweep - now);
    app.price_retry_ids = std::move(failed);
  } else if (failed_round) {
    // A retry while page 1's answer is good would ask nothing: not before just after
    // its Expires, nor later than the next regular round.
    double not_before = gate_wait(end.held_until);
    if (end.page_one_good_until > 0)
      not_before = std::max(not_before, std::min(fresh_for(end.page_one_good_until) + answer_expiry_slack,
                                                 app.price_schedule.cycle_due - now));
    app.next_price_sweep = round_failed(app.price_schedule, now, not_before);
    report.retry_at = web_now() + (app.next_price_sweep - now);
    if (end.short_book) report.soonest_retry = web_now() + not_before;
    app.price_retry_ids = std::move(failed);
  } else {
    app.next_price_sweep = round_succeeded(app.price_schedule);
  }
  if (report.state == PriceRoundState::Standing) {
    // Said above.
  } else if (waited) {
    report.state = PriceRoundState::Waiting;
    report.wait = end.wait;
  } else if (failed_round) {
    report.state = PriceRoundState::Failed;
    report.failed_at = web_now();
  } else {
    report.state = report.failed == 0 && priced == report.total ? PriceRoundState::AllPriced : PriceRoundState::Partial;
    // Only a round that went through to its end is a sweep to stamp.
    app.prices_status = jobs.now_stamp();
  }
  // The prices shown are still those held from before this run: their stamp is the
  // time they were last confirmed.
  if (app.prices_status.empty()) {
    double newest = 0;
    for (const auto& [type_id, time] : app.price_times) newest = std::max(newest, time);
    if (newest > 0) app.prices_status = stamp_of(jobs, newest);
  }
  app.price_outstanding.clear();
  app.price_round_failed.clear();
  app.price_round_end.reset();
}

// The batches go into App only: the sweep stored each one (prices, times, the
// pages' entries) before it sent it, so the stored prices are written in one place,
// with the answers they stand on.
void take_prices(App& app, double now, const JobStarters& jobs) {
  if (!app.price_rx) return;
  PriceBatch batch;
  for (;;) {
    const PollState state = app.price_rx->try_recv(batch);
    if (state == PollState::Message) {
      for (const auto& [type_id, price] : batch.prices) app.prices[type_id] = price;
      for (const auto& [type_id, time] : batch.confirmed) app.price_times[type_id] = time;
      for (const std::uint64_t type_id : batch.unpriced) {
        app.prices.erase(type_id);
        app.price_times.erase(type_id);
      }
      for (const std::uint64_t type_id : batch.settled) {
        app.price_outstanding.erase(type_id);
        app.price_failed.erase(type_id);
      }
      for (const std::uint64_t type_id : batch.failed) {
        app.price_outstanding.erase(type_id);
        app.price_round_failed.insert(type_id);
        app.price_failed.insert(type_id);
      }
      if (batch.end) app.price_round_end = batch.end;
      continue;
    }
    if (state == PollState::Closed) {
      app.price_rx.reset();
      end_price_round(app, now, jobs);
    }
    return;
  }
}

void start_kills_sweep(App& app, double now, const JobStarters& jobs) {
  if (app.kills_rx || app.kills_job.running() || now < app.next_kills_sweep) return;
  app.next_kills_sweep = start_round(app.kills_schedule, now, kills_sweep_period);
  auto [tx, rx] = make_channel<KillsOutcome>();
  app.kills_job = rx.watch();
  app.kills_rx.emplace(std::move(rx));
  jobs.kills(std::move(tx));
}

void merge_kills(App& app, KillsOutcome outcome, const JobStarters& jobs) {
  app.kills_prev = std::move(app.kills_now);
  app.kills_now = std::move(outcome.kills);
  fold_kills_hour(app.kills_avg, app.kills_now);
  update_shared_store([&](Store& store) {
    store.kills_now = app.kills_now;
    store.kills_prev = app.kills_prev;
    store.kills_avg = app.kills_avg;
    if (outcome.cache) store.web_cache[outcome.url] = *outcome.cache;
  });
  if (!saves_wait_for_answer(app)) save_pilot_store(true);
  app.kills_status = jobs.now_stamp();
}

// The held kills still stand: nothing to fold in; the answer's entry is kept when
// it is new (a 304), and the stamp is the answer's own time.
void keep_kills(App& app, const KillsOutcome& outcome, const JobStarters& jobs) {
  if (!outcome.cache) return;
  {
    StoreGuard guard = lock_shared_store();
    WebCacheMap& cache = guard.record().web_cache;
    const auto it = cache.find(outcome.url);
    if (it == cache.end() || !(it->second == *outcome.cache)) {
      cache[outcome.url] = *outcome.cache;
      store_dirty.store(true, std::memory_order_release);
    }
  }
  app.kills_status = stamp_of(jobs, outcome.cache->checked);
}

void take_kills(App& app, double now, const JobStarters& jobs) {
  if (!app.kills_rx) return;
  KillsOutcome outcome;
  const PollState state = app.kills_rx->try_recv(outcome);
  if (state == PollState::Empty) return;
  app.kills_rx.reset();
  if (state == PollState::Message && outcome.ok) {
    const double expires = outcome.cache ? outcome.cache->expires : 0.0;
    if (outcome.unchanged) {
      keep_kills(app, outcome, jobs);
    } else {
      merge_kills(app, std::move(outcome), jobs);
    }
    app.next_kills_sweep = round_answered(app.kills_schedule, now, fresh_for(expires));
    return;
  }
  app.next_kills_sweep =
      hourly_round_missed(app.kills_schedule, now, outcome.held_until, outcome.wait, outcome.tls);
}

void start_or_stop_follower(App& app, const JobStarters& jobs) {
  const bool wanted = app.log_read && !app.log_dir.empty();
  const LogPilot pilot = log_pilot(app);
  if (!wanted || (app.log_rx && (app.log_follow_dir != app.log_dir || app.log_follow_pilot != pilot))) {
    if (app.log_rx) stop_log_follower(app);
    if (!wanted) return;
  }
  if (app.log_rx) return;
  ChatLogFollower follower = jobs.follower(app.log_dir, pilot);
  app.log_rx.emplace(std::move(follower.updates));
  app.log_stop = std::move(follower.stop);
  app.log_follow_dir = follower.folder;
  app.log_follow_pilot = pilot;
}

// The watch on the pilot file the App names, while saves may still go there: none
// once an erase or a read again froze it (the program restarts), none where the
// starters give none. Started again for the new place after a move.
void start_or_stop_pilot_watch(App& app, const JobStarters& jobs) {
  const bool wanted = jobs.pilot_watch && !app.pilot_path.empty() && !lock_shared_store().pilot_file_frozen();
  if (app.pilot_watch && (!wanted || app.pilot_watch->path != app.pilot_path)) stop_pilot_watch(app);
  if (wanted && !app.pilot_watch) app.pilot_watch = jobs.pilot_watch(app.pilot_path);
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
      if (update.listing) app.log_listing = std::move(update.listing);
      if (update.followed) app.log_followed = std::move(update.followed);
      if (update.name.empty()) continue;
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
  if (!saves_wait_for_answer(app)) save_pilot_store(false);
}

void pump_feed(App& app, double now, const FeedSpec& feed, const JobStarters& jobs) {
  const std::string name(feed.feed_name);
  SweepSchedule& schedule = app.feed_schedules[name];
  auto rx = app.feed_rx.find(name);
  if (rx == app.feed_rx.end() && !app.feed_jobs[name].running()) {
    const auto due = app.feed_due.find(name);
    if (now >= (due == app.feed_due.end() ? 0.0 : due->second)) {
      app.feed_due[name] = start_round(schedule, now, feed.period_secs);
      auto [tx, receiver] = make_channel<FeedOutcome>();
      app.feed_jobs[name] = receiver.watch();
      rx = app.feed_rx.emplace(name, std::move(receiver)).first;
      jobs.feed(feed, std::move(tx));
    }
  }
  if (rx == app.feed_rx.end()) return;
  FeedOutcome outcome;
  const PollState state = rx->second.try_recv(outcome);
  if (state == PollState::Empty) return;
  app.feed_rx.erase(rx);
  if (state != PollState::Message || !outcome.ok) {
    app.feed_due[name] = hourly_round_missed(schedule, now, outcome.held_until, outcome.wait, outcome.tls);
    return;
  }
  app.feed_due[name] = round_answered(schedule, now, fresh_for(outcome.expires));
  if (outcome.unchanged) {
    // The held map stands: the owners and the map's feed colours are still right.
    app.feed_status[name] = stamp_of(jobs, outcome.fresh_at);
  } else {
    app.feeds[name] = std::move(outcome.map);
    app.feed_status[name] = jobs.now_stamp();
    recompute_fw_owners(app);
  }
  app.feeds_status = app.feed_status[name];
}

}  // namespace

JobStarters real_job_starters() {
  JobStarters jobs;
  jobs.price = [](std::vector<std::uint64_t> ids, std::uint64_t region, Sender<PriceBatch> tx, PriceProgress p) {
    spawn_price_sweep(std::move(ids), region, std::move(tx), std::move(p));
  };
  jobs.kills = [](Sender<KillsOutcome> tx) { spawn_kills_sweep(std::move(tx)); };
  jobs.follower = [](std::string folder, LogPilot pilot) {
    return start_chat_log_follower(std::move(folder), {}, std::move(pilot));
  };
  jobs.feed = [](FeedSpec feed, Sender<FeedOutcome> tx) { spawn_feed_sweep(feed, std::move(tx)); };
  jobs.pilot_watch = [](std::filesystem::path path) { return start_pilot_file_watch(std::move(path)); };
  jobs.now_stamp = [] { return format_now_stamp(); };
  jobs.stamp_at = [](double web_time) { return format_now_stamp_at(static_cast<std::uint64_t>(web_time)); };
  return jobs;
}

void stop_pilot_watch(App& app) {
  if (app.pilot_watch) stop_pilot_file_watch(*app.pilot_watch);
  app.pilot_watch.reset();
}

void stop_log_follower(App& app) {
  if (app.log_stop) app.log_stop->raise();
  app.log_rx.reset();
  app.log_stop.reset();
  app.log_follow_dir.clear();
  app.log_follow_pilot = {};
  app.log_listing.reset();
  app.log_followed.reset();
  app.pilot_system.reset();
  app.location.clear();
}

LogPilot log_pilot(const App& app) {
  if (!app.character) return {};
  return LogPilot{app.character->id, app.character->name};
}

void run_background_tick(App& app, double now, const JobStarters& jobs) {
  start_price_sweep(app, now, jobs);
  take_prices(app, now, jobs);
  start_kills_sweep(app, now, jobs);
  take_kills(app, now, jobs);
  start_or_stop_follower(app, jobs);
  take_system_names(app);
  start_or_stop_pilot_watch(app, jobs);
  autosave(app, now);
  for (const FeedSpec& feed : feed_table) pump_feed(app, now, feed, jobs);
}

void pump_background_jobs(App& app, double now) {
  static const JobStarters jobs = real_job_starters();
  run_background_tick(app, now, jobs);
}

void forget_prices(App& app) {
  app.prices.clear();
  app.price_times.clear();
  app.price_rx.reset();  // before the store is cleared: the old sweep stores nothing after this
  app.next_price_sweep = 0;
  app.price_progress = make_price_progress();
  // A new round is due at once for every type.
  app.price_outstanding = HashSet<std::uint64_t>(app.price_type_ids.begin(), app.price_type_ids.end());
  app.price_round_failed.clear();
  app.price_round_size = app.price_type_ids.size();
  app.price_round_end.reset();
  app.price_retry_ids.clear();
  app.price_failed.clear();
  app.price_report = PriceRoundReport{};
  app.price_schedule = SweepSchedule{};
  app.prices_status.clear();
  // The answers stay: they are by address, so each is the answer of its own
  // region, and the new hub's sweep (or a return to this one) takes what is still
  // fresh instead of asking again.
  update_shared_store([&](Store& store) {
    store.prices.clear();
    store.price_times.clear();
  });
}

bool smaller_book_offered(const App& app) {
  const PriceRoundReport& report = app.price_report;
  return !app.price_rx && report.state == PriceRoundState::Failed && report.short_book && report.short_book->orders > 0;
}

void take_smaller_book(App& app, double now) {
  PriceRoundReport& report = app.price_report;
  if (!smaller_book_offered(app) || report.book_taken) return;
  forget_last_complete_count(trade_hub(app.market_hub).region_id);
  report.book_taken = true;
  app.next_price_sweep = std::min(app.next_price_sweep, now + std::max(report.soonest_retry - web_now(), 0.0));
  report.retry_at = web_now() + (app.next_price_sweep - now);
}

void recompute_fw_owners(App& app) {
  app.fw_owners = compute_fw_owners(app.feeds, app.map);
  ++app.feeds_generation;  // the map's feed colours and icons follow
}

}  // namespace korva
