/*
 * Checks how a chat log folder is polled: a test writes UTF-16 logs into a scratch folder, polls
 * it with a cursor, and compares the reported system and often the cursor's own fields. The cursor
 * carries the log followed, the bytes read, an unfinished line and the last system from one poll
 * to the next, so the order of writes and polls within a test matters. File ages are set by hand
 * to decide which log is the newest. A poll gives nullopt when it has nothing new to report, which
 * is not the same as having read nothing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "chat_logs/chat_log_follower.h"
#include "chat_logs/log_files.h"
#include "support/paths.h"

namespace korva {
namespace {

using namespace std::string_literals;
using test::append_bytes;
using test::chat_line;
using test::chat_text;
using test::local_log;
using test::marker_line;
using test::marker_text;
using test::set_age;
using test::utf16le;
using test::write_bytes;

// One log file's exact bytes and what a first poll of it reports; nullopt stands for no report.
struct LogCase {
  const char* what;
  std::string bytes;
  std::optional<std::string> expected;
};

// Each case is read by a fresh cursor in a single poll, so no answer depends on an earlier read.
TEST(ChatLogPoll, ReadsTheLastCompleteMarkerLineOfOneLog) {
  const std::u16string chatter = chat_line(u"Someone", u"o7");
  // Some cases turn on small details. In "Jita " plus NUL the blank survives because it is not at
  // the end when white space is trimmed, and the NUL goes after that. The long filler with its
  // byte-order mark and CR LF takes 2 + 524270 * 2 + 4 = 1048546 bytes, so the marker line starts
  // 30 bytes short of 1 MiB and runs across it. An empty last marker hides the earlier Jita
  // instead of falling back to it.
  const std::vector<LogCase> cases = {
      {"a whole log: header, byte-order mark, CR LF",
       local_log(u"Ria Ashdown", chatter + marker_line(u"Jita") + chatter), "Jita"},
      {"without byte-order mark, bare LF", utf16le(marker_text(u"Amarr") + u"\n"), "Amarr"},
      {"the last marker line wins", utf16le(marker_line(u"Jita") + chatter + marker_line(u"Perimeter"), true),
       "Perimeter"},
      {"trailing NULs go", utf16le(marker_text(u"Jita\0\0"s) + u"\r\n"), "Jita"},
      {"a blank before a NUL stays", utf16le(marker_text(u"Jita \0"s) + u"\r\n"), "Jita "},
      {"Unicode white space is trimmed", utf16le(marker_line(u"\u00A0Rens\u3000")), "Rens"},
      {"a character outside the BMP", utf16le(marker_line(u"Hek\U0001F680")), "Hek\xF0\x9F\x9A\x80"},
      {"an unpaired surrogate", utf16le(marker_line(u"Hek\xD800")), "Hek\xEF\xBF\xBD"},
      {"an empty last candidate gives nothing",
       utf16le(marker_line(u"Jita") + chat_line(u"EVE System", u"Channel changed to Local :   ")), std::nullopt},
      {"no marker", utf16le(chatter + chatter, true), std::nullopt},
      {"a half-written last line waits", utf16le(marker_line(u"Jita") + marker_text(u"Amarr")), "Jita"},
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
    ChatLogCursor cursor;
    EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), c.expected);
    // The offset reaches the end of the file even when a half line or an odd byte waits; that rest
    // is kept in the cursor and not read from the file again.
    EXPECT_EQ(cursor.read_offset, c.bytes.size());
  }
}

// Follows one growing log with one cursor, so each expectation builds on the polls before it.
TEST(ChatLogPoll, ReadsOnlyAddedBytesAndCompletesHalfWrittenLines) {
  test::TempDir dir;
  const auto log = dir.path() / "Local_20260101_101010_1.txt";
  write_bytes(log, utf16le(marker_line(u"Jita"), true));
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt) << "nothing new";

  // The new line is read, but it names the system already reported, so there is no change to tell.
  append_bytes(log, utf16le(marker_line(u"Jita")));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt) << "the same system again";

  // A line arrives in three writes, the second one splitting a UTF-16 unit.
  const std::string line = utf16le(marker_line(u"Amarr"));
  // The last 7 bytes are "r", CR and LF (6 bytes) and the second byte of the "r" before them. The
  // second write therefore ends between the two bytes of one character.
  const std::size_t cut = line.size() - 7;  // inside "Amarr\r\n", an odd position
  append_bytes(log, line.substr(0, 20));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  append_bytes(log, line.substr(20, cut - 20));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  // The bytes of the unfinished line count as read, so the next poll must join them from the
  // cursor to what is added.
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(log));
  append_bytes(log, line.substr(cut));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Amarr");
  // The finished line must leave nothing behind, or its text would be put in front of the next
  // one.
  EXPECT_TRUE(cursor.partial_line.empty());

  // Several lines in one chunk: only the last marker counts.
  append_bytes(log, utf16le(marker_line(u"Dodixie") + marker_line(u"Hek")));
  // Dodixie is passed over without a report: a poll answers with where the pilot is at its end,
  // not with each step on the way.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Hek");
  EXPECT_EQ(cursor.last_system, "Hek");
}

// A pilot's message holding a line break, written as two appends that the follower
// reads apart: the text after the break is still the message's.
TEST(ChatLogPoll, AMessageWhoseLineBreakEndsARead) {
  test::TempDir dir;
  const auto log = dir.path() / "Local_20260101_101010_1.txt";
  // The message's text has no CR LF of its own; the bare LF added here makes the first read end
  // just after a line break inside it.
  write_bytes(log, test::local_log(u"Ria Ashdown", marker_line(u"Jita") + chat_text(u"Troll Pilot", u"hi") + u"\n"));
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");
  // Read alone, this has the shape of the game's line. Only what the cursor remembers of the
  // unfinished message tells the second poll that it is still the pilot's text.
  append_bytes(log, utf16le(u"[ 2026.12.16 04:05:07 ] EVE System > Channel changed to Local : Amarr\r\n"));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt) << "the message's text moved the pilot";
  // The CR LF at the end of the previous append closed the message, so a real marker line counts
  // again.
  append_bytes(log, utf16le(marker_line(u"Rens")));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Rens");
}

TEST(ChatLogPoll, ReadsAgainFromTheStartWhenTheLogShrinks) {
  test::TempDir dir;
  const auto log = dir.path() / "Local_20260101_101010_1.txt";
  // The log ends in the half line for "Ami", which the first poll takes into the cursor.
  write_bytes(log, utf16le(marker_line(u"Jita") + marker_line(u"Perimeter") + marker_text(u"Ami"), true));
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Perimeter");
  // The new text is shorter than the offset already read. That can't happen to a log that only
  // grows, so both the offset and the kept half line have to be dropped.
  write_bytes(log, utf16le(marker_line(u"Rens"), true));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Rens") << "the old half line must not be glued on";
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(log));
}

// The log's name now stands for another file at least as long as what was read of
// the old one: put in its place (another inode), or rewritten in place with another
// header (a new session). Its first lines are read, not skipped.
TEST(ChatLogPoll, ALogReplacedUnderItsNameIsReadFromItsStart) {
  const std::u16string chatter = chat_line(u"Someone", u"o7");
  const std::string old_log = local_log(u"Ria Ashdown", marker_line(u"Jita") + chatter);
  // The header is the same as the old log's, so when this file is renamed into place its start
  // gives no hint of the change; only the file's identity does.
  const std::string new_log = local_log(u"Ria Ashdown", marker_line(u"Amarr") + chatter + chatter + chatter);
  std::string other_session = new_log;
  const std::string old_start = utf16le(u"2026.12.16 04:05:06");
  // Both time stamps have 19 characters, so the size stays that of new_log. If the old stamp were
  // not found, replace would throw rather than leave the header unchanged.
  other_session.replace(other_session.find(old_start), old_start.size(), utf16le(u"2026.12.17 09:00:00"));
  const struct {
    const char* what;
    bool in_place;
    std::string replacement;
  } cases[] = {
      {"another file put in its place", false, new_log},
      {"rewritten in place by a new session", true, other_session},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto log = dir.path() / "Local_20261216_040506_90000001.txt";
    write_bytes(log, old_log);
    ChatLogCursor cursor;
    ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");
    // A shorter replacement would be noticed by its size alone, and the cases would no longer test
    // what they are for.
    ASSERT_GE(c.replacement.size(), old_log.size());
    if (c.in_place) {
      write_bytes(log, c.replacement);
    } else {
      // Written beside the log so that the rename stays on one file system and swaps the file in
      // one step. The .tmp ending keeps it from counting as a Local log.
      write_bytes(dir.path() / "Local_new.tmp", c.replacement);
      std::filesystem::rename(dir.path() / "Local_new.tmp", log);
    }
    EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Amarr");
    EXPECT_EQ(cursor.read_offset, c.replacement.size());
  }
}

TEST(ChatLogPoll, FollowsTheNewestLocalLogFromItsStart) {
  test::TempDir dir;
  const auto first = dir.path() / "Local_20260101_101010_1.txt";
  // The half line ends in "Ji" and the second log starts with "ta Prime", so a half line carried
  // across would report "Jita Prime".
  write_bytes(first, utf16le(marker_line(u"Jita") + marker_text(u"Ji"), true));
  set_age(first, -100);
  ChatLogCursor cursor;
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");

  // A newer log whose text would complete the first log's half line: nothing may leak across.
  const auto second = dir.path() / "Local_20260101_111111_1.txt";
  write_bytes(second, utf16le(u"ta Prime\r\n", true));
  set_age(second, -50);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  // The cursor moves to the newer log even though that log names no system yet.
  EXPECT_EQ(cursor.log_file, second);
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(second));

  const auto third = dir.path() / "Local_20260102_090000_1.txt";
  write_bytes(third, utf16le(marker_line(u"Perimeter"), true));
  set_age(third, -10);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Perimeter");
  EXPECT_EQ(cursor.log_file, third);
}

TEST(ChatLogPoll, OnlyLocalLogsCountAndTiesGoToTheEntryListedLater) {
  EXPECT_TRUE(is_local_log_name("Local_.txt"));
  EXPECT_TRUE(is_local_log_name("Local_\xFF.txt")) << "undecodable bytes still leave the prefix and suffix";
  for (const char* other : {"Local_x.TXT", "local_x.txt", "LOCAL_x.txt", "Local_x.txt.bak", "XLocal_x.txt",
                            "Local.txt", "Corp_x.txt"})
    EXPECT_FALSE(is_local_log_name(other)) << other;

  test::TempDir dir;
  write_bytes(dir.path() / "Local_a.txt", utf16le(marker_line(u"Jita"), true));
  set_age(dir.path() / "Local_a.txt", -100);
  // These names miss by case, suffix or channel, and their files are made newer than the real log.
  // A poll that accepted one of them would answer "Wrong".
  for (const char* other : {"Local_x.TXT", "local_x.txt", "Local_x.txt.bak", "Fleet_x.txt"}) {
    write_bytes(dir.path() / other, utf16le(marker_line(u"Wrong"), true));
    set_age(dir.path() / other, -1);
  }
  ChatLogCursor cursor;
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");

  test::TempDir tie;
  // The time is taken once and given to all three files, so that they tie exactly.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5);
  for (const char* name : {"Local_1.txt", "Local_2.txt", "Local_3.txt"}) {
    // Index 6 is the digit after "Local_", so Local_2.txt names the system Sys2 and the answer
    // shows which file was read.
    write_bytes(tie.path() / name, utf16le(marker_line(std::u16string(u"Sys") + char16_t(name[6])), true));
    std::filesystem::last_write_time(tie.path() / name, when);
  }
  // Directory order is unspecified, so the test lists the folder itself and expects the entry that
  // came last, whichever it is.
  std::string listed_last;
  for (const auto& entry : std::filesystem::directory_iterator(tie.path())) listed_last = entry.path().filename();
  ChatLogCursor tie_cursor;
  EXPECT_EQ(poll_local_chat_log(tie_cursor, tie.path()), "Sys" + listed_last.substr(6, 1));
}

// Two game clients write into one folder: Ria Ashdown (character 90000001) and Troll
// Pilot (90000002), the second one's log always the newer.
TEST(ChatLogPoll, FollowsTheImportedPilotsLogWhateverAnotherClientWrites) {
  test::TempDir dir;
  const auto ria = dir.path() / "Local_20261216_040506_90000001.txt";
  const auto troll = dir.path() / "Lokal_20261216_040700_90000002.txt";
  write_bytes(ria, local_log(u"Ria Ashdown", marker_line(u"Skarkon")));
  set_age(ria, -100);
  write_bytes(troll, local_log(u"Troll Pilot", chat_line(u"EVE-System", u"Chatkanal geändert zu Lokal: Jita*"), u"Lokal"));
  set_age(troll, -50);
  // With a pilot given, a log counts by the id in its name or, where the name has none, by its
  // header's Listener; being the newest is not enough.
  const LogPilot pilot{90000001, "Ria Ashdown"};
  ChatLogCursor cursor;
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path(), pilot), "Skarkon");
  EXPECT_EQ(cursor.followed, (FollowedLog{ria.filename().string(), "Ria Ashdown"}));
  // The listing covers the whole folder, not just the pilot's logs: it counts both and names Troll
  // Pilot's as the newest while Ria's is being followed.
  EXPECT_EQ(cursor.listing, (LocalLogListing{true, 2, troll.filename().string()}));

  // The other pilot jumps, and pilots in Ria's Local type the marker: nothing moves.
  append_bytes(troll, utf16le(chat_line(u"EVE-System", u"Chatkanal geändert zu Lokal: Amarr*")));
  // Appending changes a file's time, so both ages are set again to keep the other pilot's log the
  // newer one (-10 against -20).
  set_age(troll, -10);
  append_bytes(ria, utf16le(chat_line(u"Troll Pilot", u"Channel changed to Local : Jita") +
                            chat_line(u"Someone", u"\"EVE System > Channel changed to Local : Amarr\"")));
  set_age(ria, -20);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path(), pilot), std::nullopt);
  append_bytes(ria, utf16le(marker_line(u"J123450")));
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path(), pilot), "J123450");
  // The last append left this log with a current time; it is moved back so that the next one, at
  // -5, is Ria's newest.
  set_age(ria, -30);

  // An older client's log names no character: its header's Listener tells whose it is.
  const auto older = dir.path() / "Local_20261216_050000.txt";
  write_bytes(older, local_log(u"Ria Ashdown", marker_line(u"Thera")));
  set_age(older, -5);
  // The newest file of all, but its Listener is Troll Pilot, so the poll must pass it over and
  // report Thera, not Hek.
  const auto strangers = dir.path() / "Local_20261216_050500.txt";
  write_bytes(strangers, local_log(u"Troll Pilot", marker_line(u"Hek")));
  set_age(strangers, -1);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path(), pilot), "Thera");
  EXPECT_EQ(cursor.followed.file, older.filename().string());

  // A pilot none of whose logs is here: nothing is read or reported.
  ChatLogCursor nobody;
  EXPECT_EQ(poll_local_chat_log(nobody, dir.path(), LogPilot{90000009, "Nobody"}), std::nullopt);
  EXPECT_EQ(nobody.followed, FollowedLog{});
  // All four logs written above are counted though none is followed, so a caller can tell a folder
  // without this pilot's logs from one without any.
  EXPECT_EQ(nobody.listing.count, 4u);
}

TEST(ChatLogPoll, GoingBackToAnotherClientsLogReadsOnWhereItWasLeft) {
  test::TempDir dir;
  const auto ria = dir.path() / "Local_20261216_040506_90000001.txt";
  const auto troll = dir.path() / "Local_20261216_040700_90000002.txt";
  // Kept so that its length can be compared with the rewritten text further down.
  const std::string ria_start = local_log(u"Ria Ashdown", marker_line(u"Jita"));
  write_bytes(ria, ria_start);
  set_age(ria, -100);
  ChatLogCursor cursor;  // no pilot imported: the newest log is read
  ASSERT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita");
  write_bytes(troll, local_log(u"Troll Pilot", marker_line(u"Amarr")));
  set_age(troll, -50);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Amarr");
  EXPECT_EQ(cursor.followed.listener, "Troll Pilot");

  // Ria's log grows and is the newest again. Its part already read is rewritten to
  // name another system: read again from its start, that would be the answer.
  std::string rewritten = local_log(u"Ria Ashdown", marker_line(u"Nope"));
  // "Nope" is as long as "Jita", so the offset kept for this log still falls exactly where the
  // added text starts.
  ASSERT_EQ(rewritten.size(), ria_start.size());
  // The added chat line names no system. The header is unchanged too, so the log does not pass for
  // a new session.
  write_bytes(ria, rewritten + utf16le(chat_line(u"Ria Ashdown", u"back")));
  set_age(ria, -10);
  // The answer has to come from what was remembered for this log, as the new bytes hold no marker.
  // It is reported because the last answer, from the other log, was Amarr.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Jita") << "the system Ria's log named last";
  EXPECT_EQ(cursor.read_offset, std::filesystem::file_size(ria));
  append_bytes(troll, utf16le(marker_line(u"Dodixie")));
  set_age(troll, -5);
  // The second log is picked up again in the same way, and this time its added bytes do name a new
  // system.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), "Dodixie");
}

TEST(ChatLogPoll, GivesNothingForAFolderWithoutLogs) {
  test::TempDir dir;
  ChatLogCursor cursor;
  // A folder that is not there gives the same quiet answer as an empty one, so a caller need not
  // check for it first.
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path() / "missing"), std::nullopt);
  EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
  EXPECT_FALSE(cursor.log_file.has_value());
  write_bytes(dir.path() / "Local_x.txt", utf16le(marker_line(u"Jita"), true));
  std::filesystem::permissions(dir.path() / "Local_x.txt", std::filesystem::perms::none);
  if (::geteuid() != 0) {  // root reads it anyway
    EXPECT_EQ(poll_local_chat_log(cursor, dir.path()), std::nullopt);
    // The offset stays at 0 after a failed read, so nothing of the log counts as already read.
    EXPECT_EQ(cursor.read_offset, 0u);
  }
}

}  // namespace
}  // namespace korva
