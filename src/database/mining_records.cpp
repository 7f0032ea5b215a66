/*
 * Reads and writes the mining section. Four keyed tables nest into one another: MiningDb holds ore
 * families and regions, and a family holds its grades. The public overloads only pick the table
 * for their type, so the rules on which keys must be present live in the tables.
 */
#include "database/mining_records.h"

#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

// yield counts minerals for a whole portion, and the portion size is kept in the family: a yield
// of 400 with a portion of 100 comes to 4 per unit of ore.
constexpr auto grade_table = keyed_record<OreGrade>(
    "struct OreGrade",
    field<&OreGrade::name>("name", P::required),
    field<&OreGrade::type_id>("type_id", P::required),
    field<&OreGrade::yield>("yield", P::required),
    field<&OreGrade::desc>("desc", P::defaulted));

// kind and border are the two keys a family may leave out. grades is a list by grade number in
// which a missing grade keeps an empty place, as in [first, null, third]; dropping the gap would
// give the third grade the second one's number.
constexpr auto family_table = keyed_record<OreFamily>(
    "struct OreFamily",
    field<&OreFamily::name>("name", P::required),
    field<&OreFamily::slug>("slug", P::required),
    field<&OreFamily::kind>("kind", P::defaulted),
    field<&OreFamily::border>("border", P::defaulted),
    field<&OreFamily::desc>("desc", P::required),
    field<&OreFamily::space>("space", P::required),
    field<&OreFamily::sec_ceiling>("sec_ceiling", P::required),
    field<&OreFamily::volume>("volume", P::required),
    field<&OreFamily::portion>("portion", P::required),
    field<&OreFamily::minerals>("minerals", P::required),
    field<&OreFamily::grades>("grades", P::required));

// A region may come with just its name and class, so sec_deciles and sys_at can be empty; check
// their size before indexing.
constexpr auto region_table = keyed_record<RegionInfo>(
    "struct RegionInfo",
    field<&RegionInfo::name>("name", P::required),
    field<&RegionInfo::class_>("class", P::required),
    field<&RegionInfo::sec_deciles>("sec_deciles", P::defaulted),
    field<&RegionInfo::sys_at>("sys_at", P::defaulted));

// Unlike the sections of Db, these three lists must all be there once a mining object is given,
// though Db lets the whole object be absent.
constexpr auto mining_table = keyed_record<MiningDb>(
    "struct MiningDb",
    field<&MiningDb::minerals>("minerals", P::required),
    field<&MiningDb::families>("families", P::required),
    field<&MiningDb::regions>("regions", P::required));

}  // namespace

bool read_json(JsonReader& r, OreGrade& out) { return read_record(r, out, grade_table); }
bool read_json(JsonReader& r, OreFamily& out) { return read_record(r, out, family_table); }
bool read_json(JsonReader& r, RegionInfo& out) { return read_record(r, out, region_table); }
bool read_json(JsonReader& r, MiningDb& out) { return read_record(r, out, mining_table); }
void write_json(JsonWriter& w, const OreGrade& value) { write_record(w, value, grade_table); }
void write_json(JsonWriter& w, const OreFamily& value) { write_record(w, value, family_table); }
void write_json(JsonWriter& w, const RegionInfo& value) { write_record(w, value, region_table); }
void write_json(JsonWriter& w, const MiningDb& value) { write_record(w, value, mining_table); }

}  // namespace korva
