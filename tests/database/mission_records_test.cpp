// Missions with their chain, blitz and attribute records, pockets, ore, groups,
// units, modifiers and triggers.
#include <gtest/gtest.h>

#include <string>

#include "database/mission_records.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::fails_with;
using test::read_ok;

// Only three Attributes keys are given. Reads built on this text succeed, so the other Attributes
// fields need no key in the object form.
const std::string attributes_object = R"({"damage_dealt":["em"],"damage_to_deal":[],"recommended_ships":[]})";
// Other tests edit this text, so its exact spelling matters: with() relies on the closing brace
// being the last character, and FaultTexts searches for "level":4 without a space.
const std::string required_mission =
    R"({"id":"m1","name":"Angel Extravaganza","level":4,"part":1,"enemy_faction":"Angel Cartel","chain":{},)"
    R"("attributes":)" + attributes_object +
    R"(,"tags":["t"],"blitz":{"available":true},"pockets":[],"warnings":[]})";
// The same mission by position: eleven values, ending with warnings. Five more positions exist
// (description, notes, notes_default, subnet_report, source), and leaving them off must give the
// same result as leaving off their keys.
const std::string required_mission_array =
    R"(["m1","Angel Extravaganza",4,1,"Angel Cartel",{},)" + attributes_object +
    R"(,["t"],{"available":true},[],[]])";

// Cuts the closing brace and appends members, so {"a":1} with "b":2 becomes {"a":1,"b":2}. The
// object must end in its brace and already hold a member, or the comma would make it invalid JSON.
// Adding a key that is already there gives a duplicate, which one fault case uses on purpose.
std::string with(const std::string& object, const std::string& extra) {
  return object.substr(0, object.size() - 1) + "," + extra + "}";
}

TEST(MissionRecords, RequiredKeysOnlyGiveTheDefaults) {
  for (const std::string& json : {required_mission, required_mission_array}) {
    const Mission m = read_ok<Mission>(json);
    EXPECT_EQ(m.id, "m1");
    EXPECT_EQ(m.level, 4);
    EXPECT_EQ(m.attributes.damage_dealt, TextList{"em"});
    EXPECT_EQ(m.description, "");
    EXPECT_EQ(m.notes, "");
    EXPECT_FALSE(m.notes_default.has_value());
    // The literal pins the text itself, and the next check ties default_subnet_report() to it, so
    // changing the function alone fails here.
    EXPECT_EQ(m.subnet_report, "Analysis Unavailable");
    EXPECT_EQ(m.subnet_report, default_subnet_report());
    EXPECT_TRUE(m.source.is_null());
  }
  EXPECT_EQ(read_ok<Mission>(required_mission), read_ok<Mission>(required_mission_array));
  // The default stands in for a missing key only: an empty text that was given is kept. For the
  // optional notes_default, null counts the same as no key.
  EXPECT_EQ(read_ok<Mission>(with(required_mission, R"("subnet_report":"")")).subnet_report, "");
  EXPECT_FALSE(read_ok<Mission>(with(required_mission, R"("notes_default":null)")).notes_default.has_value());
  EXPECT_EQ(read_ok<Mission>(with(required_mission, R"("notes_default":"n","source":{"a":[1]})")).notes_default, "n");
}

TEST(MissionRecords, FaultTexts) {
  // Ten values, one short of the required eleven: the list for warnings is missing, and that
  // position has no default to fill it.
  const std::string ten = R"(["m1","A",4,1,"f",{},)" + attributes_object + R"(,[],{"available":true},[]])";
  // Drops the closing bracket of the eleven-value array and adds the last five positions, which
  // makes the full length. The 17-element case below extends this text in the same way.
  const std::string sixteen = required_mission_array.substr(0, required_mission_array.size() - 1) +
                              R"(,"d","n",null,"s",null])";
  struct Case {
    std::string json;
    std::string fault;
  };
  // Some cases hold two faults and fix which one is reported. The second level is refused as a
  // duplicate before its 256 is checked for range, and the null id is reported before the missing
  // name. Fields with a default, such as description, still refuse null.
  const Case cases[] = {
      {ten, "invalid length 10, expected struct Mission with 16 elements"},
      {sixteen.substr(0, sixteen.size() - 1) + ",1]", "invalid length 17, expected struct Mission with 16 elements"},
      {"7", "invalid type: number, expected struct Mission"},
      {"{\"id\":\"m\"}", "missing field `name`"},
      {with(required_mission, R"("level":256)"), "duplicate field `level`"},
      {R"({"id":null})", "invalid type: null, expected a string"},
      {with(required_mission, R"("description":null)"), "invalid type: null, expected a string"},
      {with(required_mission, R"("subnet_report":null)"), "invalid type: null, expected a string"},
  };
  // Giving only the text leaves the expected line at 0, so these cases don't check the place of
  // the fault.
  for (const Case& c : cases) EXPECT_TRUE(fails_with<Mission>(c.json, {c.fault}));
  EXPECT_TRUE(read_ok<Mission>(sixteen).notes == "n");
  // The nine characters of "level":4 are replaced in place. Adding a second level through with()
  // would stop at the duplicate fault and never reach the range check.
  std::string level_256 = required_mission;
  level_256.replace(level_256.find("\"level\":4"), 9, "\"level\":256");
  EXPECT_TRUE(fails_with<Mission>(level_256, {"invalid value: 256, expected an unsigned 8-bit integer"}));
}

TEST(MissionRecords, ChainBlitzAndAttributes) {
  // An empty object is a complete Chain, but the array form needs all three positions: an optional
  // value may be null there, yet its place can't be left off.
  EXPECT_EQ(read_ok<Chain>("{}"), Chain{});
  EXPECT_EQ(read_ok<Chain>("[2,null,\"v\"]").total_parts, 2u);
  EXPECT_TRUE(fails_with<Chain>("[2,null]", {"invalid length 2, expected struct Chain with 3 elements"}));
  EXPECT_TRUE(fails_with<Chain>("[]", {"invalid length 0, expected struct Chain with 3 elements"}));
  EXPECT_TRUE(fails_with<Blitz>("{\"method\":\"m\"}", {"missing field `available`"}));
  EXPECT_TRUE(fails_with<Blitz>("[true]", {"invalid length 1, expected struct Blitz with 2 elements"}));
  EXPECT_EQ(read_ok<Blitz>("[true,null]"), (Blitz{true, std::nullopt}));

  // Eight of the eleven positions are enough, while seven fail below, so only the last three can
  // be left off. The full array further down puts 7 in the last position to show that it is
  // bounty_undetermined_groups.
  const Attributes eight = read_ok<Attributes>(R"([null,"Deadspace",[],[],[],null,3,null])");
  EXPECT_EQ(eight.space_type, "Deadspace");
  EXPECT_EQ(eight.standing_penalty_pct, 3.0);
  EXPECT_TRUE(eight.ore_summary.is_null());
  EXPECT_FALSE(eight.bounty_calc_isk.has_value());
  EXPECT_FALSE(eight.bounty_undetermined_groups.has_value());
  EXPECT_EQ(read_ok<Attributes>(R"([null,null,[],[],[],null,null,5,{"v":1},6,7])").bounty_undetermined_groups, 7u);
  EXPECT_TRUE(fails_with<Attributes>(R"([null,null,[],[],[],null,null])",
                                     {"invalid length 7, expected struct Attributes with 11 elements"}));
  EXPECT_TRUE(fails_with<Attributes>(R"({"damage_dealt":[],"damage_to_deal":[]})", {"missing field `recommended_ships`"}));
}

const std::string minimal_pocket = R"({"index":3,"label":"L","tags":[],"ore":[],"groups":[]})";
const std::string modifiers = R"({"ewar":[],"auto_aggro":false})";
// An unfinished array holding the first five Group values. Each use adds the rest and the closing
// bracket, so the lengths in the faults count from five.
const std::string group_array_head = R"(["G","c","range","frig",2)";

TEST(PocketRecords, DefaultsAndArrayLengths) {
  const Pocket p = read_ok<Pocket>(minimal_pocket);
  EXPECT_EQ(p.index, 3u);
  EXPECT_TRUE(p.warp_in_km.is_null());
  EXPECT_EQ(p.notes, "");
  EXPECT_FALSE(p.notes_default.has_value());
  EXPECT_FALSE(p.faction.has_value());
  // warp_in_km holds a JSON value rather than a plain number, so the test reads its float_value
  // here and checks for null when the key is missing.
  EXPECT_EQ(read_ok<Pocket>(R"([1,"L",12.5,"n",null,"Angel Cartel",[],[],[]])").warp_in_km.float_value, 12.5);

  struct Case {
    std::string json;
    std::string fault;
  };
  // The reported length is where filling stopped, not always what was written. [1,"L"] has two
  // values, positions 3 to 6 are filled, and position 7 can't be, so it reports 6, the same as the
  // array with six written values. [1] stops at once, because position 2 has no default.
  const Case cases[] = {
      // Positions 3 to 6 have defaults, but 7 to 9 after them do not.
      {R"([1,"L",null,"",null,null])", "invalid length 6, expected struct Pocket with 9 elements"},
      {R"([1,"L"])", "invalid length 6, expected struct Pocket with 9 elements"},
      {R"([1])", "invalid length 1, expected struct Pocket with 9 elements"},
      {"\"p\"", "invalid type: string, expected struct Pocket"},
      {R"({"index":1,"label":"L","tags":[],"ore":[]})", "missing field `groups`"},
  };
  for (const Case& c : cases) EXPECT_TRUE(fails_with<Pocket>(c.json, {c.fault}));

  // range_km is text, so the distance is given in quotes. Position 3 can be null but not left off,
  // which is why two values are refused with length 2.
  EXPECT_EQ(read_ok<Ore>(R"(["Veldspar",3,null,"15"])").range_km, "15");
  EXPECT_TRUE(fails_with<Ore>(R"(["Veldspar",3])", {"invalid length 2, expected struct Ore with 4 elements"}));
}

TEST(PocketRecords, GroupsUnitsModifiersAndTriggers) {
  const Group g = read_ok<Group>(group_array_head + R"(,null,null,null,null,[],)" + modifiers + ",[]]");
  EXPECT_EQ(g.count_mode, "range");
  EXPECT_EQ(g.count, 2u);
  EXPECT_FALSE(g.count_max.has_value());
  // Seven values are written, but positions 8 and 9 have defaults, so the count stops at 9, before
  // the list in position 10. The next case gives eleven and lacks only the last list.
  EXPECT_TRUE(fails_with<Group>(group_array_head + R"(,null,null])",
                                {"invalid length 9, expected struct Group with 12 elements"}));
  EXPECT_TRUE(fails_with<Group>(group_array_head + R"(,null,null,null,null,[],)" + modifiers + "]",
                                {"invalid length 11, expected struct Group with 12 elements"}));

  // The last three positions of a Unit can be left off. The second must be written, even as null,
  // so a name alone is refused below.
  const Unit two = read_ok<Unit>(R"(["Angel Viper",null])");
  EXPECT_EQ(two, (Unit{"Angel Viper", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(read_ok<Unit>(R"(["u",2,100,587,"Frigate"])").type_id, 587u);
  EXPECT_TRUE(fails_with<Unit>(R"(["Angel Viper"])", {"invalid length 1, expected struct Unit with 5 elements"}));
  EXPECT_TRUE(fails_with<Unit>(R"({"qty":1})", {"missing field `name`"}));

  EXPECT_FALSE(read_ok<Modifiers>(modifiers).trigger.has_value());
  EXPECT_FALSE(read_ok<Modifiers>(R"({"ewar":[],"trigger":null,"auto_aggro":true})").trigger.has_value());
  // The trigger inside the array is itself in array form, so the two forms apply at each level of
  // nesting.
  EXPECT_EQ(read_ok<Modifiers>(R"([["web"],["on_death",null,null],null,true,null])").trigger->kind, "on_death");
  // An empty object is not the same as null: it is read as a Trigger and fails on its own required
  // key.
  EXPECT_TRUE(fails_with<Modifiers>(R"({"ewar":[],"trigger":{},"auto_aggro":true})", {"missing field `kind`"}));
  EXPECT_TRUE(fails_with<Modifiers>(R"([[],null,null,true])", {"invalid length 4, expected struct Modifiers with 5 elements"}));
  EXPECT_TRUE(fails_with<Modifiers>(R"({"ewar":[]})", {"missing field `auto_aggro`"}));
  EXPECT_TRUE(fails_with<Trigger>(R"(["k",null])", {"invalid length 2, expected struct Trigger with 3 elements"}));
  EXPECT_TRUE(fails_with<Trigger>("5", {"invalid type: number, expected struct Trigger"}));
}

}  // namespace
}  // namespace korva
