// The star map's section: fixed-array records, id-keyed maps and the empty map.
#include <gtest/gtest.h>

#include <string>

#include "database/db.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::fails;
using test::fails_with;
using test::read_ok;

// The parts of the map may be left out in either form, and the result then equals empty_map_db().
// Only absence does that: null or a number in the place of the map is an error.
TEST(MapRecords, EmptyForms) {
  EXPECT_EQ(read_ok<Db>("{}").map, empty_map_db());
  EXPECT_EQ(read_ok<MapDb>("{}"), empty_map_db());
  EXPECT_EQ(read_ok<MapDb>("[]"), empty_map_db());
  EXPECT_TRUE(empty_map_db().systems.empty() && empty_map_db().stations.empty() && empty_map_db().edges.empty());
  EXPECT_TRUE(fails_with<Db>(R"({"map":null})", {"invalid type: null, expected struct MapDb"}));
  EXPECT_TRUE(fails_with<Db>(R"({"map":5})", {"invalid type: number, expected struct MapDb"}));
  EXPECT_TRUE(fails_with<MapDb>(R"({"edges":[],"edges":[]})", {"duplicate field `edges`"}));

  // An array fills the fields from the front, here systems and then edges, and leaves the rest
  // empty.
  const MapDb two = read_ok<MapDb>(R"([{"30000142":["Jita",0.44,0.64,1,20000020,10000002]},[[1,2,3]]])");
  EXPECT_EQ(two.systems.at(30000142), (SystemEntry{"Jita", 0.44f, 0.64f, 1.0f, 20000020, 10000002}));
  EXPECT_EQ(two.edges, (std::vector<GateEdge>{{1, 2, 3}}));
  EXPECT_TRUE(two.regions.empty() && two.starfield.empty());
  EXPECT_TRUE(fails_with<MapDb>("[{},[],{},{},{},{},{},{},{},{},[],{},{},{},{},{}]",
                                {"invalid length 16, expected struct MapDb with 15 elements"}));
}

// The inner records are bare arrays without defaults, so a short one fails as well as a long one,
// and a system given as an object is refused. These messages name a tuple size instead of a
// struct, and the length is the number of elements given.
TEST(MapRecords, FixedArraysHaveExactSizes) {
  struct Case {
    std::string json;  // a MapDb
    std::string fault;
  };
  const Case cases[] = {
      {R"({"systems":{"1":["J",0,0,0,1]}})", "invalid length 5, expected a tuple of size 6"},
      {R"({"systems":{"1":["J",0,0,0,1,2,3]}})", "invalid length 7, expected a tuple of size 6"},
      {R"({"systems":{"1":{"name":"J"}}})", "invalid type: object, expected a tuple of size 6"},
      {R"({"systems":{"1":[5,0,0,0,1,2]}})", "invalid type: number, expected a string"},
      {R"({"systems":{"1":["J",0,0,0,1.5,2]}})", "invalid value: 1.5, expected an unsigned 64-bit integer"},
      {R"({"edges":[[1,2]]})", "invalid length 2, expected a tuple of size 3"},
      {R"({"edges":[[1,2,256]]})", "invalid value: 256, expected an unsigned 8-bit integer"},
      {R"({"regions":{"1":["R"]}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"region_label":{"1":[0.5]}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"starfield":[[0,0,1]]})", "invalid length 3, expected a tuple of size 4"},
      {R"({"stations":{"1":[[1,"n","d","f"]]}})", "invalid length 4, expected a tuple of size 5"},
      {R"({"con_desc":{"01":"x"}})", "invalid id key: expected an unsigned decimal integer without sign or leading zero"},
      {R"({"region_faction":{"1":-1}})", "invalid value: -1, expected an unsigned 64-bit integer"},
  };
  for (const Case& c : cases) EXPECT_TRUE(fails_with<MapDb>(c.json, {c.fault}));
  // One more than the largest 64-bit value, so the id cannot be held.
  EXPECT_TRUE(fails<MapDb>(R"({"systems":{"1":["J",0,0,0,18446744073709551616,2]}})"));
}

// The reader checks types, not sense: an edge to system 99, which is not listed, and an edge from
// 1 to itself are read as given. Of the two records for system 1 the later one wins, so its name
// is B.
TEST(MapRecords, ValuesAsTheyStand) {
  const MapDb m = read_ok<MapDb>(
      R"({"systems":{"1":["A",0.5,0.5,-0.2,10,20],"1":["B",0,0,0,11,21]},"edges":[[1,99,255],[1,1,0]],)"
      R"("starfield":[[0.1,0.2,1.5,0]],"stations":{"1":[],"2":[[60003760,"Jita IV","Navy","Caldari State","rics"]]},)"
      R"("region_polys":{"10":[[[0,0],[1,1]]]},"con_tris":{"20":[[[0,0],[1,0]],[[0,0],[1,0],[1,1],[0,1]]]},)"
      R"("region_desc":{"10":"the heart"},"region_faction":{"10":500001,"11":0}})");
  EXPECT_EQ(m.systems.size(), 1u);
  EXPECT_EQ(m.systems.at(1).name, "B");
  EXPECT_EQ(m.edges[0].kind, 255);
  EXPECT_EQ(m.starfield[0].alpha, 0);
  // An empty list still makes an entry, so at(1) finds the key.
  EXPECT_TRUE(m.stations.at(1).empty());
  EXPECT_EQ(m.stations.at(2)[0].services, "rics");
  EXPECT_EQ(m.region_polys.at(10)[0].size(), 2u);
  // The number of points is not fixed: lists of two and of four are both accepted.
  EXPECT_EQ(m.con_tris.at(20)[1].size(), 4u);
  EXPECT_EQ(m.region_desc.at(10), "the heart");
  EXPECT_EQ(m.region_faction.at(11), 0u);
}

}  // namespace
}  // namespace korva
