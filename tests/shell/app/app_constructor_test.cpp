/*
 * Builds small databases and stores in memory, passes them through the app builder and checks the
 * state that comes out. The helpers fill in just the fields a case needs, and build() moves the
 * database into the app, so expectations read the app and its per-view parts and not the original
 * Db. Each test makes its own data, and none depends on another having run. The last two take
 * other routes: one starts from a data pack, where a stop message may come back in place of an
 * app, and the other calls the list filters without an app.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "map/star_map_state.h"
#include "shell/app_constructor.h"
#include "views/history/history_state.h"
#include "views/industry/industry_predicates.h"
#include "views/industry/industry_state.h"
#include "views/mining/mining_predicates.h"
#include "views/mining/mining_state.h"
#include "views/missions/missions_state.h"

namespace korva {
namespace {

// The defaults leave the number of parts unset and give all missions the same faction, so a case
// that differs in either says so in its own line.
Mission mission(std::string id, std::string name, std::uint8_t level, std::uint32_t part,
                std::optional<std::uint32_t> total = std::nullopt, std::string faction = "Angel Cartel") {
  Mission m;
  m.id = std::move(id);
  m.name = std::move(name);
  m.level = level;
  m.part = part;
  m.chain.total_parts = total;
  m.enemy_faction = std::move(faction);
  return m;
}

// Kind and border together decide which tile group a family lands in; an unset border is the
// ordinary case and "red" the special one.
OreFamily family(std::string name, std::string kind, std::optional<std::string> border = std::nullopt) {
  OreFamily f;
  f.name = std::move(name);
  f.kind = std::move(kind);
  f.border = std::move(border);
  return f;
}

// The result converts to the optional slots of a family's grades, where std::nullopt stands for a
// gap. A type_id of 0 makes a grade that has no type to price.
OreGrade grade(std::string name, std::uint64_t type_id) {
  OreGrade g;
  g.name = std::move(name);
  g.type_id = type_id;
  return g;
}

// The database is taken by value and moved on, so a caller that passes std::move(db) must not read
// its db afterwards. The default store is a temporary that lives until the full expression with
// the call ends, which covers the build.
App build(Db db, const Store& store = {}) { return build_app(std::move(db), store, "/data/pilot.korva"); }

TEST(AppConstructor, EmptyDatabaseAndStoreGiveEmptyState) {
  const App app = build(Db{});
  EXPECT_FALSE(app.selected_mission);
  EXPECT_FALSE(app.last_mission);
  EXPECT_FALSE(mining_part(app).selected_ore_family);
  EXPECT_FALSE(industry_part(app).selected_item);
  EXPECT_TRUE(history_part(app).open_ages.empty());
  EXPECT_TRUE(app.fw_owners.empty());
  EXPECT_TRUE(star_map_part(app).map_edges.empty());
  EXPECT_TRUE(app.price_type_ids.empty());
  // Both feeds have an entry even when the store holds none, so at() with either name finds an
  // empty table and does not throw.
  EXPECT_EQ(app.feeds.size(), 2u);
  EXPECT_TRUE(app.feeds.at("fw_systems").empty());
  EXPECT_TRUE(app.feeds.at("system_jumps").empty());
  EXPECT_EQ(app.feed_due.size(), 2u);
  EXPECT_EQ(app.market_hub, 0u);
  EXPECT_FALSE(app.log_read);
  EXPECT_EQ(app.current_tab, Tab::Main);
  EXPECT_EQ(app.next_autosave, 15.0);
  EXPECT_EQ(mining_part(app).selected_grade, 1u);
  EXPECT_EQ(mining_part(app).space, 5);
  EXPECT_FLOAT_EQ(star_map_part(app).zoom, 0.5f);
  EXPECT_FALSE(industry_part(app).matches_filters);  // never built: the first INDUSTRY frame builds it
  EXPECT_EQ(app.pilot_path_input, "/data/pilot.korva");
  // The counter is reached through a pointer, so this also requires the builder to have set it up
  // before any price round starts.
  EXPECT_EQ(app.price_progress->load(), 0u);
}

// A stored note is keyed by the mission id, or by the id, "#" and the pocket's zero-based place in
// the list. "m42#1" therefore reaches pockets[1], whose own index field is 11, and "m42#9" reaches
// none of the three pockets.
TEST(AppConstructor, NotesOverlayByMissionIdAndPocketPosition) {
  Db db;
  Mission m = mission("m42", "Patrol", 3, 1);
  m.notes = "db note";
  for (int i = 0; i < 3; ++i) {
    Pocket p;
    p.index = static_cast<std::uint32_t>(10 + i);  // the key uses the list position, not this
    p.notes = "pocket " + std::to_string(i);
    m.pockets.push_back(p);
  }
  db.missions.push_back(m);
  Store store;
  store.notes["m42"] = "mine";
  store.notes["m42#1"] = "second pocket";
  store.notes["m42#9"] = "nowhere";
  const App app = build(std::move(db), store);
  const Mission& got = app.missions[0];
  EXPECT_EQ(got.notes, "mine");
  // The shipped text has to be kept as the default before the stored note replaces it; in the
  // other order the default would read "mine".
  EXPECT_EQ(got.notes_default, "db note");
  EXPECT_EQ(got.pockets[0].notes, "pocket 0");
  EXPECT_EQ(got.pockets[1].notes, "second pocket");
  EXPECT_EQ(got.pockets[1].notes_default, "pocket 1");
  EXPECT_EQ(missions_part(app).notes.size(), 3u);  // keys that reach nothing stay
}

// A note's default is the note the database ships; a default the document gives of its
// own is replaced by that note (the document ships each tip as the note itself).
TEST(AppConstructor, TheDefaultNoteIsTheShippedNote) {
  Db db;
  Mission m = mission("m7", "Headhunt", 2, 4);
  m.notes = "Kill the frigates first.";
  m.notes_default = "a default of the document's own";
  // Three pockets, three paths: a default without a note, a note with nothing stored, and a note
  // that the key "m7#2" overlays.
  Pocket own_default, plain, stored;
  own_default.notes_default = "Warp in at 30 km.";
  plain.notes = "as written";
  stored.notes = "as written";
  m.pockets = {own_default, plain, stored};
  db.missions.push_back(m);
  Store store;
  store.notes["m7"] = "mine";
  store.notes["m7#2"] = "my pocket";
  const App app = build(std::move(db), store);
  const Mission& got = app.missions[0];
  EXPECT_EQ(got.notes, "mine");
  EXPECT_EQ(got.notes_default, "Kill the frigates first.");
  EXPECT_EQ(got.pockets[0].notes, "");
  // The shipped note is empty here, so the document's own default gives way to an empty one.
  EXPECT_EQ(got.pockets[0].notes_default, "");
  EXPECT_EQ(got.pockets[1].notes_default, "as written");
  EXPECT_EQ(got.pockets[2].notes, "my pocket");
  EXPECT_EQ(got.pockets[2].notes_default, "as written");
}

// Only the total of 3 adds a "(2 of 3)" to the label. Totals of 1 and 0, and an unset total, all
// leave the plain name.
TEST(AppConstructor, LabelsAndStableByteWiseOrder) {
  Db db;
  db.missions = {mission("a", "Patrol", 1, 2, 3u), mission("b", "Patrol", 1, 1, 1u), mission("c", "Patrol", 1, 1),
                 mission("d", "Patrol", 1, 1, std::nullopt, "Blood Raiders"),
                 mission("e", "Zeta", 1, 1), mission("f", "Patrol", 1, 1, 0u, "Angel Cartel"),
                 mission("g", "\xC3\x84rger", 1, 1), mission("h", "Pat", 1, 1)};
  const App app = build(std::move(db));
  EXPECT_EQ(missions_part(app).labels[0], "Patrol (2 of 3)");
  EXPECT_EQ(missions_part(app).labels[1], "Patrol");
  EXPECT_EQ(missions_part(app).labels[2], "Patrol");
  EXPECT_EQ(missions_part(app).labels[5], "Patrol");
  // The order holds positions in app.missions, turned into ids here for reading. Sorting goes by
  // label and not by name: "a" comes first in the document, but its "Patrol (2 of 3)" follows
  // every plain "Patrol", the Blood Raiders one included.
  std::vector<std::string> ids;
  for (std::size_t i : missions_part(app).order) ids.push_back(app.missions[i].id);
  // "Pat" before "Patrol" (prefix first); equal labels by faction, then document
  // order; the non-ASCII name after every ASCII one (bytes compare unsigned).
  EXPECT_EQ(ids, (std::vector<std::string>{"h", "b", "c", "f", "d", "a", "e", "g"}));
}

// The choice falls through in steps: the stored id, then part 1 of the level 4 Angel Extravaganza,
// then the first level 4 mission whose name starts that way, then nothing. In the last case one
// mission has the wrong level and the other, "Angel", is shorter than the prefix.
TEST(AppConstructor, StartMissionRules) {
  struct Case {
    const char* what;
    std::vector<Mission> missions;
    std::string stored;
    std::optional<std::string> want;
  };
  // The stored id in the first case ends in the two UTF-8 bytes of a no-break space, so trimming
  // has to remove more than ASCII blanks.
  const Case cases[] = {
      {"stored id, trimmed",
       {mission("x", "Angel Extravaganza", 4, 1), mission("m42", "Patrol", 2, 1)},
       " \tm42\xC2\xA0",
       "m42"},
      {"part 1 over an earlier part 2",
       {mission("p2", "Angel Extravaganza", 4, 2), mission("p1", "Angel Extravaganza", 4, 1)},
       "nothing",
       "p1"},
      {"prefix at level 4, any part",
       {mission("l3", "Angel Extravaganza", 3, 1), mission("v", "Angel Extravaganza (variant)", 4, 2),
        mission("p2", "Angel Extravaganza", 4, 2)},
       "",
       "v"},
      {"none", {mission("l3", "Angel Extravaganza", 3, 1), mission("q", "Angel", 4, 1)}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    Db db;
    db.missions = c.missions;
    Store store;
    store.last_mission = c.stored;
    const App app = build(std::move(db), store);
    // last_mission is brought in line with the choice: in the second case the stored "nothing"
    // matches no mission and comes out as "p1".
    EXPECT_EQ(app.last_mission, c.want) << c.what;
    // last_mission holds an id and selected_mission a position in app.missions. Both must agree on
    // whether there is a choice before the position is dereferenced; a mismatch here ends the
    // remaining cases too.
    ASSERT_EQ(app.selected_mission.has_value(), c.want.has_value()) << c.what;
    if (c.want) { EXPECT_EQ(app.missions[*app.selected_mission].id, *c.want) << c.what; }
  }
}

TEST(AppConstructor, OreGroupsAndSelections) {
  Db db;
  OreFamily ice = family("Ice", "ice");
  // The gap in slot 1 still counts as a position, so the tiles must refer to 0, 2, 3 and 4. The
  // two grades named Alpha show that equal names keep their list order, 2 before 4.
  ice.grades = {grade("Gamma", 1), std::nullopt, grade("Alpha", 2), grade("Beta", 3), grade("Alpha", 4)};
  // Tiles refer to families by their position in this list: 0 and 6 are the two Veldspars, 1 is
  // the red-bordered ore and 5 the ice.
  db.mining.families = {family("Veldspar", "ore"), family("Bistot", "ore", "red"), family("Cobaltite", "moon"),
                        family("Red moon", "moon", "red"), family("Mordunium", "special"), ice,
                        family("Veldspar", "ore")};
  const App app = build(std::move(db));
  auto families_of = [](const std::vector<OreTileRef>& tiles) {
    std::vector<std::size_t> out;
    for (const auto& t : tiles) out.push_back(t.family);
    return out;
  };
  EXPECT_EQ(families_of(mining_part(app).asteroid_families), (std::vector<std::size_t>{0, 6}));
  EXPECT_EQ(families_of(mining_part(app).moon_families), (std::vector<std::size_t>{2, 3}));
  // A red border takes the ore at 1 out of the asteroid group, but the moon at 3 appears both here
  // and among the moons. Family 4 is here for its kind alone.
  EXPECT_EQ(families_of(mining_part(app).classified_families), (std::vector<std::size_t>{1, 3, 4}));
  std::vector<std::size_t> grades;
  for (const auto& t : mining_part(app).ice_grades) grades.push_back(*t.grade);
  EXPECT_EQ(grades, (std::vector<std::size_t>{2, 4, 3, 0}));  // Alpha, Alpha, Beta, Gamma
  // With two families named Veldspar, the first is selected.
  EXPECT_EQ(mining_part(app).selected_ore_family, 0u);
}

TEST(AppConstructor, PriceTypeIdsAndIndustrySelection) {
  Db db;
  OreFamily f = family("Veldspar", "ore");
  f.grades = {grade("a", 20), grade("b", 18), grade("c", 20), grade("zero", 0)};
  db.mining.families = {f};
  db.pi.commodities[18] = {};
  db.pi.commodities[3] = {};
  IndustryItem item;
  item.product_id = 628;
  // Type 18 is already in the first part as a grade and a commodity, so its use as a material does
  // not list it again. The grade with id 0 is left out altogether. Product ids count as uses,
  // which brings in 628 and 700.
  item.materials = {{34, 10, "minerals"}, {35, 5, "minerals"}, {34, 1, "minerals"}, {36, 1, "minerals"},
                    {18, 1, "pi"}};
  IndustryItem other;
  other.product_id = 700;
  other.materials = {{34, 2, "minerals"}};
  // The Arbitrator is placed second on purpose: selecting position 1 shows that the item is found
  // by its product's type name, not by being first.
  db.industry.items = {other, item};
  db.types[628] = {"Arbitrator", "", 0};
  const App app = build(std::move(db));
  // First part sorted unique (grades and commodities), then uses: 34 x3, then the
  // rest used once in id order.
  EXPECT_EQ(app.price_type_ids, (std::vector<std::uint64_t>{3, 18, 20, 34, 35, 36, 628, 700}));
  EXPECT_EQ(industry_part(app).selected_item, 1u);
}

TEST(AppConstructor, InsetsBoundsEdgesAndNames) {
  Db db;
  // A counter-clockwise unit square and the same square clockwise: both move inwards.
  const MapPolygon ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const MapPolygon cw = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  db.map.region_polys[1] = {ccw, {{0.2f, 0.2f}, {0.4f, 0.4f}}};
  db.map.region_polys[2] = {cw};
  db.map.region_polys[3] = {};
  db.map.con_polys[7] = {{{0.5f, 0.25f}, {0.75f, 0.5f}, {0.6f, 0.9f}}};
  db.map.systems[30000142] = {"Jita", 0.25f, 0.5f, 0.9f, 20000020, 10000002};
  db.map.systems[30000144] = {"Perimeter", 0.26f, 0.5f, 1.0f, 20000020, 10000002};
  // The name begins with an upper-case O umlaut in UTF-8. It is looked up below with the
  // lower-case letter, so the name index has to fold more than ASCII.
  db.map.systems[30000500] = {"\xC3\x96RVAR", 0.7f, 0.1f, -0.2f, 1, 2};
  // The second edge leads to system 99, which does not exist, and is dropped. The third has a kind
  // outside 0 to 3 and is kept.
  db.map.edges = {{30000142, 30000144, 1}, {30000142, 99, 2}, {30000144, 30000500, 9}};
  db.map.regions[10000002] = {"The Forge", 500001};
  db.map.region_desc[10000002] = "Trade.";
  db.map.region_desc[5] = "Nowhere.";
  db.map.constellations[20000020] = {"Kimotoro", 10000002};
  db.map.con_desc[20000020] = "Home of Jita.";
  const App app = build(std::move(db));

  // For the corner (0,0) of the unit square: g = (1,0), h = (0,1), m = (1,1)/|(1,1)|,
  // d = 0.0055 / (g . m), so the corner moves by d * m.
  const float len = std::sqrt(2.0f);
  const float m = 1.0f / len;
  // Here m is about 0.7071, so d is about 0.00778 and d * m about 0.0055: the corner moves by that
  // much on each axis. EXPECT_EQ compares floats exactly, so the value is worked out in float
  // steps and not written as a rounded literal.
  const float d = std::min(0.0055f / std::max(m, 0.35f), 0.0165f);
  const auto& in_ccw = star_map_part(app).region_insets.at(1)[0];
  EXPECT_EQ(in_ccw[0].x, 0.0f + d * m);
  EXPECT_EQ(in_ccw[0].y, 0.0f + d * m);
  EXPECT_EQ(in_ccw[2].x, 1.0f - d * m);
  EXPECT_EQ(star_map_part(app).region_insets.at(1)[1], (MapPolygon{{0.2f, 0.2f}, {0.4f, 0.4f}}));  // two points: unchanged
  const auto& in_cw = star_map_part(app).region_insets.at(2)[0];
  EXPECT_GT(in_cw[0].x, 0.0f);
  EXPECT_LT(in_cw[0].y, 1.0f);  // (0,1) moves down-right, into the square
  // Bounds come from the polygons as given. The inset square would reach only to about 0.9945.
  EXPECT_EQ(star_map_part(app).region_bounds.at(1).max_x, 1.0f);
  EXPECT_EQ(star_map_part(app).region_bounds.at(1).min_y, 0.0f);
  EXPECT_FALSE(star_map_part(app).region_bounds.count(3));  // no points: no rectangle, no infinities
  EXPECT_EQ(star_map_part(app).constellation_bounds.at(7).min_x, 0.5f);
  EXPECT_EQ(star_map_part(app).constellation_bounds.at(7).max_y, 0.9f);

  ASSERT_EQ(star_map_part(app).map_edges.size(), 2u);
  EXPECT_EQ(star_map_part(app).map_edges[0].system_b, 30000144u);
  EXPECT_EQ(star_map_part(app).map_edges[1].kind, 9);  // copied unchanged
  // The group of an edge's end is the system's region, 2 here, and not its constellation, which is
  // 1. The end's coordinates are copied from the system as well.
  EXPECT_EQ(star_map_part(app).map_edges[1].group_b, 2u);
  EXPECT_EQ(star_map_part(app).map_edges[1].bx, 0.7f);

  EXPECT_EQ(star_map_part(app).system_nodes.size(), 3u);
  EXPECT_EQ(app.system_ids_by_name.at("jita"), 30000142u);
  EXPECT_EQ(app.system_ids_by_name.at("\xC3\xB6rvar"), 30000500u);
  // Region 5 has a description but no entry in regions, so there is no name to file it under.
  // These keys are upper-cased, unlike the lower-cased system names above.
  EXPECT_EQ(star_map_part(app).region_descs_by_name.size(), 1u);
  EXPECT_EQ(star_map_part(app).region_descs_by_name.at("THE FORGE"), "Trade.");
  EXPECT_EQ(star_map_part(app).constellation_descs_by_name.at("KIMOTORO"), "Home of Jita.");
}

TEST(AppConstructor, StoreCopiesFeedsMarketAndOwners) {
  Db db;
  db.map.systems[1] = {"A", 0, 0, 0.5f, 0, 100};
  db.map.systems[2] = {"B", 0, 0, 0.5f, 0, 100};
  db.map.systems[3] = {"C", 0, 0, 0.5f, 0, 100};
  db.map.systems[4] = {"D", 0, 0, 0.5f, 0, 100};
  db.map.systems[5] = {"E", 0, 0, 0.5f, 0, 100};
  db.map.systems[6] = {"F", 0, 0, 0.5f, 0, 200};
  db.map.systems[7] = {"G", 0, 0, 0.5f, 0, 300};
  // A faction of 0 leaves the owner to the feed, decided by the majority of the region's systems.
  // Any other value is fixed.
  db.map.region_faction[100] = 0;
  db.map.region_faction[200] = 500004;
  db.map.region_faction[300] = 0;
  db.history = {HistoryAge{"Dawn", "", std::nullopt, {}}, HistoryAge{"New Eden", "", std::nullopt, {}},
                HistoryAge{"New Eden", "", std::nullopt, {}}};
  db.lore = {LoreEntity{"Jove Empire", "", "", "", std::nullopt}};
  Store store;
  store.market = 7;
  store.log_read = true;
  store.log_dir = "/logs";
  store.location = "Jita";
  store.prices[34] = 4.5;
  // System 6 is reported under 500001 so that the fixed owner of region 200 has something to win
  // against; system 7 is left out on purpose.
  store.feeds["fw_systems"] = {{1, 500001}, {2, 500001}, {3, 500001}, {4, 500004}, {5, 500004}, {6, 500001}};
  store.feeds["other_feed"] = {{1, 2}};
  const App app = build(std::move(db), store);
  // The stored 7 comes out as 4, so the hub number is bounded and not copied as it stands.
  EXPECT_EQ(app.market_hub, 4u);
  EXPECT_TRUE(app.log_read);
  EXPECT_EQ(app.log_dir, "/logs");
  EXPECT_EQ(app.location, "Jita");
  EXPECT_EQ(app.prices.at(34), 4.5);
  EXPECT_EQ(app.feeds.size(), 2u);
  // An unknown feed name is not carried over. The second of the two feeds is the empty
  // system_jumps.
  EXPECT_FALSE(app.feeds.count("other_feed"));
  EXPECT_EQ(app.feeds.at("fw_systems").size(), 6u);
  EXPECT_EQ(app.fw_owners.size(), 3u);
  EXPECT_EQ(app.fw_owners.at(100), 500001u);  // 3 against 2
  EXPECT_EQ(app.fw_owners.at(200), 500004u);  // fixed owner wins over the feed
  EXPECT_EQ(app.fw_owners.at(300), 0u);       // none of its systems in the feed
  // Only the first age named New Eden opens; the one at position 2 stays closed.
  EXPECT_EQ(history_part(app).open_ages, (std::set<std::size_t>{1}));
  EXPECT_EQ(history_part(app).lore_names_lower, (std::vector<std::string>{"jove empire"}));
}

TEST(AppConstructor, PackStopsAndSampleDatabase) {
  DataPack pack;
  auto stop = build_app_from_pack(pack, Store{}, "p");
  ASSERT_TRUE(std::holds_alternative<std::string>(stop));
  EXPECT_EQ(std::get<std::string>(stop), "db.json missing from data pack");
  // This is well-formed JSON of the wrong shape, a number where a list belongs, so the rejection
  // comes from reading the sections and not from the syntax.
  const std::string bad = "{\"missions\": 3}";
  pack["db/db.json"] = Bytes(bad.begin(), bad.end());
  stop = build_app_from_pack(pack, Store{}, "p");
  ASSERT_TRUE(std::holds_alternative<std::string>(stop));
  // rfind with position 0 tests only for the prefix, so the reader's own wording after it may
  // change without breaking this test.
  EXPECT_EQ(std::get<std::string>(stop).rfind("db.json failed to parse: ", 0), 0u) << std::get<std::string>(stop);
  // A database with a single section is accepted; the others may be left out.
  const std::string good = "{\"ticker\": [\"hello\"]}";
  pack["db/db.json"] = Bytes(good.begin(), good.end());
  auto built = build_app_from_pack(pack, Store{}, "p");
  ASSERT_TRUE(std::holds_alternative<App>(built));
  EXPECT_EQ(star_map_part(std::get<App>(built)).ticker, (TextList{"hello"}));
}

TEST(ViewPredicates, OreFamilyAndIndustryItem) {
  OreFamily f = family("Veldspar", "ore");
  f.space = {"hs", "ls"};
  f.minerals = {"Tritanium"};
  // 5 is the space the app starts with, and it admits this family, as 1 does, while 2 does not.
  EXPECT_TRUE(ore_family_matches(f, 5, std::nullopt));
  EXPECT_TRUE(ore_family_matches(f, 1, std::string("Tritanium")));
  EXPECT_FALSE(ore_family_matches(f, 2, std::nullopt));
  EXPECT_FALSE(ore_family_matches(f, 0, std::string("tritanium")));
  // A family that lists no space is refused even when no mineral is asked for.
  EXPECT_FALSE(ore_family_matches(family("Empty", "ore"), 0, std::nullopt));

  IndustryItem item;
  item.class_ = "Ship";
  item.type = "Cruiser";
  item.subtype = "T1";
  // An unset filter lets any item through, and those that are set must all match with the same
  // case: "cruiser" fails although the class fits.
  EXPECT_TRUE(industry_item_matches(item, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_TRUE(industry_item_matches(item, std::string("Ship"), std::string("Cruiser"), std::nullopt));
  EXPECT_FALSE(industry_item_matches(item, std::string("Ship"), std::string("cruiser"), std::nullopt));
}

}  // namespace
}  // namespace korva
