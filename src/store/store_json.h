// The pilot record's JSON text: the compact writer and the strict reader, on the
// program's one JSON codec. Writer and reader agree: every text written reads back
// to an equal record.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "store/store_record.h"

namespace korva {

// Compact JSON (no whitespace), one object with all 17 keys in declaration order,
// then the keys the record kept from the file it was read from (unknown_keys).
std::string write_store_json(const Store& store);

// The same text in pieces, so that pieces can be written at once on several
// threads: fields [first, end) of the 17, each with its key and the "{" or ","
// before it, and the kept keys with the closing "}" after the last field; appended
// to `out`. The pieces of any cut of 0..17, joined in order, are write_store_json's
// text.
inline constexpr std::size_t kStoreFieldCount = 17;
void write_store_fields(std::string& out, const Store& store, std::size_t first, std::size_t end);
// About how many bytes the JSON text of `store` takes.
std::size_t store_json_size_hint(const Store& store);

// The whole document, or nothing (the fault, never shown, goes to `fault`).
std::optional<Store> read_store_json(std::string_view json, JsonFault* fault = nullptr);

// The records and value types, for the codec's containers.
bool read_json(JsonReader& r, CharProfile& out);
bool read_json(JsonReader& r, JournalEntry& out);
bool read_json(JsonReader& r, KillCounts& out);
bool read_json(JsonReader& r, KillAverage& out);
bool read_json(JsonReader& r, Store& out);
bool read_json(JsonReader& r, WebCacheEntry& out);
bool read_json(JsonReader& r, PriceRoundMark& out);
void write_json(JsonWriter& w, const CharProfile& value);
void write_json(JsonWriter& w, const JournalEntry& value);
void write_json(JsonWriter& w, const KillCounts& value);
void write_json(JsonWriter& w, const KillAverage& value);
void write_json(JsonWriter& w, const Store& value);
void write_json(JsonWriter& w, const WebCacheEntry& value);
void write_json(JsonWriter& w, const PriceRoundMark& value);

// Readers of one field's value each, by the same rules; the older-file import
// reads its files with them.
bool read_char_profile(JsonReader& r, std::optional<CharProfile>& out);  // null or a profile
bool read_journal_entries(JsonReader& r, std::vector<JournalEntry>& out);
bool read_price_map(JsonReader& r, PriceMap& out);
bool read_feed_map(JsonReader& r, FeedMap& out);
bool read_feed_maps(JsonReader& r, FeedMaps& out);
bool read_kill_counts_map(JsonReader& r, KillCountsMap& out);
bool read_kill_average_map(JsonReader& r, KillAverageMap& out);
bool read_portrait_bytes(JsonReader& r, std::vector<std::uint8_t>& out);

}  // namespace korva
