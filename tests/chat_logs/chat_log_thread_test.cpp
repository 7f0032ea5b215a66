/*
 * Runs a real follower over logs in temporary folders and checks what comes out of its channel. A
 * test writes or appends bytes on disk, and names, listings and the log being read come back
 * through follower.updates, where next_name and next_listing poll until a message of their kind
 * arrives. Both discard the messages they pass over, so the waits must follow the order of the
 * writes. Raising the stop has to close the channel, which closes_within checks.
 */
#include <gtest/gtest.h>

#include <thread>

#include "chat_logs/chat_log_follower.h"
#include "chat_logs/log_files.h"
#include "support/paths.h"

namespace korva {
namespace {

using namespace std::chrono_literals;
using test::append_bytes;
using test::marker_line;
using test::marker_text;
using test::next_name;
using test::utf16le;
using test::write_bytes;

// Waits for folder events far longer than any test's deadline, so what arrives in
// time came through the watch and a follower that closes in time was ended by its
// stop; short pauses for the cases without a working watch.
constexpr ChatLogTimings kWatchOnly{std::chrono::minutes(30), std::chrono::minutes(30)};
// At 20 ms a pause, the two minutes of test::kDeadline leave room for thousands of looks (120000 /
// 20 = 6000).
constexpr ChatLogTimings kQuickPolling{std::chrono::minutes(30), 20ms};

// Messages still queued are taken and dropped, since only Closed ends the wait early. The limit is
// checked before each poll, so a limit of zero returns false without looking at the channel.
bool closes_within(Receiver<SystemNameUpdate>& rx, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  SystemNameUpdate update;
  while (std::chrono::steady_clock::now() < deadline) {
    if (rx.try_recv(update) == PollState::Closed) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(ChatLogFollower, ReportsAtStartAndOnEveryAppendedJumpUntilStopped) {
  test::TempDir dir;
  const auto log = dir.path() / "Local_20260101_101010_1.txt";
  write_bytes(log, utf16le(marker_line(u"Jita"), true));
  ChatLogFollower follower = start_chat_log_follower(dir.path().string(), kWatchOnly);
  EXPECT_EQ(follower.folder, dir.path().string());
  EXPECT_EQ(next_name(follower.updates), "Jita");

  // These arrive only through the folder watch.
  append_bytes(log, utf16le(marker_line(u"Jita") + marker_text(u"Pere")));
  // The name is complete only with this write: "Pere" + "grine" + CR LF. Receiving "Peregrine"
  // next shows that neither the repeated Jita nor the half name was sent.
  append_bytes(log, utf16le(u"grine\r\n"));
  EXPECT_EQ(next_name(follower.updates), "Peregrine");
  append_bytes(log, utf16le(marker_line(u"Amarr")));
  EXPECT_EQ(next_name(follower.updates), "Amarr");

  follower.stop->raise();
  EXPECT_TRUE(closes_within(follower.updates, test::kDeadline)) << "the stop ends the follower's wait";

  // A new follower starts with an empty cursor and reports the same system again.
  ChatLogFollower again = start_chat_log_follower(dir.path().string());
  EXPECT_EQ(next_name(again.updates), "Amarr");
  // Stopping empties again.stop, so this copy keeps the signal alive to be checked afterwards.
  std::shared_ptr<StopSignal> stop = again.stop;
  stop_chat_log_follower(again);
  EXPECT_TRUE(stop->raised());
  EXPECT_EQ(again.stop, nullptr);
  SystemNameUpdate update;
  // A single poll is enough here: once stop_chat_log_follower returns, the channel must already
  // read as closed.
  EXPECT_EQ(again.updates.try_recv(update), PollState::Closed);
}

TEST(ChatLogFollower, PollsAFolderThatCannotBeWatchedUntilItAppears) {
  test::TempDir dir;
  const auto folder = dir.path() / "Chatlogs";
  ChatLogFollower follower = start_chat_log_follower(folder.string(), kQuickPolling);
  std::filesystem::create_directory(folder);
  // A look may fall between creating the folder and writing the log; next_name passes over
  // messages without a name, so that does no harm.
  write_bytes(folder / "Local_1.txt", utf16le(marker_line(u"Rens"), true));
  EXPECT_EQ(next_name(follower.updates), "Rens");
  append_bytes(folder / "Local_1.txt", utf16le(marker_line(u"Hek")));
  EXPECT_EQ(next_name(follower.updates), "Hek");
  follower.stop->raise();
  EXPECT_TRUE(closes_within(follower.updates, test::kDeadline));
}

TEST(ChatLogFollower, KeepsFollowingWhenTheWatchedFolderIsReplaced) {
  test::TempDir dir;
  const auto folder = dir.path() / "Chatlogs";
  std::filesystem::create_directory(folder);
  write_bytes(folder / "Local_1.txt", utf16le(marker_line(u"Jita"), true));
  ChatLogFollower follower = start_chat_log_follower(folder.string(), kQuickPolling);
  // The old folder must have been read before it is removed, or the replacement would not be
  // tested.
  ASSERT_EQ(next_name(follower.updates), "Jita");

  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  write_bytes(folder / "Local_2.txt", utf16le(marker_line(u"Dodixie"), true));
  EXPECT_EQ(next_name(follower.updates), "Dodixie");
  // A second name from the new folder shows that it is followed on, not just read once.
  append_bytes(folder / "Local_2.txt", utf16le(marker_line(u"Amarr")));
  EXPECT_EQ(next_name(follower.updates), "Amarr");
  follower.stop->raise();
  EXPECT_TRUE(closes_within(follower.updates, test::kDeadline));
}

// Every message until one carries a listing; that listing (nothing at the deadline).
std::optional<LocalLogListing> next_listing(Receiver<SystemNameUpdate>& rx, std::optional<FollowedLog>* followed = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + test::kDeadline;
  SystemNameUpdate update;
  while (std::chrono::steady_clock::now() < deadline) {
    const PollState state = rx.try_recv(update);
    if (state == PollState::Closed) return std::nullopt;
    // The log being read may come in an earlier message than the listing, so the latest one seen
    // is kept until a listing ends the wait.
    if (state == PollState::Message && followed && update.followed) *followed = update.followed;
    if (state == PollState::Message && update.listing) return update.listing;
    if (state == PollState::Empty) std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

TEST(ChatLogFollower, TellsTheFolderItsListingAndWhoseLogItReadsAsTheyChange) {
  test::TempDir dir;
  const auto ria = dir.path() / "Local_20261216_040506_90000001.txt";
  write_bytes(ria, test::local_log(u"Ria Ashdown", marker_line(u"Jita")));
  test::set_age(ria, -100);
  ChatLogFollower follower = start_chat_log_follower(dir.path().string(), {}, LogPilot{90000001, "Ria Ashdown"});
  EXPECT_EQ(follower.pilot, (LogPilot{90000001, "Ria Ashdown"}));
  std::optional<FollowedLog> followed;
  EXPECT_EQ(next_listing(follower.updates, &followed), (LocalLogListing{true, 1, ria.filename().string()}));
  EXPECT_EQ(followed, (FollowedLog{ria.filename().string(), "Ria Ashdown"}));

  // Another client opens its log: the count follows through the folder's watch.
  const auto troll = dir.path() / "Local_20261216_040700_90000002.txt";
  write_bytes(troll, test::local_log(u"Troll Pilot", marker_line(u"Amarr")));
  // The listing counts logs of other pilots too: the newest is now Troll Pilot's, although this
  // follower was started for Ria Ashdown.
  EXPECT_EQ(next_listing(follower.updates), (LocalLogListing{true, 2, troll.filename().string()}));
  stop_chat_log_follower(follower);
}

}  // namespace
}  // namespace korva
