// What the pump makes of the follower's messages: whose log it asks for, the folder's
// listing for the ROOT tab, and a system the map does not hold.
#include <gtest/gtest.h>

#include <cstdlib>

#include "map/pilot_card.h"
#include "shell/app.h"
#include "shell/pump.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

class FollowerDrain : public ::testing::Test {
 protected:
  // The data home is pointed at the temporary folder before the shared store is reset, so that a
  // store opened afterwards is looked up there and not in the user's own data.
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (tmp_.path() / "xdg").c_str(), 1);
    reset_shared_store_for_tests();
    jobs_.price = [](auto&&...) {};
    jobs_.kills = [](auto&&...) {};
    jobs_.feed = [](auto&&...) {};
    jobs_.now_stamp = [] { return std::string("now"); };
    jobs_.stamp_at = [](double) { return std::string("then"); };
    // Each start adds one sender and one pilot, so the same index in senders_ and pilots_ belongs
    // to the same follower, and the size of pilots_ is the number of starts.
    jobs_.follower = [this](std::string folder, LogPilot pilot) {
      auto [tx, rx] = make_channel<SystemNameUpdate>();
      senders_.push_back(std::move(tx));
      pilots_.push_back(pilot);
      return ChatLogFollower{folder, std::move(rx), std::make_shared<StopSignal>(), pilot};
    };
    // The keys are lower case while the messages say "Skarkon", so finding 30002411 also depends
    // on the lookup ignoring case.
    app_.system_ids_by_name = {{"jita", 30000142}, {"skarkon", 30002411}};
    app_.log_read = true;
    app_.log_dir = "/logs";
    // The clock rises by 1 a tick from 0, so sweeps due at 1e12 are not reached.
    app_.next_price_sweep = app_.next_kills_sweep = 1e12;
  }
  void TearDown() override { reset_shared_store_for_tests(); }
  void tick() { run_background_tick(app_, now_ += 1, jobs_); }

  // Declared first and so destroyed last: the folder outlives the app that may use it.
  test::TempDir tmp_;
  App app_;
  JobStarters jobs_;
  std::vector<Sender<SystemNameUpdate>> senders_;
  std::vector<LogPilot> pilots_;
  double now_ = 0;
};

TEST_F(FollowerDrain, AsksForTheImportedPilotsLogAndStartsAgainForAnotherPilot) {
  tick();
  ASSERT_EQ(pilots_.size(), 1u);
  EXPECT_TRUE(pilots_[0].anyone()) << "no pilot imported: the newest log";
  app_.character = CharProfile{.id = 90000001, .name = "Ria Ashdown"};
  tick();
  ASSERT_EQ(pilots_.size(), 2u);
  EXPECT_EQ(pilots_[1], (LogPilot{90000001, "Ria Ashdown"}));
  // A send fails once the receiving end is gone, which shows that the app let go of the first
  // follower when it started the second.
  EXPECT_FALSE(senders_[0].send({"Jita"})) << "the follower of anyone's log was stopped";
  tick();
  EXPECT_EQ(pilots_.size(), 2u) << "the same pilot: the follower keeps running";
}

TEST_F(FollowerDrain, KeepsTheListingAndTheLogReadForTheRootTab) {
  app_.character = CharProfile{.id = 90000001, .name = "Ria Ashdown"};
  tick();
  EXPECT_EQ(local_log_count_text(app_), "") << "nothing listed yet";
  // The name stays empty, which marks a message about the folder only and must leave the location
  // as it was.
  SystemNameUpdate folder_only;
  folder_only.listing = LocalLogListing{true, 3, "Local_20261216_040506_90000002.txt"};
  folder_only.followed = FollowedLog{"Local_20261216_040506_90000001.txt", "Ria Ashdown"};
  ASSERT_TRUE(senders_[0].send(std::move(folder_only)));
  tick();
  EXPECT_EQ(app_.location, "") << "a message about the folder names no system";
  EXPECT_EQ(local_log_count_text(app_), "3 Local logs, newest Local_20261216_040506_90000002.txt");
  EXPECT_EQ(followed_log_text(app_), "Following the Local log of Ria Ashdown");

  SystemNameUpdate none_of_hers;
  // A FollowedLog that is present but empty says that the pilot has no log here; leaving the field
  // unset would say nothing about it.
  none_of_hers.followed = FollowedLog{};
  ASSERT_TRUE(senders_[0].send(std::move(none_of_hers)));
  tick();
  EXPECT_EQ(followed_log_text(app_), "No Local log of Ria Ashdown here yet");

  app_.log_dir = "/other logs";  // typed: the old folder's listing is not this one's
  // No tick has run since the folder changed, so the text itself must notice that the listing
  // belongs to another folder. The tick below then drops the stored listing.
  EXPECT_EQ(local_log_count_text(app_), "");
  tick();
  EXPECT_FALSE(app_.log_listing) << "the new folder's follower has not listed it yet";
  EXPECT_EQ(followed_log_text(app_), "");
}

TEST_F(FollowerDrain, ASystemOffTheMapIsNamedWhereTheMarkerWouldBe) {
  app_.character = CharProfile{.id = 90000001, .name = "Ria Ashdown"};
  tick();
  EXPECT_EQ(pilot_card_text(app_.location, app_.pilot_system, false),
            "No position yet: the log has not named a system");
  ASSERT_TRUE(senders_[0].send({"Skarkon"}));
  tick();
  EXPECT_EQ(app_.pilot_system, 30002411u);
  ASSERT_TRUE(senders_[0].send({"J123450"}));
  tick();
  // The marker set for Skarkon has to be cleared by a name the map lacks, or the pilot would still
  // be shown there.
  EXPECT_FALSE(app_.pilot_system) << "no marker";
  EXPECT_EQ(app_.location, "J123450");
  // Following is on, yet the text is still about the missing place: the flag matters only when
  // there is a system to centre on.
  EXPECT_EQ(pilot_card_text(app_.location, app_.pilot_system, true), "In J123450, outside the map");
  ASSERT_TRUE(senders_[0].send({"ニューカルダリ"}));
  tick();
  EXPECT_EQ(pilot_card_text(app_.location, app_.pilot_system, false),
            "In a system named in Japanese: the map holds the English names only");
}

TEST(PilotCard, Texts) {
  // A known system decides first, then the form of the name. J123450 and Thera lie outside the
  // map, but J1234 is too short and J12345a ends in a letter, so both are just names the map
  // lacks. Hangul, Han and katakana select the language, while an accented Latin letter does not,
  // and bytes that are not valid UTF-8 are passed through unchanged.
  const std::vector<std::tuple<std::string, std::optional<std::uint64_t>, bool, std::string>> cases = {
      {"", std::nullopt, false, "No position yet: the log has not named a system"},
      {"Jita", 30000142u, false, "Centre on the pilot and follow"},
      {"Jita", 30000142u, true, "Following the pilot"},
      {"Thera", std::nullopt, false, "In Thera, outside the map"},
      {"J1234", std::nullopt, false, "In J1234, a name the map does not hold"},
      {"J12345a", std::nullopt, false, "In J12345a, a name the map does not hold"},
      {"Jostamet\xC3\xB6", std::nullopt, false, "In Jostamet\xC3\xB6, a name the map does not hold"},
      {"조사메토", std::nullopt, false, "In a system named in Korean: the map holds the English names only"},
      {"撒了库瓦", std::nullopt, false, "In a system named in Chinese: the map holds the English names only"},
      {"ニューカルダリ", std::nullopt, false, "In a system named in Japanese: the map holds the English names only"},
      {"\xFF\xFE", std::nullopt, false, "In \xFF\xFE, a name the map does not hold"},
  };
  for (const auto& [location, system, follow, text] : cases)
    EXPECT_EQ(pilot_card_text(location, system, follow), text) << location;
}

}  // namespace
}  // namespace korva
