// The COLONIES tab's pure logic: walks, planet colours, commodity lists, heights,
// the grip's clamp and the card's measures.
#include <gtest/gtest.h>

#include <cmath>

#include "colonies/pi_fixture.h"
#include "views/colonies/colonies_logic.h"
#include "views/colonies/colonies_walks.h"

namespace korva {
namespace {

using test::commodity;

// The subscript adds a record when the map has none for the id, so a test that needs an id without
// a type record must not call this for it.
void name(TypeMap& types, std::uint64_t id, std::string text) { types[id].n = std::move(text); }

TEST(ColoniesWalks, RawInputsTreeAndCycles) {
  PiDb pi;
  pi.commodities[100] = commodity(1, {1, 2});  // P1 from two raw resources
  pi.commodities[1] = commodity(0);
  pi.commodities[200] = commodity(2, {100, 300});
  // Id 3 gets no commodity record, so the walk from 200 ends there on a bare id. It still counts
  // as a raw input and as part of the tree, just like 1, which has a tier 0 record.
  pi.commodities[300] = commodity(1, {3});
  pi.commodities[7] = commodity(1, {8});  // a cycle
  pi.commodities[8] = commodity(1, {7});
  struct Case {
    std::uint64_t id;
    std::set<std::uint64_t> raw;
    std::set<std::uint64_t> tree;
  };
  // Each row pairs a start id with the raw resources at the ends of its paths and with every id
  // met on the way, the start included. For 200 the paths run through 100 to 1 and 2, and through
  // 300 to 3.
  const Case cases[] = {
      {100, {1, 2}, {100, 1, 2}},
      {200, {1, 2, 3}, {200, 100, 300, 1, 2, 3}},
      {7, {7}, {7, 8}},        // six steps down the cycle end at 7 again
      {55, {55}, {55}},        // no record: the id itself
      {1, {1}, {1}},           // a P0 resource is its own raw input
  };
  for (const Case& c : cases) {
    // Both sets are new for each case, so ids found for one start cannot hide a missing id for the
    // next.
    std::set<std::uint64_t> raw, tree;
    collect_raw_inputs(pi, c.id, raw, 0);
    collect_input_tree(pi.commodities, c.id, tree, 0);
    EXPECT_EQ(raw, c.raw) << c.id;
    EXPECT_EQ(tree, c.tree) << c.id;
  }
}

TEST(ColoniesWalks, TreeStopsSevenStepsDown) {
  PiDb pi;
  // Ids 1 to 9 form a straight line in which each needs the next. The line is longer than the walk
  // may go, so the depth limit ends it and not a missing record.
  for (std::uint64_t id = 1; id < 10; ++id) pi.commodities[id] = commodity(1, {id + 1});
  std::set<std::uint64_t> tree;
  collect_input_tree(pi.commodities, 1, tree, 0);
  // Seven ids are kept: the start and six steps below it. Id 8 has a record but lies one step too
  // deep.
  EXPECT_EQ(tree, (std::set<std::uint64_t>{1, 2, 3, 4, 5, 6, 7}));
  std::set<std::uint64_t> raw;
  collect_raw_inputs(pi, 1, raw, 0);
  // Where the limit cuts the walk, the id reached stands as the raw input, although 7 is tier 1
  // and has an input of its own. This is also why a cycle ends with a result instead of running
  // on.
  EXPECT_EQ(raw, (std::set<std::uint64_t>{7}));
}

TEST(ColoniesWalks, PlanetColours) {
  // The names match exactly: a lower-case "gas", a trailing blank and an empty name all get the
  // grey 180, 180, 180 that stands for an unknown planet type.
  const std::pair<std::string_view, Colour> cases[] = {
      {"Barren", rgb(245, 224, 66)}, {"Gas", rgb(252, 134, 167)},   {"Ice", rgb(230, 248, 250)},
      {"Lava", rgb(255, 140, 26)},   {"Oceanic", rgb(90, 130, 255)}, {"Plasma", rgb(0, 255, 251)},
      {"Storm", rgb(162, 177, 186)}, {"Temperate", rgb(98, 214, 69)}, {"gas", rgb(180, 180, 180)},
      {"Gas ", rgb(180, 180, 180)},  {"", rgb(180, 180, 180)},
  };
  for (const auto& [planet, colour] : cases) EXPECT_EQ(planet_type_colour(planet), colour) << planet;
}

// Two planet types; P0 resources 1 (Barren), 2 (Gas) and 3 (both); P1 11 from 1,
// 12 from 2; P2 21 from 11 and 12; P3 31 and a tier-5 id 51 from 21; a cycle 61/62
// on nothing listed.
PiDb small_pi() {
  PiDb pi;
  pi.planets["Barren"] = {1, 3};
  pi.planets["Gas"] = {2, 3};
  pi.commodities[1] = commodity(0);
  pi.commodities[2] = commodity(0);
  pi.commodities[3] = commodity(0);
  pi.commodities[11] = commodity(1, {1});
  pi.commodities[12] = commodity(1, {2});
  pi.commodities[21] = commodity(2, {11, 12});
  pi.commodities[31] = commodity(3, {21});
  // The columns cover tiers 0 to 4 only. This id can be reached from both planet types, so a
  // missing bound on the tier would show up as an extra entry or a write past the last column.
  pi.commodities[51] = commodity(5, {21});
  pi.commodities[61] = commodity(1, {62});
  pi.commodities[62] = commodity(1, {61});
  return pi;
}

// Keeps the order of the list, so comparisons made with it check the sorting as well as the
// members.
std::vector<std::uint64_t> ids(const std::vector<CommodityEntry>& list) {
  std::vector<std::uint64_t> out;
  for (const auto& entry : list) out.push_back(entry.first);
  return out;
}

TEST(ColoniesColumns, ListsPerPlanetType) {
  const PiDb pi = small_pi();
  TypeMap types;
  for (std::uint64_t id : {1, 2, 3, 11, 12, 21, 31}) name(types, id, "n" + std::to_string(id));
  struct Case {
    std::string planet;
    std::array<std::vector<std::uint64_t>, 5> expected;
  };
  // One reachable resource is enough for a commodity to be listed: 21 needs 11 and 12, and Barren
  // supplies only 11 through resource 1, yet 21 and the 31 made from it appear under Barren. An
  // empty or unknown planet type gives five empty columns.
  const Case cases[] = {
      {"Barren", {{{1, 3}, {11}, {21}, {31}, {}}}},
      {"Gas", {{{2, 3}, {12}, {21}, {31}, {}}}},
      {"", {}},
      {"Lava", {}},
  };
  for (const Case& c : cases) {
    const CommodityColumns columns = build_commodity_columns(pi, types, c.planet);
    for (std::size_t t = 0; t < 5; ++t) EXPECT_EQ(ids(columns[t]), c.expected[t]) << c.planet << " P" << t;
  }
  EXPECT_EQ(build_commodity_columns(pi, types, "Barren")[1][0].second, "n11");
}

TEST(ColoniesColumns, ByteWiseNameSortAndUnnamedFirst) {
  PiDb pi;
  TypeMap types;
  // Names compare by their bytes: "Aq" comes before the longer "Aqua", capitals before small
  // letters, and a name starting with byte 0xC3 after all the ASCII ones. Ids 3 and 7 share a name
  // and both stay in the list.
  const std::pair<std::uint64_t, std::string> named[] = {
      {1, "Zinc"}, {2, "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"}, {3, "Aqua"}, {4, "Aq"}, {5, "aqua"}, {6, ""},
      {7, "Aqua"}};
  for (const auto& [id, text] : named) {
    pi.commodities[id] = commodity(0);
    pi.planets["Ice"].push_back(id);
    // Id 6 is left without a type record, which tests the missing lookup and not a stored empty
    // name. It is still listed, with an empty name that sorts first.
    if (id != 6) name(types, id, text);
  }
  const CommodityColumns columns = build_commodity_columns(pi, types, "Ice");
  std::vector<std::string> names;
  for (const auto& entry : columns[0]) names.push_back(entry.second);
  EXPECT_EQ(names, (std::vector<std::string>{"", "Aq", "Aqua", "Aqua", "Zinc", "aqua",
                                             "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"}));
}

TEST(ColoniesColumns, NoPlanetsAtAll) {
  PiDb pi = small_pi();
  // Only the planet types go; the commodity records stay, so the empty columns come from having no
  // planet type to start from.
  pi.planets.clear();
  EXPECT_TRUE(planet_type_names(pi).empty());
  for (const auto& column : build_commodity_columns(pi, {}, "")) EXPECT_TRUE(column.empty());
  EXPECT_EQ(planet_type_names(small_pi()), (std::vector<std::string>{"Barren", "Gas"}));
}

TEST(ColoniesHeights, PaneAndTierArea) {
  struct Case {
    float available, wanted, graph, tiers;
  };
  // The pane and the tier area share the available height less 16: 500 - 16 - 220 leaves 264. The
  // pane is held between 120 and that room, and the floor wins when they clash: with 100 available
  // the room is 84, the pane still gets 120 and the tier area stops at 0 instead of going
  // negative.
  const Case cases[] = {
      {500, 220, 220, 264}, {100, 220, 120, 0}, {500, 900, 484, 0}, {500, 50, 120, 364}, {0, 220, 120, 0},
  };
  for (const Case& c : cases) {
    const ColoniesHeights h = colonies_heights(c.available, c.wanted);
    EXPECT_FLOAT_EQ(h.graph, c.graph) << c.available << " " << c.wanted;
    EXPECT_FLOAT_EQ(h.tiers, c.tiers) << c.available << " " << c.wanted;
  }
}

TEST(ColoniesGrip, DragClamps) {
  struct Case {
    float wanted, drag_dy, available, result;
  };
  // The result is the wanted height minus the drag, since screen y grows downwards, and then the
  // limits apply: 470 + 30 = 500 is cut to 484. With 100 available the ceiling of 84 lies below
  // the floor of 120, so the floor must have the last word.
  const Case cases[] = {
      {220, -30, 500, 250},  // up by 30: taller by 30
      {220, 30, 500, 190},   // down: shorter
      {220, 200, 500, 120},  // never below 120
      {470, -30, 500, 484},  // never above H - 16
      {220, -30, 100, 120},  // a short window: the floor wins over H - 16
      {900, 0, 500, 484},    // a wanted height above the room is pulled in on a drag
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(grip_graph_height(c.wanted, c.drag_dy, c.available), c.result)
        << c.wanted << " " << c.drag_dy << " " << c.available;
}

TEST(ColoniesCard, MeasuresStrokeAndSupply) {
  // The height depends on the width only when the flag is set: a card 300 wide is 86.4 high with
  // it and 54 without. The expected values are rounded, hence the tolerance.
  const std::pair<float, float> heights[] = {{200, 70.7714f}, {100, 54}, {300, 86.4f}};
  for (const auto& [width, height] : heights) EXPECT_NEAR(pi_card_height(width, true), height, 1e-3) << width;
  EXPECT_FLOAT_EQ(pi_card_height(300, false), 54);
  const std::pair<float, float> spacing[] = {{120, 11.428571f}, {100, 11}, {200, 13}};
  for (const auto& [width, s] : spacing) EXPECT_NEAR(planet_dot_spacing(width), s, 1e-4) << width;
  const Colour dimmed[] = {rgb(48, 90, 138), rgb(138, 126, 48), rgb(141, 90, 36), rgb(132, 42, 42),
                           rgb(128, 114, 90), rgb(128, 114, 90)};
  // Tier 5 lies past the last column and shares the colour of tier 4. The cast makes a failure
  // print the tier as a number, as a std::uint8_t would be written as a character.
  for (std::uint8_t tier = 0; tier < 6; ++tier) EXPECT_EQ(dimmed_tier_colour(tier), dimmed[tier]) << int(tier);

  const PiDb pi = small_pi();
  // Suppliers are found through the raw inputs: 21 leads to 1 on Barren and to 2 on Gas, while 11
  // leads to 1 alone. The walk from 61 ends inside its cycle on an id no planet type lists, so
  // nobody supplies it.
  EXPECT_EQ(supplying_planet_types(pi, 21), (std::vector<std::string>{"Barren", "Gas"}));
  EXPECT_EQ(supplying_planet_types(pi, 11), (std::vector<std::string>{"Barren"}));
  EXPECT_EQ(supplying_planet_types(pi, 3), (std::vector<std::string>{"Barren", "Gas"}));
  EXPECT_TRUE(supplying_planet_types(pi, 61).empty());
}

}  // namespace
}  // namespace korva
