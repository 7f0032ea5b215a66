// The whole static game database, read once at start from "db/db.json".
#pragma once
#include <string_view>
#include <vector>

#include "database/history_records.h"
#include "database/industry_records.h"
#include "database/map_records.h"
#include "database/mining_records.h"
#include "database/mission_records.h"
#include "database/shared_readers.h"
#include "database/type_records.h"
#include "json/json_codec.h"

namespace korva {

// The 16 sections in declaration order, which is also the order of the array form.
struct Db {
  std::vector<Mission> missions;
  TextMap enemies;
  TextMap factions;
  MiningDb mining;
  IndustryDb industry;
  std::vector<HistoryAge> history;
  PiDb pi;
  std::vector<LoreEntity> lore;
  TypeMap types;
  NamedDescMap races;
  NamedDescMap bloodlines;
  NamedDescMap npc_factions;
  MapDb map;
  IdTextMap hull_icons;
  TextList ticker;
  TextMap planet_desc;
  friend bool operator==(const Db&, const Db&) = default;
};

bool read_json(JsonReader& r, Db& out);
void write_json(JsonWriter& w, const Db& value);

// Reads the whole document; any fault anywhere rejects all of it.
ReadResult<Db> read_db(std::string_view bytes);

}  // namespace korva
