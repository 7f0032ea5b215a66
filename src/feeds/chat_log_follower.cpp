#include "feeds/chat_log_follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "database/unicode_text.h"
#include "database/utf8.h"

namespace korva {
namespace {

constexpr std::string_view kLocalPrefix = "Local_";
constexpr std::string_view kLogSuffix = ".txt";
constexpr std::string_view kMarker = "Channel changed to Local : ";
// The log is read in pieces of this size, so a long log never sits in memory whole.
constexpr std::size_t kReadPiece = 1 << 20;
// A "line" longer than this without a line feed is no chat line: it is dropped.
constexpr std::size_t kMaxLineBytes = 1 << 20;

// The Local log with the latest modification time; among equal times the one listed
// later.
std::optional<std::filesystem::path> newest_local_log(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<std::filesystem::path> newest;
  std::filesystem::file_time_type newest_time{};
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::directory_entry& entry = *it;
    if (!is_local_log_name(entry.path().filename())) continue;
    std::error_code time_ec;
    std::filesystem::file_time_type time = entry.last_write_time(time_ec);
    if (time_ec) continue;
    if (!newest || time >= newest_time) {
      newest = entry.path();
      newest_time = time;
    }
  }
  return newest;
}

// A file descriptor closed when it goes.
struct OpenFile {
  int fd;
  // Non-blocking only so that a pipe under a log's name cannot hang the follower.
  explicit OpenFile(const std::filesystem::path& path)
      : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};

// Reads up to `count` bytes at `offset` into `out`; false on a read error.
bool read_at(int fd, std::uint64_t offset, std::size_t count, std::string& out) {
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd, out.data() + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

// UTF-16 little-endian bytes (an even count) as UTF-8; an unpaired surrogate becomes
// U+FFFD.
std::string utf16le_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(bytes[i]) | (static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
  }
  return out;
}

// Where the complete lines of UTF-16 LE `bytes` end: just after the last line feed
// unit, or 0 when there is none.
std::size_t complete_lines_end(std::string_view bytes) {
  for (std::size_t i = bytes.size() & ~std::size_t{1}; i >= 2; i -= 2) {
    if (bytes[i - 2] == '\n' && bytes[i - 1] == '\0') return i;
  }
  return 0;
}

// The text after the marker in the last line of `text` that holds it, up to a second
// marker or the line's end; nothing when no line holds the marker.
std::optional<std::string_view> last_marker_candidate(std::string_view text) {
  std::optional<std::string_view> candidate;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t at = line.find(kMarker);
    if (at == std::string_view::npos) continue;
    std::string_view rest = line.substr(at + kMarker.size());
    candidate = rest.substr(0, rest.find(kMarker));
  }
  return candidate;
}

// The system name a candidate gives: white space trimmed, then trailing NULs removed.
std::string system_name(std::string_view candidate) {
  std::string name(trim(candidate));
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

}  // namespace

bool is_local_log_name(const std::filesystem::path& file_name) {
  std::string name = utf8_lossy(file_name.string());
  return name.size() >= kLocalPrefix.size() && name.starts_with(kLocalPrefix) && name.ends_with(kLogSuffix);
}

std::optional<std::string> poll_local_chat_log(ChatLogCursor& cursor, const std::filesystem::path& folder) {
  std::optional<std::filesystem::path> newest = newest_local_log(folder);
  if (!newest) return std::nullopt;
  if (cursor.log_file != newest) {
    cursor.log_file = std::move(newest);
    cursor.read_offset = 0;
    cursor.partial_line.clear();
  }
  OpenFile file(*cursor.log_file);
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  std::uint64_t size = ::fstat(file.fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (size < cursor.read_offset) {
    cursor.read_offset = 0;
    cursor.partial_line.clear();
  }

  std::optional<std::string> candidate;
  std::string piece;
  while (cursor.read_offset < size) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size - cursor.read_offset));
    if (!read_at(file.fd, cursor.read_offset, want, piece) || piece.empty()) break;
    const bool at_file_start = cursor.read_offset == cursor.partial_line.size();
    cursor.read_offset += piece.size();
    std::string bytes = std::move(cursor.partial_line);
    bytes += piece;
    std::string_view view = bytes;
    if (at_file_start && view.size() >= 2 && view[0] == '\xFF' && view[1] == '\xFE') view.remove_prefix(2);
    std::size_t end = complete_lines_end(view);
    cursor.partial_line.assign(view.substr(end));
    if (cursor.partial_line.size() > kMaxLineBytes)
      cursor.partial_line.erase(0, cursor.partial_line.size() & ~std::size_t{1});
    if (end == 0) continue;
    std::string decoded = utf16le_to_utf8(view.substr(0, end));
    if (std::optional<std::string_view> found = last_marker_candidate(decoded)) candidate.emplace(*found);
  }
  if (!candidate) return std::nullopt;
  std::string name = system_name(*candidate);
  if (name.empty() || name == cursor.last_system) return std::nullopt;
  cursor.last_system = name;
  return name;
}

void run_chat_log_follower(Sender<SystemNameUpdate> sender, std::string folder, std::shared_ptr<StopSignal> stop,
                           ChatLogTimings timings) {
  if (!stop) stop = std::make_shared<StopSignal>();
  const std::filesystem::path dir(folder);
  ChatLogCursor cursor;
  FolderWatch watch;
  // Watch before the first read, so that no change after that read goes unseen.
  watch.watch(dir);
  auto read_and_report = [&] {
    std::optional<std::string> name = poll_local_chat_log(cursor, dir);
    return !name || sender.send(SystemNameUpdate{std::move(*name)});
  };
  if (!read_and_report()) return;
  while (!stop->raised()) {
    const bool watched = watch.watching();
    if (watch.wait(watched ? timings.event_wait : timings.poll_interval, *stop) == WatchWait::Stopped) return;
    // After a pause without a watch, try again: the folder may exist (again) by now.
    if (!watched) watch.watch(dir);
    if (!read_and_report()) return;
  }
}

ChatLogFollower start_chat_log_follower(std::string folder, ChatLogTimings timings) {
  auto [sender, receiver] = make_channel<SystemNameUpdate>();
  auto stop = std::make_shared<StopSignal>();
  try {
    std::thread(run_chat_log_follower, std::move(sender), folder, stop, timings).detach();
  } catch (const std::system_error&) {
    // No thread: the sender goes with this scope and the channel reads as closed.
  }
  return ChatLogFollower{std::move(folder), std::move(receiver), std::move(stop)};
}

void stop_chat_log_follower(ChatLogFollower& follower) {
  if (follower.stop) follower.stop->raise();
  follower.updates = Receiver<SystemNameUpdate>();
  follower.stop.reset();
}

}  // namespace korva
