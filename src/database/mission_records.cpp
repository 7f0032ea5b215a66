/*
 * Reads and writes missions and the records nested in them: chain, blitz and attributes. Each
 * type's overloads pass its own table to read_record or write_record, and mission_table refers to
 * the nested records by member, so their keys are settled in their own tables. The four named
 * readers at the end are thin fronts over read_json, for callers that want one part or the whole
 * list without the rest of the database.
 */
#include "database/mission_records.h"

#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

// All three keys may be absent, so an empty chain object is valid. The chain key itself is still
// required by mission_table.
constexpr auto chain_table = keyed_record<Chain>(
    "struct Chain",
    field<&Chain::total_parts>("total_parts", P::optional),
    field<&Chain::next_id>("next_id", P::optional),
    field<&Chain::variant_of>("variant_of", P::optional));

// available must always be stated, while method may be missing even when available is true, as the
// table does not link the two.
constexpr auto blitz_table = keyed_record<Blitz>(
    "struct Blitz",
    field<&Blitz::available>("available", P::required),
    field<&Blitz::method>("method", P::optional));

// The table mixes all three kinds of presence. The two damage keys and recommended_ships must be
// given; the other keys may be absent. Rows keep their places in the array form, so do not regroup
// them by presence.
constexpr auto attributes_table = keyed_record<Attributes>(
    "struct Attributes",
    field<&Attributes::mission_type>("mission_type", P::optional),
    field<&Attributes::space_type>("space_type", P::optional),
    field<&Attributes::damage_dealt>("damage_dealt", P::required),
    field<&Attributes::damage_to_deal>("damage_to_deal", P::required),
    field<&Attributes::recommended_ships>("recommended_ships", P::required),
    field<&Attributes::recommended_setup>("recommended_setup", P::optional),
    field<&Attributes::standing_penalty_pct>("standing_penalty_pct", P::optional),
    field<&Attributes::bounty_total_isk>("bounty_total_isk", P::optional),
    field<&Attributes::ore_summary>("ore_summary", P::defaulted),
    field<&Attributes::bounty_calc_isk>("bounty_calc_isk", P::defaulted),
    field<&Attributes::bounty_undetermined_groups>("bounty_undetermined_groups", P::defaulted));

// The first eleven keys are required and the last five, from description to source, are defaulted.
// A key added among the first eleven would move the places of those after it in the array form,
// and if marked required it would reject documents written without it.
constexpr auto mission_table = keyed_record<Mission>(
    "struct Mission",
    field<&Mission::id>("id", P::required),
    field<&Mission::name>("name", P::required),
    field<&Mission::level>("level", P::required),
    field<&Mission::part>("part", P::required),
    field<&Mission::enemy_faction>("enemy_faction", P::required),
    field<&Mission::chain>("chain", P::required),
    field<&Mission::attributes>("attributes", P::required),
    field<&Mission::tags>("tags", P::required),
    field<&Mission::blitz>("blitz", P::required),
    field<&Mission::pockets>("pockets", P::required),
    field<&Mission::warnings>("warnings", P::required),
    field<&Mission::description>("description", P::defaulted),
    field<&Mission::notes>("notes", P::defaulted),
    field<&Mission::notes_default>("notes_default", P::defaulted),
    field<&Mission::subnet_report>("subnet_report", P::defaulted),
    field<&Mission::source>("source", P::defaulted));

}  // namespace

// The type of out selects the overload and with it the table. A false result from read_record is
// handed up unchanged, so callers must check it before using out.
bool read_json(JsonReader& r, Chain& out) { return read_record(r, out, chain_table); }
bool read_json(JsonReader& r, Blitz& out) { return read_record(r, out, blitz_table); }
bool read_json(JsonReader& r, Attributes& out) { return read_record(r, out, attributes_table); }
bool read_json(JsonReader& r, Mission& out) { return read_record(r, out, mission_table); }
void write_json(JsonWriter& w, const Chain& value) { write_record(w, value, chain_table); }
void write_json(JsonWriter& w, const Blitz& value) { write_record(w, value, blitz_table); }
void write_json(JsonWriter& w, const Attributes& value) { write_record(w, value, attributes_table); }
void write_json(JsonWriter& w, const Mission& value) { write_record(w, value, mission_table); }

// The vector argument selects the list form of read_json, so the input here must be a list of
// missions and not a single mission object.
bool read_missions(JsonReader& r, std::vector<Mission>& out) { return read_json(r, out); }
// This and the two readers below resolve to the overloads above by the type of out, so they accept
// exactly what a nested chain, blitz or attributes value accepts inside a mission.
bool read_chain(JsonReader& r, Chain& out) { return read_json(r, out); }
bool read_blitz(JsonReader& r, Blitz& out) { return read_json(r, out); }
bool read_attributes(JsonReader& r, Attributes& out) { return read_json(r, out); }

}  // namespace korva
