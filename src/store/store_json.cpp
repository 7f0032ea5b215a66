/*
 * Turns a Store and its nested records into JSON text and back. Constant tables pair each key with
 * a member, and read_json and write_json pass the record and its table to read_record and
 * write_record. The portrait and the id-keyed maps are written by hand-built writers that append
 * straight to the writer's text, so their output has to stay readable by the codec's readers.
 * Whole documents go through write_store_fields, which emits a range of table entries, so
 * consecutive ranges written in order join into one object.
 */
#include "store/store_json.h"

#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

#include "database/shared_readers.h"
#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

// Fast paths for the bulk of a large record (the portrait, the per-system maps):
// the same text the codec writes, built in place instead of one append per token.

// Each byte's decimal digits followed by a comma, padded to four characters.
struct ByteText {
  // Not null-terminated: a three-digit value fills all four characters, so `length` (2 to 4, comma
  // included) is the only end mark.
  char text[4];
  std::uint8_t length;
};

// Built at compile time. 7 gives "7," with length 2, and 205 gives "205," with length 4.
constexpr std::array<ByteText, 256> byte_texts = [] {
  std::array<ByteText, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    ByteText& t = table[v];
    unsigned n = 0;
    if (v >= 100) t.text[n++] = static_cast<char>('0' + v / 100);
    // Tests the whole value, not the digit, so the inner zero of 205 is kept.
    if (v >= 10) t.text[n++] = static_cast<char>('0' + v / 10 % 10);
    t.text[n++] = static_cast<char>('0' + v % 10);
    t.text[n++] = ',';
    t.length = static_cast<std::uint8_t>(n);
  }
  return table;
}();

// A portrait as an array of decimal byte values: four characters copied a byte,
// of which the table says how many count.
void write_portrait(JsonWriter& w, const std::vector<std::uint8_t>& bytes) {
  std::string& out = w.text;
  const std::size_t start = out.size();
  // The pointer below is taken after this resize, which may move the string's buffer.
  out.resize(start + 2 + bytes.size() * 4);  // at most three digits and a comma a byte
  char* p = out.data() + start;
  *p++ = '[';
  for (const std::uint8_t b : bytes) {
    // Copies four characters whatever the length. The surplus is overwritten by the next entry or
    // the bracket, or cut off by the last resize, and it stays inside the four characters reserved
    // for each byte.
    std::memcpy(p, byte_texts[b].text, 4);
    p += byte_texts[b].length;
  }
  // An empty portrait has no comma to drop; stepping back then would overwrite the opening
  // bracket.
  if (!bytes.empty()) --p;  // the last comma
  *p++ = ']';
  // Cuts the upper bound down to what was written: bytes 7 and 255 reserve 10 characters and use
  // 7, "[7,255]".
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// Needs 20 free characters at `p`, the length of the largest 64-bit value, and returns the
// position after the last digit. No terminator is written.
char* put_u64(char* p, std::uint64_t v) { return std::to_chars(p, p + 20, v).ptr; }

char* put_f64(char* p, double v) {
  // As the codec writes a double: NaN as 0, an infinity as the largest finite value.
  if (std::isnan(v)) v = 0;
  // Keeps the sign, so minus infinity becomes the lowest finite value.
  if (std::isinf(v)) v = std::copysign(std::numeric_limits<double>::max(), v);
  // Without a precision, to_chars writes the shortest text that reads back as the same double, at
  // most 24 characters, so 32 are enough.
  return std::to_chars(p, p + 32, v).ptr;
}

char* put_value(char* p, std::uint64_t v) { return put_u64(p, v); }
char* put_value(char* p, double v) { return put_f64(p, v); }
// The order of the three counts must match kill_counts_table, because the array is read by
// position.
char* put_value(char* p, const KillCounts& k) {
  *p++ = '[';
  p = put_u64(p, k.npc_kills);
  *p++ = ',';
  p = put_u64(p, k.ship_kills);
  *p++ = ',';
  p = put_u64(p, k.pod_kills);
  *p++ = ']';
  return p;
}
// Mean first, then samples, as in kill_average_table.
char* put_value(char* p, const KillAverage& a) {
  *p++ = '[';
  p = put_f64(p, a.mean);
  *p++ = ',';
  p = put_u64(p, a.samples);
  *p++ = ']';
  return p;
}

// An object of decimal id keys, each entry built in a small buffer and appended once.
template <class V>
void write_id_map(JsonWriter& w, const HashMap<std::uint64_t, V>& map) {
  std::string& out = w.text;
  out.push_back('{');
  bool first = true;
  for (const auto& [id, value] : map) {
    // The longest entry is one of KillCounts: 24 characters up to the colon and 64 for the array,
    // 88 in all. put_value is not told where the buffer ends, so a longer value type needs a
    // larger one.
    char buf[128];  // ",\"<20 digits>\":[<32>,<20>,<20>]" fits
    char* p = buf;
    if (!first) *p++ = ',';
    first = false;
    *p++ = '"';
    p = put_u64(p, id);
    *p++ = '"';
    *p++ = ':';
    p = put_value(p, value);
    out.append(buf, static_cast<std::size_t>(p - buf));
  }
  out.push_back('}');
}

void write_feed_maps(JsonWriter& w, const FeedMaps& feeds) {
  w.text.push_back('{');
  bool first = true;
  for (const auto& [name, feed] : feeds) {
    if (!first) w.text.push_back(',');
    first = false;
    // Feed names are free text and go through the string writer, unlike the numeric ids inside
    // each feed.
    write_json_string(w.text, name);
    w.text.push_back(':');
    write_id_map(w, feed);
  }
  w.text.push_back('}');
}

// A Store field read by the codec and written by a fast path.
template <auto Member, auto Write>
constexpr Field<Store> fast_field(std::string_view key) {
  // Member and Write are template arguments, so neither lambda captures anything and the field can
  // be a constant.
  return {key, P::defaulted, [](JsonReader& r, Store& s) { return read_json(r, s.*Member); },
          [](JsonWriter& w, const Store& s) { Write(w, s.*Member); }};
}

constexpr auto char_profile_table = keeping_unknown_keys(keyed_record<CharProfile>(
    "struct CharProfile", field<&CharProfile::id>("id", P::required),
    field<&CharProfile::name>("name", P::required), field<&CharProfile::birthday>("birthday", P::defaulted),
    field<&CharProfile::race_id>("race_id", P::defaulted),
    field<&CharProfile::bloodline_id>("bloodline_id", P::defaulted),
    field<&CharProfile::corporation_id>("corporation_id", P::defaulted),
    field<&CharProfile::corp_name>("corp_name", P::defaulted),
    field<&CharProfile::start_corp>("start_corp", P::defaulted),
    field<&CharProfile::start_corp_desc>("start_corp_desc", P::defaulted),
    field<&CharProfile::start_corp_faction>("start_corp_faction", P::defaulted),
    field<&CharProfile::bio>("bio", P::defaulted),
    Field<CharProfile>{"portrait", P::defaulted,
                       [](JsonReader& r, CharProfile& p) { return read_portrait_bytes(r, p.portrait); },
                       [](JsonWriter& w, const CharProfile& p) { write_portrait(w, p.portrait); }}),
    &CharProfile::unknown_keys);

constexpr auto journal_entry_table = keeping_unknown_keys(
    keyed_record<JournalEntry>(
        "struct JournalEntry", field<&JournalEntry::kind>("kind", P::required),
        field<&JournalEntry::title>("title", P::required), field<&JournalEntry::body>("body", P::required),
        field<&JournalEntry::confirmed>("confirmed", P::defaulted), field<&JournalEntry::stamp>("stamp", P::defaulted)),
    &JournalEntry::unknown_keys);

// The element order is the stored format: swapping two would silently exchange the counts of
// records already written.
constexpr auto kill_counts_table = tuple_record<KillCounts>(
    element<&KillCounts::npc_kills>(), element<&KillCounts::ship_kills>(), element<&KillCounts::pod_kills>());

constexpr auto kill_average_table =
    tuple_record<KillAverage>(element<&KillAverage::mean>(), element<&KillAverage::samples>());

constexpr auto web_cache_entry_table = keyed_record<WebCacheEntry>(
    "struct WebCacheEntry", field<&WebCacheEntry::expires>("expires", P::defaulted),
    field<&WebCacheEntry::etag>("etag", P::defaulted), field<&WebCacheEntry::checked>("checked", P::defaulted));

constexpr auto price_round_mark_table = keyed_record<PriceRoundMark>(
    "struct PriceRoundMark", field<&PriceRoundMark::complete>("complete", P::defaulted),
    field<&PriceRoundMark::at>("at", P::defaulted), field<&PriceRoundMark::orders>("orders", P::defaulted));

// The order here is the order of keys in the text, and an entry's index is the `k` that
// write_store_fields counts by.
constexpr auto store_table = keeping_unknown_keys(keyed_record<Store>(
    "struct Store", field<&Store::character>("character", P::defaulted),
    field<&Store::journal>("journal", P::defaulted),
    Field<Store>{"notes", P::defaulted, [](JsonReader& r, Store& s) { return read_text_map(r, s.notes); },
                 [](JsonWriter& w, const Store& s) { write_json(w, s.notes); }},
    field<&Store::last_mission>("last_mission", P::defaulted), field<&Store::location>("location", P::defaulted),
    fast_field<&Store::prices, write_id_map<double>>("prices"),
    fast_field<&Store::feeds, write_feed_maps>("feeds"),
    fast_field<&Store::kills_now, write_id_map<KillCounts>>("kills_now"),
    fast_field<&Store::kills_prev, write_id_map<KillCounts>>("kills_prev"),
    fast_field<&Store::kills_avg, write_id_map<KillAverage>>("kills_avg"),
    field<&Store::market>("market", P::defaulted),
    field<&Store::log_read>("log_read", P::defaulted), field<&Store::log_dir>("log_dir", P::defaulted),
    field<&Store::web_cache>("web_cache", P::defaulted),
    fast_field<&Store::price_times, write_id_map<double>>("price_times"),
    field<&Store::price_rounds>("price_rounds", P::defaulted), key_only_field<&Store::record_id>("record_id")),
    &Store::unknown_keys);

// write_store_fields bounds its loop and places the closing brace by this constant. A smaller
// count would drop the last fields, a larger one would index past the table.
static_assert(store_table.fields.size() == kStoreFieldCount);

}  // namespace

bool read_json(JsonReader& r, CharProfile& out) { return read_record(r, out, char_profile_table); }
bool read_json(JsonReader& r, JournalEntry& out) { return read_record(r, out, journal_entry_table); }
bool read_json(JsonReader& r, KillCounts& out) { return read_record(r, out, kill_counts_table); }
bool read_json(JsonReader& r, KillAverage& out) { return read_record(r, out, kill_average_table); }
bool read_json(JsonReader& r, Store& out) { return read_record(r, out, store_table); }
bool read_json(JsonReader& r, WebCacheEntry& out) { return read_record(r, out, web_cache_entry_table); }
bool read_json(JsonReader& r, PriceRoundMark& out) { return read_record(r, out, price_round_mark_table); }
void write_json(JsonWriter& w, const CharProfile& value) { write_record(w, value, char_profile_table); }
void write_json(JsonWriter& w, const JournalEntry& value) { write_record(w, value, journal_entry_table); }
// Store's kill maps do not come through here but through put_value, so a change of the format has
// to be made in both.
void write_json(JsonWriter& w, const KillCounts& value) { write_record(w, value, kill_counts_table); }
void write_json(JsonWriter& w, const KillAverage& value) { write_record(w, value, kill_average_table); }
void write_json(JsonWriter& w, const Store& value) { write_record(w, value, store_table); }
void write_json(JsonWriter& w, const WebCacheEntry& value) { write_record(w, value, web_cache_entry_table); }
void write_json(JsonWriter& w, const PriceRoundMark& value) { write_record(w, value, price_round_mark_table); }

// Only an estimate for reserve: a low result costs a reallocation, not correctness. The portrait
// counts four characters a byte, its upper limit, so 10,000 bytes add 40,000.
std::size_t store_json_size_hint(const Store& store) {
  const std::size_t portrait = store.character ? store.character->portrait.size() : 0;
  return 4096 + portrait * 4 + (store.kills_now.size() + store.kills_prev.size()) * 40 + store.kills_avg.size() * 40 +
         store.web_cache.size() * 160 + store.price_times.size() * 40 + store.unknown_keys.size();
}

// Appends the fields from `first` up to but not including `end` to `out`. Calls must cover the
// table from 0 without gaps or overlaps, for example 0 to 5 and then 5 to kStoreFieldCount, for
// the joined text to be one object.
void write_store_fields(std::string& out, const Store& store, std::size_t first, std::size_t end) {
  // The string is moved into the writer and back at the end, so earlier text is kept without a
  // copy.
  JsonWriter w{std::move(out)};
  for (std::size_t k = first; k < end && k < kStoreFieldCount; ++k) {
    // Field 0 opens the object; a later range starts with the comma that separates it from the
    // range before.
    w.text.push_back(k == 0 ? '{' : ',');
    write_json_string(w.text, store_table.fields[k].key);
    w.text.push_back(':');
    store_table.fields[k].write(w, store);
  }
  // Only the range that reaches the end closes the object. An empty range there adds nothing, so
  // the brace is not written twice.
  if (first < end && end >= kStoreFieldCount) {
    write_unknown_keys(w.text, store.unknown_keys);
    w.text.push_back('}');
  }
  out = std::move(w.text);
}

std::string write_store_json(const Store& store) {
  std::string out;
  out.reserve(store_json_size_hint(store));
  write_store_fields(out, store, 0, kStoreFieldCount);
  return out;
}

std::optional<Store> read_store_json(std::string_view json, JsonFault* fault) {
  auto result = read_json_document<Store>(json);
  // Success leaves `fault` as it was, so an old fault in it says nothing about this read.
  if (!result.ok() && fault != nullptr) *fault = std::move(result.fault);
  return std::move(result.value);
}

bool read_char_profile(JsonReader& r, std::optional<CharProfile>& out) { return read_json(r, out); }
bool read_journal_entries(JsonReader& r, std::vector<JournalEntry>& out) { return read_json(r, out); }
bool read_price_map(JsonReader& r, PriceMap& out) { return read_json(r, out); }
bool read_feed_map(JsonReader& r, FeedMap& out) { return read_json(r, out); }
bool read_feed_maps(JsonReader& r, FeedMaps& out) { return read_json(r, out); }
bool read_kill_counts_map(JsonReader& r, KillCountsMap& out) { return read_json(r, out); }
bool read_kill_average_map(JsonReader& r, KillAverageMap& out) { return read_json(r, out); }

bool read_portrait_bytes(JsonReader& r, std::vector<std::uint8_t>& out) {
  if (!r.begin_array("a sequence")) return false;
  // Cleared only once an array has begun, so a value of another kind leaves `out` unchanged.
  out.clear();
  for (std::size_t i = 0;; ++i) {
    const JsonStep step = r.array_step(i);
    if (step == JsonStep::End) return true;
    // The element is appended before its number is read, so after a failure `out` holds a partial
    // portrait, possibly with an extra last byte, and must not be used.
    if (step == JsonStep::Fault || !read_u8_number(r, out.emplace_back())) return false;
  }
}

}  // namespace korva
