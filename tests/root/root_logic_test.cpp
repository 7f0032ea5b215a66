#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "shell/app.h"
#include "store/store_location.h"
#include "support/paths.h"
#include "views/root/credits.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

TEST(RootLogic, HubLabelsInCapitalsAndHighIndexShowsTheLastRow) {
  EXPECT_EQ(hub_label(0), "JITA - THE FORGE");
  EXPECT_EQ(hub_label(2), "DODIXIE - SINQ LAISON");
  EXPECT_EQ(hub_label(4), "HEK - METROPOLIS");
  EXPECT_EQ(hub_label(9), "HEK - METROPOLIS");
}

TEST(RootLogic, StatusLineJoinsNoteAndCount) {
  EXPECT_EQ(chatlog_status_line("", ""), "");
  EXPECT_EQ(chatlog_status_line("found automatically", ""), "found automatically");
  EXPECT_EQ(chatlog_status_line("", "1 Local log, newest Local_a.txt"), "1 Local log, newest Local_a.txt");
  EXPECT_EQ(chatlog_status_line("found automatically", "x"), "found automatically - x");
}

void touch(const std::filesystem::path& path, int seconds_ago) {
  std::ofstream(path) << "x";
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

TEST(RootLogic, LocalLogCount) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  // As the running follower lists the folder, from a fresh start.
  const auto count = [](const std::filesystem::path& f) {
    ChatLogCursor cursor;
    (void)poll_local_chat_log(cursor, f);
    return local_log_count_text(cursor.listing);
  };
  EXPECT_EQ(local_log_count_text(App{}), "");
  EXPECT_EQ(count(folder / "absent"), "not readable from here");
  EXPECT_EQ(count(folder), "no Local logs here: chat logging may be off in the client");
  touch(folder / "Local_x.TXT", 1);   // upper-case extension: not counted
  touch(folder / "Corp_1.txt", 1);
  touch(folder / "Local_1.txt", 50);
  EXPECT_EQ(count(folder), "1 Local log, newest Local_1.txt");
  touch(folder / "Local_2.txt", 10);
  touch(folder / "Lokal_3.txt", 30);  // a German client's
  EXPECT_EQ(count(folder), "3 Local logs, newest Local_2.txt");
}

TEST(RootLogic, LocalDataDescriptionFollowsTheFileSystem) {
  test::TempDir dir;
  EXPECT_EQ(local_data_description(path_text(dir.path() / "pilot.korva")), kPilotFileMissing);
  EXPECT_EQ(local_data_description(path_text(dir.path())), kPilotFileThere);  // a folder counts too
  std::ofstream(dir.path() / "pilot.korva") << "x";
  EXPECT_EQ(local_data_description(path_text(dir.path() / "pilot.korva")), kPilotFileThere);
  EXPECT_EQ(pilot_file_in("/tmp/a"), std::filesystem::path("/tmp/a/pilot.korva"));
}

TEST(Credits, ThanksTextAndRoll) {
  const std::string& text = special_thanks_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 119);
  EXPECT_TRUE(text.starts_with("Special Thanks to\n\n"));
  EXPECT_NE(text.back(), '\n');
  EXPECT_FLOAT_EQ(thanks_scroll_offset(10, 10, 500), 0);
  EXPECT_FLOAT_EQ(thanks_scroll_offset(12, 10, 500), 56);
  EXPECT_FLOAT_EQ(thanks_scroll_offset(100, 10, 500), 500);  // rests at the end
  EXPECT_FLOAT_EQ(thanks_scroll_offset(5, 10, 500), 0);
}

}  // namespace
}  // namespace korva
