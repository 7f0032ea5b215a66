// A mission's pockets with their ore and enemy groups, each group with its units,
// modifiers and trigger.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/shared_readers.h"
#include "json/json_value.h"

namespace korva {

struct JsonWriter;

struct Ore {
  std::string ore;
  std::uint32_t count = 0;
  std::optional<std::uint64_t> units;
  std::optional<std::string> range_km;
  friend bool operator==(const Ore&, const Ore&) = default;
};

struct Unit {
  std::string name;
  std::optional<std::uint32_t> qty;
  std::optional<std::uint64_t> bounty_isk;
  std::optional<std::uint64_t> type_id;
  std::optional<std::string> hull_class;
  friend bool operator==(const Unit&, const Unit&) = default;
};

struct Trigger {
  std::string kind;
  std::optional<std::string> spawns;
  std::optional<std::string> subset;
  friend bool operator==(const Trigger&, const Trigger&) = default;
};

struct Modifiers {
  TextList ewar;
  std::optional<Trigger> trigger;
  std::optional<std::string> distance_km;
  bool auto_aggro = false;
  std::optional<std::uint64_t> value_isk;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Group {
  std::string label;
  std::string class_;  // the key "class"
  std::string count_mode;
  std::string unit_kind;
  std::uint32_t count = 0;
  std::optional<std::uint32_t> count_max;
  std::optional<std::string> hull_class;
  std::optional<std::string> faction;
  std::optional<std::uint64_t> bounty_isk;
  std::vector<Unit> units;
  Modifiers modifiers;
  TextList tags;
  friend bool operator==(const Group&, const Group&) = default;
};

struct Pocket {
  std::uint32_t index = 0;
  std::string label;
  JsonValue warp_in_km;
  std::string notes;
  std::optional<std::string> notes_default;
  std::optional<std::string> faction;
  TextList tags;
  std::vector<Ore> ore;
  std::vector<Group> groups;
  friend bool operator==(const Pocket&, const Pocket&) = default;
};

bool read_json(JsonReader& r, Ore& out);
bool read_json(JsonReader& r, Unit& out);
bool read_json(JsonReader& r, Trigger& out);
bool read_json(JsonReader& r, Modifiers& out);
bool read_json(JsonReader& r, Group& out);
bool read_json(JsonReader& r, Pocket& out);
void write_json(JsonWriter& w, const Ore& value);
void write_json(JsonWriter& w, const Unit& value);
void write_json(JsonWriter& w, const Trigger& value);
void write_json(JsonWriter& w, const Modifiers& value);
void write_json(JsonWriter& w, const Group& value);
void write_json(JsonWriter& w, const Pocket& value);

bool read_pockets(JsonReader& r, std::vector<Pocket>& out);
bool read_ores(JsonReader& r, std::vector<Ore>& out);
bool read_groups(JsonReader& r, std::vector<Group>& out);
bool read_units(JsonReader& r, std::vector<Unit>& out);
bool read_modifiers(JsonReader& r, Modifiers& out);
// null gives none; an object or array gives one trigger.
bool read_trigger(JsonReader& r, std::optional<Trigger>& out);

}  // namespace korva
