// What the game writes into its Local channel logs, in every client language: the
// log's file name, the header's Listener line, and the game's own line that names
// the solar system the pilot has just entered.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// True for a Local channel log's file name: the channel's name in one of the client
// languages ("Local", "Lokal", "Локальный", "지역", "ローカル"), "_", ..., ".txt", exact
// case.
bool is_local_log_name(const std::filesystem::path& file_name);

// The character id that ends a log's file name (Local_20261216_040506_90000001.txt);
// nothing for older names without one (Local_20261216_040506.txt).
std::optional<std::uint64_t> log_character_id(const std::filesystem::path& file_name);

// The pilot named by the header's "Listener:" line in the decoded start of a log;
// nothing when the header has no such line (or has not been written whole yet).
std::optional<std::string> header_listener(std::string_view text);

// The solar system one decoded log line names when it is the game's own system
// line announcing a change of Local channel, in any of the client languages:
//   [ 2026.12.16 04:05:06 ] EVE System > Channel changed to Local : Jita
//   [ 2026.12.16 04:05:06 ] EVE-System > Chatkanal geändert zu Lokal: Jita*
// The sender must be the game's system itself and the whole message the marker of
// the sender's own language; a pilot who types or quotes the marker names nothing,
// also one named like another language's system ("EVE-System" typing the English
// marker). The name comes without the trailing "*" the translated clients add,
// trimmed; it may be empty, and never holds a line break.
std::optional<std::string> system_named_by_line(std::string_view line);

// How the reading of one log stands between two pieces of its complete lines.
// The game begins each line it writes with U+FEFF and the time stamp and ends it
// with CR LF; a message's own line breaks are written inside that. A CR stays
// inside the line; after a LF that no CR comes before, the rest is the same
// message's text, however it looks; after a CR LF, a stamped line without U+FEFF
// is too. (A CR LF followed by a U+FEFF the pilot typed cannot be told from the
// game's own line end.) Logs whose lines end in a bare LF, or begin without U+FEFF,
// are read as before: each rule holds only once the log has shown its form.
struct LogLineState {
  bool inside_message = false;  // the last line ended without CR: its message goes on
  bool cr_lines = false;        // the game's lines in this log end with CR LF
  bool marked_lines = false;    // the game's lines in this log begin with U+FEFF
};

// The system named by the last of the game's system lines in `text` (complete
// lines, each ended by LF), carrying `state` on to the next piece; nothing when no
// line is one. A line that continues a message, or that a log of U+FEFF lines
// begins without it, is the message's text, never a system line.
std::optional<std::string> last_system_named(std::string_view text, LogLineState& state);

}  // namespace korva
