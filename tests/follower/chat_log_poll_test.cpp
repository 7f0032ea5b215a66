/*
 * Polls folders of UTF-16 chat logs and checks which system name each poll gives. A cursor carries
 * the state from one poll to the next: the log being followed, the offset read so far, an
 * unfinished line and the last name given. A poll picks the newest Local log, reads what was added
 * and gives the name from the last complete marker line, or nothing if there is no new name. The
 * tests therefore write, poll and write again in a fixed order, with file times set by hand.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "feeds/chat_log_follower.h"
#include "follower/log_files.h"
#include "support/paths.h"

namespace korva {
namespace {

using namespace std::string_literals;
using test::append_bytes;
using test::marker_line;
using test::set_age;
using test::utf16le;
using test::write_bytes;

// An expected value of nothing means that the poll must report no name, which differs from an
// empty one.
struct LogCase {
  const char* what;
  std::string bytes;
  std::optional<std::string> expected;
};

TEST(ChatLogPoll, ReadsTheLastCompleteMarkerLineOfOneLog) {
  const std::u16string chatter = u"[ 2026.01.01 10:11:00 ] Someone > o7\r\n";
  // The s suffix keeps the NULs, at which a plain literal would end. White space is not trimmed
  // again once the NULs are gone, so "Jita " keeps its blank. An empty last name does not fall
  // back to the Jita before it. In the long case, the mark, 524270 units and CR LF take 1,048,546
  // bytes, so the marker line begins 30 bytes before 1 MiB and a read piece ending there cuts it.
  const std::vector<LogCase> cases = {
      {"with byte-order mark and CR LF", utf16le(chatter + marker_line(u"Jita") + chatter, true), "Jita"},
      {"without byte-order mark, bare LF", utf16le(u"Channel changed to Local : Amarr\n"), "Amarr"},
      {"the last marker line wins", utf16le(marker_line(u"Jita") + chatter + marker_line(u"Perimeter"), true),
       "Perimeter"},
      {"a second marker in a line ends the name",
       utf16le(u"Channel changed to Local : Amarr Channel changed to Local : Dodixie\r\n"), "Amarr"},
      {"trailing NULs go", utf16le(u"Channel changed to Local : Jita\0\0\r\n"s), "Jita"},
      {"a blank before a NUL stays", utf16le(u"Channel changed to Local : Jita \0\r\n"s), "Jita "},
      {"Unicode white space is trimmed", utf16le(marker_line(u"\u00A0Rens\u3000")), "Rens"},
      {"a character outside the BMP", utf16le(marker_line(u"Hek\U0001F680")), "Hek\xF0\x9F\x9A\x80"},
      {"an unpaired surrogate", utf16le(marker_line(u"Hek\xD800")), "Hek\xEF\xBF\xBD"},
      {"an empty last candidate gives nothing",
       utf16le(marker_line(u"Jita") + u"Channel changed to Local :   \r\n"), std::nullopt},
      {"no marker", utf16le(chatter + chatter, true), std::nullopt},
      {"a half-written last line waits", utf16le(marker_line(u"Jita") + u"Channel changed to Local : Amarr"),
       "Jita"},
      {"a last odd byte waits", utf16le(marker_line(u"Jita")) + "\x41", "Jita"},
      {"only a byte-order mark", "\xFF\xFE", std::nullopt},
      {"a marker line across two read pieces",
       utf16le(std::u16string(524270, u'x') + u"\r\n" + marker_line(u"Jita"), true), "Jita"},
      {"after a line of megabytes", utf16le(std::u16string(1500000, u'x') + u"\r\n" + marker_line(u"Jita")),
       "Jita"},
      {"an empty file", "", std::nullopt},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    write_bytes(dir.path() / "Local_20260101_101010_1.txt", c.bytes);
    // A fresh cursor and folder for each case, so no name or half line carries over.
    ChatLogCursor cursor;
    EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), c.expected);
    // The offset covers all bytes read, including a half line or an odd last byte. Those wait in
    // the cursor and are not read from the file again.
    EXPECT_EQ(cursor.read_offset, c.bytes.size());
  }
}

TEST(ChatLogPoll, ReadsOnlyAddedBytesAndCompletesHalfWrittenLines) {
  test::TempDir dir;
  const auto log = dir.path() / "Local_20260101_101010_1.txt";
  write_bytes(log, utf16le(marker_line(u"Jita"), true));
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt) << "nothing new";

  append_bytes(log, utf16le(marker_line(u"Jita")));
  // The line is new, but its name equals the last one given, so it is not reported twice.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt) << "the same system again";

  // A line arrives in three writes, the second one splitting a UTF-16 unit.
  const std::string line = utf16le(marker_line(u"Amarr"));
  // The name and line end take 14 bytes, so cutting 7 from the end leaves "Ama" and the low byte
  // of the first r. The cursor must hold that single byte until its other half comes.
  const std::size_t cut = line.size() - 7;  // inside "Amarr\r\n", an odd position
  append_bytes(log, line.substr(0, 20));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  append_bytes(log, line.substr(20, cut - 20));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  // Everything written has been read although no line is complete yet, so the next poll must join
  // its bytes to the held ones.
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(log));
  append_bytes(log, line.substr(cut));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Amarr");
  // A completed line must leave the buffer, or its text would be put in front of the next line.
  EXPECT_TRUE(cursor.partial_line.empty());

  // Several lines in one chunk: only the last marker counts.
  append_bytes(log, utf16le(marker_line(u"Dodixie") + marker_line(u"Hek")));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Hek");
  EXPECT_EQ(cursor.last_system, "Hek");
}

TEST(ChatLogPoll, ReadsAgainFromTheStartWhenTheLogShrinks) {
  test::TempDir dir;
  const auto log = dir.path() / "Local_20260101_101010_1.txt";
  // Ends in a half line, so the cursor holds text when the file is replaced. The replacement has
  // to be shorter than this, as the drop in size is what the test relies on.
  write_bytes(log, utf16le(marker_line(u"Jita") + marker_line(u"Perimeter") + u"Channel changed to Local : Ami", true));
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Perimeter");
  write_bytes(log, utf16le(u"Channel changed to Local : Rens\r\n", true));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Rens") << "the old half line must not be glued on";
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(log));
}

TEST(ChatLogPoll, FollowsTheNewestLocalLogFromItsStart) {
  test::TempDir dir;
  const auto first = dir.path() / "Local_20260101_101010_1.txt";
  write_bytes(first, utf16le(marker_line(u"Jita") + u"Channel changed to Local : Ji", true));
  // The ages of the three logs, -100, -50 and -10 seconds, make each one clearly newer than the
  // one before.
  set_age(first, -100);
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");

  // A newer log whose text would complete the first log's half line: nothing may leak across.
  const auto second = dir.path() / "Local_20260101_111111_1.txt";
  // Glued to the "Ji" held from the first log, this would report "Jita Prime". Changing logs must
  // drop the held text.
  write_bytes(second, utf16le(u"ta Prime\r\n", true));
  set_age(second, -50);
  // No name comes from the second log, yet the cursor must move to it and count its bytes as read.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  EXPECT_EQ(cursor.log_file, second);
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(second));

  const auto third = dir.path() / "Local_20260102_090000_1.txt";
  write_bytes(third, utf16le(marker_line(u"Perimeter"), true));
  set_age(third, -10);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Perimeter");
  EXPECT_EQ(cursor.log_file, third);
}

TEST(ChatLogPoll, OnlyLocalLogsCountAndTiesGoToTheEntryListedLater) {
  // The shortest name that counts: prefix and suffix with nothing between them. The check is exact
  // in case and at both ends.
  EXPECT_TRUE(is_local_log_name("Local_.txt"));
  EXPECT_TRUE(is_local_log_name("Local_\xFF.txt")) << "undecodable bytes still leave the prefix and suffix";
  for (const char* other : {"Local_x.TXT", "local_x.txt", "LOCAL_x.txt", "Local_x.txt.bak", "XLocal_x.txt",
                            "Local.txt", "Corp_x.txt"})
    EXPECT_FALSE(is_local_log_name(other)) << other;

  test::TempDir dir;
  write_bytes(dir.path() / "Local_a.txt", utf16le(marker_line(u"Jita"), true));
  set_age(dir.path() / "Local_a.txt", -100);
  for (const char* other : {"Local_x.TXT", "local_x.txt", "Local_x.txt.bak", "Fleet_x.txt"}) {
    write_bytes(dir.path() / other, utf16le(marker_line(u"Wrong"), true));
    // These files are newer than the real log, so choosing by time without checking the name would
    // give "Wrong".
    set_age(dir.path() / other, -1);
  }
  ChatLogCursor cursor;
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");

  test::TempDir tie;
  // The time is taken once and set on all three files. A clock read for each file could make them
  // differ and remove the tie.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5);
  for (const char* name : {"Local_1.txt", "Local_2.txt", "Local_3.txt"}) {
    // Index 6 is the digit after "Local_", so Local_2.txt holds the system Sys2 and the result
    // shows which file was chosen.
    write_bytes(tie.path() / name, utf16le(marker_line(std::u16string(u"Sys") + char16_t(name[6])), true));
    std::filesystem::last_write_time(tie.path() / name, when);
  }
  // The order of a directory listing is unspecified, so the test lists the folder itself and
  // expects the last entry instead of a fixed name.
  std::string listed_last;
  for (const auto& entry : std::filesystem::directory_iterator(tie.path())) listed_last = entry.path().filename();
  ChatLogCursor tie_cursor;
  EXPECT_EQ(poll_local_chat_log(tie_cursor, tie.path()), "Sys" + listed_last.substr(6, 1));
}

TEST(ChatLogPoll, GivesNothingForAFolderWithoutLogs) {
  test::TempDir dir;
  ChatLogCursor cursor;
  // A missing folder is an ordinary state: the poll gives nothing and leaves the cursor without a
  // log.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  EXPECT_FALSE(cursor.log_file.has_value());
  write_bytes(dir.path() / "Local_x.txt", utf16le(marker_line(u"Jita"), true));
  std::filesystem::permissions(dir.path() / "Local_x.txt", std::filesystem::perms::none);
  if (::geteuid() != 0) {  // root reads it anyway
    EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
    // A log that can't be opened must not move the offset, or its first bytes would be skipped
    // once it can be read.
    EXPECT_EQ(cursor.read_offset, 0u);
  }
}

}  // namespace
}  // namespace korva
