// Item types, and the races, bloodlines and NPC factions; the look-ups by type id.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "database/shared_readers.h"
#include "json/hash_map.h"

namespace korva {

struct JsonWriter;

struct TypeInfo {
  std::string n;       // name
  std::string d;       // description
  std::uint64_t g = 0;  // group id, 0 for none
  friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

struct NamedDesc {
  std::string n;
  std::string d;
  std::string race;
  friend bool operator==(const NamedDesc&, const NamedDesc&) = default;
};

using TypeMap = HashMap<std::uint64_t, TypeInfo>;
using NamedDescMap = HashMap<std::string, NamedDesc>;

bool read_json(JsonReader& r, TypeInfo& out);
bool read_json(JsonReader& r, NamedDesc& out);
void write_json(JsonWriter& w, const TypeInfo& value);
void write_json(JsonWriter& w, const NamedDesc& value);

bool read_type_infos(JsonReader& r, TypeMap& out);
bool read_named_descs(JsonReader& r, NamedDescMap& out);

// The type's name or description, viewed in the map; empty for an unknown id.
std::string_view lookup_type_name(const TypeMap& types, std::uint64_t type_id);
std::string_view lookup_type_desc(const TypeMap& types, std::uint64_t type_id);

}  // namespace korva
