// The star map's data: systems, gate edges, regions and constellations with their
// outlines, triangles, labels and descriptions, region factions, stations and the
// background stars. Positions are normalised: 0 to 1 on both axes, y upward.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database/shared_readers.h"
#include "json/hash_map.h"

namespace korva {

// References to JsonWriter need no complete type, which keeps json_codec.h out of this header;
// map_records.cpp includes it.
struct JsonWriter;

// The member order mirrors the tuple in map_records.cpp. The system's own id is not stored here:
// it is the key in MapDb::systems, so code that passes an entry on alone must pass the id with it
// if it is needed.
struct SystemEntry {
  std::string name;
  float x = 0;
  float y = 0;
  float security = 0;
  std::uint64_t constellation_id = 0;
  std::uint64_t region_id = 0;
  friend bool operator==(const SystemEntry&, const SystemEntry&) = default;
};

// The two ends are system ids. Equality goes member by member, so an edge from 1 to 2 and one from
// 2 to 1 compare as different.
struct GateEdge {
  std::uint64_t system_a = 0;
  std::uint64_t system_b = 0;
  std::uint8_t kind = 0;
  friend bool operator==(const GateEdge&, const GateEdge&) = default;
};

struct AreaEntry {
  std::string name;
  std::uint64_t parent_id = 0;  // regions: the faction id; constellations: the region id
  friend bool operator==(const AreaEntry&, const AreaEntry&) = default;
};

// Equality compares the floats exactly, with no tolerance, and a NaN coordinate makes a point
// unequal even to itself. The same holds for the other records here with float members, and so for
// a whole MapDb.
struct MapPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

struct StarfieldPoint {
  float x = 0;
  float y = 0;
  float radius = 0;
  std::uint8_t alpha = 0;
  friend bool operator==(const StarfieldPoint&, const StarfieldPoint&) = default;
};

struct StationEntry {
  std::uint64_t id = 0;
  std::string name;
  std::string detail;
  std::string faction;
  std::string services;
  friend bool operator==(const StationEntry&, const StationEntry&) = default;
};

using PolygonList = std::vector<std::vector<MapPoint>>;

// One area's data is spread over several maps: its name, outlines, triangles, label and
// description are each looked up by the same id. The maps are filled independently, so an id found
// in one may be absent from another, and each lookup needs its own check.
struct MapDb {
  HashMap<std::uint64_t, SystemEntry> systems;
  std::vector<GateEdge> edges;
  HashMap<std::uint64_t, AreaEntry> regions;
  HashMap<std::uint64_t, AreaEntry> constellations;
  HashMap<std::uint64_t, PolygonList> region_polys;
  HashMap<std::uint64_t, PolygonList> con_polys;
  // Triangles use the same list type as the outlines, so the type itself does not hold an inner
  // list to three points.
  HashMap<std::uint64_t, PolygonList> region_tris;
  HashMap<std::uint64_t, PolygonList> con_tris;
  HashMap<std::uint64_t, MapPoint> region_label;
  HashMap<std::uint64_t, MapPoint> con_label;
  std::vector<StarfieldPoint> starfield;
  // Stored separately from the faction id in a region's AreaEntry::parent_id; reading does not
  // derive one from the other.
  HashMap<std::uint64_t, std::uint64_t> region_faction;
  IdTextMap region_desc;
  IdTextMap con_desc;
  HashMap<std::uint64_t, std::vector<StationEntry>> stations;
  friend bool operator==(const MapDb&, const MapDb&) = default;
};

// These overloads sit in the same namespace as the records, so argument-dependent lookup can find
// them from templates that handle lists and maps of these types.
bool read_json(JsonReader& r, SystemEntry& out);
bool read_json(JsonReader& r, GateEdge& out);
bool read_json(JsonReader& r, AreaEntry& out);
bool read_json(JsonReader& r, MapPoint& out);
bool read_json(JsonReader& r, StarfieldPoint& out);
bool read_json(JsonReader& r, StationEntry& out);
bool read_json(JsonReader& r, MapDb& out);
void write_json(JsonWriter& w, const SystemEntry& value);
void write_json(JsonWriter& w, const GateEdge& value);
void write_json(JsonWriter& w, const AreaEntry& value);
void write_json(JsonWriter& w, const MapPoint& value);
void write_json(JsonWriter& w, const StarfieldPoint& value);
void write_json(JsonWriter& w, const StationEntry& value);
void write_json(JsonWriter& w, const MapDb& value);

// A map with its two lists and 13 maps all empty.
MapDb empty_map_db();

}  // namespace korva
