/*
 * Binds the star map to JSON in two styles. The small records are tuples, with no keys, so a
 * value's place alone gives its meaning; MapDb itself is keyed, and its rows hold maps and lists
 * built from those tuples. Reading a map starts at the MapDb overload, and the tuple overloads
 * serve the values inside it. empty_map_db stands apart and touches no JSON.
 */
#include "database/map_records.h"

#include "json/json_codec.h"

namespace korva {
namespace {

using P = Presence;

// ["Alpha", 0.25, 0.75, 0.5, 20, 10] gives x 0.25, y 0.75, security 0.5, constellation 20 and
// region 10. The three floats share a type, as do the two ids, so swapped elements would still
// compile and silently mix up the values.
constexpr auto system_table = tuple_record<SystemEntry>(
    element<&SystemEntry::name>(), element<&SystemEntry::x>(), element<&SystemEntry::y>(),
    element<&SystemEntry::security>(), element<&SystemEntry::constellation_id>(), element<&SystemEntry::region_id>());

// [1, 2, 0] joins systems 1 and 2 with kind 0.
constexpr auto edge_table = tuple_record<GateEdge>(
    element<&GateEdge::system_a>(), element<&GateEdge::system_b>(), element<&GateEdge::kind>());

// One shape serves both regions and constellations; what parent_id refers to depends on which
// MapDb map the entry sits in.
constexpr auto area_table = tuple_record<AreaEntry>(element<&AreaEntry::name>(), element<&AreaEntry::parent_id>());

constexpr auto point_table = tuple_record<MapPoint>(element<&MapPoint::x>(), element<&MapPoint::y>());

// Starts with x and y as a MapPoint does, but is a four-value tuple with a table of its own; the
// last value is an integer, the three before it are floats.
constexpr auto star_table = tuple_record<StarfieldPoint>(
    element<&StarfieldPoint::x>(), element<&StarfieldPoint::y>(), element<&StarfieldPoint::radius>(),
    element<&StarfieldPoint::alpha>());

// The id travels inside the tuple because MapDb::stations maps each key to a list of stations, so
// the key cannot tell one station in the list from another.
constexpr auto station_table = tuple_record<StationEntry>(
    element<&StationEntry::id>(), element<&StationEntry::name>(), element<&StationEntry::detail>(),
    element<&StationEntry::faction>(), element<&StationEntry::services>());

// Many region_ and con_ rows are pairs with the same member type, so a key bound to the wrong twin
// would compile and load one kind of area's data as the other's. Check the key against the member
// when editing a row.
constexpr auto map_table = keyed_record<MapDb>(
    "struct MapDb",
    field<&MapDb::systems>("systems", P::defaulted),
    field<&MapDb::edges>("edges", P::defaulted),
    field<&MapDb::regions>("regions", P::defaulted),
    field<&MapDb::constellations>("constellations", P::defaulted),
    field<&MapDb::region_polys>("region_polys", P::defaulted),
    field<&MapDb::con_polys>("con_polys", P::defaulted),
    field<&MapDb::region_tris>("region_tris", P::defaulted),
    field<&MapDb::con_tris>("con_tris", P::defaulted),
    field<&MapDb::region_label>("region_label", P::defaulted),
    field<&MapDb::con_label>("con_label", P::defaulted),
    field<&MapDb::starfield>("starfield", P::defaulted),
    field<&MapDb::region_faction>("region_faction", P::defaulted),
    field<&MapDb::region_desc>("region_desc", P::defaulted),
    field<&MapDb::con_desc>("con_desc", P::defaulted),
    field<&MapDb::stations>("stations", P::defaulted));

}  // namespace

bool read_json(JsonReader& r, SystemEntry& out) { return read_record(r, out, system_table); }
bool read_json(JsonReader& r, GateEdge& out) { return read_record(r, out, edge_table); }
bool read_json(JsonReader& r, AreaEntry& out) { return read_record(r, out, area_table); }
bool read_json(JsonReader& r, MapPoint& out) { return read_record(r, out, point_table); }
bool read_json(JsonReader& r, StarfieldPoint& out) { return read_record(r, out, star_table); }
bool read_json(JsonReader& r, StationEntry& out) { return read_record(r, out, station_table); }
bool read_json(JsonReader& r, MapDb& out) { return read_record(r, out, map_table); }
void write_json(JsonWriter& w, const SystemEntry& value) { write_record(w, value, system_table); }
void write_json(JsonWriter& w, const GateEdge& value) { write_record(w, value, edge_table); }
void write_json(JsonWriter& w, const AreaEntry& value) { write_record(w, value, area_table); }
void write_json(JsonWriter& w, const MapPoint& value) { write_record(w, value, point_table); }
void write_json(JsonWriter& w, const StarfieldPoint& value) { write_record(w, value, star_table); }
void write_json(JsonWriter& w, const StationEntry& value) { write_record(w, value, station_table); }
void write_json(JsonWriter& w, const MapDb& value) { write_record(w, value, map_table); }

// The members are containers, so value-initialising the struct leaves them with nothing in them;
// no document is read and there is no failure to handle.
MapDb empty_map_db() { return MapDb{}; }

}  // namespace korva
