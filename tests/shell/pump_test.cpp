#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "map/map_camera.h"
#include "shell/app.h"
#include "shell/pump.h"
#include "shell/tab_dispatcher.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "views/prices/price_board.h"
#include "web/web_clock.h"

namespace korva {
namespace {

// Job starters that record each start and keep the sending ends, so a test plays
// the jobs' part; `on_*` may send at once, inside the start.
struct FakeJobs {
  std::vector<std::string> started;
  std::vector<Sender<PriceBatch>> price_tx;
  std::vector<std::vector<std::uint64_t>> price_ids;
  std::vector<std::uint64_t> price_regions;
  std::vector<PriceProgress> price_progress;
  std::vector<Sender<KillsOutcome>> kills_tx;
  std::vector<Sender<SystemNameUpdate>> log_tx;
  std::vector<std::shared_ptr<StopSignal>> log_stops;
  std::vector<std::string> log_dirs;
  std::map<std::string, Sender<FeedOutcome>> feed_tx;
  std::function<void(Sender<FeedOutcome>&, const FeedSpec&)> on_feed;
  int stamps = 0;

  JobStarters starters() {
    JobStarters jobs;
    jobs.price = [this](std::vector<std::uint64_t> ids, std::uint64_t region, Sender<PriceBatch> tx, PriceProgress p) {
      started.push_back("price");
      price_progress.push_back(std::move(p));
      price_ids.push_back(std::move(ids));
      price_regions.push_back(region);
      price_tx.push_back(std::move(tx));
    };
    jobs.kills = [this](Sender<KillsOutcome> tx) {
      started.push_back("kills");
      kills_tx.push_back(std::move(tx));
    };
    jobs.follower = [this](std::string folder, LogPilot) {
      started.push_back("follower");
      auto [tx, rx] = make_channel<SystemNameUpdate>();
      log_tx.push_back(std::move(tx));
      auto stop = std::make_shared<StopSignal>();
      log_stops.push_back(stop);
      log_dirs.push_back(folder);
      return ChatLogFollower{folder, std::move(rx), stop};
    };
    jobs.feed = [this](FeedSpec feed, Sender<FeedOutcome> tx) {
      started.push_back(std::string(feed.feed_name));
      if (on_feed) on_feed(tx, feed);
      feed_tx.insert_or_assign(std::string(feed.feed_name), std::move(tx));
    };
    jobs.now_stamp = [this] { return "stamp " + std::to_string(++stamps); };
    jobs.stamp_at = [](double web_time) { return "at " + std::to_string(static_cast<long long>(web_time)); };
    return jobs;
  }
};

// The web clock stands still at `at` for the scope, then is the system's again.
struct WebClockStill {
  static constexpr double at = 5000.0;
  WebClockStill() { set_web_clock([] { return at; }); }
  ~WebClockStill() { set_web_clock(nullptr); }
  WebClockStill(const WebClockStill&) = delete;
  WebClockStill& operator=(const WebClockStill&) = delete;
};

class PumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (tmp_.path() / "xdg").c_str(), 1);
    reset_shared_store_for_tests();
    app_.price_type_ids = {34, 35};
    app_.market_hub = 1;
    app_.system_ids_by_name = {{"jita", 30000142}, {"perimeter", 30000144}, {"\xC3\xB6rvar", 7}};
  }
  void TearDown() override { reset_shared_store_for_tests(); }
  void tick(double now) { run_background_tick(app_, now, jobs_); }
  Store stored() { return lock_shared_store().record(); }
  std::filesystem::path pilot_file() const { return tmp_.path() / "xdg" / "korva-db" / "pilot.korva"; }

  test::TempDir tmp_;
  App app_;
  FakeJobs fake_;
  JobStarters jobs_ = fake_.starters();
};

TEST_F(PumpTest, FirstTickStartsEverythingInOrder) {
  app_.log_read = true;
  app_.log_dir = "/logs";
  app_.feed_due = {{"fw_systems", 0.0}, {"system_jumps", 0.0}};
  tick(2.0);
  EXPECT_EQ(fake_.started, (std::vector<std::string>{"price", "kills", "follower", "fw_systems", "system_jumps"}));
  EXPECT_EQ(app_.next_price_sweep, 2.0 + 43200);
  EXPECT_EQ(app_.next_kills_sweep, 2.0 + 3600);
  EXPECT_EQ(app_.feed_due.at("fw_systems"), 2.0 + 3600);
  EXPECT_EQ(app_.feed_due.at("system_jumps"), 2.0 + 3600);
  EXPECT_EQ(fake_.price_ids[0], (std::vector<std::uint64_t>{34, 35}));
  EXPECT_EQ(fake_.price_regions[0], 10000043u);  // Amarr's region
  EXPECT_EQ(fake_.price_progress[0], app_.price_progress);
  EXPECT_EQ(app_.price_progress->load(), 0u);
  EXPECT_EQ(fake_.log_dirs[0], "/logs");
  // Nothing is due again in the next ticks: each kind runs once at a time.
  tick(3.0);
  tick(4.0);
  EXPECT_EQ(fake_.started.size(), 5u);
}

// The end of a price sweep as its last batch says it.
PriceBatch last_batch(bool cut_short = false, double held_until = 0) {
  PriceBatch batch;
  batch.end = SweepEnd{cut_short, held_until};
  return batch;
}

// The pump merges the batches into what the views read and stamps the round; it
// stores no price (the sweep stored them before it sent them).
TEST_F(PumpTest, PricesMergeAndStampARoundThatWentThrough) {
  tick(0.0);
  EXPECT_EQ(app_.price_outstanding.size(), 2u);
  app_.prices[99] = 1.0;
  PriceBatch first{{{34, 5.5}}, {{34, 1000.0}}, {34}, {}, std::nullopt};
  ASSERT_TRUE(fake_.price_tx[0].send(first));
  tick(1.0);
  EXPECT_EQ(app_.prices.at(34), 5.5);
  EXPECT_EQ(app_.price_times.at(34), 1000.0);
  EXPECT_FALSE(app_.price_outstanding.count(34));  // settled: no longer "updating"
  EXPECT_TRUE(app_.price_outstanding.count(35));
  PriceBatch second = last_batch();
  second.prices[35] = 7.0;
  second.settled = {35};
  ASSERT_TRUE(fake_.price_tx[0].send(second));
  fake_.price_tx.clear();  // the sweep ends: its last batch and the close arrive before one tick
  tick(2.0);
  EXPECT_FALSE(app_.price_rx);
  EXPECT_EQ(app_.prices.at(35), 7.0);
  EXPECT_EQ(app_.prices.at(99), 1.0);
  EXPECT_TRUE(stored().prices.empty()) << "the pump writes no price";
  EXPECT_EQ(app_.prices_status, "stamp 1");
  EXPECT_EQ(app_.price_report.state, PriceRoundState::AllPriced);
  EXPECT_TRUE(app_.price_outstanding.empty());
  EXPECT_EQ(app_.next_price_sweep, 43200.0);  // the regular schedule, from the round's start
  tick(3.0);
  EXPECT_EQ(fake_.price_tx.size(), 0u);
}

// A round cut short (failures in a row, the error gate) is tried again after a
// growing delay, asking only what it did not get; one that goes through returns to
// the twelve-hour schedule. A round whose thread ended without its last batch was
// cut short too.
TEST_F(PumpTest, FailedPriceRoundsAreRetriedSoonForWhatFailed) {
  app_.price_type_ids = {34, 35, 36};
  tick(100.0);
  PriceBatch got = last_batch(/*cut_short=*/true);
  got.prices[34] = 2.0;
  got.settled = {34};
  got.failed = {35};  // 36 never asked
  ASSERT_TRUE(fake_.price_tx[0].send(got));
  fake_.price_tx.clear();
  tick(101.0);
  EXPECT_EQ(app_.price_report.state, PriceRoundState::Failed);
  EXPECT_EQ(app_.price_report.failed, 2u);
  EXPECT_GT(app_.price_report.retry_at, app_.price_report.failed_at);
  EXPECT_TRUE(app_.prices_status.empty()) << "a round cut short is not stamped";
  EXPECT_EQ(app_.next_price_sweep, 161.0);  // within the first delay
  EXPECT_EQ(app_.price_retry_ids, (std::vector<std::uint64_t>{35, 36}));
  tick(160.0);
  ASSERT_EQ(fake_.price_ids.size(), 1u);
  tick(161.0);
  ASSERT_EQ(fake_.price_ids.size(), 2u);
  EXPECT_EQ(fake_.price_ids[1], (std::vector<std::uint64_t>{35, 36}));
  EXPECT_EQ(app_.next_price_sweep, 100.0 + 43200);  // the gauge keeps the regular round

  // The retry dies without its last batch: the next delay is longer.
  fake_.price_tx.clear();
  tick(162.0);
  EXPECT_EQ(app_.price_report.state, PriceRoundState::Failed);
  EXPECT_EQ(app_.next_price_sweep, 162.0 + 120);
  tick(282.0);
  ASSERT_EQ(fake_.price_ids.size(), 3u);
  // It goes through: 35 priced, 36 has no sell orders; back to the regular schedule.
  PriceBatch done = last_batch();
  done.prices[35] = 3.0;
  done.settled = {35, 36};
  ASSERT_TRUE(fake_.price_tx[0].send(done));
  fake_.price_tx.clear();
  tick(283.0);
  EXPECT_EQ(app_.price_report.state, PriceRoundState::Partial);
  EXPECT_EQ(app_.price_report.priced, 2u);
  EXPECT_EQ(app_.price_report.failed, 0u);
  EXPECT_EQ(app_.price_schedule.failures, 0);
  EXPECT_EQ(app_.next_price_sweep, 100.0 + 43200);
  EXPECT_EQ(app_.prices_status, "stamp 1");
  tick(10000.0);
  EXPECT_EQ(fake_.price_ids.size(), 3u);
}

// Offline at start the first round fails: every price it could not get reads as
// failed, with its retry, not as "no price"; a price held from before still shows.
// The retry round brings what it can: a type without sell orders reads "no price".
TEST_F(PumpTest, PricesThatFailedSaySoUntilAnAnswerComes) {
  app_.price_type_ids = {34, 35, 36};
  app_.price_outstanding = {34, 35, 36};  // as at start: a round is due at once
  app_.prices[36] = 9.0;
  auto text = [&](std::uint64_t type_id) { return std::string(price_lack_text(price_lack(price_board(app_), type_id))); };
  EXPECT_EQ(text(34), "PRICE FEED UPDATING");
  tick(0.0);
  PriceBatch offline = last_batch(/*cut_short=*/true);
  offline.failed = {34};  // then the run of failures ends the round: 35 and 36 never asked
  ASSERT_TRUE(fake_.price_tx[0].send(offline));
  fake_.price_tx.clear();
  tick(1.0);
  EXPECT_EQ(text(34), "PRICE FEED FAILED");
  EXPECT_EQ(text(35), "PRICE FEED FAILED");
  EXPECT_EQ(board_price(price_board(app_), 36), 9.0);
  EXPECT_EQ(price_board(app_).retry_at, app_.price_report.retry_at);
  EXPECT_GT(price_board(app_).retry_at, 0.0);

  tick(61.0);  // the retry
  ASSERT_EQ(fake_.price_ids.size(), 2u);
  EXPECT_EQ(text(35), "PRICE FEED UPDATING");
  EXPECT_EQ(price_board(app_).retry_at, 0.0) << "not planned while the round runs";
  PriceBatch answers = last_batch();
  answers.prices[35] = 3.0;
  answers.settled = {34, 35};  // 34: no sell order at the hub
  answers.failed = {36};
  ASSERT_TRUE(fake_.price_tx[0].send(answers));
  fake_.price_tx.clear();
  tick(62.0);
  EXPECT_EQ(text(34), "NO PRICE");
  EXPECT_EQ(board_price(price_board(app_), 35), 3.0);
  EXPECT_EQ(app_.price_failed, (HashSet<std::uint64_t>{36}));

  forget_prices(app_);  // a hub change starts over
  EXPECT_TRUE(app_.price_failed.empty());
  EXPECT_EQ(text(36), "PRICE FEED UPDATING");
}

TEST_F(PumpTest, RetryWaitsForTheErrorGate) {
  double fake_web = 5000.0;
  static double* web = nullptr;
  web = &fake_web;
  set_web_clock([] { return *web; });
  tick(0.0);
  ASSERT_TRUE(fake_.price_tx[0].send(last_batch(true, fake_web + 400.0)));  // shut for 400 s
  fake_.price_tx.clear();
  tick(1.0);
  set_web_clock(nullptr);
  EXPECT_EQ(app_.next_price_sweep, 401.0);
  EXPECT_EQ(app_.price_report.retry_at, 5400.0);
}

// A round that failed on its book while page 1's answer is still good (a short
// book, a page of the count not there) is retried only once that answer has
// expired: a retry before would read it again and ask nothing. Not before the
// ladder's delay nor the error gate, never after the next regular round; the card's
// retry time is the one set.
TEST_F(PumpTest, ARetryWaitsUntilPage1MayHaveChanged) {
  const WebClockStill web_clock;
  const struct {
    const char* what;
    SweepEnd end;
    double retry_in;  // from the round's end
  } cases[] = {
      {"an empty book, page 1 good 250 s more", {.short_book = ShortBook{0, 3000}, .page_one_good_until = 5250}, 252},
      {"a missing page, page 1 good 30 s more",
       {.book_changed = BookChange::Missing, .named_pages = 5, .missing_page = 4, .page_one_good_until = 5030},
       60},
      {"the gate shut longer", {.held_until = 5400, .short_book = ShortBook{0, 3000}, .page_one_good_until = 5100},
       400},
      {"an Expires past the regular round", {.short_book = ShortBook{3, 3000}, .page_one_good_until = 5000 + 86400},
       43200 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeJobs fake;
    const JobStarters jobs = fake.starters();
    App app;
    app.price_type_ids = {34, 35};
    run_background_tick(app, 0.0, jobs);
    PriceBatch batch;
    batch.failed = {34, 35};
    batch.end = c.end;
    ASSERT_TRUE(fake.price_tx[0].send(batch));
    fake.price_tx.clear();
    run_background_tick(app, 1.0, jobs);
    EXPECT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_EQ(app.next_price_sweep, 1.0 + c.retry_in);
    EXPECT_EQ(app.price_report.retry_at, WebClockStill::at + c.retry_in);
  }
}

// The card offers the smaller book only after a round failed on a book that held
// orders, and only while no round runs: never for a book of no order. Taken, the
// region's stored count is forgotten, and the round is asked as soon as the API
// allows (just after page 1's answer expires, or at once when it has), never later
// than it was due; the card's retry time is the one set. Without the press nothing
// changes.
TEST_F(PumpTest, TakingTheSmallerBookAsksAsSoonAsTheApiAllows) {
  const WebClockStill web_clock;
  const std::uint64_t region = trade_hub(1).region_id;
  const struct {
    const char* what;
    ShortBook book;
    double page_one_good_until;
    int failures_before;  // failed rounds before this one: the ladder's step
    bool offered;
    double retry_in;  // from the round's end, once pressed (or not)
  } cases[] = {
      {"page 1 good 250 s more, the ladder at 30 minutes", {200, 3000}, 5250, 4, true, 252},
      {"page 1 expired, the ladder at 30 minutes", {200, 3000}, 0, 4, true, 0},
      {"the ladder sooner than page 1's Expires", {200, 3000}, 5250, 0, true, 252},
      {"a book of no order", {0, 3000}, 5250, 4, false, 1800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_shared_store_for_tests();
    update_shared_store([&](Store& store) { store.price_rounds[region] = PriceRoundMark{false, 4000, 3000}; });
    FakeJobs fake;
    const JobStarters jobs = fake.starters();
    App app;
    app.price_type_ids = {34, 35};
    app.market_hub = 1;
    app.price_schedule.failures = c.failures_before;
    run_background_tick(app, 0.0, jobs);
    EXPECT_FALSE(smaller_book_offered(app)) << "not while the round runs";
    PriceBatch batch;
    batch.failed = {34, 35};
    batch.end = SweepEnd{.short_book = c.book, .page_one_good_until = c.page_one_good_until};
    ASSERT_TRUE(fake.price_tx[0].send(batch));
    fake.price_tx.clear();
    run_background_tick(app, 1.0, jobs);
    ASSERT_EQ(app.price_report.state, PriceRoundState::Failed);
    EXPECT_EQ(smaller_book_offered(app), c.offered);
    take_smaller_book(app, 1.0);
    EXPECT_EQ(app.price_report.book_taken, c.offered);
    EXPECT_EQ(app.next_price_sweep, 1.0 + c.retry_in);
    EXPECT_EQ(app.price_report.retry_at, WebClockStill::at + c.retry_in);
    EXPECT_EQ(lock_shared_store().record().price_rounds.at(region).orders, c.offered ? 0u : 3000u);
  }
}

// A hub change drops the running sweep; the new one starts only once the old
// thread has ended, so two sweeps never run at once.
TEST_F(PumpTest, ANewSweepWaitsUntilTheDroppedOneHasEnded) {
  tick(0.0);
  app_.market_hub = 2;
  forget_prices(app_);
  tick(1.0);
  tick(2.0);
  EXPECT_EQ(fake_.price_ids.size(), 1u) << "the old sweep still runs";
  EXPECT_FALSE(fake_.price_tx[0].open()) << "and stops before its next request";
  EXPECT_EQ(app_.price_outstanding.size(), 2u);  // a round is due for every type
  fake_.price_tx.clear();                        // its thread ends
  tick(3.0);
  ASSERT_EQ(fake_.price_ids.size(), 2u);
  EXPECT_EQ(fake_.price_regions[1], 10000032u);
}

TEST_F(PumpTest, KillsMergeRunningMeansAndSaveAtOnce) {
  app_.kills_now = {{1, {0, 9, 9}}};
  app_.kills_avg = {{1, {2.0, 1}}, {5, {4.0, 1}}};
  tick(0.0);
  KillsOutcome got{.ok = true, .kills = {{1, {7, 3, 1}}, {2, {0, 2, 2}}}};
  got.url = "https://esi.evetech.net/latest/universe/system_kills/";
  got.cache = WebCacheEntry{4600.0, "\"k1\"", 1000.0};
  ASSERT_TRUE(fake_.kills_tx[0].send(got));
  fake_.kills_tx[0] = Sender<KillsOutcome>();  // its thread ends
  tick(1.0);
  EXPECT_FALSE(app_.kills_rx);
  EXPECT_EQ(app_.kills_prev.at(1), (KillCounts{0, 9, 9}));
  EXPECT_EQ(app_.kills_avg.at(1), (KillAverage{3.0, 2}));  // (1 x 2.0 + 4) / 2; npc kills left out
  EXPECT_EQ(app_.kills_avg.at(2), (KillAverage{2.0, 2}));  // new: the hour before was a quiet one
  EXPECT_EQ(app_.kills_avg.at(5), (KillAverage{2.0, 2}));  // not listed: no kills this hour
  EXPECT_EQ(app_.kills_status, "stamp 1");
  wait_for_pilot_saves();
  EXPECT_TRUE(std::filesystem::exists(pilot_file()));
  EXPECT_FALSE(store_dirty.load());
  EXPECT_EQ(stored().kills_avg.at(1), (KillAverage{3.0, 2}));
  EXPECT_EQ(stored().web_cache.at(got.url), *got.cache);  // stored with the kills it vouches for

  // "Unchanged" folds nothing in again and stamps the answer's own time.
  app_.next_kills_sweep = 0;
  tick(2.0);
  KillsOutcome same{.ok = true};
  same.unchanged = true;
  same.url = got.url;
  same.cache = WebCacheEntry{8200.0, "\"k1\"", 4600.0};
  ASSERT_TRUE(fake_.kills_tx[1].send(same));
  fake_.kills_tx[1] = Sender<KillsOutcome>();  // its thread ends
  tick(3.0);
  EXPECT_EQ(app_.kills_avg.at(1), (KillAverage{3.0, 2}));
  EXPECT_EQ(app_.kills_now.size(), 2u);
  EXPECT_EQ(app_.kills_status, "at 4600");
  EXPECT_EQ(stored().web_cache.at(got.url).expires, 8200.0);

  // An error changes nothing; the sweep is asked again after a minute, not an hour.
  app_.next_kills_sweep = 0;
  tick(4.0);
  ASSERT_TRUE(fake_.kills_tx[2].send(KillsOutcome{.ok = false, .error = "unexpected empty reply"}));
  fake_.kills_tx[2] = Sender<KillsOutcome>();  // its thread ends
  tick(5.0);
  EXPECT_FALSE(app_.kills_rx);
  EXPECT_EQ(app_.kills_status, "at 4600");
  EXPECT_EQ(app_.kills_now.size(), 2u);
  EXPECT_EQ(app_.next_kills_sweep, 65.0);
  tick(64.0);
  EXPECT_EQ(fake_.kills_tx.size(), 3u);
  tick(65.0);
  EXPECT_EQ(fake_.kills_tx.size(), 4u);
}

// The kills route lists only the systems that had kills: a system it leaves out
// had a quiet hour, and that hour pulls its mean down. One hour of 10 kills, 99
// quiet hours, then two hours of 3: the mean is 16 / 102, so 3 kills now read as
// rising, not as the steady hours of a 5.33 mean. An answer that only says the
// held kills stand (a 304, or still fresh) is no new hour, and neither is an error.
TEST_F(PumpTest, QuietHoursCountInTheKillsMean) {
  constexpr std::uint64_t busy = 30000142, quiet = 30002813;
  double now = 0;
  auto answer = [&](KillsOutcome outcome) {
    app_.next_kills_sweep = 0;
    tick(now += 1);
    ASSERT_TRUE(fake_.kills_tx.back().send(std::move(outcome)));
    fake_.kills_tx.back() = Sender<KillsOutcome>();  // its thread ends
    tick(now += 1);
  };
  auto hour = [&](KillCountsMap kills) { answer(KillsOutcome{.ok = true, .kills = std::move(kills)}); };
  KillsOutcome same{.ok = true};
  same.unchanged = true;
  hour({{busy, {5, 20, 2}}, {quiet, {0, 8, 2}}});
  for (int i = 0; i < 99; ++i) {
    hour({{busy, {5, 20, 2}}});
    if (i % 10 == 0) answer(same);
    if (i % 25 == 0) answer(KillsOutcome{.ok = false, .error = "status code 502"});
  }
  hour({{busy, {5, 20, 2}}, {quiet, {4, 2, 1}}});
  hour({{busy, {5, 20, 2}}, {quiet, {0, 3, 0}}});
  answer(same);

  const KillAverage mean = app_.kills_avg.at(quiet);
  EXPECT_EQ(mean.samples, 102u);
  EXPECT_NEAR(mean.mean, 16.0 / 102, 1e-12);  // 0.16, where counting only listed hours gives 16 / 3 = 5.33
  EXPECT_EQ(app_.kills_avg.at(busy), (KillAverage{22.0, 102}));
  EXPECT_EQ(kills_trend(3, 3, mean.mean), KillsTrend::Rising);
  EXPECT_EQ(kills_trend(3, 3, 16.0 / 3), KillsTrend::Steady);  // what the panel said before
  EXPECT_EQ(stored().kills_avg.at(quiet), mean);

  // The hour shift: a system left out of the next hour had 0 kills now, 3 before.
  hour({{busy, {5, 20, 2}}});
  EXPECT_FALSE(app_.kills_now.count(quiet));
  EXPECT_EQ(app_.kills_prev.at(quiet), (KillCounts{0, 3, 0}));
  EXPECT_NEAR(app_.kills_avg.at(quiet).mean, 16.0 / 103, 1e-12);

  // Means held from before quiet hours counted: each is brought to the hours the
  // busiest system has seen, the hours it missed counting as quiet ones.
  app_.kills_avg = {{busy, {10.0, 9}}, {quiet, {6.0, 2}}};
  hour({{busy, {5, 10, 0}}});
  EXPECT_EQ(app_.kills_avg.at(busy), (KillAverage{10.0, 10}));
  EXPECT_EQ(app_.kills_avg.at(quiet), (KillAverage{1.2, 10}));  // 12 kills over 10 hours
}

TEST_F(PumpTest, SystemNamesResolveTravelAndCentre) {
  app_.log_read = true;
  app_.log_dir = "/logs";
  app_.follow_pilot = true;
  tick(0.0);
  auto& tx = fake_.log_tx[0];
  ASSERT_TRUE(tx.send({"Perimeter"}));
  tick(1.0);
  EXPECT_EQ(app_.pilot_system, 30000144u);
  EXPECT_FALSE(app_.previous_pilot_system);
  EXPECT_EQ(app_.pilot_travel, 1.0f);
  EXPECT_TRUE(app_.centre_on_pilot);
  app_.centre_on_pilot = false;
  app_.pilot_travel = 1.0f;

  // Three names in one tick: the last wins; travel from the system before the tick.
  ASSERT_TRUE(tx.send({"Nowhere"}));
  ASSERT_TRUE(tx.send({"Amarr"}));
  ASSERT_TRUE(tx.send({"JITA"}));
  tick(2.0);
  EXPECT_EQ(app_.location, "JITA");
  EXPECT_EQ(stored().location, "JITA");
  EXPECT_EQ(app_.pilot_system, 30000142u);
  EXPECT_EQ(app_.previous_pilot_system, 30000144u);
  EXPECT_EQ(app_.pilot_travel, 0.0f);

  ASSERT_TRUE(tx.send({"\xC3\x96RVAR"}));  // full Unicode lower case
  tick(3.0);
  EXPECT_EQ(app_.pilot_system, 7u);
  ASSERT_TRUE(tx.send({"Unknown Space"}));
  app_.centre_on_pilot = false;
  tick(4.0);
  EXPECT_FALSE(app_.pilot_system);
  EXPECT_FALSE(app_.previous_pilot_system);
  EXPECT_EQ(app_.pilot_travel, 1.0f);
  EXPECT_FALSE(app_.centre_on_pilot);
}

TEST_F(PumpTest, FollowerStopsOnSwitchRestartsOnNewFolder) {
  app_.location = "Jita";  // stored location with reading off: resolved without a follower
  tick(0.0);
  EXPECT_EQ(app_.pilot_system, 30000142u);
  EXPECT_TRUE(fake_.log_tx.empty());

  app_.log_read = true;
  app_.log_dir = "/a";
  tick(1.0);
  ASSERT_EQ(fake_.log_dirs, (std::vector<std::string>{"/a"}));
  app_.log_dir = "/b";
  tick(2.0);
  EXPECT_TRUE(fake_.log_stops[0]->raised());
  ASSERT_EQ(fake_.log_dirs, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_FALSE(fake_.log_tx[0].send({"x"}));  // the old follower's next send fails

  ASSERT_TRUE(fake_.log_tx[1].send({"Perimeter"}));
  tick(3.0);
  app_.log_read = false;
  tick(4.0);
  EXPECT_TRUE(fake_.log_stops[1]->raised());
  EXPECT_FALSE(app_.log_rx);
  EXPECT_FALSE(app_.pilot_system);
  EXPECT_EQ(app_.location, "");
  EXPECT_EQ(stored().location, "Perimeter");  // the store keeps the last location
}

TEST_F(PumpTest, FeedsMergeSameTickAndRecomputeOwners) {
  app_.feed_due = {{"fw_systems", 0.0}, {"system_jumps", 0.0}};
  app_.map.systems[30000142] = {"Jita", 0, 0, 0.9f, 1, 10000002};
  app_.map.region_faction[10000002] = 0;
  app_.feeds["fw_systems"] = {};
  fake_.on_feed = [](Sender<FeedOutcome>& tx, const FeedSpec& feed) {
    if (feed.feed_name == "fw_systems") {
      ASSERT_TRUE(tx.send(FeedOutcome{true, {{30000142, 500001}}, ""}));
    } else {
      ASSERT_TRUE(tx.send(FeedOutcome{false, {}, "unexpected response shape"}));
    }
  };
  tick(0.0);
  fake_.feed_tx.clear();  // both threads end
  EXPECT_TRUE(app_.feed_rx.empty());
  EXPECT_EQ(app_.feeds.at("fw_systems").at(30000142), 500001u);
  EXPECT_EQ(app_.fw_owners.at(10000002), 500001u);
  EXPECT_EQ(app_.feed_status.at("fw_systems"), "stamp 1");
  EXPECT_FALSE(app_.feed_status.count("system_jumps"));  // a failed feed keeps its own stamp
  EXPECT_EQ(app_.feeds_status, "stamp 1");
  EXPECT_EQ(app_.feed_due.at("fw_systems"), 3600.0);
  EXPECT_EQ(app_.feed_due.at("system_jumps"), 60.0);  // tried again after a minute

  // Unchanged (a 304, or still fresh at start): the held map stays, stamped with
  // the time of the answer it stands on.
  fake_.on_feed = [](Sender<FeedOutcome>& tx, const FeedSpec&) {
    FeedOutcome same{true, {}, ""};
    same.unchanged = true;
    same.fresh_at = 1234.0;
    ASSERT_TRUE(tx.send(same));
  };
  tick(60.0);
  EXPECT_EQ(app_.feed_status.at("system_jumps"), "at 1234");
  EXPECT_EQ(app_.feed_due.at("system_jumps"), 3600.0);  // back to the hour of the first start
  EXPECT_EQ(app_.feeds.at("fw_systems").at(30000142), 500001u);
}

// The hourly feeds are asked again just after their answer's Expires, not an hour
// after the round started: at a restart the held answer may expire in minutes.
// An answer without a lifetime keeps the hour from the start; one good for seconds
// waits a minute; a failure is retried soon and the card can tell when.
TEST_F(PumpTest, HourlyFeedsAreDueAtTheirAnswersExpires) {
  static double web = 0;
  web = 1'717'243'200.0;
  set_web_clock([] { return web; });
  struct Case {
    const char* what;
    double expires_in;  // 0: the answer has no lifetime
    double due_in;      // from the tick that takes the answer; without a lifetime, from the start
  } cases[] = {
      {"held at a restart, good for 20 more minutes", 1200, 1202},
      {"a fresh hour", 3600, 3602},
      {"good for seconds only", 5, 60},
      {"no lifetime: an hour from the round's start", 0, 3600},
  };
  double now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app_.next_kills_sweep = 0;
    app_.feed_due = {{"fw_systems", 0.0}, {"system_jumps", 1e12}};
    app_.kills_schedule = app_.feed_schedules["fw_systems"] = SweepSchedule{};
    const double expires = c.expires_in > 0 ? web + c.expires_in : 0.0;
    tick(now += 100);
    const double start = now;
    KillsOutcome kills{.ok = true, .kills = {{1, {0, 1, 0}}}};
    kills.cache = WebCacheEntry{expires > 0 ? expires : web, "", web};
    if (&c == &cases[0]) kills.unchanged = true;  // nothing asked: the held answer still stands
    ASSERT_TRUE(fake_.kills_tx.back().send(kills));
    fake_.kills_tx.back() = Sender<KillsOutcome>();  // the threads end
    FeedOutcome feed{true, {{5, 9}}, ""};
    feed.unchanged = &c == &cases[0];
    feed.fresh_at = web - 2400;
    feed.expires = expires;
    ASSERT_TRUE(fake_.feed_tx.at("fw_systems").send(feed));
    fake_.feed_tx.clear();
    tick(now += 1);
    EXPECT_EQ(app_.next_kills_sweep, (c.expires_in > 0 ? now : start) + c.due_in);
    EXPECT_EQ(app_.feed_due.at("fw_systems"), app_.next_kills_sweep);
  }

  // A failed round: tried again after a minute, its times on the web clock.
  app_.next_kills_sweep = 0;
  tick(now += 100);
  ASSERT_TRUE(fake_.kills_tx.back().send(KillsOutcome{.ok = false, .error = "status code 502"}));
  tick(now += 1);
  EXPECT_EQ(app_.next_kills_sweep, now + 60);
  EXPECT_EQ(app_.kills_schedule.failed_at, web);
  EXPECT_EQ(app_.kills_schedule.retry_at, web + 60);
  set_web_clock(nullptr);
}

TEST_F(PumpTest, AutosaveEveryFifteenSecondsWhenDirty) {
  app_.next_price_sweep = app_.next_kills_sweep = 1e9;
  app_.feed_due = {{"fw_systems", 1e9}, {"system_jumps", 1e9}};
  lock_shared_store().record().location = "Jita";
  store_dirty = true;
  tick(14.0);
  wait_for_pilot_saves();
  EXPECT_FALSE(std::filesystem::exists(pilot_file()));
  tick(15.0);
  wait_for_pilot_saves();
  EXPECT_TRUE(std::filesystem::exists(pilot_file()));
  EXPECT_EQ(app_.next_autosave, 30.0);
  EXPECT_FALSE(store_dirty.load());
}

}  // namespace
}  // namespace korva
