// History ages and entries, lore entities, item types, named descriptions and the
// look-ups by type id.
#include <gtest/gtest.h>

#include <string>

#include "database/db.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::fails;
using test::fails_with;
using test::read_ok;

// A record reads from an object by key or from an array by position. In both forms a field with a
// default may be left out, while a required one may not: here intro is optional, but entries must
// be present even if it is empty.
TEST(HistoryRecords, AgesAndEntries) {
  const HistoryAge age = read_ok<HistoryAge>(R"({"age":"New Eden","time":"AD 21000","entries":[]})");
  EXPECT_FALSE(age.intro.has_value());
  EXPECT_TRUE(age.entries.empty());
  EXPECT_TRUE(fails_with<HistoryAge>(R"({"age":"A","time":"t"})", {"missing field `entries`"}));
  EXPECT_TRUE(fails_with<HistoryAge>(R"(["A","t",null])", {"invalid length 3, expected struct HistoryAge with 4 elements"}));
  EXPECT_FALSE(read_ok<HistoryAge>(R"(["A","t",null,[]])").intro.has_value());

  const HistoryEntry e = read_ok<HistoryEntry>(R"({"date":"YC 105","text":"body"})");
  EXPECT_EQ(e, (HistoryEntry{"YC 105", std::nullopt, "", "body", "", {}, {}}));
  EXPECT_EQ(read_ok<HistoryEntry>(R"(["d",null,"t","x"])").text, "x");
  EXPECT_EQ(read_ok<HistoryEntry>(R"(["d",1,"t","x","s",["e"],["w"]])").themes, TextList{"w"});
  EXPECT_TRUE(fails_with<HistoryEntry>(R"(["d",null,"t"])", {"invalid length 3, expected struct HistoryEntry with 7 elements"}));
  // One element is given, yet the message says 3: the number is the index of the first required
  // element that is missing. Elements 1 and 2 have defaults and are passed over, while text at
  // index 3 has none.
  EXPECT_TRUE(fails_with<HistoryEntry>(R"(["d"])", {"invalid length 3, expected struct HistoryEntry with 7 elements"}));
  EXPECT_TRUE(fails_with<HistoryEntry>(R"(["d",1,"t","x","s",[],[],1])",
                                       {"invalid length 8, expected struct HistoryEntry with 7 elements"}));
  struct Year {
    const char* json;
    bool ok;
  };
  // The year is an unsigned 16-bit number, so 65535 is the last that fits; null passes because the
  // field is optional.
  const Year years[] = {{"0", true}, {"65535", true}, {"null", true}, {"65536", false}, {"-1", false}, {"1.5", false}};
  for (const Year& y : years) {
    const std::string json = std::string(R"({"date":"d","text":"x","year":)") + y.json + "}";
    EXPECT_EQ(read_json_document<HistoryEntry>(json).ok(), y.ok) << y.json;
  }
  // A default covers an absent key, not a null: title may be missing, but must be a string when it
  // is given.
  EXPECT_TRUE(fails<HistoryEntry>(R"({"date":"d","text":"x","title":null})"));
}

TEST(HistoryRecords, LoreEntities) {
  const LoreEntity two = read_ok<LoreEntity>(R"(["Amarr Empire","faction"])");
  EXPECT_EQ(two, (LoreEntity{"Amarr Empire", "faction", "", "", std::nullopt}));
  // col takes exactly three values of 0 to 255, so two, four or a 256 fail instead of being
  // padded, cut or wrapped.
  const LoreEntity red = read_ok<LoreEntity>(R"({"name":"n","kind":"k","col":[255,0,0]})");
  EXPECT_EQ(red.col, (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_FALSE(read_ok<LoreEntity>(R"({"name":"n","kind":"k","col":null})").col.has_value());
  EXPECT_TRUE(fails_with<LoreEntity>(R"(["n"])", {"invalid length 1, expected struct LoreEntity with 5 elements"}));
  EXPECT_TRUE(fails_with<LoreEntity>(R"({"name":"n","kind":"k","col":[255,0]})",
                                     {"invalid length 2, expected an array of length 3"}));
  EXPECT_TRUE(fails_with<LoreEntity>(R"({"name":"n","kind":"k","col":[1,2,3,4]})",
                                     {"invalid length 4, expected an array of length 3"}));
  EXPECT_TRUE(fails_with<LoreEntity>(R"({"name":"n","kind":"k","col":{"r":1}})",
                                     {"invalid type: object, expected an array of length 3"}));
  EXPECT_TRUE(fails<LoreEntity>(R"({"name":"n","kind":"k","col":[256,0,0]})"));
  EXPECT_TRUE(read_ok<Db>(R"({"lore":[]})").lore.empty());
}

TEST(TypeRecords, TypesAndNamedDescriptions) {
  // Entry 37 stands twice: the later record replaces the earlier one whole, so the name "a" is
  // gone and not merged with "later".
  const TypeMap types = read_ok<TypeMap>(
      R"({"34":["Tritanium"],"35":{},"36":{"name":"Mexallon","desc":"x","group":18},"37":{"n":"a"},"37":{"d":"later"}})");
  EXPECT_EQ(types.at(34), (TypeInfo{"Tritanium", "", 0}));
  EXPECT_EQ(types.at(35), TypeInfo{});
  EXPECT_EQ(types.at(36), TypeInfo{});  // full-word keys are not the record's
  EXPECT_EQ(types.at(37), (TypeInfo{"", "later", 0}));
  // A repeated id is accepted between entries, but a repeated field inside one record is an error.
  const char* rejected[] = {R"({"034":{}})", R"({"+34":{}})", R"({"3.4":{}})", R"({"34":{"n":"a","n":"b"}})",
                            R"({"34":["a","b",1,2]})", R"({"34":[null]})", R"({"34":{"g":-1}})", R"([])"};
  for (const char* json : rejected) EXPECT_TRUE(fails<TypeMap>(json)) << json;
  EXPECT_TRUE(fails_with<TypeMap>(R"({"34":{"n":"a","n":"b"}})", {"duplicate field `n`"}));

  // These keys are plain text, so "07" is kept as written and differs from "7", and the empty key
  // is allowed.
  const NamedDescMap races = read_ok<NamedDescMap>(R"({"1":{"n":"Caldari","race":"x"},"07":["Gallente"],"":{}})");
  EXPECT_EQ(races.at("1").race, "x");
  EXPECT_EQ(races.at("07").n, "Gallente");
  EXPECT_EQ(races.count("7"), 0u);
  EXPECT_EQ(races.count(""), 1u);
}

TEST(TypeRecords, LookupsViewTheStoredTexts) {
  const TypeMap types = read_ok<TypeMap>(R"({"34":{"n":"Tritanium","d":"Bulk metal.","g":18}})");
  EXPECT_EQ(lookup_type_name(types, 34), "Tritanium");
  EXPECT_EQ(lookup_type_desc(types, 34), "Bulk metal.");
  // Equal data pointers prove that the view points into the map's own string, so the map must
  // outlive it.
  EXPECT_EQ(lookup_type_name(types, 34).data(), types.at(34).n.data());  // not a copy
  // An unknown id gives an empty text, the same as a record without one.
  EXPECT_EQ(lookup_type_name(types, 35), "");
  EXPECT_EQ(lookup_type_desc(types, 35), "");
  EXPECT_EQ(lookup_type_name(TypeMap{}, 34), "");
}

}  // namespace
}  // namespace korva
