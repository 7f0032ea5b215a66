// Helpers for the follower tests: Local logs written the way the game writes them
// (UTF-16 little-endian) and waiting on a channel with a deadline.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "chat_logs/chat_log_follower.h"
#include "support/scratch_files.h"
#include "threads/channel.h"

namespace korva::test {

inline std::string utf16le(std::u16string_view text, bool bom = false) {
  std::string out = bom ? std::string("\xFF\xFE") : std::string();
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// One chat line as the game writes it: U+FEFF, the time, the sender and the text,
// without its line end.
inline std::u16string chat_text(std::u16string_view sender, std::u16string_view text) {
  return u"\uFEFF[ 2026.12.16 04:05:06 ] " + std::u16string(sender) + u" > " + std::u16string(text);
}
// The same ending in CR LF, as every message line does.
inline std::u16string chat_line(std::u16string_view sender, std::u16string_view text) {
  return chat_text(sender, text) + u"\r\n";
}
// The game's own line of an English client announcing the system, without its line end.
inline std::u16string marker_text(std::u16string_view system) {
  return chat_text(u"EVE System", u"Channel changed to Local : " + std::u16string(system));
}
inline std::u16string marker_line(std::u16string_view system) { return marker_text(system) + u"\r\n"; }

// The header the game writes when it opens a channel's log (LF line ends, as the game
// writes them), for `listener`.
inline std::u16string log_header(std::u16string_view listener, std::u16string_view channel_name = u"Local") {
  const std::u16string rule = u"        ---------------------------------------------------------------\n";
  return u"\n\n" + rule + u"\n          Channel ID:      local\n          Channel Name:    " + std::u16string(channel_name) +
         u"\n          Listener:        " + std::u16string(listener) +
         u"\n          Session started: 2026.12.16 04:05:06\n" + rule + u"\n";
}

// A whole Local log as the game writes it: byte-order mark, header, message lines.
inline std::string local_log(std::u16string_view listener, std::u16string_view lines,
                             std::u16string_view channel_name = u"Local") {
  return utf16le(log_header(listener, channel_name) + std::u16string(lines), true);
}

// How long a wait for the follower may take before it counts as hung: far beyond
// what a read takes on a loaded machine.
constexpr auto kDeadline = std::chrono::minutes(2);

// The next system name the follower sends; nothing when the channel closes or the deadline passes.
inline std::optional<std::string> next_name(Receiver<SystemNameUpdate>& rx,
                                            std::chrono::steady_clock::duration limit = kDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  SystemNameUpdate update;
  while (std::chrono::steady_clock::now() < deadline) {
    PollState state = rx.try_recv(update);
    if (state == PollState::Message && !update.name.empty()) return update.name;
    if (state == PollState::Message) continue;  // a message about the folder only
    if (state == PollState::Closed) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

}  // namespace korva::test
