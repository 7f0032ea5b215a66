// The API's cache headers honoured: the entry an answer makes, and through the pump
// with its real jobs, that a start within Expires asks nothing, that after Expires
// the requests are conditional, and that a 304 keeps the held value.
#include <gtest/gtest.h>

#include "api_stand_in.h"
#include "feeds/price_sweep.h"
#include "pump_driver.h"
#include "store/pilot_store.h"
#include "web/web_cache.h"
#include "web_fixture.h"

namespace korva {
namespace {

using test::FakeWebClock;
using test::http_date;

TEST(WebCacheEntries, ExpiresCountsFromTheAnswersOwnDate) {
  const double now = 1'717'243'200;
  const WebCacheEntry held{now - 10, "\"old\"", now - 310};
  const struct {
    const char* what;
    WebAnswerHeaders headers;
    std::optional<WebCacheEntry> held;
    WebCacheEntry want;
  } cases[] = {
      {"Expires and Date", {.expires = http_date(now + 300), .date = http_date(now), .etag = "\"a\""}, std::nullopt,
       {now + 300, "\"a\"", now}},
      // This machine's clock runs 2 minutes behind the server's: the 300 s still count.
      {"a clock behind", {.expires = http_date(now + 420), .date = http_date(now + 120), .etag = "\"a\""},
       std::nullopt, {now + 300, "\"a\"", now}},
      {"no Date", {.expires = http_date(now + 60)}, std::nullopt, {now + 60, "", now}},
      {"no Expires", {.date = http_date(now), .etag = "\"a\""}, std::nullopt, {now, "\"a\"", now}},
      {"Expires in the past", {.expires = http_date(now - 5), .date = http_date(now)}, std::nullopt, {now, "", now}},
      {"unreadable dates", {.expires = "soon", .date = "today", .etag = "\"a\""}, std::nullopt, {now, "\"a\"", now}},
      {"a 304 without a tag keeps the held one", {.expires = http_date(now + 300), .date = http_date(now)}, held,
       {now + 300, "\"old\"", now}},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_entry_from(c.headers, c.held, now), c.want) << c.what;

  EXPECT_EQ(cache_use(std::nullopt, now), CacheUse::Fetch);
  EXPECT_EQ(cache_use(WebCacheEntry{now + 1, "\"a\"", now}, now), CacheUse::Fresh);
  EXPECT_EQ(cache_use(WebCacheEntry{now, "\"a\"", now}, now), CacheUse::Revalidate);
  EXPECT_EQ(cache_use(WebCacheEntry{now, "", now}, now), CacheUse::Fetch);
}

class CacheTest : public test::WebTest {};

TEST_F(CacheTest, ARestartWithinExpiresAsksNothingAfterItAsksConditionally) {
  FakeWebClock clock;
  test::ApiStandIn api;
  const std::vector<std::uint64_t> types = {34, 35, 36};
  api.set_market(types, 1);
  api.serve();
  const JobStarters jobs = real_job_starters();
  const double jita_34 = api.lowest_price(10000002, 34);
  {
    App app = test::small_app(types);
    ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
    EXPECT_EQ(api.counts().requests, 4u);  // the region's one page, the kills, two feeds
    EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced);
    EXPECT_EQ(app.prices.at(34), jita_34);
    save_pilot_store(true);
  }
  // The program starts again a minute later: every answer is still fresh.
  clock.advance(60);
  reset_shared_store_for_tests();
  forget_held_pages_for_tests();
  App app = test::small_app(types, load_shared_pilot_store());
  EXPECT_EQ(app.prices.size(), 3u);
  ASSERT_TRUE(test::tick_until_idle(app, 0.0, jobs));
  EXPECT_EQ(api.counts().requests, 4u) << "nothing asked within Expires";
  EXPECT_EQ(app.price_report.state, PriceRoundState::Standing) << "the stored prices stand, and say so";
  EXPECT_EQ(app.prices.at(34), jita_34);
  EXPECT_EQ(app.kills_now.size(), 2u);
  EXPECT_EQ(app.kills_avg.at(30000142).samples, 1u) << "a held answer is not folded in twice";
  EXPECT_EQ(app.kills_status, jobs.stamp_at(clock.now() - 60)) << "stamped with the answer's own time";
  EXPECT_EQ(app.feeds.at("system_jumps").at(30000142), 40u);

  // A price round once the markets' answers (not the others') are past Expires.
  auto round_after_expires = [&](double gui) {
    clock.advance(test::ApiStandIn::market_lifetime);
    app.next_price_sweep = 0;
    app.next_kills_sweep = 0;  // asked for again: still fresh, so nothing goes out
    EXPECT_TRUE(test::tick_until_idle(app, gui, jobs));
    EXPECT_EQ(app.price_report.state, PriceRoundState::AllPriced);
    EXPECT_EQ(app.price_times.at(35), clock.now()) << "confirmed anew";
    return api.counts();
  };
  // What the page held went with the restart, so it is asked plainly.
  test::ApiStandIn::Counts counts = round_after_expires(1.0);
  EXPECT_EQ(counts.requests, 5u);
  EXPECT_EQ(counts.conditional, 0u);

  // Then a conditional request, a 304: the held prices stand.
  counts = round_after_expires(2.0);
  EXPECT_EQ(counts.requests, 6u);
  EXPECT_EQ(counts.conditional, 1u);
  EXPECT_EQ(counts.not_modified, 1u);
  EXPECT_EQ(app.prices.at(35), api.lowest_price(10000002, 35));
  EXPECT_EQ(lock_shared_store().record().web_cache.at(price_page_address(10000002, 1)).expires,
            clock.now() + test::ApiStandIn::market_lifetime);

  // New prices on the market: the conditional request gets them.
  api.set_market_version(1);
  counts = round_after_expires(3.0);
  EXPECT_EQ(counts.requests, 7u);
  EXPECT_EQ(counts.conditional, 2u);
  EXPECT_EQ(counts.not_modified, 1u);
  EXPECT_EQ(app.prices.at(36), api.lowest_price(10000002, 36));
}

}  // namespace
}  // namespace korva
