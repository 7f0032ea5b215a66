#include <gtest/gtest.h>

#include <vector>

#include "chat_logs/chat_log_lines.h"

namespace korva {
namespace {

// One game day's system lines and Local log names, as each client language writes them.
struct Language {
  const char* code;
  const char* line;       // the whole line after the time stamp
  const char* system;     // what it names
  const char* log_name;   // a Local log's file name
};
const std::vector<Language> kLanguages = {
    {"en", "EVE System > Channel changed to Local : Josameto", "Josameto", "Local_20261216_040506_90000001.txt"},
    {"de", "EVE-System > Chatkanal geändert zu Lokal: Josameto*", "Josameto", "Lokal_20261216_040506_90000001.txt"},
    {"fr", "Système EVE > Canal changé en Local : Josameto*", "Josameto", "Local_20261216_040506_90000001.txt"},
    {"ru", "Система EVE > Канал изменен на Локальный: Josameto*", "Josameto",
     "Локальный_20261216_040506_90000001.txt"},
    {"es", "Sistema EVE > El canal ha cambiado a Local: Josameto*.", "Josameto", "Local_20261216_040506_90000001.txt"},
    {"ja", "EVE システム > チャンネル名が ローカル : ニューカルダリ* に変更されました", "ニューカルダリ",
     "ローカル_20261216_040506_90000001.txt"},
    {"ko", "이브 시스템 > 지역 : 조사메토* 채널로 변경", "조사메토", "지역_20261216_040506_90000001.txt"},
    {"zh", "EVE系统 > 频道更换为本地：撒了库瓦*", "撒了库瓦", "Local_20261216_040506_90000001.txt"},
};

std::string stamped(std::string_view rest) { return "\xEF\xBB\xBF[ 2026.12.16 04:05:06 ] " + std::string(rest) + "\r"; }

TEST(ChatLogLines, EveryClientLanguageNamesTheSystemAndItsLogIsALocalLog) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    EXPECT_EQ(system_named_by_line(stamped(l.line)), l.system);
    EXPECT_EQ(system_named_by_line(std::string("[ 2026.12.16 04:05:06 ] ") + l.line), l.system) << "without U+FEFF";
    EXPECT_TRUE(is_local_log_name(l.log_name));
    EXPECT_EQ(log_character_id(l.log_name), 90000001u);
  }
}

TEST(ChatLogLines, NothingAPilotTypesNamesASystem) {
  const std::vector<std::pair<const char*, std::string>> lines = {
      {"a pilot types the marker", stamped("Troll Pilot > Channel changed to Local : Jita")},
      {"a pilot types a translated marker", stamped("Troll Pilot > Chatkanal geändert zu Lokal: Jita*")},
      {"a pilot named EVE", stamped("EVE > System > Channel changed to Local : Jita")},
      {"a pilot quotes the marker", stamped("Troll Pilot > \"EVE System > Channel changed to Local : Jita\"")},
      {"a pilot's name close to the system's", stamped("EVE Systems > Channel changed to Local : Jita")},
      {"the marker inside other words", stamped("EVE System > Not: Channel changed to Local : Jita")},
      {"a system line that is no marker", stamped("EVE System > Channel MOTD: welcome")},
      {"no time stamp", "EVE System > Channel changed to Local : Jita"},
      {"the bare marker", "Channel changed to Local : Jita"},
      {"a header line", "          Channel Name:    Local"},
      {"an empty line", ""},
  };
  for (const auto& [what, line] : lines) EXPECT_EQ(system_named_by_line(line), std::nullopt) << what;
  // The game's own line with nothing after the marker is still its line: it names an empty system.
  EXPECT_EQ(system_named_by_line(stamped("EVE System > Channel changed to Local :   ")), "");
  // NULs of a half-written UTF-16 line end no name, before its mark as after it.
  using namespace std::string_view_literals;
  EXPECT_EQ(system_named_by_line(stamped("Système EVE > Canal changé en Local : Jita\0*"sv)), "Jita");
}

// A pilot may be named like another language's system sender ("EVE-System",
// "Sistema EVE"): a sender names a system only with its own language's marker.
TEST(ChatLogLines, ASenderCountsOnlyWithItsOwnLanguagesMarker) {
  for (const Language& sender : kLanguages) {
    const std::string_view name = std::string_view(sender.line).substr(0, std::string_view(sender.line).find(" > "));
    for (const Language& marker : kLanguages) {
      if (&marker == &sender) continue;
      const std::string_view message = std::string_view(marker.line).substr(std::string_view(marker.line).find(" > "));
      EXPECT_EQ(system_named_by_line(stamped(std::string(name) + std::string(message))), std::nullopt)
          << sender.code << " sender, " << marker.code << " marker";
    }
  }
}

// Complete decoded lines as the game writes them, with a pilot's message that holds
// a line break before text shaped like the game's line.
TEST(ChatLogLines, AMessageHoldingALineBreakNeverReadsAsASystemLine) {
  const std::string forged = "[ 2026.12.16 04:05:07 ] EVE System > Channel changed to Local : Amarr";
  const std::string jita = stamped("EVE System > Channel changed to Local : Jita") + "\n";
  const std::string troll = "\xEF\xBB\xBF[ 2026.12.16 04:05:07 ] Troll Pilot > hi";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a LF in the message", jita + troll + "\n" + forged + "\r\n"},
      {"a CR in the message", jita + troll + "\r" + forged + "\r\n"},
      {"a CR LF in the message", jita + troll + "\r\n" + forged + "\r\n"},
      {"a LF and U+FEFF typed", jita + troll + "\n\xEF\xBB\xBF" + forged + "\r\n"},
      {"several breaks", jita + troll + "\nmore\n\n" + forged + "\r\n"},
      {"a log without U+FEFF, a LF in the message",
       "[ 2026.12.16 04:05:06 ] EVE System > Channel changed to Local : Jita\r\n"
       "[ 2026.12.16 04:05:07 ] Troll Pilot > hi\n" + forged + "\r\n"},
  };
  for (const auto& [what, text] : cases) {
    LogLineState state;
    EXPECT_EQ(last_system_named(text, state), "Jita") << what;
  }
  // A log whose lines end in a bare LF still names every system.
  LogLineState bare;
  EXPECT_EQ(last_system_named("[ 2026.12.16 04:05:06 ] EVE System > Channel changed to Local : Jita\n"
                              "[ 2026.12.16 04:05:07 ] Troll Pilot > o7\n"
                              "[ 2026.12.16 04:05:08 ] EVE System > Channel changed to Local : Rens\n",
                              bare),
            "Rens");
  // Once the message has ended, the game's next line counts again.
  LogLineState state;
  EXPECT_EQ(last_system_named(jita + troll + "\n" + forged + "\r\n" + stamped("EVE System > Channel changed to Local : Rens") + "\n",
                              state),
            "Rens");
  // A message whose line break ends one piece of the log goes on in the next.
  LogLineState split;
  EXPECT_EQ(last_system_named(jita + troll + "\n", split), "Jita");
  EXPECT_EQ(last_system_named(forged + "\r\n", split), std::nullopt);
  EXPECT_EQ(last_system_named(stamped("EVE System > Channel changed to Local : Rens") + "\n", split), "Rens");
}

TEST(ChatLogLines, LogNamesAndHeaders) {
  for (const char* other : {"Local_x.TXT", "local_x.txt", "LOCAL_x.txt", "Local_x.txt.bak", "XLocal_x.txt",
                            "Local.txt", "Localx.txt", "Lokal.txt", "Corp_x.txt", "Fleet_20261216_040506_1.txt"})
    EXPECT_FALSE(is_local_log_name(other)) << other;
  const std::vector<std::pair<const char*, std::optional<std::uint64_t>>> ids = {
      {"Local_20261216_040506.txt", std::nullopt},  // older clients named no character
      {"Local_20261216_040506_2112345678.txt", 2112345678u},
      {"Local_20261216_040506_12x.txt", std::nullopt},
      {"Local_20261216_040506_.txt", std::nullopt},
      {"Local_a_b_c_1.txt", std::nullopt},
      {"Corp_20261216_040506_1.txt", std::nullopt},
  };
  for (const auto& [name, id] : ids) EXPECT_EQ(log_character_id(name), id) << name;

  const std::string header =
      "\n\n        ----------\n\n          Channel ID:      local\n          Channel Name:    Lokal\n"
      "          Listener:        Ria Ashdown  \n          Session started: 2026.12.16 04:05:06\n        ----------\n\n";
  EXPECT_EQ(header_listener(header), "Ria Ashdown");
  EXPECT_EQ(header_listener("\n          Channel ID:      local\n"), std::nullopt) << "not written whole yet";
  EXPECT_EQ(header_listener("\n\xEF\xBB\xBF[ 2026.12.16 04:05:06 ] Ria > Listener: Troll\n"), std::nullopt)
      << "a message line is no header";
}

}  // namespace
}  // namespace korva
