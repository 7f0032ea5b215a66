/*
 * Ties the timeline and lore records to their JSON keys. Each record has one constexpr table, and
 * its read_json and write_json both run over that table, so the two directions agree on keys and
 * order. An age holds a list of entries, so entry_table comes into play inside age_table's last
 * row.
 */
#include "database/history_records.h"

#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

// An entry needs its date and its text. The year is a key of its own, not worked out from date,
// and may be missing.
constexpr auto entry_table = keyed_record<HistoryEntry>(
    "struct HistoryEntry",
    field<&HistoryEntry::date>("date", P::required),
    field<&HistoryEntry::year>("year", P::defaulted),
    field<&HistoryEntry::title>("title", P::defaulted),
    field<&HistoryEntry::text>("text", P::required),
    field<&HistoryEntry::source>("source", P::defaulted),
    field<&HistoryEntry::entities>("entities", P::defaulted),
    field<&HistoryEntry::themes>("themes", P::defaulted));

// An age without entries still has to carry the entries key, with an empty list.
constexpr auto age_table = keyed_record<HistoryAge>(
    "struct HistoryAge",
    field<&HistoryAge::age>("age", P::required),
    field<&HistoryAge::time>("time", P::required),
    field<&HistoryAge::intro>("intro", P::defaulted),
    field<&HistoryAge::entries>("entries", P::required));

// Only name and kind must be given, so code that shows a lore entity has to cope with an empty
// blurb or faction and with no colour.
constexpr auto lore_table = keyed_record<LoreEntity>(
    "struct LoreEntity",
    field<&LoreEntity::name>("name", P::required),
    field<&LoreEntity::kind>("kind", P::required),
    field<&LoreEntity::blurb>("blurb", P::defaulted),
    field<&LoreEntity::faction>("faction", P::defaulted),
    field<&LoreEntity::col>("col", P::defaulted));

}  // namespace

bool read_json(JsonReader& r, HistoryEntry& out) { return read_record(r, out, entry_table); }
bool read_json(JsonReader& r, HistoryAge& out) { return read_record(r, out, age_table); }
bool read_json(JsonReader& r, LoreEntity& out) { return read_record(r, out, lore_table); }
void write_json(JsonWriter& w, const HistoryEntry& value) { write_record(w, value, entry_table); }
void write_json(JsonWriter& w, const HistoryAge& value) { write_record(w, value, age_table); }
void write_json(JsonWriter& w, const LoreEntity& value) { write_record(w, value, lore_table); }

}  // namespace korva
