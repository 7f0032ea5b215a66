// The packed database (written by tools/sde_convert from the game's static data and
// the hand-written sources) reads with the real reader and holds together: every id
// and name it refers to is defined in it, the start-up selections exist, and the
// well-known places and items stand under their real ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/db.h"
#include "support/paths.h"

namespace korva {
namespace {

// The function-local static runs the lambda on the first call only, so the file is read and parsed
// once and the tests share one const object. A failure is recorded in whichever test calls first;
// later ones then see the empty fallback Db. The checks are EXPECT because gtest's ASSERT can only
// return from a void function, and this lambda returns a Db.
const Db& sample_db() {
  static const Db db = [] {
    std::ifstream in(test::source_dir() / "pack/db/db.json", std::ios::binary);
    EXPECT_TRUE(in) << "pack/db/db.json cannot be opened";
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration. A stream that did not open yields no bytes, so the reader is then
    // handed an empty text.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReadResult<Db> result = read_db(bytes);
    EXPECT_TRUE(result.ok()) << "pack/db/db.json rejected at line " << result.fault.line << ", column "
                             << result.fault.column << ": " << result.fault.text;
    // The value is taken only from a successful result. After a rejection the default Db keeps the
    // returned reference valid, and the tests fail on their expectations.
    return result.ok() ? std::move(*result.value) : Db{};
  }();
  return db;
}

// Puts a space before every item, so {1, 2} becomes " 1 2" and callers end their message with a
// bare colon. It needs only iteration and operator<<, which lets it take the id sets, the name
// sets and the vector of edges alike.
template <class Set>
std::string joined(const Set& items) {
  std::ostringstream out;
  for (const auto& item : items) out << ' ' << item;
  return out.str();
}

// Changes only the bytes A to Z, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through untouched. The text is taken by value, and the caller's string keeps its case.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Walks missions, pockets, groups and units in document order. The visitor is passed by value, so
// a caller that collects results has to capture its set by reference.
template <class Visit>
void for_each_unit(const Db& db, Visit visit) {
  for (const Mission& mission : db.missions) {
    for (const Pocket& pocket : mission.pockets) {
      for (const Group& group : pocket.groups) {
        for (const Unit& unit : group.units) visit(unit);
      }
    }
  }
}

TEST(SampleDb, ReadsWithEverySectionFilled) {
  const Db& db = sample_db();
  // The flags are worked out while the table is built, and the loop below uses EXPECT, so one run
  // names every empty section and does not stop at the first.
  const std::vector<std::pair<const char*, bool>> empty = {
      {"missions", db.missions.empty()},
      {"enemies", db.enemies.empty()},
      {"factions", db.factions.empty()},
      {"mining minerals", db.mining.minerals.empty()},
      {"mining families", db.mining.families.empty()},
      {"mining regions", db.mining.regions.empty()},
      {"industry classes", db.industry.classes.empty()},
      {"industry items", db.industry.items.empty()},
      {"history", db.history.empty()},
      {"pi commodities", db.pi.commodities.empty()},
      {"pi planets", db.pi.planets.empty()},
      {"lore", db.lore.empty()},
      {"types", db.types.empty()},
      {"races", db.races.empty()},
      {"bloodlines", db.bloodlines.empty()},
      {"npc_factions", db.npc_factions.empty()},
      {"map systems", db.map.systems.empty()},
      {"map edges", db.map.edges.empty()},
      {"map regions", db.map.regions.empty()},
      {"map constellations", db.map.constellations.empty()},
      {"map region_polys", db.map.region_polys.empty()},
      {"map con_polys", db.map.con_polys.empty()},
      {"map region_tris", db.map.region_tris.empty()},
      {"map con_tris", db.map.con_tris.empty()},
      {"map region_label", db.map.region_label.empty()},
      {"map con_label", db.map.con_label.empty()},
      {"map starfield", db.map.starfield.empty()},
      {"map region_faction", db.map.region_faction.empty()},
      {"map region_desc", db.map.region_desc.empty()},
      {"map con_desc", db.map.con_desc.empty()},
      {"map stations", db.map.stations.empty()},
      {"hull_icons", db.hull_icons.empty()},
      {"ticker", db.ticker.empty()},
      {"planet_desc", db.planet_desc.empty()},
  };
  for (const auto& [section, is_empty] : empty) EXPECT_FALSE(is_empty) << section << " is empty";
}

// Gathers ids from ores, industry, planets, hull icons and mission units into one set, then looks
// each up. The set drops repeats and lists failures in ascending order. An empty name from the
// lookup counts as a missing entry.
TEST(SampleDb, EveryTypeIdItUsesHasATypeEntry) {
  const Db& db = sample_db();
  std::set<std::uint64_t> used;
  for (const OreFamily& family : db.mining.families) {
    for (const auto& grade : family.grades) {
      // A grade slot may be empty, and a type id of 0 means the grade has no type. Both are passed
      // over, as neither refers to an entry.
      if (grade && grade->type_id != 0) used.insert(grade->type_id);
    }
  }
  for (const IndustryItem& item : db.industry.items) {
    // Only the product id may be 0 here. Material ids go in unfiltered, so a material with id 0
    // would be looked up like any other.
    if (item.product_id != 0) used.insert(item.product_id);
    for (const Material& material : item.materials) used.insert(material.type_id);
  }
  for (const auto& [id, commodity] : db.pi.commodities) {
    used.insert(id);
    for (const PiInput& input : commodity.inputs) used.insert(input.type_id);
  }
  for (const auto& [planet, ids] : db.pi.planets) used.insert(ids.begin(), ids.end());
  for (const auto& [id, name] : db.hull_icons) used.insert(id);
  for_each_unit(db, [&](const Unit& unit) {
    // Only a unit that carries a type id is checked; one without it is tied to the data by its
    // name alone, which NamesItRefersToAreDefined covers.
    if (unit.type_id) used.insert(*unit.type_id);
  });

  std::set<std::uint64_t> unnamed;
  for (std::uint64_t id : used) {
    if (lookup_type_name(db.types, id).empty()) unnamed.insert(id);
  }
  EXPECT_TRUE(unnamed.empty()) << "type ids without a named types entry:" << joined(unnamed);
}

// These are the names the app constructor tests expect to be picked at start: the Veldspar family,
// the item that makes an Arbitrator, a level 4 Angel Extravaganza and the New Eden age. If one
// were renamed in the data, the app would open without that selection.
TEST(SampleDb, HoldsTheStartUpSelections) {
  const Db& db = sample_db();

  EXPECT_TRUE(std::any_of(db.mining.families.begin(), db.mining.families.end(),
                          [](const OreFamily& f) { return f.name == "Veldspar"; }));

  // The item is found through the type name of its product, so this also depends on the types
  // section. The check below is an ASSERT because the lines after it dereference the iterator.
  const auto arbitrator =
      std::find_if(db.industry.items.begin(), db.industry.items.end(),
                   [&](const IndustryItem& item) { return lookup_type_name(db.types, item.product_id) == "Arbitrator"; });
  ASSERT_NE(arbitrator, db.industry.items.end());
  EXPECT_EQ(arbitrator->product_id, 628u);
  EXPECT_FALSE(arbitrator->materials.empty());

  // Each part is looked for separately, so the failure message tells which one is absent.
  for (std::uint32_t part : {1u, 2u}) {
    EXPECT_TRUE(std::any_of(db.missions.begin(), db.missions.end(), [&](const Mission& m) {
      return m.name == "Angel Extravaganza" && m.level == 4 && m.part == part;
    })) << "no level-4 Angel Extravaganza, part " << part;
  }

  EXPECT_TRUE(std::any_of(db.history.begin(), db.history.end(),
                          [](const HistoryAge& age) { return age.age == "New Eden"; }));
}

// Collects three things in one pass over the edges: ends that are not in the systems table, gates
// listed twice, and the kinds in use. A dangling edge still goes through the duplicate check.
TEST(SampleDb, GateEdgesJoinKnownSystemsOnce) {
  const MapDb& map = sample_db().map;
  std::vector<std::string> dangling;
  std::set<std::pair<std::uint64_t, std::uint64_t>> pairs;
  std::set<int> kinds;
  for (const GateEdge& edge : map.edges) {
    kinds.insert(edge.kind);
    if (!map.systems.count(edge.system_a) || !map.systems.count(edge.system_b)) {
      dangling.push_back(std::to_string(edge.system_a) + "-" + std::to_string(edge.system_b));
    }
    // Ordering the two ends makes direction irrelevant: 5-3 and 3-5 both become (3, 5), and the
    // second insert returns false. std::minmax returns references into the edge, which stay valid
    // because the edge outlives the loop body.
    const auto pair = std::minmax(edge.system_a, edge.system_b);
    EXPECT_TRUE(pairs.insert(pair).second) << "gate " << pair.first << "-" << pair.second << " twice";
  }
  EXPECT_TRUE(dangling.empty()) << "edges with an unknown end:" << joined(dangling);
  // Comparing whole sets works both ways: each kind from 0 to 3 must occur at least once, and no
  // other value may appear.
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));
}

TEST(SampleDb, WellKnownThingsStandUnderTheirRealIds) {
  const Db& db = sample_db();
  const MapDb& map = db.map;
  // at() throws on a missing key, so the count is asserted first and an absent system gives a
  // readable failure.
  ASSERT_TRUE(map.systems.count(30000142));
  const SystemEntry& jita = map.systems.at(30000142);
  EXPECT_EQ(jita.name, "Jita");
  EXPECT_EQ(jita.region_id, 10000002u);
  EXPECT_EQ(jita.constellation_id, 20000020u);
  // The tolerance accepts roughly 0.945 to 0.947, so a value rounded or held in single precision
  // still passes.
  EXPECT_NEAR(jita.security, 0.946, 0.001);
  ASSERT_TRUE(map.regions.count(10000002));
  EXPECT_EQ(map.regions.at(10000002).name, "The Forge");
  // A region's parent is a faction id, whereas a constellation's parent is its region. The same
  // 500001 is looked up further down in npc_factions, where the key is text and not a number.
  EXPECT_EQ(map.regions.at(10000002).parent_id, 500001u);
  EXPECT_EQ(map.constellations.at(20000020).name, "Kimotoro");
  EXPECT_EQ(map.region_faction.at(10000002), 500001u);
  EXPECT_EQ(map.region_faction.at(10000069), 0u);  // Black Rise: the occupancy feed decides
  EXPECT_FALSE(map.region_desc.at(10000002).empty());
  EXPECT_GT(map.systems.size(), 5000u);            // all of known space
  EXPECT_FALSE(map.systems.count(31000005));       // no wormhole systems

  // Jita's stations: real names, owners and services.
  ASSERT_TRUE(map.stations.count(30000142));
  const auto& stations = map.stations.at(30000142);
  const auto navy = std::find_if(stations.begin(), stations.end(), [](const StationEntry& s) {
    return s.name == "Jita IV - Moon 4 - Caldari Navy Assembly Plant";
  });
  ASSERT_NE(navy, stations.end());
  EXPECT_EQ(navy->id, 60003760u);
  EXPECT_EQ(navy->detail, "Caldari Navy");
  EXPECT_EQ(navy->faction, "Caldari State");
  EXPECT_EQ(navy->services, "ri");

  const auto veldspar = std::find_if(db.mining.families.begin(), db.mining.families.end(),
                                     [](const OreFamily& f) { return f.name == "Veldspar"; });
  ASSERT_NE(veldspar, db.mining.families.end());
  ASSERT_GE(veldspar->grades.size(), 2u);
  // Slot 1 is the grade the app starts with, as the constructor test for an empty database shows.
  // The slot is optional, so both the size and the presence are asserted before it is read.
  ASSERT_TRUE(veldspar->grades[1]);
  EXPECT_EQ(veldspar->grades[1]->type_id, 1230u);
  EXPECT_EQ(veldspar->grades[1]->yield.at("Tritanium"), 400u);
  EXPECT_EQ(veldspar->portion, 100u);

  EXPECT_EQ(lookup_type_name(db.types, 628), "Arbitrator");
  EXPECT_EQ(lookup_type_name(db.types, 34), "Tritanium");
  EXPECT_EQ(db.npc_factions.at("500001").n, "Caldari State");
  EXPECT_EQ(db.races.at("1").n, "Caldari");
  EXPECT_EQ(db.pi.commodities.at(2393).tier, 1u);  // Bacteria, from Microorganisms
  EXPECT_EQ(db.pi.commodities.at(2393).inputs.at(0).type_id, 2073u);
}

// Follows each system to its constellation and on to its region. Jita passes because constellation
// 20000020 has parent 10000002, which equals the system's own region_id and is a key of regions.
TEST(SampleDb, SystemsLieInKnownConstellationsOfTheirRegion) {
  const MapDb& map = sample_db().map;
  std::set<std::uint64_t> misplaced;
  for (const auto& [id, system] : map.systems) {
    const auto constellation = map.constellations.find(system.constellation_id);
    // The end() comparison must stay first: it stops the evaluation before the iterator is
    // dereferenced for an unknown constellation.
    if (constellation == map.constellations.end() || constellation->second.parent_id != system.region_id ||
        !map.regions.count(system.region_id)) {
      misplaced.insert(id);
    }
  }
  EXPECT_TRUE(misplaced.empty()) << "systems with an unknown or mismatched constellation or region:"
                                 << joined(misplaced);
  // This second pass reaches constellations that no system belongs to, which the loop over systems
  // never visits.
  for (const auto& [id, constellation] : map.constellations) {
    EXPECT_TRUE(map.regions.count(constellation.parent_id)) << "constellation " << id << " has no region";
  }
}

// Checks one direction only: each key in a side table must name a known place. A region without a
// polygon or a description passes here.
TEST(SampleDb, MapTablesAreKeyedByKnownPlaces) {
  const MapDb& map = sample_db().map;
  // The lambda is generic because the tables hold different value types; it uses only each entry's
  // key and the count() of the place table.
  auto unknown_keys = [](const auto& table, const auto& known) {
    std::set<std::uint64_t> unknown;
    for (const auto& entry : table) {
      if (!known.count(entry.first)) unknown.insert(entry.first);
    }
    return unknown;
  };
  const std::vector<std::pair<const char*, std::set<std::uint64_t>>> tables = {
      {"region_polys", unknown_keys(map.region_polys, map.regions)},
      {"region_tris", unknown_keys(map.region_tris, map.regions)},
      {"region_label", unknown_keys(map.region_label, map.regions)},
      {"region_faction", unknown_keys(map.region_faction, map.regions)},
      {"region_desc", unknown_keys(map.region_desc, map.regions)},
      {"con_polys", unknown_keys(map.con_polys, map.constellations)},
      {"con_tris", unknown_keys(map.con_tris, map.constellations)},
      {"con_label", unknown_keys(map.con_label, map.constellations)},
      {"con_desc", unknown_keys(map.con_desc, map.constellations)},
      {"stations", unknown_keys(map.stations, map.systems)},
  };
  for (const auto& [name, unknown] : tables) EXPECT_TRUE(unknown.empty()) << name << " keys naming nothing:" << joined(unknown);
}

TEST(SampleDb, NamesItRefersToAreDefined) {
  const Db& db = sample_db();
  std::set<std::string> factionless, loreless, planetless, entityless;

  for (const Mission& mission : db.missions) {
    if (!db.factions.count(mission.enemy_faction)) factionless.insert(mission.enemy_faction);
    for (const Pocket& pocket : mission.pockets) {
      // Pockets and groups may name a faction of their own, and an unset one is skipped. The
      // mission's enemy faction is not optional and is looked up for each mission.
      if (pocket.faction && !db.factions.count(*pocket.faction)) factionless.insert(*pocket.faction);
      for (const Group& group : pocket.groups) {
        if (group.faction && !db.factions.count(*group.faction)) factionless.insert(*group.faction);
      }
    }
  }
  for_each_unit(db, [&](const Unit& unit) {
    if (!db.enemies.count(unit.name)) loreless.insert(unit.name);
  });
  for (const auto& [planet, ids] : db.pi.planets) {
    if (!db.planet_desc.count(planet)) planetless.insert(planet);
  }

  // An entry's entities are lore entities, and its text mentions each of them
  // (a plural name may stand in its singular form).
  std::set<std::string> lore_names;
  for (const LoreEntity& entity : db.lore) lore_names.insert(entity.name);
  for (const HistoryAge& age : db.history) {
    for (const HistoryEntry& entry : age.entries) {
      const std::string text = lower_ascii(entry.text);
      for (const std::string& name : entry.entities) {
        std::string needle = lower_ascii(name);
        // The singular is tried only after the full name was not found. "Sleepers" is absent from
        // "a sleeper drone", so the needle shrinks to "sleeper" and matches. The size check keeps
        // a lone "s" from shrinking to an empty needle, which find() would report in any text.
        if (text.find(needle) == std::string::npos && needle.size() > 1 && needle.back() == 's') needle.pop_back();
        // The lore lookup uses the name as written, case included, while the text search uses the
        // lowered needle. The date in the message keeps the same name in two entries apart.
        if (!lore_names.count(name) || text.find(needle) == std::string::npos) entityless.insert(entry.date + ": " + name);
      }
    }
  }

  EXPECT_TRUE(factionless.empty()) << "factions without a description:" << joined(factionless);
  EXPECT_TRUE(loreless.empty()) << "enemy units without lore:" << joined(loreless);
  EXPECT_TRUE(planetless.empty()) << "planet types without a description:" << joined(planetless);
  EXPECT_TRUE(entityless.empty()) << "history entities that are not lore entities or not in the text:"
                                  << joined(entityless);
}

}  // namespace
}  // namespace korva
