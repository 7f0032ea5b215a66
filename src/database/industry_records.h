// The industry section (item classes, buildable items and their materials) and the
// planetary-industry section (commodities by type id, planet types).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database/shared_readers.h"
#include "json/hash_map.h"
#include "json/json_codec.h"

namespace korva {

struct Material {
  std::uint64_t type_id = 0;
  std::uint64_t qty = 0;
  std::string kind;
  friend bool operator==(const Material&, const Material&) = default;
};

struct IndustryItem {
  std::string bp;
  std::string class_;  // the key "class"
  std::string type;
  std::string subtype;
  std::uint64_t bp_id = 0;
  std::uint64_t product_id = 0;
  std::vector<Material> materials;
  // How many units of the product one run of the materials makes (ammunition, fuel
  // blocks and the like make many). A key of the object form only, so the array form
  // keeps its seven places; absent it is 1.
  std::uint64_t units_per_run = 1;
  friend bool operator==(const IndustryItem&, const IndustryItem&) = default;
};

struct IndustryDb {
  TextList classes;
  std::vector<IndustryItem> items;
  friend bool operator==(const IndustryDb&, const IndustryDb&) = default;
};

struct PiInput {
  std::uint64_t type_id = 0;
  std::uint32_t qty = 0;
  friend bool operator==(const PiInput&, const PiInput&) = default;
};

struct PiCommodity {
  std::uint8_t tier = 0;
  std::uint32_t cycle = 0;
  std::uint32_t out_qty = 0;
  std::vector<PiInput> inputs;
  friend bool operator==(const PiCommodity&, const PiCommodity&) = default;
};

struct PiDb {
  HashMap<std::uint64_t, PiCommodity> commodities;
  OrderedTextMap<std::vector<std::uint64_t>> planets;  // planet type name -> type ids, sorted by name
  friend bool operator==(const PiDb&, const PiDb&) = default;
};

bool read_json(JsonReader& r, Material& out);
bool read_json(JsonReader& r, IndustryItem& out);
bool read_json(JsonReader& r, IndustryDb& out);
bool read_json(JsonReader& r, PiInput& out);
bool read_json(JsonReader& r, PiCommodity& out);
bool read_json(JsonReader& r, PiDb& out);
void write_json(JsonWriter& w, const Material& value);
void write_json(JsonWriter& w, const IndustryItem& value);
void write_json(JsonWriter& w, const IndustryDb& value);
void write_json(JsonWriter& w, const PiInput& value);
void write_json(JsonWriter& w, const PiCommodity& value);
void write_json(JsonWriter& w, const PiDb& value);

}  // namespace korva
