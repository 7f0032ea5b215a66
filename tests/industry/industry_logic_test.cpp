// The INDUSTRY tab's rules: filter lists and repairs, the cached match list, the
// material cost, the material groups and the block's price pieces.
#include <gtest/gtest.h>

#include "support/fake_measure.h"
#include "text/number_format.h"
#include "text/text_styles.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_state.h"

namespace korva {
namespace {

IndustryItem item(std::string c, std::string t, std::string s, std::uint64_t product,
                  std::vector<Material> materials = {}) {
  IndustryItem i;
  i.class_ = std::move(c);
  i.type = std::move(t);
  i.subtype = std::move(s);
  i.product_id = product;
  i.materials = std::move(materials);
  return i;
}

IndustryDb sample() {
  IndustryDb db;
  db.classes = {"Ships", "Modules", "Charges"};  // no item is a charge
  db.items = {item("Ships", "Frigate", "T1", 1), item("Ships", "Cruiser", "T2", 2), item("Modules", "Armor", "T1", 3),
              item("Ships", "Frigate", "T2", 4)};
  return db;
}

TEST(IndustryChoices, ListsFollowTheOtherFilters) {
  const IndustryDb db = sample();
  EXPECT_EQ(industry_class_choices(db), (std::vector<std::string>{"Ships", "Modules"}));
  struct Case {
    IndustryFilters filters;
    std::vector<std::string> types;
    std::vector<std::string> subtypes;
  };
  const Case cases[] = {
      {{}, {"Armor", "Cruiser", "Frigate"}, {"T1", "T2"}},
      {{std::string("Ships"), std::nullopt, std::nullopt}, {"Cruiser", "Frigate"}, {"T1", "T2"}},
      // A list's own filter does not narrow it.
      {{std::string("Ships"), std::string("Cruiser"), std::nullopt}, {"Cruiser", "Frigate"}, {"T2"}},
      {{std::nullopt, std::nullopt, std::string("T1")}, {"Armor", "Frigate"}, {"T1", "T2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(industry_type_choices(db, c.filters), c.types);
    EXPECT_EQ(industry_subtype_choices(db, c.filters), c.subtypes);
  }
  EXPECT_TRUE(industry_class_choices(IndustryDb{}).empty());
}

TEST(IndustryChoices, RepairClearsInOrder) {
  struct Case {
    IndustryFilters before;
    IndustryFilters after;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {{std::string("Charges"), none, none}, {none, none, none}},
      // Modules has no Frigate: type cleared, then subtype T2 (no Modules T2).
      {{std::string("Modules"), std::string("Frigate"), std::string("T2")}, {std::string("Modules"), none, none}},
      {{std::string("Modules"), std::string("Frigate"), std::string("T1")},
       {std::string("Modules"), none, std::string("T1")}},
      {{none, std::string("Cruiser"), std::string("T1")}, {none, std::string("Cruiser"), none}},
      {{std::string("Ships"), std::string("Frigate"), std::string("T2")},
       {std::string("Ships"), std::string("Frigate"), std::string("T2")}},
  };
  for (const Case& c : cases) {
    App app;
    industry_part(app).industry = sample();
    industry_part(app).industry_class = c.before.industry_class;
    industry_part(app).industry_type = c.before.industry_type;
    industry_part(app).industry_subtype = c.before.industry_subtype;
    repair_industry_filters(app);
    EXPECT_EQ((IndustryFilters{industry_part(app).industry_class, industry_part(app).industry_type, industry_part(app).industry_subtype}), c.after);
  }
}

TEST(IndustryMatches, RebuiltOnlyWhenFiltersChange) {
  App app;
  industry_part(app).industry = sample();
  refresh_industry_matches(app);  // never built: built now even with no filter
  EXPECT_EQ(industry_part(app).matches, (std::vector<std::size_t>{0, 1, 2, 3}));
  industry_part(app).matches = {42};  // a stale list stays while the filters are the same
  refresh_industry_matches(app);
  EXPECT_EQ(industry_part(app).matches, (std::vector<std::size_t>{42}));
  industry_part(app).industry_type = "Frigate";
  refresh_industry_matches(app);
  EXPECT_EQ(industry_part(app).matches, (std::vector<std::size_t>{0, 3}));

  industry_part(app).selected_item = 3;
  keep_selection_in_matches(app);
  EXPECT_EQ(industry_part(app).selected_item, 3u);
  industry_part(app).selected_item = 2;
  keep_selection_in_matches(app);
  EXPECT_EQ(industry_part(app).selected_item, 0u);
  industry_part(app).selected_item.reset();
  keep_selection_in_matches(app);
  EXPECT_EQ(industry_part(app).selected_item, 0u);
}

// Filter values sharing their opening words keep the ends that tell them apart when
// cut; whole values, and values no other shares an opening with, read as before.
TEST(IndustryChoices, CutValuesSharingTheirOpeningKeepTheirEnds) {
  const std::vector<std::string> subtypes = {
      "Special Edition Assault Frigates",           "Special Edition Electronic Attack Frigates",
      "Special Edition Frigates",                   "Special Edition Heavy Assault Cruisers",
      "Special Edition Heavy Interdiction Cruisers", "Unshared Long Value With Many Words Here"};
  const std::vector<std::string> labels = choice_labels(subtypes, kSubtypeChoiceChars);
  const std::vector<std::string> expected = {
      "Special E.. Assault Frigates", "Special Ed.. Attack Frigates", "Special Edition Frigates",
      "Special E.. Assault Cruisers", "Spec.. Interdiction Cruisers", "Unshared Long Value With M.."};
  EXPECT_EQ(labels, expected);
}

// Each list's labels are made once: back at filters seen before, the kept labels are
// used; the list without filters takes what the start-up job made.
TEST(IndustryMatches, LabelsOfAListAreMadeOnce) {
  App app;
  industry_part(app).industry = sample();
  app.types[1].n = "Rifter";
  start_match_labels(app);
  ASSERT_TRUE(industry_part(app).start_labels.labels.valid());
  refresh_industry_matches(app);
  EXPECT_FALSE(industry_part(app).start_labels.labels.valid());  // taken, with the lists of each class and type
  EXPECT_EQ(industry_part(app).match_labels.size(), 1u + 2u + 3u);
  ASSERT_EQ(industry_part(app).match_rows.size(), 4u);
  EXPECT_EQ(industry_part(app).match_rows[0], "Rifter");
  industry_part(app).match_labels[IndustryFilters{}].rows[0] = "kept";  // what a second build would not give
  industry_part(app).industry_type = "Frigate";
  refresh_industry_matches(app);
  EXPECT_EQ(industry_part(app).match_rows.size(), 2u);
  industry_part(app).industry_type.reset();
  refresh_industry_matches(app);
  EXPECT_EQ(industry_part(app).match_rows[0], "kept");
  industry_part(app).industry_subtype = "T2";  // a list the start did not make: made now, and kept
  refresh_industry_matches(app);
  EXPECT_EQ(industry_part(app).match_rows.size(), 2u);
  EXPECT_EQ(industry_part(app).match_labels.size(), 8u);

  // The filter lists: one per list, by the filters that narrow it.
  industry_part(app).industry_subtype.reset();
  const IndustryChoiceList& types = industry_choice_list(app, IndustryList::Type);
  EXPECT_EQ(types.entries, (std::vector<std::string>{"Armor", "Cruiser", "Frigate"}));
  industry_part(app).industry_type = "Frigate";  // does not narrow its own list
  EXPECT_EQ(&industry_choice_list(app, IndustryList::Type), &types);
  EXPECT_EQ(industry_choice_list(app, IndustryList::Subtype).entries, (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(industry_part(app).choice_lists.size(), 2u);
}

TEST(IndustryCost, SumsOrMissing) {
  PriceMap prices;
  prices[10] = 5.5;
  prices[11] = 2;
  EXPECT_DOUBLE_EQ(*material_cost(item("", "", "", 1, {{10, 1'000'000, "standard"}, {11, 3, "pi"}}), prices),
                   5'500'006.0);
  EXPECT_DOUBLE_EQ(*material_cost(item("", "", "", 1), PriceMap{}), 0.0);
  EXPECT_FALSE(material_cost(item("", "", "", 1, {{10, 1, "standard"}, {12, 1, "standard"}}), prices));
  EXPECT_FALSE(material_cost(item("", "", "", 1, {{10, 1, "standard"}}), PriceMap{}));
}

// The price shown is of one unit, so the cost beside it is of one unit too: a run of
// 100 charges costs its materials once.
TEST(IndustryCost, PerUnitOfARun) {
  PriceMap prices;
  prices[34] = 4.0;   // Tritanium
  prices[35] = 10.0;  // Pyerite
  IndustryItem charges = item("Charges", "Hybrid Charges", "Standard Charges", 222, {{34, 204, "standard"}, {35, 17, "standard"}});
  struct Case {
    std::uint64_t units;
    double per_unit;
    std::string text;
  };
  const Case cases[] = {
      {1, 986.0, ""},
      {100, 9.86, "per run of 100"},
      {5000, 0.1972, "per run of 5,000"},
      {0, 986.0, ""},  // a run makes at least one unit: no division by zero
  };
  for (const Case& c : cases) {
    charges.units_per_run = c.units;
    EXPECT_DOUBLE_EQ(*material_cost(charges, prices), 986.0) << c.units;
    EXPECT_DOUBLE_EQ(*material_cost_per_unit(charges, prices), c.per_unit) << c.units;
    EXPECT_EQ(run_size_text(charges), c.text) << c.units;
  }
  prices.erase(35);
  EXPECT_FALSE(material_cost_per_unit(charges, prices));
}

TEST(MaterialGroups, CategoryByKindAndName) {
  TypeMap types;
  const std::pair<std::uint64_t, const char*> names[] = {
      {1, "Tritanium"}, {2, "R.A.M.- Starship Tech"}, {3, "Occult Data Interface"}, {4, "Construction Blocks"},
      {5, "tritanium"}};
  for (const auto& [id, name] : names) types[id].n = name;
  struct Case {
    Material material;
    std::string_view group;  // the one group it is in; empty for none
  };
  const Case cases[] = {
      {{1, 1, "standard"}, "minerals"}, {{2, 1, "standard"}, "research"}, {{3, 1, "standard"}, "research"},
      {{4, 1, "standard"}, "standard"}, {{5, 1, "standard"}, "standard"}, {{1, 1, "reaction"}, "reaction"},
      {{4, 1, "pi"}, "pi"},             {{1, 1, "other"}, ""},             {{99, 1, "standard"}, "standard"},
  };
  for (const Case& c : cases)
    for (const MaterialGroup& g : material_group_table)
      EXPECT_EQ(material_in_category(c.material, g.word, types), g.word == c.group)
          << c.material.type_id << " " << c.material.kind << " in " << g.word;

  const IndustryItem built = item("", "", "", 0, {{4, 1, "standard"}, {1, 2, "standard"}, {4, 3, "standard"}});
  const auto standard = materials_in_group(built, "standard", types);
  ASSERT_EQ(standard.size(), 2u);
  EXPECT_EQ(standard[0]->qty, 1u);
  EXPECT_EQ(standard[1]->qty, 3u);
}

TEST(MaterialGroups, BlockPricePieces) {
  const std::tuple<double, const char*, const char*> cases[] = {
      {950, "950.00", ""}, {1250, "1.25", "k"}, {2'500'000'000.0, "2.50", "B"}, {1'234'567, "1.23", "M"}};
  for (const auto& [price, number, suffix] : cases) {
    const IskPriceParts parts = split_isk_price(price);
    EXPECT_EQ(parts.number, number) << price;
    EXPECT_EQ(parts.suffix, suffix) << price;
  }
}

TEST(MaterialGroups, NameShrinksByHalfPoints) {
  struct Case {
    const char* name;
    float width, height;
    float size;
  };
  const Case cases[] = {
      {"TRITANIUM", 100, 40, 12.5f},
      {"ABCDEFGHIJ", 50, 40, 10.0f},             // 10 characters fit 50 at 10 points (a whole-point step gives 9.5)
      {"NANITE REPAIR PASTE", 60, 24, 10.0f},    // NANITE / REPAIR PASTE: two rows of 10
      {"NANITE REPAIR PASTE", 60, 19.5f, 9.5f},
      {"SUPERCALIFRAGILISTIC", 10, 100, 7.5f},   // never fits: 7.5 whatever the fit
      {"", 100, 0, 7.5f},
  };
  for (const Case& c : cases) {
    test::HalfSizeMeasure measure;  // a character is half the size wide, a row the size tall
    const FittedText fit = fit_bold_layout(c.name, c.width, c.height, FontFamily::Bold, rgb(100, 255, 120), measure,
                                           kMaterialNameSizes);
    EXPECT_FLOAT_EQ(fit.size, c.size) << c.name << " " << c.width << "x" << c.height;
  }
}

TEST(MaterialBlock, QuantityAndPriceShrinkTogetherOnlyWhenTheyWouldMeet) {
  struct Case {
    float line, quantity, price, scale;
  };
  const Case cases[] = {
      {122, 30, 80, 1.0f},     // "× 15" beside the updating notice, room to spare
      {122, 30, 88, 1.0f},     // exactly the gap left
      {122, 30, 89, 0.9916f},  // one unit short: (122 - 4) / 119
      {122, 70, 95, 0.7152f},  // "× 405,000" beside it: (122 - 4) / 165
      {122, 200, 200, 0.6f},   // never smaller than 0.6
      {3, 10, 10, 0.6f},       // a line narrower than the gap
      {122, 0, 0, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(material_line_scale(c.line, c.quantity, c.price), c.scale, 1e-4f)
        << c.line << " " << c.quantity << " " << c.price;
}

TEST(ItemDetail, DescriptionWidth) {
  EXPECT_FLOAT_EQ(item_description_width(879, 8), 879 - 260 - 8 - 10 - 16);
  EXPECT_FLOAT_EQ(item_description_width(400, 8), 240);
  EXPECT_FLOAT_EQ(item_description_width(0, 8), 240);
}

}  // namespace
}  // namespace korva
