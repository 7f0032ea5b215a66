// Reading speed of the database document: a synthetic document of about 20 MB
// shaped like the packed one (item types with descriptions, a star map of
// thousands of systems, edges, outlines and stations, missions with pockets and
// enemy groups, history, lore, mining and industry), read by read_db into records,
// and for comparison parsed into a DOM by nlohmann-json and by simdjson.
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "database/db.h"

namespace {

using korva::JsonMember;
using korva::JsonValue;

// This and the next builders set `kind` together with the one payload field that belongs to it;
// the other fields keep their defaults. A new builder has to set both.
JsonValue str(std::string s) {
  JsonValue v;
  v.kind = JsonValue::Kind::String;
  v.text = std::move(s);
  return v;
}
// Whole numbers get a kind of their own, apart from num(), so ids and counts are not turned into
// doubles on the way to the text.
JsonValue uint(std::uint64_t n) {
  JsonValue v;
  v.kind = JsonValue::Kind::Unsigned;
  v.unsigned_value = n;
  return v;
}
JsonValue num(double d) {
  JsonValue v;
  v.kind = JsonValue::Kind::Float;
  v.float_value = d;
  return v;
}
JsonValue boolean(bool b) {
  JsonValue v;
  v.kind = JsonValue::Kind::Bool;
  v.boolean = b;
  return v;
}
// Relies on a default-constructed JsonValue being null; a different default kind would change the
// optional fields throughout the document.
JsonValue null() { return {}; }
JsonValue arr(std::vector<JsonValue> items) {
  JsonValue v;
  v.kind = JsonValue::Kind::Array;
  v.items = std::move(items);
  return v;
}
// Members are kept as a list in the order given, and nothing here looks for repeated keys, so
// callers must make their keys unique. A call with a braced list copies its elements once, since
// those of an initializer_list are const; that cost falls in the generator, outside the timings.
JsonValue obj(std::vector<JsonMember> members) {
  JsonValue v;
  v.kind = JsonValue::Kind::Object;
  v.members = std::move(members);
  return v;
}

// The one source of randomness, seeded with a constant and handed to the builders by reference.
// They share its sequence, so one draw added or removed shifts the values drawn after it and
// changes the document's size and content; figures from before and after such an edit don't
// describe the same input.
class Gen {
 public:
  std::mt19937_64 rng{20240611};
  double unit() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  // Gives 0 to n - 1, so n must not be 0. The slight bias of the modulo doesn't matter for sample
  // data.
  std::uint64_t below(std::uint64_t n) { return rng() % n; }
  // A coordinate rounded to 4 decimals, as the map export writes them.
  JsonValue coord() { return num(static_cast<double>(below(10001)) / 10000); }
  std::string word() {
    static const char* const words[] = {"the",     "hull",    "of",    "Caldari", "ore",  "pirate", "gate",
                                        "station", "drone",   "armor", "shield",  "New",  "Eden",   "empire",
                                        "faction", "cruiser", "with",  "Amarr",   "warp", "core",   "mineral"};
    return words[below(std::size(words))];
  }
  std::string sentence(std::size_t words) {
    std::string s;
    for (std::size_t i = 0; i < words; ++i) s += (i ? " " : "") + word();
    // About one sentence in eight carries quotes, a line break and two-byte UTF-8 characters, so
    // the text holds escapes and non-ASCII bytes and the parsers can't get by with copying plain
    // runs.
    if (below(8) == 0) s += " \"quoted\"\nline \xC2\xB7 caf\xC3\xA9";
    return s + ".";
  }
  // n may be 0, which gives an empty array; the callers that pass g.below(3) count on that.
  JsonValue texts(std::size_t n) {
    std::vector<JsonValue> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(str(word()));
    return arr(std::move(v));
  }
};

// Keys step by 7 from 34 (34, 41, 48 and so on), so they are unique and ascending but have gaps,
// like sparse ids. Descriptions run from 20 to 79 words, which makes this part mostly string data.
JsonValue make_types(Gen& g, std::size_t count) {
  std::vector<JsonMember> m;
  for (std::size_t i = 0; i < count; ++i) {
    m.push_back({std::to_string(34 + i * 7), obj({{"n", str(g.sentence(2))}, {"d", str(g.sentence(20 + g.below(60)))},
                                                   {"g", uint(g.below(2000))}})});
  }
  return obj(std::move(m));
}

// Ids are consecutive within a kind: systems from 30000001, constellations from 20000001, regions
// from 10000001. That lets a reference be drawn as base plus below(count) and still name an entry
// that exists, so the counts here and the loops below must stay in step.
JsonValue make_map(Gen& g) {
  const std::size_t systems = 8000, regions = 100, constellations = 1100;
  std::vector<JsonMember> sys, stations, reg, con, rpoly, cpoly, rtri, ctri, rlabel, clabel, rfac, rdesc, cdesc;
  std::vector<JsonValue> edges, stars;
  // An outline as an array of [x, y] pairs. The points are independent draws, so the shape is
  // meaningless and only its size is realistic; with 3 points it serves as a triangle too.
  auto polygon = [&](std::size_t points) {
    std::vector<JsonValue> p;
    for (std::size_t i = 0; i < points; ++i) p.push_back(arr({g.coord(), g.coord()}));
    return arr(std::move(p));
  };
  for (std::size_t i = 0; i < systems; ++i) {
    const std::uint64_t id = 30000001 + i;
    // The fourth field runs from -1 to 1 in steps of 0.001: a draw of 1500 gives 0.5. The index in
    // the name keeps names distinct, as the word list is short.
    sys.push_back({std::to_string(id), arr({str(g.word() + "-" + std::to_string(i)), g.coord(), g.coord(),
                                             num(static_cast<double>(g.below(2001)) / 1000 - 1),
                                             uint(20000001 + g.below(constellations)), uint(10000001 + g.below(regions))})});
    // About a third of the systems get one to three stations; the others have no key in `stations`
    // at all, not an empty list.
    if (g.below(3) == 0) {
      std::vector<JsonValue> list;
      for (std::size_t k = 0, n = 1 + g.below(3); k < n; ++k) {
        // The stride of 4 leaves room for k up to 2, so station ids can't collide: system 5 uses
        // 60000020 to 60000022 and system 6 starts at 60000024.
        list.push_back(arr({uint(60000000 + i * 4 + k), str(g.sentence(6)), str(g.sentence(3)), str("Caldari State"),
                            str("rics")}));
      }
      stations.push_back({std::to_string(id), arr(std::move(list))});
    }
  }
  for (std::size_t i = 0; i < 14000; ++i) {
    // Both ends name existing systems, but they are drawn independently, so an edge may repeat or
    // join a system to itself.
    edges.push_back(arr({uint(30000001 + g.below(systems)), uint(30000001 + g.below(systems)), uint(g.below(4))}));
  }
  for (std::size_t i = 0; i < 10000; ++i) {
    // The third value runs from 0.5 to 1.99: a draw of 75 gives 1.25.
    stars.push_back(arr({g.coord(), g.coord(), num(static_cast<double>(50 + g.below(150)) / 100), uint(g.below(256))}));
  }
  for (std::size_t i = 0; i < regions; ++i) {
    const std::string id = std::to_string(10000001 + i);
    reg.push_back({id, arr({str(g.sentence(2)), uint(500001 + g.below(20))})});
    // The extra array is a list of outlines, here holding a single one of 24 points.
    rpoly.push_back({id, arr({polygon(24)})});
    std::vector<JsonValue> tris;
    // A simple outline of n points splits into n - 2 triangles, hence 22 for 24 points here and 10
    // for 12 points below. Keep the pairs in step if a point count changes; the triangles are
    // random and match the outline in number alone.
    for (int t = 0; t < 22; ++t) tris.push_back(polygon(3));
    rtri.push_back({id, arr(std::move(tris))});
    rlabel.push_back({id, arr({g.coord(), g.coord()})});
    // About half the regions carry 0 in place of an id, so the key is present either way.
    rfac.push_back({id, uint(g.below(2) ? 500001 + g.below(4) : 0)});
    rdesc.push_back({id, str(g.sentence(30))});
  }
  for (std::size_t i = 0; i < constellations; ++i) {
    const std::string id = std::to_string(20000001 + i);
    con.push_back({id, arr({str(g.sentence(1)), uint(10000001 + g.below(regions))})});
    cpoly.push_back({id, arr({polygon(12)})});
    std::vector<JsonValue> tris;
    for (int t = 0; t < 10; ++t) tris.push_back(polygon(3));
    ctri.push_back({id, arr(std::move(tris))});
    clabel.push_back({id, arr({g.coord(), g.coord()})});
    // About three in four constellations have no description, and their key is left out.
    if (g.below(4) == 0) cdesc.push_back({id, str(g.sentence(12))});
  }
  return obj({{"systems", obj(std::move(sys))},
              {"edges", arr(std::move(edges))},
              {"regions", obj(std::move(reg))},
              {"constellations", obj(std::move(con))},
              {"region_polys", obj(std::move(rpoly))},
              {"con_polys", obj(std::move(cpoly))},
              {"region_tris", obj(std::move(rtri))},
              {"con_tris", obj(std::move(ctri))},
              {"region_label", obj(std::move(rlabel))},
              {"con_label", obj(std::move(clabel))},
              {"starfield", arr(std::move(stars))},
              {"region_faction", obj(std::move(rfac))},
              {"region_desc", obj(std::move(rdesc))},
              {"con_desc", obj(std::move(cdesc))},
              {"stations", obj(std::move(stations))}});
}

// Nests units in groups, groups in pockets and pockets in missions, with one to four pockets, one
// to five groups and one to four units at each level. This is the deepest part of the document,
// and it consists largely of small objects with short keys.
JsonValue make_missions(Gen& g, std::size_t count) {
  std::vector<JsonValue> missions;
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<JsonValue> pockets;
    // The bound np is drawn once, in the loop's initializer. Drawn in the condition, it would
    // change on each pass and skew the counts; ng and nu follow the same pattern.
    for (std::size_t p = 0, np = 1 + g.below(4); p < np; ++p) {
      std::vector<JsonValue> groups;
      for (std::size_t k = 0, ng = 1 + g.below(5); k < ng; ++k) {
        std::vector<JsonValue> units;
        for (std::size_t u = 0, nu = 1 + g.below(4); u < nu; ++u) {
          units.push_back(obj({{"name", str(g.sentence(3))}, {"qty", uint(1 + g.below(6))},
                               {"bounty_isk", uint(g.below(2000000))}, {"type_id", uint(g.below(60000))},
                               {"hull_class", g.below(2) ? str("Cruiser") : null()}}));
        }
        // About a quarter of the groups get a trigger object and the rest an explicit null.
        // Optional fields in the missions keep their key and hold null, so the reader has to take
        // both forms.
        JsonValue trigger = g.below(4) == 0 ? obj({{"kind", str("on_death")}, {"spawns", str(g.sentence(3))}, {"subset", null()}}) : null();
        groups.push_back(obj({{"label", str(g.sentence(4))}, {"class", str("initial")}, {"count_mode", str("exact")},
                              {"unit_kind", str("ship")}, {"count", uint(1 + g.below(8))}, {"count_max", null()},
                              {"hull_class", str("Frigate")}, {"faction", str("Angel Cartel")},
                              {"bounty_isk", uint(g.below(5000000))}, {"units", arr(std::move(units))},
                              {"modifiers", obj({{"ewar", g.texts(g.below(3))}, {"trigger", std::move(trigger)},
                                                 {"distance_km", str("25")}, {"auto_aggro", boolean(g.below(2))},
                                                 {"value_isk", null()}})},
                              {"tags", g.texts(g.below(3))}}));
      }
      pockets.push_back(obj({{"index", uint(p + 1)}, {"label", str(g.sentence(3))}, {"warp_in_km", uint(g.below(50))},
                             {"notes", str(g.sentence(12))}, {"faction", str("Angel Cartel")},
                             {"tags", g.texts(2)}, {"ore", arr({})}, {"groups", arr(std::move(groups))}}));
    }
    missions.push_back(obj(
        {{"id", str("mission_" + std::to_string(i))},
         {"name", str(g.sentence(3))},
         {"level", uint(1 + g.below(5))},
         {"part", uint(1)},
         {"enemy_faction", str("Angel Cartel")},
         {"chain", obj({{"total_parts", null()}, {"next_id", null()}, {"variant_of", null()}})},
         {"attributes", obj({{"mission_type", str("Encounter")}, {"space_type", str("Deadspace")},
                             {"damage_dealt", g.texts(2)}, {"damage_to_deal", g.texts(2)},
                             {"recommended_ships", g.texts(3)}, {"recommended_setup", str(g.sentence(25))},
                             {"standing_penalty_pct", null()}, {"bounty_total_isk", uint(g.below(30000000))},
                             {"ore_summary", null()}})},
         {"tags", g.texts(5)},
         {"blitz", obj({{"available", boolean(true)}, {"method", str(g.sentence(15))}})},
         {"pockets", arr(std::move(pockets))},
         {"warnings", arr({str(g.sentence(10))})},
         {"description", str(g.sentence(60))}}));
  }
  return arr(std::move(missions));
}

// Takes the three large parts by value and moves them into the root object, so the caller should
// pass temporaries or give up its own copy.
JsonValue make_rest_of_db(Gen& g, JsonValue types, JsonValue map, JsonValue missions) {
  std::vector<JsonValue> ages, lore, families, items;
  for (int a = 0; a < 12; ++a) {
    std::vector<JsonValue> entries;
    for (int e = 0; e < 60; ++e) {
      entries.push_back(obj({{"date", str("YC " + std::to_string(100 + e))}, {"year", uint(23000 + e)},
                             {"title", str(g.sentence(5))}, {"text", str(g.sentence(80))}, {"source", str(g.sentence(2))},
                             {"entities", g.texts(2)}, {"themes", g.texts(2)}}));
    }
    ages.push_back(obj({{"age", str(g.sentence(2))}, {"time", str("AD 23000")}, {"intro", str(g.sentence(40))},
                        {"entries", arr(std::move(entries))}}));
  }
  for (int i = 0; i < 400; ++i) {
    lore.push_back(obj({{"name", str(g.sentence(2))}, {"kind", str("faction")}, {"blurb", str(g.sentence(30))},
                        {"faction", str("Amarr Empire")},
                        {"col", g.below(2) ? arr({uint(g.below(256)), uint(g.below(256)), uint(g.below(256))}) : null()}}));
  }
  for (int i = 0; i < 60; ++i) {
    std::vector<JsonValue> grades;
    for (int k = 0; k < 5; ++k) {
      // A missing grade stays in the list as null, so the array has five places whatever is drawn
      // and a grade's position keeps its meaning.
      grades.push_back(g.below(4) == 0 ? null()
                                       : obj({{"name", str(g.sentence(2))}, {"type_id", uint(g.below(60000))},
                                              {"yield", obj({{"Tritanium", uint(g.below(500))}, {"Pyerite", uint(g.below(500))}})}}));
    }
    families.push_back(obj({{"name", str(g.sentence(1))}, {"slug", str("ore")}, {"kind", str("ore")}, {"border", null()},
                            {"desc", str(g.sentence(40))}, {"space", g.texts(2)}, {"sec_ceiling", num(0.5)},
                            {"volume", num(0.1)}, {"portion", uint(100)}, {"minerals", g.texts(3)},
                            {"grades", arr(std::move(grades))}}));
  }
  for (int i = 0; i < 1200; ++i) {
    std::vector<JsonValue> materials;
    for (int k = 0; k < 8; ++k) materials.push_back(obj({{"type_id", uint(g.below(60000))}, {"qty", uint(g.below(100000))}, {"kind", str("standard")}}));
    items.push_back(obj({{"bp", str(g.sentence(3))}, {"class", str("Ships")}, {"type", str("Cruiser")},
                         {"subtype", str("T1")}, {"bp_id", uint(g.below(60000))}, {"product_id", uint(g.below(60000))},
                         {"materials", arr(std::move(materials))}}));
  }
  std::vector<JsonMember> commodities, planets, text_map, named;
  for (int i = 0; i < 90; ++i) {
    // Keys run from 2000 to 2089, and the inputs here and the planets below draw from that same
    // range, so they refer to commodities that exist. A commodity may list itself as its input.
    commodities.push_back({std::to_string(2000 + i), obj({{"tier", uint(g.below(5))}, {"cycle", uint(3600)}, {"out_qty", uint(20)},
                                                          {"inputs", arr({obj({{"type_id", uint(2000 + g.below(90))}, {"qty", uint(40)}})})}})});
  }
  for (const char* planet : {"Temperate", "Barren", "Oceanic", "Ice", "Gas", "Lava", "Storm", "Plasma"}) {
    planets.push_back({planet, arr({uint(2000 + g.below(90)), uint(2000 + g.below(90))})});
  }
  // Two-word sentences repeat among 300 draws, so the index is appended to keep the keys unique.
  // Some keys contain quotes and a line break and need escaping as well.
  for (int i = 0; i < 300; ++i) text_map.push_back({g.sentence(2) + std::to_string(i), str(g.sentence(25))});
  for (int i = 0; i < 40; ++i) named.push_back({std::to_string(500000 + i), obj({{"n", str(g.sentence(2))}, {"d", str(g.sentence(40))}, {"race", str("1")}})});
  // text_map and named are passed without std::move because three members use each of them; moving
  // one at its first use would leave the later members empty.
  return obj({{"missions", std::move(missions)},
              {"enemies", obj(text_map)},
              {"factions", obj(text_map)},
              {"mining", obj({{"minerals", g.texts(8)}, {"families", arr(std::move(families))}, {"regions", arr({})}})},
              {"industry", obj({{"classes", g.texts(6)}, {"items", arr(std::move(items))}})},
              {"history", arr(std::move(ages))},
              {"pi", obj({{"commodities", obj(std::move(commodities))}, {"planets", obj(std::move(planets))}})},
              {"lore", arr(std::move(lore))},
              {"types", std::move(types)},
              {"races", obj(named)},
              {"bloodlines", obj(named)},
              {"npc_factions", obj(named)},
              {"map", std::move(map)},
              {"hull_icons", obj({{"587", str("Frigate")}})},
              {"ticker", arr({str(g.sentence(10)), str(g.sentence(10))})},
              {"planet_desc", obj(text_map)}});
}

// Runs `parse`, which returns a pair of what it built and whether it succeeded. The pair is held
// in `result` until the clock has been read, so freeing the tree or records is not counted. A
// failed parse gives -1, which keep_best passes over.
template <class F>
double timed(F&& parse) {
  const auto t0 = std::chrono::steady_clock::now();
  auto result = parse();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return result.second ? secs : -1;
}

}  // namespace

int main() {
  Gen g;
  const JsonValue doc = make_rest_of_db(g, make_types(g, 33000), make_map(g), make_missions(g, 600));
  const std::string text = korva::write_json_document(doc);
  std::printf("document: %.1f MB\n", static_cast<double>(text.size()) / 1e6);
  // Setting the variable to a path saves the exact bytes the parsers read, for use with other
  // tools. If the file can't be opened, the benchmark goes on without it.
  if (const char* dump = std::getenv("KORVA_BENCH_DUMP")) {
    if (std::FILE* f = std::fopen(dump, "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }

  {
    // The first read of the process, as at program start (the generator's freed
    // memory is already mapped, so this is not a cold start).
    const auto t0 = std::chrono::steady_clock::now();
    // Held in this block so that its records are freed before the rounds start. A document that
    // read_db rejects ends the run here, so the rounds work on text known to be readable.
    const korva::ReadResult<korva::Db> check = korva::read_db(text);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("first read_db of the process: %.1f ms (%.1f MB/s)\n", secs * 1e3,
                static_cast<double>(text.size()) / secs / 1e6);
    if (!check.ok()) {
      std::printf("read_db failed: %s at %zu:%zu\n", check.fault.text.c_str(), check.fault.line, check.fault.column);
      return 1;
    }
    std::printf("records: %zu missions, %zu types, %zu systems, %zu edges\n", check.value->missions.size(),
                check.value->types.size(), check.value->map.systems.size(), check.value->map.edges.size());
  }
  // Rounds interleave the three parsers, so a change in machine load hits all of
  // them alike; each keeps its best round. Each parse returns its seconds, and what
  // it built is dropped after the clock stopped.
  simdjson::dom::parser parser;
  // simdjson may read past the end of its input and needs padding there. The copy is made once,
  // outside the clock, and so is not part of its rate.
  const simdjson::padded_string padded(text);
  double ours = 0, nlohmann_rate = 0, simd = 0;
  // Turns seconds into MB/s and keeps the highest: 20,000,000 bytes in 0.1 s is 200 MB/s. A parser
  // with no successful round stays at 0.
  auto keep_best = [&](double& best, double secs) {
    if (secs > 0) best = std::max(best, static_cast<double>(text.size()) / secs / 1e6);
  };
  for (int round = 0; round < 9; ++round) {
    keep_best(ours, timed([&] {
      korva::ReadResult<korva::Db> db = korva::read_db(text);
      const bool ok = db.ok();
      return std::make_pair(std::move(db), ok);
    }));
    keep_best(nlohmann_rate, timed([&] {
      // parse throws on malformed text, so the flag tells only whether the root is an object.
      nlohmann::json j = nlohmann::json::parse(text);
      const bool ok = j.is_object();
      return std::make_pair(std::move(j), ok);
    }));
    keep_best(simd, timed([&] {
      // An element is a handle into memory the parser owns, and the next parse reuses that memory.
      // The parser must therefore outlive it, and little is built anew after the first round,
      // unlike with the other two.
      simdjson::dom::element root;
      const bool ok = parser.parse(padded).get(root) == simdjson::SUCCESS;
      return std::make_pair(root, ok);
    }));
  }
  std::printf("read_db (records built)  %8.1f MB/s\n", ours);
  std::printf("nlohmann-json DOM parse  %8.1f MB/s\n", nlohmann_rate);
  std::printf("simdjson DOM parse       %8.1f MB/s\n", simd);
  // The two ratios point opposite ways: with read_db at 400, nlohmann at 200 and simdjson at 1000
  // MB/s they read 2.00x and 2.50x.
  std::printf("read_db vs nlohmann: %.2fx faster; simdjson vs read_db: %.2fx\n", ours / nlohmann_rate, simd / ours);
  return 0;
}
