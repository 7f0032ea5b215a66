// The database document as a whole: its 16 sections in object and array form.
#include <gtest/gtest.h>

#include <string>

#include "database/db.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::Expected;
using test::fails_with;

// The direct checks look into nested members too, so the result does not rest on the equality
// operator alone.
bool all_empty(const Db& db) {
  return db == Db{} && db.missions.empty() && db.map.systems.empty() && db.mining.families.empty() &&
         db.pi.planets.empty();
}

// A failed read is reported here without ending the test, and the caller goes on with an empty Db.
// That empty value would satisfy all_empty, so the expectation in this function is what catches
// the failure.
Db read_db_ok(std::string_view json) {
  ReadResult<Db> r = read_db(json);
  EXPECT_TRUE(r.ok()) << r.fault.text << " at " << r.fault.line << ":" << r.fault.column;
  return r.ok() ? std::move(*r.value) : Db{};
}

// One empty value per section, in declaration order.
const char* const empty_sections[16] = {"[]", "{}", "{}", "[[],[],[]]", "[]", "[]", "[{},{}]", "[]",
                                        "{}", "{}", "{}", "{}", "[]",        "{}", "[]", "{}"};
// Index i names the section whose empty value is empty_sections[i], and it is also the section's
// place in the array form. The two tables must change together.
const char* const section_keys[16] = {"missions", "enemies", "factions",     "mining", "industry", "history",
                                      "pi",       "lore",    "types",        "races",  "bloodlines", "npc_factions",
                                      "map",      "hull_icons", "ticker",    "planet_desc"};

TEST(DbDocument, EmptyFormsGiveEmptySections) {
  // Absent sections stay empty in both forms. Unknown keys are skipped with whatever they hold,
  // and keys are case-sensitive: "Missions" is unknown, so its 5 raises no type fault.
  for (const char* json : {"{}", "[]", " \n{ }\n ", "{\"extra\":[1,{\"x\":null}],\"Missions\":5,\"\":null}"}) {
    EXPECT_TRUE(all_empty(read_db_ok(json))) << json;
  }
  std::string sixteen = "[";
  std::string object = "{";
  for (int i = 0; i < 16; ++i) {
    sixteen += std::string(i ? "," : "") + empty_sections[i];
    object += std::string(i ? "," : "") + "\"" + section_keys[i] + "\":" + empty_sections[i];
  }
  // The closing bracket is added only here, so the same text can take a seventeenth element below
  // and show that a longer array is refused.
  EXPECT_TRUE(all_empty(read_db_ok(sixteen + "]")));
  EXPECT_TRUE(all_empty(read_db_ok(object + "}")));
  EXPECT_TRUE(fails_with<Db>(sixteen + ",[]]", {"invalid length 17, expected struct Db with 16 elements"}));
}

TEST(DbDocument, ArrayFormReadsSectionsInDeclarationOrder) {
  // A short array fills the sections from the front: missions, enemies and factions are read and
  // the rest stay empty.
  const Db three = read_db_ok("[[],{\"Guristas\":\"pirates\"},{\"Amarr Empire\":\"empire\"}]");
  EXPECT_EQ(three.enemies.at("Guristas"), "pirates");
  EXPECT_EQ(three.factions.at("Amarr Empire"), "empire");
  EXPECT_TRUE(three.ticker.empty());

  std::string sixteen = "[";
  // Indexes 0 to 13 are filled with empty values, which puts the two real ones at 14, ticker, and
  // 15, planet_desc.
  for (int i = 0; i < 14; ++i) sixteen += std::string(empty_sections[i]) + ",";
  sixteen += "[\"line one\",\"line two\"],{\"Barren\":\"rock\"}]";
  const Db full = read_db_ok(sixteen);
  EXPECT_EQ(full.ticker, (TextList{"line one", "line two"}));
  EXPECT_EQ(full.planet_desc.at("Barren"), "rock");
}

TEST(DbDocument, NullSectionsAndOtherDocumentsAreRejected) {
  for (int i = 0; i < 16; ++i) {
    const std::string json = std::string("{\"") + section_keys[i] + "\":null}";
    const ReadResult<Db> r = read_db(json);
    EXPECT_FALSE(r.ok()) << json;
    // Searching from position 0 and expecting 0 tests for a prefix; the rest of the message
    // differs with the type of the section.
    EXPECT_EQ(r.fault.text.rfind("invalid type: null, expected ", 0), 0u) << r.fault.text;
  }
  // The position is that of the value and not of its key: null starts at column 11 here, after the
  // brace, the quoted key and the colon.
  EXPECT_TRUE(fails_with<Db>("{\"mining\":null}", {"invalid type: null, expected struct MiningDb", 1, 11}));
  EXPECT_TRUE(fails_with<Db>("{\"map\":null}", {"invalid type: null, expected struct MapDb", 1, 8}));
  EXPECT_TRUE(fails_with<Db>("[null]", {"invalid type: null, expected a sequence", 1, 2}));

  // A UTF-8 byte order mark is not skipped, so it fails at the first column. A repeated key is
  // refused even when both values are empty, and the fault points at the second key.
  const struct {
    const char* json;
    Expected fault;
  } cases[] = {
      {"null", {"invalid type: null, expected struct Db", 1, 1}},
      {"3", {"invalid type: number, expected struct Db", 1, 1}},
      {"\"db\"", {"invalid type: string, expected struct Db", 1, 1}},
      {"\xEF\xBB\xBF{}", {"expected value", 1, 1}},
      {"{} []", {"trailing characters", 1, 4}},
      {"{\"missions\":[],\n \"missions\":[]}", {"duplicate field `missions`", 2, 2}},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with<Db>(c.json, c.fault));
}

}  // namespace
}  // namespace korva
