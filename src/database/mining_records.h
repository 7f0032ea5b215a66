// The mining section: mineral names in display order, ore families with their
// grades and refine yields, and per-region records.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/shared_readers.h"
#include "json/hash_map.h"

namespace korva {

struct JsonWriter;

struct OreGrade {
  std::string name;
  std::uint64_t type_id = 0;
  HashMap<std::string, std::uint64_t> yield;  // mineral name -> quantity per portion
  std::optional<std::string> desc;
  friend bool operator==(const OreGrade&, const OreGrade&) = default;
};

struct OreFamily {
  std::string name;
  std::string slug;
  std::string kind;
  std::optional<std::string> border;
  std::string desc;
  TextList space;
  double sec_ceiling = 0;
  double volume = 0;
  std::uint64_t portion = 0;
  TextList minerals;
  std::vector<std::optional<OreGrade>> grades;  // by grade number; none where the family lacks it
  friend bool operator==(const OreFamily&, const OreFamily&) = default;
};

struct RegionInfo {
  std::string name;
  std::string class_;  // the key "class"
  std::vector<bool> sec_deciles;
  std::vector<std::uint32_t> sys_at;
  friend bool operator==(const RegionInfo&, const RegionInfo&) = default;
};

struct MiningDb {
  TextList minerals;
  std::vector<OreFamily> families;
  std::vector<RegionInfo> regions;
  friend bool operator==(const MiningDb&, const MiningDb&) = default;
};

bool read_json(JsonReader& r, OreGrade& out);
bool read_json(JsonReader& r, OreFamily& out);
bool read_json(JsonReader& r, RegionInfo& out);
bool read_json(JsonReader& r, MiningDb& out);
void write_json(JsonWriter& w, const OreGrade& value);
void write_json(JsonWriter& w, const OreFamily& value);
void write_json(JsonWriter& w, const RegionInfo& value);
void write_json(JsonWriter& w, const MiningDb& value);

}  // namespace korva
