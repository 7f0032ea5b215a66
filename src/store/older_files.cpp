/*
 * Builds a Store from separate files in the app's data folder, most of them JSON and one plain
 * text. Each file is read on its own, so one that is absent or broken leaves its part of the Store
 * at the default and the rest still load. No error reaches the caller, and the files are only
 * read.
 */
#include "store/older_files.h"

#include <filesystem>

#include "database/shared_readers.h"
#include "json/utf8.h"
#include "store/feed_tables.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"

namespace korva {
namespace {

// The file's whole text when it can be read and is valid UTF-8.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  // An unreadable file and one with invalid UTF-8 give the same empty result.
  std::vector<std::uint8_t> bytes;
  if (read_whole_file(path, bytes) != FileRead::Ok) return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Parses one whole file with `read_value` into `out`; on any fault `out` is left as
// it was.
template <class T, class Read>
void import_json(const std::filesystem::path& path, T& out, Read read_value) {
  const auto text = read_text(path);
  if (!text) return;
  // Parsing fills a separate value, moved out only once the whole document is accepted. A fault in
  // the third kill map therefore drops the first two as well.
  T value{};
  JsonReader r(*text);
  if (read_document(r, [&](JsonReader& rr) { return read_value(rr, value); })) out = std::move(value);
}

// [kills_now, kills_prev, kills_avg], exactly three.
struct KillState {
  KillCountsMap now, prev;
  KillAverageMap avg;
};

bool read_kill_state(JsonReader& r, KillState& out) {
  if (!r.begin_array("an array of three kill maps")) return false;
  for (std::size_t i = 0;; ++i) {
    switch (r.array_step(i)) {
      case JsonStep::Fault: return false;
      // `i` counts the items already read: an array that ends after two arrives here with 2 and
      // fails, and a fourth item fails below at index 3.
      case JsonStep::End: return i == 3 || r.fail("expected three kill maps");
      case JsonStep::Item: break;
    }
    const bool ok = i == 0   ? read_kill_counts_map(r, out.now)
                    : i == 1 ? read_kill_counts_map(r, out.prev)
                    : i == 2 ? read_kill_average_map(r, out.avg)
                             : r.fail("expected three kill maps");
    if (!ok) return false;
  }
}

// Any JSON value; only an object's "enabled" (a boolean) and "dir" (a string) count.
struct ChatLogSettings {
  bool enabled = false;
  std::string dir;
};

bool read_chat_log_settings(JsonReader& r, ChatLogSettings& out) {
  if (r.peek() != JsonKind::Object) return r.skip_value();
  if (!r.begin_object("an object")) return false;
  std::string_view key;
  for (std::size_t i = 0;; ++i) {
    switch (r.object_step(i, key)) {
      case JsonStep::Fault: return false;
      case JsonStep::End: return true;
      case JsonStep::Item: break;
    }
    bool ok = true;
    // The kind is checked before reading, so a value of the wrong kind doesn't fail the file.
    // {"enabled": 1, "dir": "logs"} still yields the folder, with enabled false.
    if (key == "enabled" && r.peek() == JsonKind::Bool) {
      ok = r.read_bool(out.enabled);
    } else if (key == "dir" && r.peek() == JsonKind::String) {
      ok = r.read_string(out.dir);
    } else {
      // Back to the default, so that an earlier value under the same key does not outlast a later
      // one of the wrong kind.
      if (key == "enabled") out.enabled = false;
      if (key == "dir") out.dir.clear();
      ok = r.skip_value();
    }
    if (!ok) return false;
  }
}

}  // namespace

std::vector<std::string> older_pilot_file_names() {
  return {"character.json", "journal.json", "notes.json", "last_mission"};
}

std::vector<std::string> older_file_names() {
  std::vector<std::string> names = older_pilot_file_names();
  names.insert(names.end(), {"prices.json", "kills_state.json"});
  // These names are put together the same way in import_older_files; the two must stay in step.
  for (const auto& feed : feed_table) names.push_back(std::string(feed.feed_name) + ".json");
  names.push_back("chatlog.json");
  return names;
}

Store import_older_files() {
  const auto dir = app_data_dir();
  Store s;
  import_json(dir / "character.json", s.character, [](JsonReader& r, std::optional<CharProfile>& out) {
    return read_json(r, out.emplace());  // a profile: null is not one
  });
  import_json(dir / "journal.json", s.journal, read_journal_entries);
  import_json(dir / "notes.json", s.notes, read_text_map);
  // Plain text, not JSON: it is kept whole, with any line break at its end.
  if (auto text = read_text(dir / "last_mission")) s.last_mission = std::move(*text);
  import_json(dir / "prices.json", s.prices, read_price_map);
  // If the file fails, all three maps stay empty and the moves below store empty maps.
  KillState kills;
  import_json(dir / "kills_state.json", kills, read_kill_state);
  s.kills_now = std::move(kills.now);
  s.kills_prev = std::move(kills.prev);
  s.kills_avg = std::move(kills.avg);
  for (const auto& feed : feed_table) {
    // The optional tells a file that failed from one that holds an empty map: only the second gets
    // an entry in `feeds`.
    std::optional<FeedMap> map;
    import_json(dir / (std::string(feed.feed_name) + ".json"), map,
                [](JsonReader& r, std::optional<FeedMap>& out) { return read_feed_map(r, out.emplace()); });
    if (map) s.feeds.insert_or_assign(std::string(feed.feed_name), std::move(*map));
  }
  ChatLogSettings chat;
  import_json(dir / "chatlog.json", chat, read_chat_log_settings);
  s.log_read = chat.enabled;
  s.log_dir = std::move(chat.dir);
  return s;
}

}  // namespace korva
