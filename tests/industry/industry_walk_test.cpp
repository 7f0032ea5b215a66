// The INDUSTRY tab driven as a user drives it: real frames of the whole program, the
// CLASS, TYPE and SUBTYPE filters, the item list and the material blocks, with the
// visible result and the pilot file checked after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "database/type_records.h"
#include "json/unicode_text.h"
#include "shell/tab_dispatcher.h"
#include "support/tab_walk_fixture.h"
#include "support/ui_harness.h"
#include "text/number_format.h"
#include "text/text_format.h"
#include "ui/themed.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_predicates.h"
#include "views/industry/industry_state.h"
#include "views/prices/price_board.h"
#include "web/web_clock.h"

namespace korva {
namespace {

std::size_t groups_of(const IndustryItem& item, const TypeMap& types) {
  std::size_t n = 0;
  for (const MaterialGroup& g : material_group_table) n += materials_in_group(item, g.word, types).empty() ? 0 : 1;
  return n;
}

std::string item_name(const App& app, std::size_t index) {
  return std::string(lookup_type_name(app.types, industry_part(app).industry.items[index].product_id));
}

// The texts of the last frame equal to `text` and drawn at `size` points.
std::size_t count_text(const WidgetProbe& probe, std::string_view text, float size) {
  return static_cast<std::size_t>(std::count_if(probe.texts.begin(), probe.texts.end(), [&](const ProbeText& t) {
    return t.text == text && t.style.size == size;
  }));
}

// The product names of the items the item list offers now, in its order.
std::vector<std::string_view> match_names(const App& app) {
  std::vector<std::string_view> names;
  for (std::size_t m : industry_part(app).matches) names.push_back(lookup_type_name(app.types, industry_part(app).industry.items[m].product_id));
  return names;
}

// The INDUSTRY tab writes nothing to the pilot file.
using IndustryWalk = test::TabWalk<Tab::Industry>;

TEST_F(IndustryWalk, FiltersItemsAndPrices) {
  App& app = ui.app();
  ASSERT_FALSE(industry_part(app).industry.items.empty());
  // At start: the item whose product is named "Arbitrator", no prices yet.
  ASSERT_TRUE(industry_part(app).selected_item);
  EXPECT_EQ(item_name(app, *industry_part(app).selected_item), "Arbitrator");
  EXPECT_TRUE(ui.probe().find_text("ARBITRATOR"));
  // The product's price and the material cost (at 11 points), and each block's price
  // (smaller, shrunk with its quantity to fit the block).
  EXPECT_EQ(count_text(ui.probe(), "PRICE FEED UPDATING", 11.0f), 2u);
  EXPECT_GE(std::count_if(ui.probe().texts.begin(), ui.probe().texts.end(),
                          [](const ProbeText& t) { return t.text == "PRICE FEED UPDATING" && t.style.size < 11.0f; }),
            1);
  EXPECT_TRUE(ui.probe().find_text("MATERIAL COST"));

  // From the packed data: an item whose materials fill at least three groups.
  std::optional<std::size_t> rich;
  for (std::size_t i = 0; i < industry_part(app).industry.items.size() && !rich; ++i)
    if (groups_of(industry_part(app).industry.items[i], app.types) >= 3) rich = i;
  ASSERT_TRUE(rich);
  const IndustryItem& item = industry_part(app).industry.items[*rich];
  const std::string name = item_name(app, *rich);
  std::optional<std::string> other_class;
  for (const IndustryItem& i : industry_part(app).industry.items)
    if (i.class_ != item.class_) other_class = i.class_;
  ASSERT_TRUE(other_class);

  struct Step {
    const char* what;
    std::function<bool()> act;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"CLASS", [&] { return ui.choose("-", truncate_chars(item.class_, 24)); },
       [&] {
         EXPECT_EQ(industry_part(app).industry_class, item.class_);
         for (std::size_t m : industry_part(app).matches) EXPECT_EQ(industry_part(app).industry.items[m].class_, item.class_);
       }},
      {"TYPE", [&] { return ui.choose("-", truncate_chars(item.type, 28)); },
       [&] { EXPECT_EQ(industry_part(app).industry_type, item.type); }},
      {"SUBTYPE", [&] { return ui.choose("-", truncate_chars(item.subtype, 28)); },
       [&] {
         EXPECT_EQ(industry_part(app).industry_subtype, item.subtype);
         ASSERT_TRUE(industry_part(app).selected_item);
         EXPECT_TRUE(industry_item_matches(industry_part(app).industry.items[*industry_part(app).selected_item], industry_part(app).industry_class,
                                           industry_part(app).industry_type, industry_part(app).industry_subtype));
       }},
      {"the item list picks the item",
       [&] {
         const std::string face = truncate_apart(item_name(app, *industry_part(app).selected_item), match_names(app), 20);
         return ui.choose(face, truncate_apart(name, match_names(app), 26));
       },
       [&] {
         EXPECT_EQ(industry_part(app).selected_item, rich);
         EXPECT_TRUE(ui.probe().find_text(to_upper(name)) || ui.probe().all_text().find(to_upper(name)) !=
                                                                  std::string::npos);
         std::size_t shown = 0;
         for (const MaterialGroup& g : material_group_table)
           if (ui.probe().find_text(g.title)) ++shown;
         EXPECT_EQ(shown, groups_of(item, app.types));
       }},
      {"prices arrive: the product's price at the chosen hub and the material cost",
       [&] {
         app.prices[item.product_id] = 2'500'000'000.0;
         for (const Material& m : item.materials) app.prices[m.type_id] = 1250;
         app.price_times[item.product_id] = web_now();
         for (const Material& m : item.materials) app.price_times[m.type_id] = web_now();
         ui.frame();
         return true;
       },
       [&] {
         EXPECT_TRUE(ui.probe().find_text("JITA CURRENT"));
         EXPECT_FALSE(ui.probe().all_text().find("AS OF") != std::string::npos);
         EXPECT_EQ(count_text(ui.probe(), "PRICE FEED UPDATING", 11.0f), 0u);
         EXPECT_EQ(count_text(ui.probe(), "PRICE FEED UPDATING", 9.5f), 0u);
         EXPECT_TRUE(ui.probe().find_text("1.25"));  // a block's unit price: 1.25 k ISK
       }},
      {"another hub names itself",
       [&] {
         app.market_hub = 2;
         ui.frame();
         return true;
       },
       [&] {
         EXPECT_TRUE(ui.probe().find_text("DODIXIE CURRENT"));
         EXPECT_FALSE(ui.probe().find_text("JITA CURRENT"));
       }},
      {"an old price shows its time, not as current",
       [&] {
         app.price_times[item.product_id] = web_now() - 3 * 86400;
         app.price_times[item.materials.front().type_id] = web_now() - 3 * 86400;
         ui.frame();
         return true;
       },
       [&] {
         EXPECT_FALSE(ui.probe().find_text("DODIXIE CURRENT"));
         const std::string text = ui.probe().all_text();
         EXPECT_NE(text.find("DODIXIE AS OF "), std::string::npos) << text;
         EXPECT_NE(text.find("AS OF "), text.rfind("AS OF ")) << "the material cost says how old it is too";
       }},
      {"a material block's card; its click changes nothing",
       [&] {
         const std::string material = std::string(lookup_type_name(app.types, item.materials.front().type_id));
         const ProbeControl* block = ui.probe().find_control(ControlKind::Button, material);
         if (!block) return false;
         ui.hover(block->visible.GetCenter());
         ui.frame();
         const bool card = !ui.probe().cards.empty();
         return ui.press(ControlKind::Button, material) && card;
       },
       [&] { EXPECT_EQ(industry_part(app).selected_item, rich); }},
      {"another CLASS clears TYPE and SUBTYPE and moves the selection",
       [&] { return ui.choose(truncate_chars(item.class_, 24), truncate_chars(*other_class, 24)); },
       [&] {
         EXPECT_EQ(industry_part(app).industry_class, other_class);
         EXPECT_FALSE(industry_part(app).industry_type);
         EXPECT_FALSE(industry_part(app).industry_subtype);
         ASSERT_TRUE(industry_part(app).selected_item);
         EXPECT_EQ(industry_part(app).industry.items[*industry_part(app).selected_item].class_, *other_class);
         EXPECT_EQ(industry_part(app).selected_item, industry_part(app).matches.front());
       }},
      {"CLASS back to -", [&] { return ui.choose(truncate_chars(*other_class, 24), "-"); },
       [&] {
         EXPECT_FALSE(industry_part(app).industry_class);
         EXPECT_EQ(industry_part(app).matches.size(), industry_part(app).industry.items.size());
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act());
    ui.frame();
    step.check();
    expect_store_untouched();
  }
}

TEST_F(IndustryWalk, WheelOverTheBlocksScrollsTheMaterials) {
  App& app = ui.app();
  // An item of forty materials, far more than the area shows at once.
  IndustryItem big = industry_part(app).industry.items.front();
  const Material sample = big.materials.empty() ? Material{34, 1, "standard"} : big.materials.front();
  big.materials.assign(40, sample);
  industry_part(app).industry.items.push_back(big);
  industry_part(app).matches_filters.reset();  // the item list changed: build the matches again
  industry_part(app).selected_item = industry_part(app).industry.items.size() - 1;
  ui.frame(2);
  ASSERT_EQ(industry_part(app).selected_item, industry_part(app).industry.items.size() - 1);
  const std::string name(lookup_type_name(app.types, sample.type_id));
  const ProbeControl* block = ui.probe().find_control(ControlKind::Button, name);
  ASSERT_TRUE(block);
  const float top = block->rect.Min.y;
  ui.wheel(block->visible.GetCenter(), -3);
  ui.frame();
  const ProbeControl* moved = ui.probe().find_control(ControlKind::Button, name);
  ASSERT_TRUE(moved);
  EXPECT_LT(moved->rect.Min.y, top);
  expect_store_untouched();
}

TEST_F(IndustryWalk, FilterListsGrowToTheirOwnHeights) {
  App& app = ui.app();
  // Opens the filter combo drawn `nth` among those showing "-" (CLASS, TYPE, SUBTYPE),
  // measures its list and closes it again through its "-" entry.
  const auto list_height = [&](std::size_t nth) {
    std::vector<ProbeControl> faces;
    for (const ProbeControl& c : ui.probe().controls)
      if (c.kind == ControlKind::Combo && c.label == "-") faces.push_back(c);
    if (faces.size() != 3 || !ui.press_control(faces[nth])) return -1.0f;
    ui.frame(2);
    const std::vector<ImRect> popups = test::shown_popups();
    const float height = popups.size() == 1 ? popups.front().GetHeight() : -1.0f;
    EXPECT_TRUE(ui.press(ControlKind::ComboItem, "-"));
    ui.frame();
    EXPECT_TRUE(test::shown_popups().empty());
    return height;
  };
  // The packed database: every class shown at once, far more types and subtypes than
  // either list shows.
  ASSERT_LT(industry_part(app).industry.classes.size(), 16u);
  EXPECT_LT(list_height(0), 600);
  EXPECT_FLOAT_EQ(list_height(1), 400);
  EXPECT_FLOAT_EQ(list_height(2), 600);
  // More classes, each carried by an item: the CLASS list grows past the usual height
  // up to its own 600.
  const auto add_classes = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "Extra class " + std::to_string(industry_part(app).industry.classes.size());
      industry_part(app).industry.classes.push_back(name);
      IndustryItem item = industry_part(app).industry.items.front();
      item.class_ = name;
      industry_part(app).industry.items.push_back(item);
    }
    industry_part(app).matches_filters.reset();
    industry_part(app).choice_lists.clear();  // the lists are kept for a database that never changes
    industry_part(app).match_labels.clear();
    ui.frame();
  };
  add_classes(16 - industry_part(app).industry.classes.size());
  const float sixteen = list_height(0);
  EXPECT_GT(sixteen, kComboListHeight);
  EXPECT_LT(sixteen, 600);
  add_classes(40);
  EXPECT_FLOAT_EQ(list_height(0), 600);
  expect_store_untouched();
}

// The item with the longest quantities, unpriced and then priced: each block's
// quantity ends left of its price (both shrink together only when they would meet).
TEST_F(IndustryWalk, LongQuantitiesStayClearOfThePrice) {
  App& app = ui.app();
  std::uint64_t most = 0;
  for (std::size_t i = 0; i < industry_part(app).industry.items.size(); ++i)
    for (const Material& m : industry_part(app).industry.items[i].materials)
      if (m.qty > most) most = m.qty, industry_part(app).selected_item = i;
  ASSERT_GE(most, 1'000'000u);
  const IndustryItem& item = industry_part(app).industry.items[*industry_part(app).selected_item];
  const std::string number = split_isk_price(987'654'321.0).number;
  for (const bool priced : {false, true}) {
    if (priced)
      for (const Material& m : item.materials) app.prices[m.type_id] = 987'654'321.0;
    ui.frame(2);
    std::size_t checked = 0;
    for (const Material& m : item.materials) {
      const ProbeText* qty = ui.probe().find_text(format_thousands(m.qty));
      ASSERT_NE(qty, nullptr) << m.qty;
      // the price texts on the quantity's line, right of its start
      for (const ProbeText& t : ui.probe().texts) {
        const bool price = t.text == "PRICE FEED UPDATING" || t.text == "ISK" || t.text == number;
        if (!price || t.rect.Min.x <= qty->rect.Min.x) continue;
        if (t.rect.Max.y < qty->rect.Min.y || t.rect.Min.y > qty->rect.Max.y) continue;
        if (t.rect.Min.x > qty->rect.Max.x + 200) continue;  // the next block's
        EXPECT_LT(qty->rect.Max.x, t.rect.Min.x) << m.qty << " runs into \"" << t.text << "\"";
        ++checked;
      }
    }
    EXPECT_GE(checked, item.materials.size()) << (priced ? "priced" : "unpriced");
  }
  expect_store_untouched();
}

// A run that makes many units: under the price of one unit stands the material cost of
// one unit, then the run's size and cost; an item of one unit a run keeps the plain line.
TEST_F(IndustryWalk, ARunOfManyUnitsShowsTheCostOfOne) {
  App& app = ui.app();
  std::optional<std::size_t> charges;
  for (std::size_t i = 0; i < industry_part(app).industry.items.size() && !charges; ++i)
    if (item_name(app, i) == "Antimatter Charge S") charges = i;
  ASSERT_TRUE(charges);
  const IndustryItem& item = industry_part(app).industry.items[*charges];
  ASSERT_EQ(item.units_per_run, 100u);
  industry_part(app).selected_item = charges;
  app.prices[item.product_id] = 24.5;
  double run = 0;
  for (const Material& m : item.materials) {
    app.prices[m.type_id] = 8.0;
    run += 8.0 * static_cast<double>(m.qty);
  }
  ui.frame(2);
  const ProbeText* label = ui.probe().find_text("MATERIAL COST PER UNIT");
  const ProbeText* unit = ui.probe().find_text(split_isk_price(run / 100).number);
  const ProbeText* size = ui.probe().find_text("PER RUN OF 100: " + format_isk_compact(run));
  ASSERT_TRUE(label && unit && size);
  EXPECT_LT(label->rect.Max.y, unit->rect.Min.y + 1);
  EXPECT_LT(unit->rect.Max.y, size->rect.Min.y + 1);
  EXPECT_FALSE(ui.probe().find_text("MATERIAL COST"));
  EXPECT_FALSE(ui.probe().find_text(split_isk_price(run).number));  // the run's cost is not set beside the price

  // A material whose price failed: no cost, so no run line either; the block's notice
  // says on its card why the price is missing and when the feed tries again, the rest
  // of the block still describes the material.
  const Material& failed = item.materials.front();
  app.prices.erase(failed.type_id);
  app.price_outstanding.clear();
  app.price_failed.insert(failed.type_id);
  app.price_report.retry_at = web_now() + 600;
  ui.frame(2);
  EXPECT_TRUE(ui.probe().find_text("MATERIAL COST PER UNIT"));
  for (const ProbeText& t : ui.probe().texts) EXPECT_EQ(t.text.find("PER RUN OF"), std::string::npos) << t.text;
  const ProbeText* notice = nullptr;  // the block's, smaller than the cost's
  for (const ProbeText& t : ui.probe().texts)
    if (t.text == "PRICE FEED FAILED" && t.style.size < 10) notice = &t;
  ASSERT_NE(notice, nullptr);
  ui.hover(notice->rect.GetCenter());
  ui.frame();
  ASSERT_EQ(ui.probe().cards.size(), 1u);
  EXPECT_EQ(ui.probe().cards[0].text, price_lack_detail(price_board(app), PriceLack::Failed));
  EXPECT_NE(ui.probe().cards[0].text.find("tries again"), std::string::npos) << ui.probe().cards[0].text;
  const ProbeText* name = ui.probe().find_text(to_upper(lookup_type_name(app.types, failed.type_id)));
  ASSERT_NE(name, nullptr);
  ui.hover(name->rect.GetCenter());
  ui.frame();
  ASSERT_EQ(ui.probe().cards.size(), 1u);  // the material's description
  EXPECT_NE(ui.probe().cards[0].text, price_lack_detail(price_board(app), PriceLack::Failed));
  ui.hover(ImVec2(-100, -100));

  industry_part(app).selected_item = 0;  // a hull: one a run
  ASSERT_EQ(industry_part(app).industry.items[0].units_per_run, 1u);
  ui.frame(2);
  EXPECT_TRUE(ui.probe().find_text("MATERIAL COST"));
  EXPECT_FALSE(ui.probe().find_text("MATERIAL COST PER UNIT"));
  expect_store_untouched();
}

TEST_F(IndustryWalk, ATechOneAndTwoModuleReadApartInTheListAndOnTheFace) {
  App& app = ui.app();
  std::optional<std::size_t> t1, t2;
  for (std::size_t i = 0; i < industry_part(app).industry.items.size(); ++i) {
    if (item_name(app, i) == "Drone Navigation Computer I") t1 = i;
    if (item_name(app, i) == "Drone Navigation Computer II") t2 = i;
  }
  ASSERT_TRUE(t1 && t2);
  const IndustryItem& item = industry_part(app).industry.items[*t1];
  industry_part(app).industry_class = item.class_;
  industry_part(app).industry_type = item.type;
  industry_part(app).industry_subtype = item.subtype;
  ui.frame(2);
  ASSERT_EQ(industry_part(app).industry_subtype, item.subtype);
  const std::vector<std::string_view> names = match_names(app);
  const auto face_of = [&](std::size_t index) { return truncate_apart(item_name(app, index), names, 20); };
  const auto row_of = [&](std::size_t index) { return truncate_apart(item_name(app, index), names, 26); };
  ASSERT_NE(face_of(*t1), face_of(*t2));

  // Every row of the open list reads differently.
  ASSERT_TRUE(ui.press(ControlKind::Combo, face_of(*industry_part(app).selected_item)));
  std::vector<std::string> rows;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.kind == ControlKind::ComboItem) rows.push_back(c.label);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
  ASSERT_TRUE(ui.press(ControlKind::ComboItem, row_of(*t2)));
  EXPECT_EQ(industry_part(app).selected_item, t2);
  ui.frame();
  ASSERT_TRUE(ui.choose(face_of(*t2), row_of(*t1)));
  EXPECT_EQ(industry_part(app).selected_item, t1);
  ui.frame();
  EXPECT_NE(ui.probe().find_control(ControlKind::Combo, face_of(*t1)), nullptr);
  expect_store_untouched();

  // Over the whole list and every subtype's, at both widths: setting names apart never
  // makes two labels alike that were not alike before.
  std::map<std::string, std::vector<std::string_view>> lists;
  for (const IndustryItem& i : industry_part(app).industry.items) {
    const std::string_view product = lookup_type_name(app.types, i.product_id);
    lists[""].push_back(product);
    lists[i.class_ + "/" + i.type + "/" + i.subtype].push_back(product);
  }
  for (const auto& [list, list_names] : lists)
    for (const std::size_t width : {std::size_t{20}, std::size_t{26}}) {
      const std::vector<std::string> labels = truncate_apart(list_names, width);
      std::map<std::string, std::string> plain_of;  // a label -> the plain cut of its first name
      for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::string plain = truncate_chars(list_names[k], width);
        const auto [seen, fresh] = plain_of.emplace(labels[k], plain);
        EXPECT_TRUE(fresh || seen->second == plain)
            << "\"" << labels[k] << "\" names " << list_names[k] << " in " << (list.empty() ? "the whole list" : list);
      }
    }
}

// Whether `name` reads as `label` does: the name starts with the piece before the
// label's first "..", ends with the piece after its last, and holds the pieces between
// in that order ("Large Trimark Armor Pump.." reads like "Large Trimark Armor Pump I").
bool reads_like(std::string_view label, std::string_view name) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t mark = label.find("..", at);
    pieces.push_back(label.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at));
    if (mark == std::string_view::npos) break;
    at = mark + 2;
  }
  if (pieces.size() < 2) return label == name;
  const std::string_view head = pieces.front(), tail = pieces.back();
  if (name.size() < head.size() + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(name.size() - tail.size()) != tail)
    return false;
  std::size_t at = head.size();
  const std::string_view between = name.substr(0, name.size() - tail.size());
  for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
    at = between.find(pieces[k], at);
    if (at == std::string_view::npos) return false;
    at += pieces[k].size();
  }
  return true;
}

// What a list of labels gets wrong: entries whose label another name of the list also
// has, and cut labels that read like a whole name of the list.
struct LabelFaults {
  std::size_t alike = 0;
  std::size_t like_whole = 0;
  std::vector<std::string> examples;
};

void judge_labels(const std::vector<std::string_view>& names, const std::vector<std::string>& labels,
                  std::size_t width, std::string_view list, LabelFaults& faults) {
  ASSERT_EQ(names.size(), labels.size());
  std::map<std::string, std::set<std::string_view>> named;
  std::vector<std::string_view> whole;
  for (std::size_t k = 0; k < names.size(); ++k) {
    named[labels[k]].insert(names[k]);
    if (labels[k] == names[k]) whole.push_back(names[k]);
    std::size_t chars = 0;
    for (unsigned char byte : labels[k]) chars += (byte & 0xC0) != 0x80;
    EXPECT_LE(chars, width) << labels[k];
  }
  const auto note = [&](std::string what) {
    if (faults.examples.size() < 6) faults.examples.push_back(std::move(what) + " in " + std::string(list));
  };
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (named[labels[k]].size() > 1) {
      ++faults.alike;
      note("\"" + labels[k] + "\" names " + std::string(names[k]));
    }
    if (labels[k] == names[k]) continue;
    for (std::string_view other : whole)
      if (other != names[k] && reads_like(labels[k], other)) {
        ++faults.like_whole;
        note("\"" + labels[k] + "\" (" + std::string(names[k]) + ") reads like " + std::string(other));
        break;
      }
  }
}

// Every list the filters can give (each item's class, type and subtype, each set or
// not), and the CLASS, TYPE and SUBTYPE lists beside them: at the list's and the
// face's width, no two names read alike and no cut name reads like a whole one.
TEST_F(IndustryWalk, EveryListTheFiltersGiveReadsApart) {
  App& app = ui.app();
  using Filter = std::optional<std::string>;
  std::set<std::tuple<Filter, Filter, Filter>> lists;
  for (const IndustryItem& i : industry_part(app).industry.items)
    for (int mask = 0; mask < 8; ++mask)
      lists.insert({mask & 1 ? Filter(i.class_) : std::nullopt, mask & 2 ? Filter(i.type) : std::nullopt,
                    mask & 4 ? Filter(i.subtype) : std::nullopt});
  ASSERT_GT(lists.size(), 100u);
  LabelFaults rows, faces, choices;
  for (const auto& [c, t, s] : lists) {
    industry_part(app).industry_class = c;
    industry_part(app).industry_type = t;
    industry_part(app).industry_subtype = s;
    refresh_industry_matches(app);
    const std::string list = c.value_or("-") + " / " + t.value_or("-") + " / " + s.value_or("-");
    const std::vector<std::string_view> names = match_names(app);
    judge_labels(names, industry_part(app).match_rows, kItemListChars, list, rows);
    judge_labels(names, industry_part(app).match_faces, kItemFaceChars, list, faces);
    const IndustryFilters filters{c, t, s};
    for (const auto& [choice_names, width] :
         {std::pair{industry_type_choices(industry_part(app).industry, filters), kTypeChoiceChars},
          std::pair{industry_subtype_choices(industry_part(app).industry, filters), kSubtypeChoiceChars}}) {
      const std::vector<std::string_view> views(choice_names.begin(), choice_names.end());
      judge_labels(views, choice_labels(choice_names, width), width, list, choices);
    }
  }
  const std::vector<std::string> classes = industry_class_choices(industry_part(app).industry);
  judge_labels(std::vector<std::string_view>(classes.begin(), classes.end()), choice_labels(classes, kClassChoiceChars),
               kClassChoiceChars, "CLASS", choices);
  for (const auto& [what, faults] : {std::pair{"list", &rows}, std::pair{"face", &faces}, std::pair{"filter", &choices}}) {
    std::string examples;
    for (const std::string& e : faults->examples) examples += "\n  " + e;
    EXPECT_EQ(faults->alike, 0u) << what << " labels alike" << examples;
    EXPECT_EQ(faults->like_whole, 0u) << what << " labels cut like a whole name" << examples;
  }
}

// The subtypes of the Special Edition ships share their opening words: the open list
// shows each cut one by the end that tells it apart, and its whole name on hover.
TEST_F(IndustryWalk, SubtypesSharingTheirOpeningShowTheirEnds) {
  App& app = ui.app();
  industry_part(app).industry_class = "Ships";
  industry_part(app).industry_type = "Special Edition Ships";
  ui.frame(2);
  std::vector<ProbeControl> faces;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.kind == ControlKind::Combo && c.label == "-") faces.push_back(c);
  ASSERT_EQ(faces.size(), 1u);  // SUBTYPE, the only filter not set
  ASSERT_TRUE(ui.press_control(faces[0]));
  ui.frame(2);
  std::vector<ProbeControl> rows;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.kind == ControlKind::ComboItem && c.label != "-") rows.push_back(c);
  ASSERT_GE(rows.size(), 15u);
  std::size_t cut = 0;
  for (const ProbeControl& row : rows) {
    if (row.label.find("..") == std::string::npos) continue;
    ++cut;
    EXPECT_NE(row.label.find(".. "), std::string::npos) << row.label << " is cut at its end";
  }
  EXPECT_GE(cut, 5u);
  const auto assault = std::find_if(rows.begin(), rows.end(),
                                    [](const ProbeControl& c) { return c.label == "Special E.. Assault Frigates"; });
  ASSERT_NE(assault, rows.end());
  ui.hover(assault->visible.GetCenter());
  ui.frame();
  ASSERT_EQ(ui.probe().cards.size(), 1u);
  EXPECT_EQ(ui.probe().cards[0].text, "Special Edition Assault Frigates");
  expect_store_untouched();
}

TEST_F(IndustryWalk, NoItemsShowsThePlaceholder) {
  App& app = ui.app();
  industry_part(app).industry.items.clear();
  industry_part(app).selected_item.reset();
  ui.frame();
  EXPECT_TRUE(ui.probe().find_text("No industry data packed (db/industry.json)."));
  EXPECT_FALSE(ui.probe().find_text("MATERIAL COST"));
  // Every filter list holds only "-".
  ASSERT_TRUE(ui.press(ControlKind::Combo, "-"));
  ui.frame();
  std::size_t entries = 0;
  for (const ProbeControl& c : ui.probe().controls) entries += c.kind == ControlKind::ComboItem ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

TEST_F(IndustryWalk, AFilterNoItemHasIsCleared) {
  App& app = ui.app();
  industry_part(app).industry_subtype = "No Such Subtype";
  ui.frame();
  EXPECT_FALSE(industry_part(app).industry_subtype);
  EXPECT_TRUE(ui.probe().find_text("MATERIAL COST"));
}

TEST_F(IndustryWalk, EveryControlAndMonkey) {
  const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Industry);
  EXPECT_NE(std::find(driven.begin(), driven.end(), "-"), driven.end());
  EXPECT_GE(driven.size(), 8u);
  expect_store_untouched();
  test::run_monkey(ui, Tab::Industry, 1601, 300);
  const App& app = ui.app();
  ASSERT_TRUE(industry_part(app).selected_item);
  EXPECT_LT(*industry_part(app).selected_item, industry_part(app).industry.items.size());
}

}  // namespace
}  // namespace korva
