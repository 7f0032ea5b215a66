// The missions: identity, level and part, enemy faction, chain, fight attributes,
// tags, blitz facts, pockets, warnings, texts and notes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/pocket_records.h"
#include "database/shared_readers.h"
#include "json/json_value.h"

namespace korva {

struct Chain {
  std::optional<std::uint32_t> total_parts;
  std::optional<std::string> next_id;
  std::optional<std::string> variant_of;
  friend bool operator==(const Chain&, const Chain&) = default;
};

struct Blitz {
  bool available = false;
  std::optional<std::string> method;
  friend bool operator==(const Blitz&, const Blitz&) = default;
};

struct Attributes {
  std::optional<std::string> mission_type;
  std::optional<std::string> space_type;
  TextList damage_dealt;
  TextList damage_to_deal;
  TextList recommended_ships;
  std::optional<std::string> recommended_setup;
  std::optional<double> standing_penalty_pct;
  std::optional<std::uint64_t> bounty_total_isk;
  JsonValue ore_summary;
  std::optional<std::uint64_t> bounty_calc_isk;
  std::optional<std::uint32_t> bounty_undetermined_groups;
  friend bool operator==(const Attributes&, const Attributes&) = default;
};

struct Mission {
  std::string id;
  std::string name;
  std::uint8_t level = 0;
  std::uint32_t part = 0;
  std::string enemy_faction;
  Chain chain;
  Attributes attributes;
  TextList tags;
  Blitz blitz;
  std::vector<Pocket> pockets;
  TextList warnings;
  std::string description;
  std::string notes;
  std::optional<std::string> notes_default;
  std::string subnet_report = default_subnet_report();
  JsonValue source;
  friend bool operator==(const Mission&, const Mission&) = default;
};

bool read_json(JsonReader& r, Chain& out);
bool read_json(JsonReader& r, Blitz& out);
bool read_json(JsonReader& r, Attributes& out);
bool read_json(JsonReader& r, Mission& out);
void write_json(JsonWriter& w, const Chain& value);
void write_json(JsonWriter& w, const Blitz& value);
void write_json(JsonWriter& w, const Attributes& value);
void write_json(JsonWriter& w, const Mission& value);

bool read_missions(JsonReader& r, std::vector<Mission>& out);
bool read_chain(JsonReader& r, Chain& out);
bool read_blitz(JsonReader& r, Blitz& out);
bool read_attributes(JsonReader& r, Attributes& out);

}  // namespace korva
