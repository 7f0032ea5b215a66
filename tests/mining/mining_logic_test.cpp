// The MINING tab's rules: offered filter choices, repairs, tile rows and lit tests,
// the detail's names, yields and the price of a cubic metre.
#include <gtest/gtest.h>

#include "support/fake_measure.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_predicates.h"
#include "views/mining/mining_state.h"

namespace korva {
namespace {

// Checks the mining rules on small hand-built data, without drawing a frame or loading the data
// pack. The builders make grades and families, and sample() joins them into the database most
// tests start from. Some rules take that database with the filter values as arguments, while
// others read or change the MiningState reached through mining_part(app). Expected results name
// families by index and grades by slot, so the order inside sample() matters to many tests. Tests
// share no state, since the data is built anew inside them.
OreGrade grade(std::string name, std::uint64_t type_id, std::vector<std::pair<std::string, std::uint64_t>> yield,
               std::optional<std::string> desc = std::nullopt) {
  OreGrade g;
  g.name = std::move(name);
  g.type_id = type_id;
  for (auto& [m, q] : yield) g.yield[m] = q;
  g.desc = std::move(desc);
  return g;
}

// The slug is the name unchanged, capitals included, and grades and description keep their
// defaults. A test that depends on a realistic slug or on a description must set it afterwards.
OreFamily family(std::string name, std::string kind, TextList space, TextList minerals) {
  OreFamily f;
  f.name = std::move(name);
  f.slug = f.name;
  f.kind = std::move(kind);
  f.space = std::move(space);
  f.minerals = std::move(minerals);
  return f;
}

// Indices are relied on throughout: 0 Veldspar, 1 Scordite, 2 Ice, 3 Bare. Ice leaves slot 0
// empty, so its grades sit in slots 1 and 2. It lists Pyerite as a family although Clear Icicle
// yields none, which lets the tests tell a family match from a grade match. Append new families at
// the end, or the indices below shift.
MiningDb sample() {
  MiningDb db;
  db.minerals = {"Tritanium", "Pyerite", "Helium Isotopes"};
  db.families.push_back(family("Veldspar", "ore", {"hs", "ls"}, {"Tritanium"}));
  db.families.push_back(family("Scordite", "ore", {"ls"}, {"Tritanium", "Pyerite"}));
  OreFamily ice = family("Ice", "ice", {"ns"}, {"Helium Isotopes", "Pyerite"});
  ice.grades = {std::nullopt, grade("Clear Icicle", 7, {{"Helium Isotopes", 300}}),
                grade("Glaze", 8, {{"Pyerite", 10}})};
  db.families.push_back(ice);
  db.families.push_back(family("Bare", "ore", {}, {}));
  return db;
}

TEST(OreFamilyMatches, SecurityAndMineral) {
  const MiningDb db = sample();
  const std::optional<std::string> any;
  struct Case {
    std::size_t family;
    std::uint8_t space;
    std::optional<std::string> mineral;
    bool matches;
  };
  // The class numbers stand for codes in the family's space list: 0 is "hs", 1 is "ls" and 2 is
  // "ns", while 5 is the "-" choice that lets any class pass. Both filters must pass together:
  // Veldspar is found in class 1 but has no Pyerite, so that pair fails.
  const Case cases[] = {
      {0, 5, any, true},
      {0, 0, any, true},                        // "hs"
      {0, 2, any, false},                       // no "ns"
      {0, 1, std::string("Tritanium"), true},
      {0, 1, std::string("Pyerite"), false},
      {0, 5, std::string("tritanium"), false},  // byte for byte
      {3, 5, any, true},                        // empty space and minerals pass only with "-"
      {3, 0, any, false},
      {3, 5, std::string("Tritanium"), false},
      {2, 2, std::string("Helium Isotopes"), true},
      {2, 9, any, true},                        // out of range counts as any
  };
  for (const Case& c : cases)
    EXPECT_EQ(ore_family_matches(db.families[c.family], c.space, c.mineral), c.matches)
        << db.families[c.family].name << " " << int(c.space) << " " << c.mineral.value_or("-");

  App app;
  mining_part(app).mining = db;
  // Class 2 passes through Ice alone, and no sample family lists the code for class 3.
  EXPECT_TRUE(any_ore_family_matches(mining_part(app), 2));
  EXPECT_FALSE(any_ore_family_matches(mining_part(app), 3));
  // Pyerite is listed by Scordite ("ls") and Ice ("ns"). High-sec therefore has a family but none
  // with this mineral, and the answer for class 0 turns false while class 1 stays true.
  mining_part(app).mineral = "Pyerite";
  EXPECT_FALSE(any_ore_family_matches(mining_part(app), 0));  // the mineral filter counts too
  EXPECT_TRUE(any_ore_family_matches(mining_part(app), 1));
  EXPECT_FALSE(any_ore_family_matches(MiningState{}, 5));  // no family at all
}

TEST(MiningChoices, FollowTheOtherFilter) {
  const MiningDb db = sample();
  // The "any" class 5 leads the list, then come the classes that some family has, in ascending
  // order. Classes 3 and 4 are missing because no sample family is found there.
  EXPECT_EQ(mining_space_choices(db, std::nullopt), (std::vector<std::uint8_t>{5, 0, 1, 2}));
  EXPECT_EQ(mining_space_choices(db, std::string("Pyerite")), (std::vector<std::uint8_t>{5, 1, 2}));
  EXPECT_EQ(mining_space_choices(db, std::string("tritanium")), (std::vector<std::uint8_t>{5}));  // case-sensitive
  EXPECT_EQ(mining_mineral_choices(db, 5), (TextList{"Tritanium", "Pyerite", "Helium Isotopes"}));
  // Only Veldspar is high-sec, so its single mineral is all that is offered. With class 5 above,
  // the whole list comes in the order of the database's minerals.
  EXPECT_EQ(mining_mineral_choices(db, 0), (TextList{"Tritanium"}));
  EXPECT_EQ(mining_mineral_choices(db, 4), TextList{});
  // An empty database still offers class 5, so the security filter has a choice left, while the
  // mineral list is simply empty.
  EXPECT_EQ(mining_space_choices(MiningDb{}, std::nullopt), (std::vector<std::uint8_t>{5}));
  EXPECT_EQ(mining_mineral_choices(MiningDb{}, 5), TextList{});
}

TEST(MiningChoices, RepairResetsClassThenMineral) {
  struct Case {
    std::uint8_t space;
    std::optional<std::string> mineral;
    std::uint8_t space_after;
    std::optional<std::string> mineral_after;
  };
  // The order of the two repairs shows in the {2, "Gold"} row. No null-sec family has Gold, so the
  // class falls back to 5; Gold still matches nothing there, so it is cleared as well. Class 2 is
  // not restored, although it would be valid without a mineral.
  const Case cases[] = {
      {4, std::nullopt, 5, std::nullopt},                   // no family in Pochven
      {0, std::string("Pyerite"), 5, std::string("Pyerite")},  // no high-sec Pyerite: class goes, mineral stays
      {1, std::string("Pyerite"), 1, std::string("Pyerite")},
      {2, std::string("Gold"), 5, std::nullopt},            // unknown mineral: class reset, then mineral cleared
      {5, std::string("Gold"), 5, std::nullopt},
      {9, std::nullopt, 5, std::nullopt},                   // out of range
  };
  for (const Case& c : cases) {
    App app;
    mining_part(app).mining = sample();
    mining_part(app).space = c.space;
    mining_part(app).mineral = c.mineral;
    repair_mining_filters(mining_part(app));
    EXPECT_EQ(mining_part(app).space, c.space_after) << int(c.space);
    EXPECT_EQ(mining_part(app).mineral, c.mineral_after) << int(c.space);
  }
}

TEST(OreGrades, RepairPicksFirstPresentSlot) {
  OreFamily f;
  f.grades = {std::nullopt, grade("G1", 1, {}), grade("G2", 2, {})};
  OreFamily late;
  late.grades = {std::nullopt, std::nullopt, std::nullopt, grade("G3", 3, {}), grade("G4", 4, {})};
  OreFamily none;
  none.grades = {std::nullopt, std::nullopt};
  struct Case {
    const OreFamily* family;
    std::size_t selected;
    std::size_t expected;
  };
  // A slot that holds a grade is kept, and an empty or out-of-range one moves to the first slot
  // that is filled: 7 becomes 1 in f, and 1 becomes 3 in late. A family with no grade at all
  // leaves the number as it was, even 6 in a list of two, so callers still have to look the grade
  // up with a null check.
  const Case cases[] = {{&f, 0, 1}, {&f, 2, 2}, {&f, 7, 1}, {&late, 1, 3}, {&late, 4, 4}, {&none, 1, 1},
                        {&none, 6, 6}};
  for (const Case& c : cases) EXPECT_EQ(repair_grade(*c.family, c.selected), c.expected) << c.selected;
  // An empty slot and an index past the end both give a null pointer.
  EXPECT_EQ(grade_at(none, 1), nullptr);
  EXPECT_EQ(grade_at(f, 9), nullptr);
  EXPECT_EQ(grade_at(f, 2)->name, "G2");
}

TEST(OreTiles, RowSizes) {
  // The expected rows agree with a row length of a third of the count, rounded up: 10 tiles give
  // 4, 4 and what is left, 2. Fewer than three tiles give fewer rows, not empty ones.
  const std::pair<std::size_t, std::vector<std::size_t>> asteroids[] = {
      {0, {}}, {1, {1}}, {2, {1, 1}}, {3, {1, 1, 1}}, {7, {3, 3, 1}}, {10, {4, 4, 2}}, {9, {3, 3, 3}}};
  for (const auto& [n, rows] : asteroids) EXPECT_EQ(asteroid_row_sizes(n), rows) << n;
  EXPECT_EQ(ice_row_sizes(5), (std::pair<std::size_t, std::size_t>{2, 3}));
  // The second ice row fills first, so two ices leave the first row empty.
  EXPECT_EQ(ice_row_sizes(2), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_EQ(ice_row_sizes(0), (std::pair<std::size_t, std::size_t>{0, 0}));
  using Rows = std::vector<std::size_t>;
  // The arguments are tile count, gap and available width. Seven tiles need 7 x 54.6 + 6 x 26 =
  // 538.2, which fits into 1000.
  EXPECT_EQ(fit_tile_row(7, 26, 1000), (Rows{7}));
  EXPECT_EQ(fit_tile_row(20, 26, 847), (Rows{10, 10}));  // 10 x 54.6 + 9 x 26 = 780 fits, 11 do not
  EXPECT_EQ(fit_tile_row(3, 26, 10), (Rows{1, 1, 1}));   // at least one a row
  EXPECT_EQ(fit_tile_row(9, 40, 805), (Rows{5, 4}));    // 8 fit: the nine share two rows, none alone
  EXPECT_EQ(fit_tile_row(17, 26, 805), (Rows{9, 8}));
  EXPECT_EQ(fit_tile_row(0, 26, 847), (Rows{0}));        // an empty row still takes its place
  // No tiles means no gaps either, so the width is zero and not minus one gap.
  EXPECT_FLOAT_EQ(ore_tile_row_width(0, 26), 0);
  EXPECT_FLOAT_EQ(ore_tile_row_width(3, 26), 3 * 54.6f + 2 * 26);
}

// Names in a fake font where every letter is half the size wide (13 points: 6.5).
TEST(OreTiles, NamesFitTheRoomUnderTheTile) {
  test::HalfSizeMeasure measure;
  struct Case {
    const char* name;
    float room;
    float size;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"VELDSPAR", 70, 13, {"VELDSPAR"}},                                  // 52 wide: fits
      {"DARK GLITTER", 80, 13, {"DARK GLITTER"}},                          // 78
      {"CLEAR ICICLE IV-GRADE", 88, 13, {"CLEAR ICICLE", "IV-GRADE"}},     // 136, then 78 over 52
      {"A B C D", 20, 13, {"A B", "C D"}},                                 // the break that evens the lines
      {"PLAGIOCLASES", 70, 11, {"PLAGIOCLASES"}},                          // one word: 78 at 13, 66 at 11
      {"TALASSONITE BOUNTIFUL", 62, 11, {"TALASSONITE", "BOUNTIFUL"}},     // 71.5 at 13, 60.5 at 11
      {"UNBREAKABLEWORDS", 40, 11, {"UNBREAKABLEWORDS"}},                  // fits nowhere: the smallest
      {"", 10, 13, {""}},
  };
  // At 13 points a letter is 6.5 wide. "CLEAR ICICLE IV-GRADE" has 21 characters, 136.5 in all,
  // too wide for 88, but its two halves fit and the size stays 13. An empty name still gives one
  // empty line, not an empty list.
  for (const Case& c : cases) {
    const TileNameFit fit = fit_tile_name(c.name, c.room, measure);
    EXPECT_FLOAT_EQ(fit.size, c.size) << c.name;
    EXPECT_EQ(fit.lines, c.lines) << c.name;
  }
  // Neighbouring names and a drawn frame keep the gap between them.
  EXPECT_FLOAT_EQ(tile_name_room(26, 0), 54.6f + 26 - kTileNameGap);
  // The frame's inset counts on both sides, so 3.5 takes 7 from the room.
  EXPECT_FLOAT_EQ(tile_name_room(26, 3.5f), 54.6f + 26 - kTileNameGap - 7);
}

TEST(OreTiles, OnlyClassifiedLit) {
  App app;
  mining_part(app).mining = sample();
  OreFamily deep = family("Deep", "special", {"pv"}, {"Tritanium"});
  // This family lands at index 4, behind the four of sample(), and the classified list below
  // refers to it by that number.
  mining_part(app).mining.families.push_back(deep);
  mining_part(app).asteroid_families = {{0, std::nullopt}, {1, std::nullopt}};
  mining_part(app).ice_grades = {{2, 1}, {2, 2}};
  mining_part(app).classified_families = {{4, std::nullopt}};
  struct Case {
    std::uint8_t space;
    std::optional<std::string> mineral;
    bool only_classified;
  };
  // True needs a lit classified tile and no lit tile in the other lists. In class 4 Deep is the
  // lone match; class 5 also lights Veldspar, and class 2 lights the ices but not Deep.
  const Case cases[] = {{5, std::nullopt, false}, {4, std::nullopt, true}, {4, std::string("Tritanium"), true},
                        {4, std::string("Pyerite"), false},  // nothing at all is lit
                        {2, std::nullopt, false}};
  for (const Case& c : cases) {
    mining_part(app).space = c.space;
    mining_part(app).mineral = c.mineral;
    EXPECT_EQ(only_classified_lit(mining_part(app)), c.only_classified) << int(c.space);
  }
}

TEST(OreDetail, RefineCellsShareOneRowWhereTheyCan) {
  using Widths = std::vector<float>;
  // The usual gap is 18. Five cells of 60 take 300, so a room of 340 leaves 40 for four gaps, 10
  // each; a room of 320 leaves 5 each, which is under the limit, and the usual gap returns. A
  // single cell or none has no gap to narrow.
  EXPECT_FLOAT_EQ(refine_cell_gap(Widths{50, 50, 50}, 300), 18);        // room to spare
  EXPECT_FLOAT_EQ(refine_cell_gap(Widths{60, 60, 60, 60, 60}, 340), 10); // narrowed to fit one row
  EXPECT_FLOAT_EQ(refine_cell_gap(Widths{60, 60, 60, 60, 60}, 320), 18); // under 8: they wrap instead
  EXPECT_FLOAT_EQ(refine_cell_gap(Widths{400}, 100), 18);
  EXPECT_FLOAT_EQ(refine_cell_gap(Widths{}, 100), 18);
}

TEST(OreTiles, LitNamesAndCards) {
  MiningDb db = sample();
  const OreTileRef icicle{2, 1};
  const OreTileRef glaze{2, 2};
  EXPECT_TRUE(ore_tile_lit(db, icicle, 5, std::nullopt));
  EXPECT_TRUE(ore_tile_lit(db, icicle, 2, std::string("Helium Isotopes")));
  // The family lists Pyerite, but this grade does not yield it.
  EXPECT_FALSE(ore_tile_lit(db, icicle, 5, std::string("Pyerite")));
  EXPECT_TRUE(ore_tile_lit(db, glaze, 5, std::string("Pyerite")));
  // A tile without a grade slot is judged by its family's lists alone, and Veldspar has no "ns".
  EXPECT_FALSE(ore_tile_lit(db, OreTileRef{0, std::nullopt}, 2, std::nullopt));
  EXPECT_TRUE(ore_tile_lit(db, OreTileRef{3, std::nullopt}, 5, std::nullopt));
  EXPECT_FALSE(ore_tile_lit(db, OreTileRef{3, std::nullopt}, 0, std::nullopt));
  // A family index past the end counts as unlit and is not read.
  EXPECT_FALSE(ore_tile_lit(db, OreTileRef{99, std::nullopt}, 5, std::nullopt));

  OreFamily& ice = db.families[2];
  ice.desc = "Family text.";
  EXPECT_EQ(ore_tile_label(ice, icicle).name, "Clear Icicle");
  // The slug comes from the grade's own name, in lower case with an underscore for the space.
  EXPECT_EQ(ore_tile_label(ice, icicle).slug, "clear_icicle");
  EXPECT_EQ(ore_tile_label(ice, OreTileRef{2, 0}).name, "Ice");  // absent slot: the family's
  EXPECT_EQ(ore_tile_description(ice, glaze), "Family text.");
  ice.grades[1]->desc = "Slot one.";
  // A grade without text: the base grade's text for an ore family, the family's for ice,
  // whose slots are different ices.
  OreFamily ore = ice;
  // Copied after both texts were set, so ore and ice differ in kind alone and any difference in
  // the results below comes from that.
  ore.kind = "ore";
  const struct {
    const OreFamily& family;
    std::optional<std::string> glaze_desc;
    OreTileRef tile;
    const char* shown;
  } cases[] = {
      {ice, std::nullopt, glaze, "Family text."},
      {ice, "", glaze, "Family text."},
      {ice, "Own text.", glaze, "Own text."},
      {ice, std::nullopt, OreTileRef{2, std::nullopt}, "Family text."},
      {ice, std::nullopt, icicle, "Slot one."},
      {ore, std::nullopt, glaze, "Slot one."},
      {ore, "", glaze, "Family text."},
      {ore, std::nullopt, OreTileRef{2, std::nullopt}, "Slot one."},
  };
  for (const auto& c : cases) {
    // The case refers to the shared ice or ore, so the second slot's text is changed in a copy.
    // For ore families a missing text and an empty one differ: missing falls back to the base
    // grade ("Slot one."), empty goes straight to the family's text.
    OreFamily f = c.family;
    f.grades[2]->desc = c.glaze_desc;
    EXPECT_EQ(ore_tile_description(f, c.tile), c.shown) << f.kind << " " << c.glaze_desc.value_or("(none)");
  }

  App app;
  // Starts at 4, a value neither tile carries, so a kept grade can be told from a written one. The
  // mining data is left unfilled because selecting uses just the reference.
  mining_part(app).selected_grade = 4;
  select_ore_tile(mining_part(app), OreTileRef{0, std::nullopt});
  EXPECT_EQ(mining_part(app).selected_ore_family, 0u);
  EXPECT_EQ(mining_part(app).selected_grade, 4u);  // a family tile keeps the grade
  select_ore_tile(mining_part(app), icicle);
  EXPECT_EQ(mining_part(app).selected_ore_family, 2u);
  EXPECT_EQ(mining_part(app).selected_grade, 1u);
}

TEST(OreDetail, NamesYieldsAndPrice) {
  const MiningDb db = sample();
  OreFamily moon = family("Zeolites", "moon", {"ns"}, {});
  moon.slug = "zeolites";
  // Gold is not among the sample's minerals, and the description is present but empty; both are
  // needed by the checks below.
  const OreGrade brimful = grade("Brimful", 5, {{"Pyerite", 4}, {"Gold", 9}, {"Tritanium", 2}}, std::string(""));
  EXPECT_EQ(ore_detail_label(moon, &brimful).name, "Zeolites - Brimful");
  EXPECT_EQ(ore_detail_label(moon, &brimful).slug, "zeolites");
  // Ice takes the grade's slug while a moon family keeps its own, even when a grade is given.
  EXPECT_EQ(ore_detail_label(db.families[2], &*db.families[2].grades[1]).slug, "clear_icicle");
  EXPECT_EQ(ore_detail_label(moon, nullptr).name, "Zeolites");
  moon.desc = "Moon text.";
  EXPECT_EQ(ore_detail_description(moon, &brimful), "Moon text.");

  // Database order, minerals the database lacks left out.
  const auto yields = refine_yields(db, brimful);
  ASSERT_EQ(yields.size(), 2u);
  EXPECT_EQ(yields[0], (std::pair<std::string, std::uint64_t>{"Tritanium", 2}));
  EXPECT_EQ(yields[1], (std::pair<std::string, std::uint64_t>{"Pyerite", 4}));

  PriceMap prices;
  prices[5] = 800;
  // 800 for one unit of 16 cubic metres makes 50 per cubic metre. A zero volume or a type without
  // a price gives no value, so nothing is divided by zero.
  EXPECT_DOUBLE_EQ(*ore_price_per_m3(brimful, 16, prices), 50.0);
  EXPECT_FALSE(ore_price_per_m3(brimful, 0, prices));
  EXPECT_FALSE(ore_price_per_m3(grade("x", 6, {}), 16, prices));
  EXPECT_FALSE(ore_price_per_m3(brimful, 16, PriceMap{}));

  const OreDetailWidths wide = ore_detail_widths(847);
  EXPECT_FLOAT_EQ(wide.right, 360);
  EXPECT_FLOAT_EQ(wide.left, 847 - 360 - 12);
  // Neither column goes below 220, so in a room of 300 the two together are wider than the room.
  const OreDetailWidths narrow = ore_detail_widths(300);
  EXPECT_FLOAT_EQ(narrow.right, 220);
  EXPECT_FLOAT_EQ(narrow.left, 220);

  EXPECT_EQ(portion_text(1), "per unit");
  EXPECT_EQ(portion_text(100), "per 100 units");
  // Just the portion 1 gets the singular wording; zero is written out like other counts.
  EXPECT_EQ(portion_text(0), "per 0 units");

  EXPECT_EQ(refine_output_caption("Helium Isotopes"), "HELIUM\nISOTOPES");
  EXPECT_EQ(refine_output_caption("Tritanium"), "TRITANIUM");
  // A run of spaces becomes a single line break, so the double space adds no blank line.
  EXPECT_EQ(refine_output_caption("Glacial  Clathrates"), "GLACIAL\nCLATHRATES");
}

}  // namespace
}  // namespace korva
