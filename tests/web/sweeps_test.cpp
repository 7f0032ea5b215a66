// The kills sweep and the hourly map feeds.
#include <gtest/gtest.h>

#include <map>

#include "feeds/kills_sweep.h"
#include "feeds/map_feeds.h"
#include "store/pilot_store.h"
#include "web/web_client.h"
#include "web_fixture.h"

namespace korva {
namespace {

using Kills = std::map<std::uint64_t, KillCounts>;
using Feed = std::map<std::uint64_t, std::uint64_t>;

// Copies into an ordered map, so that an expectation can be written as a braced literal and
// compared with ==, whatever order the reader filled its own map in.
Kills as_map(const KillCountsMap& m) { return {m.begin(), m.end()}; }
Feed as_map(const FeedMap& m) { return {m.begin(), m.end()}; }

// The two specs are picked by position: the tests below rely on entry 0 of the table being
// fw_systems and entry 1 system_jumps, so reordering the table breaks them.
const FeedSpec& fw_spec() { return feed_table[0]; }
const FeedSpec& jumps_spec() { return feed_table[1]; }

TEST(KillsReply, ReadsCountsAndSkipsElementsWithoutAnId) {
  // Counts are listed as npc, ship, pod. An unusable count (negative, fraction, text, null) reads
  // as 0 and its system stays, as with 9; a count past 32 bits keeps its low 32, so 4294967297
  // (2^32 + 1) becomes 1. An element whose id is missing or no non-negative integer is dropped. A
  // repeated system replaces the earlier one whole: 8 ends as {6, 0, 0}, not {6, 2, 4}.
  const char* body = R"([
    {"system_id":7,"ship_kills":3},
    {"system_id":8,"npc_kills":1,"ship_kills":2,"pod_kills":4,"other":"x"},
    {"system_id":9,"npc_kills":-1,"ship_kills":1.5,"pod_kills":"2"},
    {"system_id":10,"npc_kills":4294967297,"ship_kills":null},
    {"system_id":-1,"ship_kills":5}, {"system_id":1.5}, {"system_id":"11"}, {"ship_kills":5}, 12, [13],
    {"system_id":8,"npc_kills":6}
  ])";
  const KillsOutcome out = read_kills_reply(body);
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(as_map(out.kills), (Kills{{7, {0, 3, 0}}, {8, {6, 0, 0}}, {9, {0, 0, 0}}, {10, {1, 0, 0}}}));

  // The API always lists systems: an empty list is no answer to keep.
  const KillsOutcome empty = read_kills_reply("[]");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "unexpected empty reply");
  // Each of these is valid JSON but no array at the top, the last being a string that merely holds
  // brackets; they must be told apart from text that does not parse.
  for (const char* shape : {R"({"system_id":7})", "3", "\"[]\""}) {
    const KillsOutcome wrong = read_kills_reply(shape);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.error, "unexpected response shape") << shape;
  }
  // Cut off in mid-element. Only a fragment of the message is compared, so the rest of its wording
  // is free to change.
  const KillsOutcome broken = read_kills_reply("[{\"system_id\":");
  EXPECT_FALSE(broken.ok);
  EXPECT_NE(broken.error.find("parse error"), std::string::npos) << broken.error;
}

TEST(FeedReply, ReadsIdsAndValuesWithTheFallbackKey) {
  // The occupier is taken first and the owner stands in when the occupier is missing or no usable
  // number: 5 and 6 get 9, while 7 keeps its occupier 3. With neither usable, as for 8, the system
  // is left out, unlike a kill count, which falls to 0.
  const char* fw = R"([
    {"solar_system_id":5,"owner_faction_id":9},
    {"solar_system_id":6,"occupier_faction_id":"x","owner_faction_id":9},
    {"solar_system_id":7,"occupier_faction_id":3,"owner_faction_id":9},
    {"solar_system_id":8,"occupier_faction_id":-3},
    {"solar_system_id":-8,"occupier_faction_id":3}, {"occupier_faction_id":3}, "x"
  ])";
  const FeedOutcome fw_out = read_feed_reply(fw_spec(), fw);
  ASSERT_TRUE(fw_out.ok) << fw_out.error;
  EXPECT_EQ(as_map(fw_out.map), (Feed{{5, 9}, {6, 9}, {7, 3}}));

  // This feed has no second key to fall back on here: 5 (no value) and 7 (a fraction) are left
  // out, and of the two entries for 6 the later one, 41, stands.
  const char* jumps = R"([{"system_id":5},{"system_id":6,"ship_jumps":40},{"system_id":6,"ship_jumps":41},
    {"system_id":7,"ship_jumps":2.5}])";
  const FeedOutcome jumps_out = read_feed_reply(jumps_spec(), jumps);
  ASSERT_TRUE(jumps_out.ok);
  EXPECT_EQ(as_map(jumps_out.map), (Feed{{6, 41}}));

  const FeedOutcome wrong = read_feed_reply(jumps_spec(), R"({"system_id":6,"ship_jumps":40})");
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.error, "unexpected response shape");
  EXPECT_FALSE(read_feed_reply(jumps_spec(), "nope").ok);
  const FeedOutcome empty = read_feed_reply(jumps_spec(), "[]");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "unexpected empty reply");
}

TEST(FeedDue, EveryFeedIsDueAtOnce) {
  const auto due = initial_feed_due();
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due.at("fw_systems"), 0.0);
  EXPECT_EQ(due.at("system_jumps"), 0.0);
}

class SweepJobTest : public test::WebTest {};

// The three cases are a good answer, a 200 whose body has the wrong shape, and a failed status,
// whose error text carries the address asked. All three must yield exactly one outcome and then a
// closed channel, so a receiver is never left waiting after a failure.
TEST_F(SweepJobTest, KillsSweepSendsOneOutcome) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string error;
  } cases[] = {
      {200, R"([{"system_id":30000142,"npc_kills":10,"ship_kills":2,"pod_kills":1}])", true, ""},
      {200, R"({"error":"odd"})", false, "unexpected response shape"},
      {502, "", false, std::string(web_api_base) + "/universe/system_kills/: status code 502"},
  };
  for (const Case& c : cases) {
    // The handler captures the case by reference; that holds because the cases array outlives the
    // loop and the outcome is drained before the next turn installs another handler.
    server().serve([&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    auto [tx, rx] = make_channel<KillsOutcome>();
    ASSERT_TRUE(spawn_kills_sweep(std::move(tx)));
    bool closed = false;
    const std::vector<KillsOutcome> got = test::drain(rx, &closed);
    EXPECT_TRUE(closed);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ok, c.ok);
    EXPECT_EQ(got[0].error, c.error);
    if (c.ok) { EXPECT_EQ(as_map(got[0].kills), (Kills{{30000142, {10, 2, 1}}})); }
    // Exactly one line for each case: a failed answer is not asked again within the sweep, and the
    // server's list covers only the current case.
    EXPECT_EQ(server().request_lines(), std::vector<std::string>{"GET esi.evetech.net/latest/universe/system_kills/"});
  }
  // The kills sweep never touches the pilot store.
  EXPECT_FALSE(lock_shared_store().slot().has_value());
}

// Reads the map of one feed as a copy made while the store's guard is held. Nothing comes back
// both when the store has no record yet and when the record lacks this feed, so tests that need an
// untouched store look at the slot itself.
std::optional<Feed> stored_feed(const std::string& name) {
  auto guard = lock_shared_store();
  if (!guard.slot()) return std::nullopt;
  auto it = guard.slot()->feeds.find(name);
  if (it == guard.slot()->feeds.end()) return std::nullopt;
  return as_map(it->second);
}

TEST_F(SweepJobTest, FeedStoresItsMapBeforeSending) {
  server().serve([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/latest/fw/systems/") {
      res.set_content(R"([{"solar_system_id":5,"owner_faction_id":9}])", "application/json");
    } else {
      res.set_content(R"([{"system_id":6,"ship_jumps":41}])", "application/json");
    }
  });
  {
    auto [tx, rx] = make_channel<FeedOutcome>();
    // Run directly rather than spawned: the sweep has finished when the call returns, which is why
    // the second block can check the store without draining anything.
    run_feed_sweep(fw_spec(), std::move(tx));
    // The store holds the map as soon as the message can be taken.
    const std::vector<FeedOutcome> got = test::drain(rx);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0].ok) << got[0].error;
    EXPECT_EQ(as_map(got[0].map), (Feed{{5, 9}}));
    EXPECT_EQ(stored_feed("fw_systems"), (Feed{{5, 9}}));
  }
  {
    auto [tx, rx] = make_channel<FeedOutcome>();
    { auto gone = std::move(rx); }  // nobody waits for the result: the store is still written
    // Cleared first, since the sweep above wrote to the store too; the true seen below then
    // belongs to this sweep.
    store_dirty = false;
    run_feed_sweep(jumps_spec(), std::move(tx));
    EXPECT_EQ(stored_feed("system_jumps"), (Feed{{6, 41}}));
    EXPECT_TRUE(store_dirty.load());
  }
  // Storing the second feed must leave the first one's map in the record.
  EXPECT_EQ(stored_feed("fw_systems"), (Feed{{5, 9}}));
  EXPECT_EQ(server().request_lines(), (std::vector<std::string>{"GET esi.evetech.net/latest/fw/systems/",
                                                                "GET esi.evetech.net/latest/universe/system_jumps/"}));
}

TEST_F(SweepJobTest, AFailedFeedLeavesTheStoreAlone) {
  struct Case {
    int status;
    const char* body;
    std::string error;
  } cases[] = {
      {404, "", std::string(web_api_base) + "/universe/system_jumps/: status code 404"},
      {200, R"({"system_id":1,"ship_jumps":2})", "unexpected response shape"},
      {200, "[]", "unexpected empty reply"},  // not stamped fresh, not stored
  };
  for (const Case& c : cases) {
    server().serve([&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    auto [tx, rx] = make_channel<FeedOutcome>();
    ASSERT_TRUE(spawn_feed_sweep(jumps_spec(), std::move(tx)));
    bool closed = false;
    const std::vector<FeedOutcome> got = test::drain(rx, &closed);
    EXPECT_TRUE(closed);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].ok);
    EXPECT_EQ(got[0].error, c.error);
    EXPECT_EQ(server().requests().size(), 1u);
  }
  // Not even an empty record may have been created by the three failures.
  EXPECT_FALSE(lock_shared_store().slot().has_value());
}

}  // namespace
}  // namespace korva
