#include "chat_logs/chat_log_follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "json/utf8.h"

namespace korva {
namespace {

// The log is read in pieces of this size, so a long log never sits in memory whole.
constexpr std::size_t kReadPiece = 1 << 20;
// A "line" longer than this without a line feed is no chat line: it is dropped.
constexpr std::size_t kMaxLineBytes = 1 << 20;
// The header (channel, listener, session start) is a few hundred bytes at the start.
constexpr std::size_t kHeaderBytes = 8192;
// A log is known by its header (channel, listener, session start), up to this much.
constexpr std::size_t kIdentityBytes = 2048;

struct ListedLog {
  std::filesystem::path path;
  std::filesystem::file_time_type time;
};

// The Local logs of the folder in listing order, skipping entries whose time cannot
// be read; nothing when the folder cannot be listed.
std::optional<std::vector<ListedLog>> listed_local_logs(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<ListedLog> logs;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::directory_entry& entry = *it;
    if (!is_local_log_name(entry.path().filename())) continue;
    std::error_code time_ec;
    std::filesystem::file_time_type time = entry.last_write_time(time_ec);
    if (time_ec) continue;
    logs.push_back({entry.path(), time});
  }
  return logs;
}

std::string file_name_text(const std::filesystem::path& path) { return utf8_lossy(path.filename().string()); }

LocalLogListing listing_of(const std::optional<std::vector<ListedLog>>& logs) {
  LocalLogListing listing;
  if (!logs) return listing;
  listing.readable = true;
  listing.count = logs->size();
  const ListedLog* newest = nullptr;
  for (const ListedLog& log : *logs)
    if (!newest || log.time > newest->time) newest = &log;
  if (newest) listing.newest = file_name_text(newest->path);
  return listing;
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

bool starts_with_byte_order_mark(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

// Where the complete lines of UTF-16 LE `bytes` end: just after the last line feed
// unit, or 0 when there is none.
std::size_t complete_lines_end(std::string_view bytes) {
  for (std::size_t i = bytes.size() & ~std::size_t{1}; i >= 2; i -= 2) {
    if (bytes[i - 2] == '\n' && bytes[i - 1] == '\0') return i;
  }
  return 0;
}

// The Listener the log's header names ("" when its header is whole and names none);
// nothing while the header cannot be read or is still being written.
std::optional<std::string> read_listener(const std::filesystem::path& path) {
  OpenFile file(path);
  std::string bytes;
  if (file.fd < 0 || !read_at(file.fd, 0, kHeaderBytes, bytes)) return std::nullopt;
  std::string_view view = bytes;
  if (starts_with_byte_order_mark(view)) view.remove_prefix(2);
  const std::string text = utf16le_to_utf8(view.substr(0, complete_lines_end(view)));
  if (std::optional<std::string> listener = header_listener(text)) return listener;
  const bool header_whole = bytes.size() == kHeaderBytes || text.find("[ ") != std::string::npos;
  if (header_whole) return std::string();
  return std::nullopt;
}

const std::string* listener_of(ChatLogCursor& cursor, const std::filesystem::path& path) {
  if (const auto it = cursor.listeners.find(path); it != cursor.listeners.end()) return &it->second;
  std::optional<std::string> listener = read_listener(path);
  if (!listener) return nullptr;
  return &cursor.listeners.emplace(path, std::move(*listener)).first->second;
}

// A log is the pilot's by the character id that ends its name; a log whose name has
// none (older clients) by the Listener of its header.
bool is_pilots_log(ChatLogCursor& cursor, const std::filesystem::path& path, const LogPilot& pilot) {
  if (pilot.id != 0) {
    if (std::optional<std::uint64_t> id = log_character_id(path.filename())) return *id == pilot.id;
  }
  if (pilot.name.empty()) return false;
  const std::string* listener = listener_of(cursor, path);
  return listener && *listener == pilot.name;
}

// The log to read: the newest Local log (among equal times the one listed later), or
// with a pilot the newest of the pilot's logs; nothing when there is none.
std::optional<std::filesystem::path> log_to_read(ChatLogCursor& cursor, const std::vector<ListedLog>& logs,
                                                 const LogPilot& pilot) {
  std::vector<const ListedLog*> newest_first;
  newest_first.reserve(logs.size());
  for (auto it = logs.rbegin(); it != logs.rend(); ++it) newest_first.push_back(&*it);
  std::stable_sort(newest_first.begin(), newest_first.end(),
                   [](const ListedLog* a, const ListedLog* b) { return a->time > b->time; });
  for (const ListedLog* log : newest_first)
    if (pilot.anyone() || is_pilots_log(cursor, log->path, pilot)) return log->path;
  return std::nullopt;
}

// Sets the log being read aside and takes up `path` where it was left (at its start
// when it was never read).
void go_to_log(ChatLogCursor& cursor, const std::filesystem::path& path) {
  if (cursor.log_file == path) return;
  if (cursor.log_file)
    cursor.set_aside.insert_or_assign(*cursor.log_file, LogPosition{.read_offset = cursor.read_offset,
                                                                    .file = std::move(cursor.log_id),
                                                                    .partial_line = std::move(cursor.partial_line),
                                                                    .named = std::move(cursor.log_named),
                                                                    .lines = cursor.log_lines});
  LogPosition position;
  if (const auto it = cursor.set_aside.find(path); it != cursor.set_aside.end()) {
    position = std::move(it->second);
    cursor.set_aside.erase(it);
  }
  cursor.log_file = path;
  cursor.read_offset = position.read_offset;
  cursor.log_id = std::move(position.file);
  cursor.partial_line = std::move(position.partial_line);
  cursor.log_named = std::move(position.named);
  cursor.log_lines = position.lines;
}

// The header of a log's first bytes: up to its first '[', where the first message
// begins (the header holds none).
std::string_view header_of(std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '[' && bytes[i + 1] == '\0') return bytes.substr(0, i);
  }
  return bytes;
}

// Whether the open file is the one the cursor read so far: the same inode, and the
// same header.
bool same_file(int fd, const struct stat& st, const LogFileId& known) {
  if (known.device != static_cast<std::uint64_t>(st.st_dev) || known.inode != static_cast<std::uint64_t>(st.st_ino))
    return false;
  std::string head;
  return read_at(fd, 0, known.head.size(), head) && head == known.head;
}

// Forgets what was read of the cursor's log: it is read again from its start.
void restart_log(ChatLogCursor& cursor) {
  cursor.read_offset = 0;
  cursor.log_id.head.clear();
  cursor.partial_line.clear();
  cursor.log_lines = LogLineState{};
  cursor.listeners.erase(*cursor.log_file);
}

// Reads the log from the cursor's offset to `size` and notes the system its last
// complete marker line names.
void read_new_lines(ChatLogCursor& cursor, int fd, std::uint64_t size) {
  std::string piece;
  while (cursor.read_offset < size) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size - cursor.read_offset));
    if (!read_at(fd, cursor.read_offset, want, piece) || piece.empty()) break;
    const bool at_file_start = cursor.read_offset == cursor.partial_line.size();
    cursor.read_offset += piece.size();
    std::string bytes = std::move(cursor.partial_line);
    bytes += piece;
    std::string_view view = bytes;
    if (at_file_start && starts_with_byte_order_mark(view)) view.remove_prefix(2);
    std::size_t end = complete_lines_end(view);
    cursor.partial_line.assign(view.substr(end));
    if (cursor.partial_line.size() > kMaxLineBytes)
      cursor.partial_line.erase(0, cursor.partial_line.size() & ~std::size_t{1});
    if (end == 0) continue;
    if (std::optional<std::string> named = last_system_named(utf16le_to_utf8(view.substr(0, end)), cursor.log_lines))
      cursor.log_named = std::move(*named);
  }
}

}  // namespace

std::optional<std::string> poll_local_chat_log(ChatLogCursor& cursor, const std::filesystem::path& folder,
                                               const LogPilot& pilot) {
  const std::optional<std::vector<ListedLog>> logs = listed_local_logs(folder);
  cursor.listing = listing_of(logs);
  if (!logs) return std::nullopt;
  const std::optional<std::filesystem::path> chosen = log_to_read(cursor, *logs, pilot);
  if (!chosen) {
    cursor.followed = FollowedLog{};
    return std::nullopt;
  }
  go_to_log(cursor, *chosen);
  const std::string* listener = listener_of(cursor, *chosen);
  cursor.followed = FollowedLog{file_name_text(*chosen), listener ? *listener : std::string()};

  OpenFile file(*cursor.log_file);
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  const bool stated = ::fstat(file.fd, &st) == 0;
  std::uint64_t size = stated && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (size < cursor.read_offset) restart_log(cursor);
  if (stated && cursor.read_offset > 0 && !same_file(file.fd, st, cursor.log_id)) {
    // Another file under the log's name: what it names is its own.
    restart_log(cursor);
    cursor.log_named.clear();
  }
  if (stated) {
    cursor.log_id.device = static_cast<std::uint64_t>(st.st_dev);
    cursor.log_id.inode = static_cast<std::uint64_t>(st.st_ino);
  }
  read_new_lines(cursor, file.fd, size);
  // The header as far as it is read (the game writes it whole at once).
  const std::size_t known = static_cast<std::size_t>(std::min<std::uint64_t>(cursor.read_offset, kIdentityBytes));
  std::string start;
  if (known > cursor.log_id.head.size() && read_at(file.fd, 0, known, start))
    cursor.log_id.head = std::string(header_of(start));
  if (cursor.log_named.empty() || cursor.log_named == cursor.last_system) return std::nullopt;
  cursor.last_system = cursor.log_named;
  return cursor.log_named;
}

void run_chat_log_follower(Sender<SystemNameUpdate> sender, std::string folder, std::shared_ptr<StopSignal> stop,
                           ChatLogTimings timings, LogPilot pilot) {
  if (!stop) stop = std::make_shared<StopSignal>();
  const std::filesystem::path dir(folder);
  ChatLogCursor cursor;
  FolderWatch watch;
  std::optional<LocalLogListing> listing_sent;
  std::optional<FollowedLog> followed_sent;
  // Watch before the first read, so that no change after that read goes unseen.
  watch.watch(dir);
  auto read_and_report = [&] {
    SystemNameUpdate update;
    if (std::optional<std::string> name = poll_local_chat_log(cursor, dir, pilot)) update.name = std::move(*name);
    if (listing_sent != cursor.listing) update.listing = listing_sent = cursor.listing;
    if (followed_sent != cursor.followed) update.followed = followed_sent = cursor.followed;
    if (update.name.empty() && !update.listing && !update.followed) return true;
    return sender.send(std::move(update));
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

ChatLogFollower start_chat_log_follower(std::string folder, ChatLogTimings timings, LogPilot pilot) {
  auto [sender, receiver] = make_channel<SystemNameUpdate>();
  auto stop = std::make_shared<StopSignal>();
  try {
    std::thread(run_chat_log_follower, std::move(sender), folder, stop, timings, pilot).detach();
  } catch (const std::system_error&) {
    // No thread: the sender goes with this scope and the channel reads as closed.
  }
  return ChatLogFollower{std::move(folder), std::move(receiver), std::move(stop), std::move(pilot)};
}

void stop_chat_log_follower(ChatLogFollower& follower) {
  if (follower.stop) follower.stop->raise();
  follower.updates = Receiver<SystemNameUpdate>();
  follower.stop.reset();
}

}  // namespace korva
