// The MINING tab driven as a user drives it: real frames of the whole program, the
// filters, tiles, grade buttons and the CLASSIFIED switch pressed one by one, the
// visible result and the pilot file checked after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "database/unicode_text.h"
#include "support/tab_walk_fixture.h"
#include "support/ui_harness.h"
#include "views/mining/mining_logic.h"

namespace korva {
namespace {

using test::UiHarness;

// A text of the last frame drawn in that colour (a tile's name: lit white, dimmed grey).
bool shows_in_colour(const WidgetProbe& probe, std::string_view text, Colour colour) {
  return std::any_of(probe.texts.begin(), probe.texts.end(),
                     [&](const ProbeText& t) { return t.text == text && t.style.colour == colour; });
}

const ProbeControl* control(const WidgetProbe& probe, ControlKind kind, std::string_view label) {
  return probe.find_control(kind, label);
}

// Presses the control, first turning the wheel over the tile area until it is in view.
bool press_in_view(UiHarness& ui, ControlKind kind, std::string_view label) {
  // A control scrolled out of sight may not be drawn at all: then look further down.
  for (int turn = 0; turn < 12; ++turn) {
    const ProbeControl* c = control(ui.probe(), kind, label);
    if (c && c->visible.GetWidth() > 0 && c->visible.GetHeight() > 0) return ui.press_control(*c);
    ui.wheel(ImVec2(447, 900), c && c->rect.Min.y < 900 ? 3.0f : -3.0f);
  }
  for (int turn = 0; turn < 12; ++turn) ui.wheel(ImVec2(447, 900), 3.0f);  // back to the top
  return false;
}

// The MINING tab writes nothing to the pilot file.
using MiningWalk = test::TabWalk<Tab::Mining>;

bool found_in(const TextList& list, std::string_view code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

TEST_F(MiningWalk, FiltersTilesGradesAndPrices) {
  App& app = ui.app();
  // From the packed data: an asteroid family found in wormholes (with its first
  // mineral and a grade 3) and one that is not, an ice tile and a classified tile.
  std::optional<std::size_t> wormhole_family, other_family;
  for (const OreTileRef& t : app.asteroid_families) {
    const OreFamily& f = app.mining.families[t.family];
    const bool wh = found_in(f.space, "wh");
    if (wh && !wormhole_family && !f.minerals.empty() && grade_at(f, 3)) wormhole_family = t.family;
    if (!wh && !other_family) other_family = t.family;
  }
  ASSERT_TRUE(wormhole_family && other_family);
  ASSERT_FALSE(app.ice_grades.empty());
  ASSERT_FALSE(app.classified_families.empty());
  const OreFamily& target = app.mining.families[*wormhole_family];
  const std::string target_tile = to_upper(target.name);
  const std::string other_tile = to_upper(app.mining.families[*other_family].name);
  const std::string mineral = target.minerals.front();
  const std::string mineral_face = to_upper(mineral);
  const OreTileRef classified = app.classified_families.front();
  const std::string classified_tile = to_upper(app.mining.families[classified.family].name);
  const Colour lit = rgb(255, 255, 255);
  const Colour dimmed = rgb(70, 70, 70);

  // At start: the family named "Veldspar" in the detail over the four sections, no prices yet.
  ASSERT_TRUE(app.selected_ore_family);
  EXPECT_EQ(app.mining.families[*app.selected_ore_family].name, "Veldspar");
  const std::string all = ui.probe().all_text();
  for (const char* text : {"SECURITY", "MINERAL", "VELDSPAR", "GRADE", "PRICE PER M3", "PRICE FEED UPDATING",
                           "ASTEROIDS", "ICES"})
    EXPECT_NE(all.find(text), std::string::npos) << text;
  EXPECT_TRUE(shows_in_colour(ui.probe(), other_tile, lit));
  EXPECT_EQ(app.selected_grade, 1u);

  struct Step {
    const char* what;
    std::function<bool()> act;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"SECURITY Wormhole dims the high-sec-only tiles",
       [&] { return ui.choose("-", "Wormhole"); },
       [&] {
         EXPECT_EQ(app.mining_space, 3);
         EXPECT_TRUE(shows_in_colour(ui.probe(), other_tile, dimmed));
         EXPECT_TRUE(shows_in_colour(ui.probe(), target_tile, lit));
       }},
      {"MINERAL under Wormhole",
       [&] { return ui.choose("-", mineral_face); },
       [&] {
         EXPECT_EQ(app.mining_mineral, mineral);  // stored as written, shown in capitals
         EXPECT_TRUE(control(ui.probe(), ControlKind::Combo, mineral_face));
         EXPECT_TRUE(shows_in_colour(ui.probe(), target_tile, lit));
       }},
      {"a lit tile selects its family",
       [&] { return press_in_view(ui, ControlKind::Button, target_tile); },
       [&] {
         EXPECT_EQ(app.selected_ore_family, wormhole_family);
         EXPECT_TRUE(ui.probe().find_text(target_tile));
       }},
      {"a dimmed tile does nothing",
       [&] { return press_in_view(ui, ControlKind::Button, other_tile); },
       [&] { EXPECT_EQ(app.selected_ore_family, wormhole_family); }},
      {"a grade button selects the grade",
       [&] { return ui.press(ControlKind::Button, "grade3"); },
       [&] {
         EXPECT_EQ(app.selected_grade, 3u);
         EXPECT_NE(ui.probe().all_text().find("per "), std::string::npos);
       }},
      {"a price arrives: the price of one cubic metre",
       [&] {
         app.prices[target.grades[3]->type_id] = 50.0 * target.volume;
         ui.frame();
         return true;
       },
       [&] {
         EXPECT_EQ(ui.probe().all_text().find("PRICE FEED UPDATING"), std::string::npos);
         EXPECT_TRUE(ui.probe().find_text("50.00"));
         EXPECT_TRUE(ui.probe().find_text("ISK"));
       }},
      {"SECURITY back to -", [&] { return ui.choose("Wormhole", "-"); },
       [&] { EXPECT_EQ(app.mining_space, 5); }},
      {"MINERAL back to -", [&] { return ui.choose(mineral_face, "-"); },
       [&] {
         EXPECT_FALSE(app.mining_mineral);
         EXPECT_TRUE(shows_in_colour(ui.probe(), other_tile, lit));
       }},
      {"an ice tile selects family and grade",
       [&] {
         const OreTileRef& first = app.ice_grades.front();
         return press_in_view(ui, ControlKind::Button,
                              to_upper(app.mining.families[first.family].grades[*first.grade]->name));
       },
       [&] {
         const OreTileRef& first = app.ice_grades.front();
         EXPECT_EQ(app.selected_ore_family, first.family);
         EXPECT_EQ(app.selected_grade, *first.grade);
         EXPECT_FALSE(control(ui.probe(), ControlKind::Button, "grade1"));  // ices have no grade buttons
       }},
      {"CLASSIFIED opens the UNKNOWN section",
       [&] { return press_in_view(ui, ControlKind::Button, "CLASSIFIED"); },
       [&] {
         EXPECT_TRUE(app.classified_open);
         EXPECT_TRUE(control(ui.probe(), ControlKind::Button, classified_tile));
       }},
      {"a classified tile selects its family",
       [&] { return press_in_view(ui, ControlKind::Button, classified_tile); },
       [&] { EXPECT_EQ(app.selected_ore_family, classified.family); }},
      {"CLASSIFIED closes it again",
       [&] { return press_in_view(ui, ControlKind::Button, "CLASSIFIED"); },
       [&] {
         EXPECT_FALSE(app.classified_open);
         // A classified family may also stand under Moons: only the UNKNOWN copy goes.
         EXPECT_EQ(app.selected_ore_family, classified.family);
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

TEST_F(MiningWalk, TileHoverShowsItsCard) {
  const ProbeControl* tile = control(ui.probe(), ControlKind::Button, "VELDSPAR");
  ASSERT_TRUE(tile);
  ui.hover(tile->visible.GetCenter());
  ui.frame();
  EXPECT_FALSE(ui.probe().cards.empty());
}

// The names the tiles show, each once.
std::set<std::string> tile_labels(const App& app) {
  std::set<std::string> out;
  for (const auto* list : {&app.asteroid_families, &app.ice_grades, &app.moon_families, &app.classified_families})
    for (const OreTileRef& t : *list) out.insert(to_upper(ore_tile_label(app.mining.families[t.family], t).name));
  return out;
}

TEST_F(MiningWalk, TilesShowingOnePictureKeepTheirOwnIds) {
  // With the UNKNOWN section open a red-bordered moon family is drawn twice, and every
  // tile whose picture is missing shows the same placeholder.
  ui.app().classified_open = true;
  ui.frame(2);
  const std::set<std::string> labels = tile_labels(ui.app());
  std::set<ImGuiID> ids;
  std::size_t tiles = 0;
  for (const ProbeControl& c : ui.probe().controls) {
    if (c.kind != ControlKind::Button || !labels.count(c.label)) continue;
    ++tiles;
    EXPECT_TRUE(ids.insert(c.id).second) << c.label;
  }
  const App& app = ui.app();
  EXPECT_EQ(tiles, app.asteroid_families.size() + app.ice_grades.size() + app.moon_families.size() +
                       app.classified_families.size());
}

// Every tile, grade button and the CLASSIFIED switch pressed, scrolling the tile area
// down as needed; each press shows its effect.
TEST_F(MiningWalk, EveryTileAndGrade) {
  App& app = ui.app();
  app.classified_open = true;
  ui.frame();
  const std::set<std::string> labels = tile_labels(app);
  std::set<ImGuiID> pressed;
  for (int turn = 0; turn < 20; ++turn) {
    std::vector<ProbeControl> visible;
    for (const ProbeControl* c : test::tab_controls(ui.probe()))
      if (c->kind == ControlKind::Button && !pressed.count(c->id)) visible.push_back(*c);
    for (const ProbeControl& c : visible) {
      const ProbeControl* now = nullptr;
      for (const ProbeControl* d : test::tab_controls(ui.probe()))
        if (d->id == c.id && d->kind == c.kind) now = d;
      if (now == nullptr) continue;
      pressed.insert(c.id);
      SCOPED_TRACE(c.label);
      const bool open_before = app.classified_open;
      ASSERT_TRUE(ui.press_control(*now));
      ui.frame();
      if (c.label == "CLASSIFIED") {
        EXPECT_NE(app.classified_open, open_before);
        ASSERT_TRUE(ui.press(ControlKind::Button, "CLASSIFIED"));
        ui.frame();
        EXPECT_EQ(app.classified_open, open_before);
      } else if (c.label.rfind("grade", 0) == 0) {
        EXPECT_EQ(std::to_string(app.selected_grade), c.label.substr(5));
      } else {
        ASSERT_TRUE(labels.count(c.label));
        ASSERT_TRUE(app.selected_ore_family);
        const OreFamily& f = app.mining.families[*app.selected_ore_family];
        const OreGrade* g = grade_at(f, app.selected_grade);
        EXPECT_TRUE(to_upper(f.name) == c.label || (g && to_upper(g->name) == c.label))
            << f.name << " " << app.selected_grade << " at " << now->visible.GetCenter().y;
      }
      expect_store_untouched();
    }
    ui.wheel(ImVec2(447, 900), -2);
  }
  std::size_t tiles_pressed = 0;
  for (const ProbeControl& c : ui.probe().controls)
    if (labels.count(c.label) && pressed.count(c.id)) ++tiles_pressed;
  EXPECT_EQ(tiles_pressed, app.asteroid_families.size() + app.ice_grades.size() + app.moon_families.size() +
                               app.classified_families.size());
  EXPECT_TRUE(ui.probe().find_text("UNKNOWN"));
}

TEST_F(MiningWalk, ArmRepairsFiltersAndGrade) {
  App& app = ui.app();
  ASSERT_TRUE(app.selected_ore_family);
  const OreFamily& shown = app.mining.families[*app.selected_ore_family];
  std::optional<std::size_t> first_present;
  for (std::size_t i = 0; i < shown.grades.size() && !first_present; ++i)
    if (shown.grades[i]) first_present = i;
  ASSERT_TRUE(first_present);
  app.selected_grade = 99;                 // past the end of the grade list
  app.mining_space = 3;                    // a class ...
  app.mining_mineral = "No Such Mineral";  // ... that no family has with this mineral
  ui.frame();
  EXPECT_EQ(app.mining_space, 5);          // the class goes first,
  EXPECT_FALSE(app.mining_mineral);        // then the mineral no family yields
  EXPECT_EQ(app.selected_grade, *first_present);
  EXPECT_TRUE(control(ui.probe(), ControlKind::Button, "grade" + std::to_string(*first_present)));
  expect_store_untouched();
}

TEST_F(MiningWalk, EveryControlAndMonkey) {
  const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Mining);
  for (const char* label : {"VELDSPAR", "grade1", "-", "mining_categories"})
    EXPECT_NE(std::find(driven.begin(), driven.end(), label), driven.end()) << label;
  expect_store_untouched();
  test::run_monkey(ui, Tab::Mining, 1501, 300);
  const App& app = ui.app();
  EXPECT_LE(app.mining_space, 5);
  ASSERT_TRUE(app.selected_ore_family);
  EXPECT_LT(*app.selected_ore_family, app.mining.families.size());
}

}  // namespace
}  // namespace korva
