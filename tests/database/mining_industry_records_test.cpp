// The mining, industry and planetary-industry sections.
#include <gtest/gtest.h>

#include <string>

#include "database/db.h"
#include "read_helpers.h"

namespace korva {
namespace {

using test::fails;
using test::fails_with;
using test::read_ok;

// The members that follow name and slug, without an opening or closing brace, so that a test can
// put other keys in front. One test cuts this text before portion and replaces the portion member
// by its exact spelling, so a change here must keep both working.
const std::string family_tail = R"("desc":"d","space":["hs"],"sec_ceiling":-1,"volume":16,"portion":100,"minerals":[],"grades":[])";

// Leaving out regions is an error in the object and in the array form, while the industry section
// further down reads from an empty object.
TEST(MiningRecords, SectionAndFamilies) {
  EXPECT_EQ(read_ok<MiningDb>(R"({"minerals":[],"families":[],"regions":[]})"), MiningDb{});
  EXPECT_EQ(read_ok<MiningDb>("[[],[],[]]"), MiningDb{});
  EXPECT_TRUE(fails_with<MiningDb>("[[],[]]", {"invalid length 2, expected struct MiningDb with 3 elements"}));
  EXPECT_TRUE(fails_with<MiningDb>(R"({"minerals":[],"families":[]})", {"missing field `regions`"}));
  EXPECT_TRUE(fails_with<Db>(R"({"mining":null})", {"invalid type: null, expected struct MiningDb"}));

  const OreFamily f = read_ok<OreFamily>(R"({"name":"Veldspar","slug":"veldspar",)" + family_tail + "}");
  EXPECT_EQ(f.kind, "");
  EXPECT_FALSE(f.border.has_value());
  EXPECT_EQ(f.volume, 16.0);
  EXPECT_EQ(f.sec_ceiling, -1.0);
  // A null border counts as absent. kind has a default too, but it is a plain text, so the table
  // below expects a null there to fail.
  EXPECT_FALSE(read_ok<OreFamily>(R"({"name":"V","slug":"v","border":null,)" + family_tail + "}").border.has_value());

  const std::string eleven = R"(["V","v","",null,"d",[],0.5,0.1,100,[],[]])";
  EXPECT_TRUE(read_ok<OreFamily>(eleven).kind.empty());
  struct Case {
    std::string json;
    std::string fault;
  };
  // Two elements give length 4 because kind and border may be missing, which makes desc at index 4
  // the first required one. The last case cuts the shared text before portion and adds the
  // remaining keys again, so that portion alone is missing.
  const Case cases[] = {
      {R"({"name":"V","slug":"v","kind":null,)" + family_tail + "}", "invalid type: null, expected a string"},
      {R"({"name":"V","slug":"v","border":"red","border":"red",)" + family_tail + "}", "duplicate field `border`"},
      {R"(["V","v","",null,"d",[],0.5,0.1,100,[]])", "invalid length 10, expected struct OreFamily with 11 elements"},
      {R"(["V","v"])", "invalid length 4, expected struct OreFamily with 11 elements"},
      {R"(["V","v","",null,"d",[],0.5,0.1,100,[],[],1])", "invalid length 12, expected struct OreFamily with 11 elements"},
      {R"({"name":"V","slug":"v",)" + family_tail.substr(0, family_tail.find(",\"portion\"")) +
           R"(,"minerals":[],"grades":[]})",
       "missing field `portion`"},
  };
  for (const Case& c : cases) EXPECT_TRUE(fails_with<OreFamily>(c.json, {c.fault}));
  for (const char* portion : {"1.5", "-1", "1e2"}) {
    std::string json = R"({"name":"V","slug":"v",)" + family_tail + "}";
    // 13 is the length of "portion":100 with its quotes, so the member is replaced whole. 1e2
    // equals 100 but is refused, because an integer field takes no exponent.
    json.replace(json.find("\"portion\":100"), 13, std::string("\"portion\":") + portion);
    EXPECT_TRUE(fails<OreFamily>(json)) << portion;
  }
}

// Grades sit in slots, and null marks an empty one. Empty slots are kept, so Dense stays at index
// 2 of five and a grade's position keeps its meaning.
TEST(MiningRecords, GradesYieldsAndRegions) {
  const auto grades = read_ok<std::vector<std::optional<OreGrade>>>(
      R"([null,null,{"name":"Dense","type_id":17471,"yield":{"Tritanium":400,"Tritanium":415}},null,null])");
  ASSERT_EQ(grades.size(), 5u);
  EXPECT_TRUE(grades[2].has_value());
  // yield is a map with text keys, so the repeated Tritanium takes the later 415 and is no error.
  EXPECT_EQ(grades[2]->yield.at("Tritanium"), 415u);
  EXPECT_FALSE(grades[0] || grades[1] || grades[3] || grades[4]);
  EXPECT_TRUE(read_ok<std::vector<std::optional<OreGrade>>>("[]").empty());
  EXPECT_TRUE(fails<std::vector<std::optional<OreGrade>>>("[3]"));

  // desc is the only element that may be dropped. The yield must be an object: an empty array does
  // not pass for an empty map.
  EXPECT_FALSE(read_ok<OreGrade>(R"(["V",1,{}])").desc.has_value());
  EXPECT_EQ(read_ok<OreGrade>(R"(["V",1,{},"own"])").desc, "own");
  EXPECT_TRUE(fails_with<OreGrade>(R"(["V",1])", {"invalid length 2, expected struct OreGrade with 4 elements"}));
  EXPECT_TRUE(fails_with<OreGrade>(R"(["V",1,[]])", {"invalid type: array, expected a map"}));

  // The class here is the text "null", not a JSON null. Both forms give the same record, and the
  // two lists at the end default to empty.
  EXPECT_EQ(read_ok<RegionInfo>(R"({"name":"Delve","class":"null"})"), read_ok<RegionInfo>(R"(["Delve","null"])"));
  EXPECT_TRUE(read_ok<RegionInfo>(R"(["Delve","null"])").sec_deciles.empty());
  EXPECT_EQ(read_ok<RegionInfo>(R"(["D","c",[true,false],[4294967295]])").sys_at[0], 4294967295u);
  EXPECT_TRUE(fails<RegionInfo>(R"(["D","c",[1]])"));
  EXPECT_TRUE(fails<RegionInfo>(R"(["D","c",[],[4294967296]])"));
}

TEST(IndustryRecords, ItemsAndMaterials) {
  EXPECT_EQ(read_ok<IndustryDb>("{}"), IndustryDb{});
  EXPECT_EQ(read_ok<IndustryDb>("[]"), IndustryDb{});
  EXPECT_TRUE(fails_with<Db>(R"({"industry":null})", {"invalid type: null, expected struct IndustryDb"}));

  const IndustryItem item = read_ok<IndustryItem>(R"({"class":"Ships","type":"Frigate","subtype":"T1"})");
  EXPECT_EQ(item.bp, "");
  EXPECT_EQ(item.bp_id, 0u);
  EXPECT_EQ(item.product_id, 0u);
  EXPECT_TRUE(item.materials.empty());
  // bp may be missing from an object, but in an array it is the first element and has to be there
  // for the next ones to land in their places. The last three may be dropped.
  EXPECT_EQ(read_ok<IndustryItem>(R"(["bp","Ships","Frigate","T1"])").class_, "Ships");
  EXPECT_TRUE(fails_with<IndustryItem>(R"({"class":"Ships","type":"Frigate"})", {"missing field `subtype`"}));
  EXPECT_TRUE(fails_with<IndustryItem>(R"(["bp","Ships","Frigate"])",
                                       {"invalid length 3, expected struct IndustryItem with 7 elements"}));
  EXPECT_TRUE(fails_with<IndustryItem>(R"(["bp","c","t","s",1,2,[],3])",
                                       {"invalid length 8, expected struct IndustryItem with 7 elements"}));

  // Units per run: a key of the object form only; documents without it make one unit a run.
  EXPECT_EQ(item.units_per_run, 1u);
  EXPECT_EQ(read_ok<IndustryItem>(R"(["bp","c","t","s",1,2,[]])").units_per_run, 1u);
  const IndustryItem charges =
      read_ok<IndustryItem>(R"({"class":"Charges","type":"t","subtype":"s","units_per_run":100,"product_id":222})");
  EXPECT_EQ(charges.units_per_run, 100u);
  // Writing has to keep units_per_run: without the key, reading would give 1 and not the 100 set
  // above.
  EXPECT_EQ(read_ok<IndustryItem>(write_json_document(charges)), charges);
  EXPECT_TRUE(fails_with<IndustryItem>(R"({"class":"c","type":"t","subtype":"s","units_per_run":1,"units_per_run":2})",
                                       {"duplicate field `units_per_run`"}));
  // Only leaving the key out gives the default of 1; null is refused like a negative number or a
  // fraction.
  for (const char* bad : {R"({"class":"c","type":"t","subtype":"s","units_per_run":-1})",
                          R"({"class":"c","type":"t","subtype":"s","units_per_run":2.5})",
                          R"({"class":"c","type":"t","subtype":"s","units_per_run":null})"})
    EXPECT_TRUE(fails<IndustryItem>(bad)) << bad;

  EXPECT_EQ(read_ok<Material>(R"([34,1000,"standard"])"), (Material{34, 1000, "standard"}));
  EXPECT_TRUE(fails<Material>(R"([34,-1,"standard"])"));
  EXPECT_TRUE(fails<Material>(R"([34,2.5,"standard"])"));
  EXPECT_TRUE(fails_with<Material>(R"({"type_id":34,"qty":1})", {"missing field `kind`"}));
}

// The section may be absent from the database and is then empty, but once it is given it needs
// both commodities and planets.
TEST(IndustryRecords, PlanetaryCommoditiesAndPlanets) {
  EXPECT_TRUE(fails_with<PiDb>(R"({"commodities":{}})", {"missing field `planets`"}));
  EXPECT_TRUE(fails_with<PiDb>(R"([{}])", {"invalid length 1, expected struct PiDb with 2 elements"}));
  EXPECT_EQ(read_ok<Db>("{}").pi, PiDb{});

  const PiDb pi = read_ok<PiDb>(
      R"({"commodities":{"2393":[1,1800,20,[[2268,3000]]],"2393":{"tier":2},"9828":[0]},)"
      R"("planets":{"Temperate":[2268],"Barren":[2267,2268],"Gas":[]}})");
  EXPECT_EQ(pi.commodities.size(), 2u);
  EXPECT_EQ(pi.commodities.at(2393).tier, 2);  // the later one, without the earlier inputs
  EXPECT_TRUE(pi.commodities.at(2393).inputs.empty());
  // The tier alone is enough, and the fields after it take their defaults, so [0] equals a default
  // record.
  EXPECT_EQ(pi.commodities.at(9828), PiCommodity{});
  // Planets are kept in name order, not in document order: Temperate comes first in the text and
  // last here.
  std::string order;
  for (const auto& [name, ids] : pi.planets) order += name + " ";
  EXPECT_EQ(order, "Barren Gas Temperate ");
  EXPECT_EQ(read_ok<PiCommodity>("[7]").tier, 7);

  // The rows cover ids with a leading zero or a sign, a tier above 255, a missing tier, text in
  // the place of an id, an array in the place of a map, and an amount of 4294967296, one more than
  // 32 bits hold.
  const char* rejected[] = {
      R"({"commodities":{"02393":[1]},"planets":{}})",
      R"({"commodities":{"-2393":[1]},"planets":{}})",
      R"({"commodities":{"1":[256]},"planets":{}})",
      R"({"commodities":{"1":{"cycle":5}},"planets":{}})",
      R"({"commodities":{},"planets":{"Gas":["x"]}})",
      R"({"commodities":{},"planets":[]})",
      R"({"commodities":{"1":{"tier":0,"inputs":[{"type_id":1,"qty":4294967296}]}},"planets":{}})",
  };
  for (const char* json : rejected) EXPECT_TRUE(fails<PiDb>(json)) << json;
  EXPECT_TRUE(fails_with<PiCommodity>(R"({"cycle":5})", {"missing field `tier`"}));
  EXPECT_EQ(read_ok<PiCommodity>("[255]").tier, 255);
  EXPECT_EQ(read_ok<PiInput>("[2268,3000]"), (PiInput{2268, 3000}));
}

}  // namespace
}  // namespace korva
