#include "chat_logs/chat_log_lines.h"

#include <array>
#include <charconv>

#include "json/unicode_text.h"
#include "json/utf8.h"

namespace korva {
namespace {

// The Local channel's name as each client language writes it at the start of the
// log's file name (the French, Spanish and Chinese clients keep "Local").
constexpr std::array<std::string_view, 5> kLocalNames = {"Local", "Lokal", "Локальный", "지역", "ローカル"};
constexpr std::string_view kLogSuffix = ".txt";

// The game's own line announcing the new Local channel, per client language: the
// system's name as the sender, and the message's text before the system's name and
// after it (blanks around the name are not part of either). A sender counts only
// with its own language's message: another language's sender name ("EVE-System")
// can be a pilot's.
struct SystemLineForm {
  std::string_view sender;
  std::string_view before;
  std::string_view after;
};
constexpr std::array<SystemLineForm, 8> kSystemLines = {{
    {"EVE System", "Channel changed to Local :", ""},
    {"EVE-System", "Chatkanal geändert zu Lokal:", ""},
    {"Système EVE", "Canal changé en Local :", ""},
    {"Система EVE", "Канал изменен на Локальный:", ""},
    {"Sistema EVE", "El canal ha cambiado a Local:", "."},
    {"EVE システム", "チャンネル名が ローカル :", "に変更されました"},
    {"이브 시스템", "지역 :", "채널로 변경"},
    {"EVE系统", "频道更换为本地：", ""},
}};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF, which opens every line
constexpr std::string_view kListenerKey = "Listener:";

// The line without the U+FEFF marks and white space that open it.
std::string_view line_start(std::string_view line) {
  for (;;) {
    std::string_view before = line;
    line = trim(line);
    while (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    if (line.size() == before.size()) return line;
  }
}

// True when the text holds a line break of any kind: a system's name never does.
bool holds_line_break(std::string_view text) {
  return text.find_first_of("\r\n\v\f") != std::string_view::npos ||
         text.find("\xC2\x85") != std::string_view::npos ||      // U+0085
         text.find("\xE2\x80\xA8") != std::string_view::npos ||  // U+2028
         text.find("\xE2\x80\xA9") != std::string_view::npos;    // U+2029
}

}  // namespace

bool is_local_log_name(const std::filesystem::path& file_name) {
  const std::string name = utf8_lossy(file_name.string());
  if (!name.ends_with(kLogSuffix)) return false;
  for (std::string_view channel : kLocalNames)
    if (name.size() > channel.size() && name.starts_with(channel) && name[channel.size()] == '_') return true;
  return false;
}

std::optional<std::uint64_t> log_character_id(const std::filesystem::path& file_name) {
  const std::string name = utf8_lossy(file_name.string());
  if (!is_local_log_name(file_name)) return std::nullopt;
  // <channel>_<date>_<time>_<id>.txt: the id is the third part after the channel.
  std::string_view stem = std::string_view(name).substr(0, name.size() - kLogSuffix.size());
  stem.remove_prefix(stem.find('_') + 1);
  std::size_t parts = 1;
  for (char c : stem) parts += c == '_';
  if (parts != 3) return std::nullopt;
  const std::string_view id = stem.substr(stem.rfind('_') + 1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (error != std::errc() || end != id.data() + id.size() || value == 0) return std::nullopt;
  return value;
}

std::optional<std::string> header_listener(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = line_start(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) break;  // the first message: the header is over
    if (!line.starts_with(kListenerKey)) continue;
    const std::string_view name = trim(line.substr(kListenerKey.size()));
    if (name.empty()) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

std::optional<std::string> system_named_by_line(std::string_view line) {
  line = line_start(line);
  // [ 2026.12.16 04:05:06 ] <sender> > <message>
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t stamp_end = line.find(']');
  if (stamp_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(stamp_end + 1);
  if (!rest.starts_with(' ')) return std::nullopt;
  rest.remove_prefix(1);
  // A pilot's name never holds '>', so the first " > " ends the sender.
  const std::size_t arrow = rest.find(" > ");
  if (arrow == std::string_view::npos) return std::nullopt;
  const std::string_view sender = rest.substr(0, arrow);
  const std::string_view message = trim(rest.substr(arrow + 3));
  for (const SystemLineForm& form : kSystemLines) {
    if (sender != form.sender || message.size() < form.before.size() + form.after.size() ||
        !message.starts_with(form.before) || !message.ends_with(form.after))
      continue;
    std::string_view name =
        trim(message.substr(form.before.size(), message.size() - form.before.size() - form.after.size()));
    while (name.ends_with('\0')) name.remove_suffix(1);
    if (name.ends_with('*')) {
      name = trim_end(name.substr(0, name.size() - 1));
      while (name.ends_with('\0')) name.remove_suffix(1);  // as before the mark
    }
    if (holds_line_break(name)) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

std::optional<std::string> last_system_named(std::string_view text, LogLineState& state) {
  std::optional<std::string> named;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const bool ends_message = line.ends_with('\r');
    if (state.inside_message) {  // the text after a line break inside a message
      state.inside_message = !ends_message;
      continue;
    }
    if (!line_start(line).starts_with('[')) continue;  // the header, an empty line
    const bool marked = line.starts_with(kByteOrderMark);
    state.inside_message = state.cr_lines && !ends_message;
    state.cr_lines = state.cr_lines || ends_message;
    // In a log whose lines begin with U+FEFF, a stamped line without it was not
    // begun by the game: it is a message's own text after a CR LF it holds.
    if (state.marked_lines && !marked) continue;
    state.marked_lines = state.marked_lines || marked;
    if (std::optional<std::string> name = system_named_by_line(line)) named = std::move(name);
  }
  return named;
}

}  // namespace korva
