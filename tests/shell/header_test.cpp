/*
 * Checks the numbers and strings behind the header: how far each gauge's ring and pie are filled,
 * the lines of the feed cards, how many triangles and dots are painted, and which card the mouse
 * brings up. Most tests hand a bare App and a time to a free function, and a job counts as running
 * once its receiver is set in App. The fixture at the end instead drives whole frames through
 * update and reads back what they drew. Tests that expect a clock time in a text pin the web clock
 * first.
 */
#include "shell/header.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/update.h"
#include "store/pilot_store.h"
#include "support/gui_harness.h"
#include "support/paths.h"
#include "text/widget_probe.h"
#include "ui/clock_text.h"
#include "web/web_clock.h"

namespace korva {
namespace {

// The web clock stands at `at` while it lives: the day the cards call today.
class WebClockAt {
 public:
  // The lambda captures nothing, so the time reaches it through the function-local static. Two of
  // these alive at once would share one time, and the first to die would end the override for
  // both.
  explicit WebClockAt(double at) {
    time() = at;
    set_web_clock([] { return time(); });
  }
  ~WebClockAt() { set_web_clock(nullptr); }
  WebClockAt(const WebClockAt&) = delete;
  WebClockAt& operator=(const WebClockAt&) = delete;

 private:
  static double& time() {
    static double t = 0;
    return t;
  }
};

TEST(HeaderGauges, AtStartEverythingIsDueAndNothingRuns) {
  App app;
  const GaugeReading hourly = hourly_feeds_gauge(app, 5.0);
  EXPECT_EQ(hourly.arc, 1.0f);
  EXPECT_EQ(hourly.fill, 1.0f);
  // The two fills read in opposite ways: the hourly pie is full while nothing runs, but the deep
  // one shows the finished share of a round, so it starts at 0.
  const GaugeReading deep = deep_feed_gauge(app, 5.0, 0);
  EXPECT_EQ(deep.arc, 1.0f);
  EXPECT_EQ(deep.fill, 0.0f);
}

TEST(HeaderGauges, HourlyGaugeFollowsTheSoonestDueFeed) {
  // The arc is 1 - (soonest due - now) / 3600, kept within 0 and 1. In the second row 1810 - 10
  // leaves 1800 seconds, so 0.5; in the last row 100 - 500 is negative and the arc stays at 1.
  struct Case {
    double fw, jumps, kills, now;
    float arc;
  } cases[] = {
      {3610, 3610, 3610, 10, 0.0f},       // all just started
      {3610, 1810, 3610, 10, 0.5f},       // half an hour to the soonest
      {3610, 3610, 9000, 10, 0.0f},       // a far kills sweep does not count
      {std::nan(""), 1810, 3610, 10, 0.5f},  // a due time that is not a number is skipped
      {100, 3610, 3610, 500, 1.0f},       // overdue
  };
  for (const Case& c : cases) {
    App app;
    app.feed_due["fw_systems"] = c.fw;
    app.feed_due["system_jumps"] = c.jumps;
    app.next_kills_sweep = c.kills;
    EXPECT_FLOAT_EQ(hourly_feeds_gauge(app, c.now).arc, c.arc) << c.fw << " " << c.jumps;
  }
  App missing;  // a feed without a due time counts as due at 0
  missing.feed_due.clear();
  // The kills sweep is 4999 seconds away, which alone would give an empty arc, so the full one can
  // only come from the missing feeds.
  missing.next_kills_sweep = 5000;
  EXPECT_EQ(hourly_feeds_gauge(missing, 1.0).arc, 1.0f);
}

TEST(HeaderGauges, RunningJobsEmptyThePieByThirds) {
  App app;
  EXPECT_FLOAT_EQ(hourly_feeds_gauge(app, 0).fill, 1.0f);
  // Only the receiver is kept and its sender dies at once, yet the pie shrinks: the gauge goes by
  // the receiver's presence, not by whether the channel is still open.
  app.kills_rx = make_channel<KillsOutcome>().second;
  EXPECT_FLOAT_EQ(hourly_feeds_gauge(app, 0).fill, 2.0f / 3.0f);
  app.feed_rx.emplace("fw_systems", make_channel<FeedOutcome>().second);
  app.feed_rx.emplace("system_jumps", make_channel<FeedOutcome>().second);
  EXPECT_FLOAT_EQ(hourly_feeds_gauge(app, 0).fill, 0.0f);
  // The pie has 32 steps, rounded to the nearest: 32 / 3 is 10.67 and gives 11, 64 / 3 is 21.33
  // and gives 21. Fills outside 0 to 1 are clamped first.
  EXPECT_EQ(gauge_steps(1.0f / 3.0f), 11);
  EXPECT_EQ(gauge_steps(2.0f / 3.0f), 21);
  EXPECT_EQ(gauge_steps(1.5f), 32);
  EXPECT_EQ(gauge_steps(-1.0f), 0);
}

TEST(HeaderGauges, DeepFeedCountsFinishedRequestsAgainstTheTotal) {
  App app;
  // At time 100 the next round is 21600 seconds off, half of the 43200 between regular rounds.
  app.next_price_sweep = 21600 + 100;
  EXPECT_FLOAT_EQ(deep_feed_gauge(app, 100, 0).arc, 0.5f);
  EXPECT_EQ(deep_feed_gauge(app, 100, 3).fill, 1.0f) << "no ids: the total counts as 1";
  // The text caps the finished count at the real total, even a total of 0, while the gauge divides
  // by at least 1.
  EXPECT_EQ(hub_prices_line(app, 3), "Jita prices: 0 / 0");
  app.price_type_ids = {1, 2, 3, 4};
  EXPECT_EQ(deep_feed_gauge(app, 100, 1).fill, 0.25f);
  EXPECT_EQ(deep_feed_gauge(app, 100, 9).fill, 1.0f);
  EXPECT_EQ(hub_prices_line(app, 9), "Jita prices: 4 / 4");
  app.market_hub = 2;
  EXPECT_EQ(hub_prices_line(app, 1), "Dodixie prices: 1 / 4");
}

// The card's price line: the running round's count, then what the last round came
// to; a retry round counts only the types it asks again.
TEST(HeaderGauges, ThePriceLineTellsWhatTheLastRoundCameTo) {
  App app;
  app.price_type_ids = {1, 2, 3, 4};
  const double nine_fifteen = 1'717'200'000 + 9 * 3600 + 15 * 60;  // 09:15 UTC
  const WebClockAt today(nine_fifteen + 30);
  const struct {
    const char* what;
    // The values after the state are priced, failed, total, failed at and retry at. The times are
    // printed only for Failed: the Partial row with a retry time does not mention it.
    PriceRoundReport report;
    std::string line;
  } cases[] = {
      {"none yet", {}, "Jita prices: 2 / 4"},
      {"all priced", {PriceRoundState::AllPriced, 4, 0, 4, 0, 0}, "Jita prices: all priced"},
      {"some failed", {PriceRoundState::Partial, 2, 1, 4, 0, nine_fifteen + 60}, "Jita prices: 2 of 4 priced, 1 failed"},
      {"none failed, one without orders", {PriceRoundState::Partial, 3, 0, 4, 0, 0},
       "Jita prices: 3 of 4 priced, 0 failed"},
      {"cut short", {PriceRoundState::Failed, 0, 4, 4, nine_fifteen, nine_fifteen + 120},
       "Jita prices: failed at 09:15, retrying at 09:17"},
  };
  for (const auto& c : cases) {
    app.price_report = c.report;
    // The finished count passed in is 2 for every row, but it shows only while there is no report
    // yet.
    EXPECT_EQ(hub_prices_line(app, 2), c.line) << c.what;
  }
  // While a round runs, its count again; a retry of two types counts two.
  app.price_rx = make_channel<PriceBatch>().second;
  // The Failed report of the last row is still set, so a running round outranks it. Both the line
  // and the gauge divide by this size and not by the four ids held.
  app.price_round_size = 2;
  EXPECT_EQ(hub_prices_line(app, 1), "Jita prices: 1 / 2");
  EXPECT_EQ(deep_feed_gauge(app, 0, 1).fill, 0.5f);
}

// The HOURLY FEEDS card tells a failed round as the DEEP FEED card does, and keeps
// the last good result's stamp beside it.
TEST(HeaderTexts, HourlyFeedLinesTellAFailedRound) {
  const double nine_fifteen = 1'717'200'000 + 9 * 3600 + 15 * 60;  // 09:15 UTC
  const WebClockAt today(nine_fifteen + 30);
  const SweepSchedule failed{0, 2, nine_fifteen, nine_fifteen + 120};
  const struct {
    std::string_view stamp;
    SweepSchedule schedule;
    std::string line;
  } cases[] = {
      {"", {}, "not yet"},
      {"June 1st, 126 YC  09:12:40", {}, "June 1st, 126 YC  09:12:40"},
      {"", failed, "failed at 09:15, retrying at 09:17"},
      {"June 1st, 126 YC  08:12:40", failed, "failed at 09:15, retrying at 09:17 (last good June 1st, 126 YC  08:12:40)"},
  };
  // An empty stamp reads "not yet" when nothing failed, and drops the "last good" bracket when
  // something did.
  for (const auto& c : cases) EXPECT_EQ(hourly_feed_text(c.stamp, c.schedule), c.line) << c.line;
}

TEST(HeaderTexts, SubtitlesResetCountdownAndStamps) {
  EXPECT_EQ(tab_subtitle(Tab::Journal), "Personal Journal");
  EXPECT_EQ(tab_subtitle(Tab::Main), "Main");
  EXPECT_EQ(tab_subtitle(Tab::Colonies), "Colonies");
  EXPECT_EQ(reset_countdown(0), "RESET IN 00:00:00");
  EXPECT_EQ(reset_countdown(20 * 3600 + 54 * 60 + 51), "RESET IN 20:54:51");
  EXPECT_EQ(stamp_or_not_yet(""), "not yet");
  EXPECT_EQ(stamp_or_not_yet("x"), "x");
}

TEST(HeaderPaint, GaugeFanHasOneTrianglePerStep) {
  ImDrawListSharedData shared;
  // No ImGui context exists here to prepare the shared data, so this call fills its table of
  // segments per circle radius.
  shared.SetCircleTessellationMaxError(0.3f);
  auto indices = [&](float fill) {
    ImDrawList list(&shared);
    // ImGui adds primitives to the list's last draw command, and a list built by hand has none
    // yet.
    list.AddDrawCmd();
    paint_feed_gauge(list, 50, 50, 0.0f, fill, rgb(1, 2, 3), rgb(90, 220, 120));
    return list.IdxBuffer.Size;
  };
  // An empty pie leaves only the indices of the other shapes. Subtracting them leaves the fan, at
  // three indices per step.
  const int ring = indices(0.0f);
  EXPECT_EQ(indices(1.0f / 3.0f) - ring, 11 * 3);
  EXPECT_EQ(indices(1.0f) - ring, 32 * 3);
}

// Dots sit at start + 26 + 52k and must lie strictly before the end. From 36 the first is at 62
// and the last at 842, k = 0 to 15, which makes 16.
TEST(HeaderPaint, DotGridStartsInsideAndRepeatsEvery52) {
  EXPECT_EQ(dot_grid_count(0, 26), 0);
  EXPECT_EQ(dot_grid_count(0, 26.5f), 1);
  EXPECT_EQ(dot_grid_count(0, 78), 1);
  EXPECT_EQ(dot_grid_count(0, 79), 2);
  EXPECT_EQ(dot_grid_count(36, 858), 16);
}

class HeaderCards : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the reset, so that a store opened afterwards looks in this test's folder and not
    // in the user's.
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    reset_shared_store_for_tests();
  }
  // Hovers `at` for a few frames and returns what the last frame recorded.
  WidgetProbe hover(ImVec2 at) {
    RecordingWindowCommands window;
    FrameServices services{window, [](App&, double) {}, [](bool) {}};
    gui.move_to(at);
    WidgetProbe last;
    // ImGui finds the hovered window from the layout of earlier frames, so the first frame after a
    // mouse move may not show the card yet.
    for (int i = 0; i < 3; ++i) {
      ProbeRecording recording;
      gui.frame([&] { update(app, services); });
      last = recording.probe();
    }
    return last;
  }
  // Declared first and so destroyed last: the folder outlives the harness and the App.
  test::TempDir data;
  test::GuiHarness gui;
  App app;
};

TEST_F(HeaderCards, DateAndTimeCardsShowTheOtherCalendarAndTheReset) {
  // The time's right edge sits 10 units inside the header region (x1 = 868 - 10).
  const WidgetProbe on_time = hover(ImVec2(850, 55));
  ASSERT_EQ(on_time.cards.size(), 1u);
  EXPECT_EQ(on_time.cards[0].text.rfind("RESET IN ", 0), 0u) << on_time.cards[0].text;
  const WidgetProbe on_date = hover(ImVec2(700, 55));
  ASSERT_EQ(on_date.cards.size(), 1u);
  EXPECT_NE(on_date.cards[0].text.find(" CE"), std::string::npos) << on_date.cards[0].text;
  EXPECT_TRUE(hover(ImVec2(450, 300)).cards.empty());
}

TEST_F(HeaderCards, FeedCardsNameEachFeedsStampAndTheChosenHub) {
  // Each feed gets its own made-up stamp, so a line that took another feed's stamp would not
  // match.
  app.feed_status["fw_systems"] = "STAMP-FW";
  app.feed_status["system_jumps"] = "STAMP-JUMPS";
  app.kills_status = "";
  app.market_hub = 3;
  app.price_type_ids = {1, 2};
  // The gauges sit 230 and 258 units right of the header region (x0 = 26), y0 + 25.
  const std::string hourly = hover(ImVec2(26 + 230, 29 + 25)).all_text();
  EXPECT_NE(hourly.find("HOURLY FEEDS"), std::string::npos) << hourly;
  EXPECT_NE(hourly.find("Militia occupancy: STAMP-FW"), std::string::npos) << hourly;
  EXPECT_NE(hourly.find("Gate traffic: STAMP-JUMPS"), std::string::npos) << hourly;
  EXPECT_NE(hourly.find("System kills: not yet"), std::string::npos) << hourly;
  const std::string deep = hover(ImVec2(26 + 258, 29 + 25)).all_text();
  EXPECT_NE(deep.find("DEEP FEED"), std::string::npos) << deep;
  EXPECT_NE(deep.find("Last sweep: not yet"), std::string::npos) << deep;
  EXPECT_NE(deep.find("Rens prices: 0 / 2"), std::string::npos) << deep;
}

}  // namespace
}  // namespace korva
