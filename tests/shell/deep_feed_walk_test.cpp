// The DEEP FEED card's choice after a round failed on a smaller book, driven as a
// player drives it, with the frame checks on: the pointer goes from the gauge to the
// card's button, the card staying where it is on the way, and the press takes the
// book.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/header.h"
#include "shell/pump.h"
#include "store/feed_tables.h"
#include "store/pilot_store.h"
#include "support/ui_harness.h"
#include "web/web_clock.h"

namespace korva {
namespace {

constexpr double kNow = 1'717'200'000 + 9 * 3600;  // 09:00 UTC
// The DEEP FEED gauge: 258 units right of the header region (x0 = 26), y0 + 25.
const ImVec2 kGauge(26 + 258, 29 + 25);

class WebClockStill {
 public:
  WebClockStill() { set_web_clock([] { return kNow; }); }
  ~WebClockStill() { set_web_clock(nullptr); }
  WebClockStill(const WebClockStill&) = delete;
  WebClockStill& operator=(const WebClockStill&) = delete;
};

const ProbeText* text_with(const WidgetProbe& probe, std::string_view part) {
  for (const ProbeText& t : probe.texts)
    if (t.text.find(part) != std::string::npos) return &t;
  return nullptr;
}

void report_findings(test::UiHarness& ui) {
  for (const test::UiHarness::Finding& f : ui.take_findings())
    ADD_FAILURE() << f.message << "\n    first at: " << f.step;
}

// TAKE THE SMALLER BOOK: on the way from the gauge the card stays; pressed, the
// region's stored count is forgotten, the round is asked when the API allows, and
// the line under the button says when, while the button and every line above it
// stay where they were.
TEST(DeepFeedWalk, TheSmallerBookIsTakenFromTheCard) {
  const WebClockStill clock;
  test::UiHarness ui;
  App& app = ui.app();
  const std::uint64_t region = trade_hub(app.market_hub).region_id;
  update_shared_store([&](Store& store) { store.price_rounds[region] = PriceRoundMark{false, kNow - 60, 3000}; });
  const std::size_t n = app.price_type_ids.size();
  app.price_outstanding.clear();
  app.price_report = PriceRoundReport{PriceRoundState::Failed, 0, n, n, kNow - 60, kNow + 1800};
  app.price_report.short_book = ShortBook{200, 3000};
  app.price_report.soonest_retry = kNow + 120;
  app.next_price_sweep = 1e9;

  ui.hover(kGauge);
  ui.hover(kGauge);  // a card is drawn where it stands from its second frame
  const ProbeControl* shown = ui.probe().find_control(ControlKind::Button, kTakeSmallerBook);
  ASSERT_NE(shown, nullptr) << ui.probe().all_text();
  const ProbeControl button = *shown;
  const ProbeText* says = text_with(ui.probe(), "is then priced from the market as it now answers");
  ASSERT_NE(says, nullptr) << ui.probe().all_text();
  EXPECT_GE(says->rect.Min.y, button.rect.Max.y) << "the line stands under the button";

  // The pointer's way to the button, in a few steps: the card holds still.
  const ImVec2 target = button.visible.GetCenter();
  for (int step = 1; step <= 4; ++step) {
    const float t = static_cast<float>(step) / 5;
    ui.name_step("on the way to the button, step " + std::to_string(step));
    ui.hover(ImVec2(kGauge.x + (target.x - kGauge.x) * t, kGauge.y + (target.y - kGauge.y) * t));
    const ProbeControl* still = ui.probe().find_control(ControlKind::Button, kTakeSmallerBook);
    ASSERT_NE(still, nullptr) << "the card went on the way, step " << step;
    EXPECT_EQ(still->rect.Min.x, button.rect.Min.x);
    EXPECT_EQ(still->rect.Min.y, button.rect.Min.y);
  }

  ui.hover(target);
  const WidgetProbe before = ui.probe();
  ASSERT_TRUE(ui.press(ControlKind::Button, kTakeSmallerBook));
  ui.expect_in_place(before, button.rect, "press 'TAKE THE SMALLER BOOK'");
  ui.settle("after 'TAKE THE SMALLER BOOK'");
  EXPECT_TRUE(app.price_report.book_taken);
  EXPECT_EQ(lock_shared_store().record().price_rounds.at(region).orders, 0u);
  EXPECT_EQ(app.price_report.retry_at, kNow + 120) << "asked as soon as the API allows";
  EXPECT_LT(app.next_price_sweep, 1e9);

  const WidgetProbe& after = ui.probe();
  const ProbeControl* pressed = after.find_control(ControlKind::Button, kTakeSmallerBook);
  ASSERT_NE(pressed, nullptr) << "the card stays under the pointer";
  EXPECT_EQ(pressed->rect.Min.x, button.rect.Min.x);
  EXPECT_EQ(pressed->rect.Min.y, button.rect.Min.y);
  const ProbeText* answer = text_with(after, "Taken: ");
  ASSERT_NE(answer, nullptr) << after.all_text();
  EXPECT_NE(after.all_text().find("as it answers at 09:02"), std::string::npos) << after.all_text();
  EXPECT_GE(answer->rect.Min.y, pressed->rect.Max.y);
  for (const std::string_view line : {"DEEP FEED", "Last sweep: ", " prices: failed at ", "answered 200 orders"}) {
    const ProbeText* was = text_with(before, line);
    const ProbeText* is = text_with(after, line);
    ASSERT_NE(was, nullptr) << line;
    ASSERT_NE(is, nullptr) << line;
    EXPECT_EQ(is->rect.Min.x, was->rect.Min.x) << line;
    EXPECT_EQ(is->rect.Min.y, was->rect.Min.y) << line;
  }
  EXPECT_NE(after.all_text().find("retrying at 09:02"), std::string::npos) << "the card's retry time is the new one";

  // Off the card and away from the gauge, it goes.
  ui.hover(ImVec2(600, 700));
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, kTakeSmallerBook), nullptr);
  report_findings(ui);
}

}  // namespace
}  // namespace korva
