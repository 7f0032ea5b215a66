// The MINING tab driven as a user drives it: real frames of the whole program, the
// filters, tiles, grade buttons and the CLASSIFIED switch pressed one by one, the
// visible result and the pilot file checked after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "json/unicode_text.h"
#include "support/tab_walk_fixture.h"
#include "support/ui_harness.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_state.h"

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
  for (const OreTileRef& t : mining_part(app).asteroid_families) {
    const OreFamily& f = mining_part(app).mining.families[t.family];
    const bool wh = found_in(f.space, "wh");
    if (wh && !wormhole_family && !f.minerals.empty() && grade_at(f, 3)) wormhole_family = t.family;
    if (!wh && !other_family) other_family = t.family;
  }
  ASSERT_TRUE(wormhole_family && other_family);
  ASSERT_FALSE(mining_part(app).ice_grades.empty());
  ASSERT_FALSE(mining_part(app).classified_families.empty());
  const OreFamily& target = mining_part(app).mining.families[*wormhole_family];
  const std::string target_tile = to_upper(target.name);
  const std::string other_tile = to_upper(mining_part(app).mining.families[*other_family].name);
  const std::string mineral = target.minerals.front();
  const std::string mineral_face = to_upper(mineral);
  const OreTileRef classified = mining_part(app).classified_families.front();
  const std::string classified_tile = to_upper(mining_part(app).mining.families[classified.family].name);
  const Colour lit = rgb(255, 255, 255);
  const Colour dimmed = rgb(70, 70, 70);

  // At start: the family named "Veldspar" in the detail over the four sections, no prices yet.
  ASSERT_TRUE(mining_part(app).selected_ore_family);
  EXPECT_EQ(mining_part(app).mining.families[*mining_part(app).selected_ore_family].name, "Veldspar");
  const std::string all = ui.probe().all_text();
  for (const char* text : {"SECURITY", "MINERAL", "VELDSPAR", "GRADE", "PRICE PER M3", "PRICE FEED UPDATING",
                           "ASTEROIDS", "ICES"})
    EXPECT_NE(all.find(text), std::string::npos) << text;
  EXPECT_TRUE(shows_in_colour(ui.probe(), other_tile, lit));
  EXPECT_EQ(mining_part(app).selected_grade, 1u);

  struct Step {
    const char* what;
    std::function<bool()> act;
    std::function<void()> check;
  };
  const Step steps[] = {
      {"SECURITY Wormhole dims the high-sec-only tiles",
       [&] { return ui.choose("-", "Wormhole"); },
       [&] {
         EXPECT_EQ(mining_part(app).space, 3);
         EXPECT_TRUE(shows_in_colour(ui.probe(), other_tile, dimmed));
         EXPECT_TRUE(shows_in_colour(ui.probe(), target_tile, lit));
       }},
      {"MINERAL under Wormhole",
       [&] { return ui.choose("-", mineral_face); },
       [&] {
         EXPECT_EQ(mining_part(app).mineral, mineral);  // stored as written, shown in capitals
         EXPECT_TRUE(control(ui.probe(), ControlKind::Combo, mineral_face));
         EXPECT_TRUE(shows_in_colour(ui.probe(), target_tile, lit));
       }},
      {"a lit tile selects its family",
       [&] { return press_in_view(ui, ControlKind::Button, target_tile); },
       [&] {
         EXPECT_EQ(mining_part(app).selected_ore_family, wormhole_family);
         EXPECT_TRUE(ui.probe().find_text(target_tile));
       }},
      {"a dimmed tile does nothing",
       [&] { return press_in_view(ui, ControlKind::Button, other_tile); },
       [&] { EXPECT_EQ(mining_part(app).selected_ore_family, wormhole_family); }},
      {"a grade button selects the grade",
       [&] { return ui.press(ControlKind::Button, "grade3"); },
       [&] {
         EXPECT_EQ(mining_part(app).selected_grade, 3u);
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
       [&] { EXPECT_EQ(mining_part(app).space, 5); }},
      {"MINERAL back to -", [&] { return ui.choose(mineral_face, "-"); },
       [&] {
         EXPECT_FALSE(mining_part(app).mineral);
         EXPECT_TRUE(shows_in_colour(ui.probe(), other_tile, lit));
       }},
      {"an ice tile selects family and grade",
       [&] {
         const OreTileRef& first = mining_part(app).ice_grades.front();
         return press_in_view(ui, ControlKind::Button,
                              to_upper(mining_part(app).mining.families[first.family].grades[*first.grade]->name));
       },
       [&] {
         const OreTileRef& first = mining_part(app).ice_grades.front();
         EXPECT_EQ(mining_part(app).selected_ore_family, first.family);
         EXPECT_EQ(mining_part(app).selected_grade, *first.grade);
         EXPECT_FALSE(control(ui.probe(), ControlKind::Button, "grade1"));  // ices have no grade buttons
       }},
      {"CLASSIFIED opens the UNKNOWN section",
       [&] { return press_in_view(ui, ControlKind::Button, "CLASSIFIED"); },
       [&] {
         EXPECT_TRUE(mining_part(app).classified_open);
         EXPECT_TRUE(control(ui.probe(), ControlKind::Button, classified_tile));
       }},
      {"a classified tile selects its family",
       [&] { return press_in_view(ui, ControlKind::Button, classified_tile); },
       [&] { EXPECT_EQ(mining_part(app).selected_ore_family, classified.family); }},
      {"CLASSIFIED closes it again",
       [&] { return press_in_view(ui, ControlKind::Button, "CLASSIFIED"); },
       [&] {
         EXPECT_FALSE(mining_part(app).classified_open);
         // A classified family may also stand under Moons: only the UNKNOWN copy goes.
         EXPECT_EQ(mining_part(app).selected_ore_family, classified.family);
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

// A tile takes a press and release over it without a drag past the threshold: a
// press that slides across the tile before its release is no click.
TEST_F(MiningWalk, ATileIsChosenByAClickNotADrag) {
  App& app = ui.app();
  const ProbeControl* tile = control(ui.probe(), ControlKind::Button, "SCORDITE");
  ASSERT_TRUE(tile);
  const ImVec2 at = tile->visible.GetCenter();
  const std::optional<std::size_t> veldspar = mining_part(app).selected_ore_family;
  ui.drag(ImVec2(at.x - 12, at.y), ImVec2(at.x + 12, at.y), 4);  // 24 units across the tile
  ui.frame();
  EXPECT_EQ(mining_part(app).selected_ore_family, veldspar);
  ui.drag(at, ImVec2(at.x + 2, at.y + 1), 1);  // a wobble under the threshold is still a click
  ui.frame();
  EXPECT_NE(mining_part(app).selected_ore_family, veldspar);
  expect_store_untouched();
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
  for (const auto* list : {&mining_part(app).asteroid_families, &mining_part(app).ice_grades, &mining_part(app).moon_families, &mining_part(app).classified_families})
    for (const OreTileRef& t : *list) out.insert(to_upper(ore_tile_label(mining_part(app).mining.families[t.family], t).name));
  return out;
}

TEST_F(MiningWalk, TilesShowingOnePictureKeepTheirOwnIds) {
  // With the UNKNOWN section open a red-bordered moon family is drawn twice, and every
  // tile whose picture is missing shows the same placeholder.
  mining_part(ui.app()).classified_open = true;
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
  EXPECT_EQ(tiles, mining_part(app).asteroid_families.size() + mining_part(app).ice_grades.size() + mining_part(app).moon_families.size() +
                       mining_part(app).classified_families.size());
}

// Every tile, grade button and the CLASSIFIED switch pressed, scrolling the tile area
// down as needed; each press shows its effect.
TEST_F(MiningWalk, EveryTileAndGrade) {
  App& app = ui.app();
  mining_part(app).classified_open = true;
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
      const bool open_before = mining_part(app).classified_open;
      ASSERT_TRUE(ui.press_control(*now));
      ui.frame();
      if (c.label == "CLASSIFIED") {
        EXPECT_NE(mining_part(app).classified_open, open_before);
        ASSERT_TRUE(ui.press(ControlKind::Button, "CLASSIFIED"));
        ui.frame();
        EXPECT_EQ(mining_part(app).classified_open, open_before);
      } else if (c.label.rfind("grade", 0) == 0) {
        EXPECT_EQ(std::to_string(mining_part(app).selected_grade), c.label.substr(5));
      } else {
        ASSERT_TRUE(labels.count(c.label));
        ASSERT_TRUE(mining_part(app).selected_ore_family);
        const OreFamily& f = mining_part(app).mining.families[*mining_part(app).selected_ore_family];
        const OreGrade* g = grade_at(f, mining_part(app).selected_grade);
        EXPECT_TRUE(to_upper(f.name) == c.label || (g && to_upper(g->name) == c.label))
            << f.name << " " << mining_part(app).selected_grade << " at " << now->visible.GetCenter().y;
      }
      expect_store_untouched();
    }
    ui.wheel(ImVec2(447, 900), -2);
  }
  std::size_t tiles_pressed = 0;
  for (const ProbeControl& c : ui.probe().controls)
    if (labels.count(c.label) && pressed.count(c.id)) ++tiles_pressed;
  EXPECT_EQ(tiles_pressed, mining_part(app).asteroid_families.size() + mining_part(app).ice_grades.size() + mining_part(app).moon_families.size() +
                               mining_part(app).classified_families.size());
  EXPECT_TRUE(ui.probe().find_text("UNKNOWN"));
}

// The tile area's rectangle on screen, as the last frame drew it.
ImRect tile_area(const UiHarness& ui) {
  const ProbeControl* area = control(ui.probe(), ControlKind::Area, "mining_categories");
  EXPECT_NE(area, nullptr);
  return area ? area->visible : ImRect();
}

// Within a hundredth of a unit: a frame and the name it was sized to meet at the same
// fractional x, summed in a different order.
bool inside(const ImRect& outer, const ImRect& inner, float inset = 0) {
  constexpr float kSlack = 0.01f;
  return inner.Min.x >= outer.Min.x + inset - kSlack && inner.Max.x <= outer.Max.x - inset + kSlack &&
         inner.Min.y >= outer.Min.y + inset - kSlack && inner.Max.y <= outer.Max.y - inset + kSlack;
}

float overlap(const ImRect& a, const ImRect& b) {
  return std::min(std::min(a.Max.x, b.Max.x) - std::max(a.Min.x, b.Min.x),
                  std::min(a.Max.y, b.Max.y) - std::max(a.Min.y, b.Min.y));
}

// Every name of every tile, at each scroll position of the tile area from its top to
// its end: names never run into each other, and each name lies inside its own tile
// (the frame a bordered tile draws, which is also what a click and the hover card
// take), clear of the 1.5-unit line, so it reads whole.
TEST_F(MiningWalk, TileNamesReadWholeInsideTheirTiles) {
  App& app = ui.app();
  mining_part(app).classified_open = true;
  ui.frame(2);
  const std::set<std::string> labels = tile_labels(app);
  std::set<std::string> bordered;  // tiles that draw their frame
  for (const auto* list : {&mining_part(app).asteroid_families, &mining_part(app).ice_grades, &mining_part(app).moon_families, &mining_part(app).classified_families})
    for (const OreTileRef& t : *list) {
      const OreFamily& f = mining_part(app).mining.families[t.family];
      if (f.border == "red" || f.border == "orange") bordered.insert(to_upper(ore_tile_label(f, t).name));
    }
  ASSERT_FALSE(bordered.empty());
  std::set<std::string> checked;
  const ImVec2 away(447, 60);  // over the header: no tile shows its hover card
  for (int turn = 0; turn < 30; ++turn) {
    ui.hover(away);
    const ImRect area = tile_area(ui);
    std::vector<const ProbeText*> names;  // the texts wholly inside the tile area, captions aside
    for (const ProbeText& t : ui.probe().texts)
      if (inside(area, t.rect) && t.style.size < 15) names.push_back(&t);
    for (std::size_t i = 0; i < names.size(); ++i)
      for (std::size_t j = i + 1; j < names.size(); ++j)
        EXPECT_LE(overlap(names[i]->rect, names[j]->rect), 1.0f)
            << "'" << names[i]->text << "' runs into '" << names[j]->text << "'";
    for (const ProbeControl* c : test::tab_controls(ui.probe())) {
      if (c->kind != ControlKind::Button || !labels.count(c->label) || !inside(area, c->rect)) continue;
      std::string spelt;
      // Clear of a drawn line: 1.5 units wide on the frame's edge, so 0.75 inside it,
      // and the 2-unit margin the tile keeps inside its frame.
      const float clear = bordered.count(c->label) ? 2.75f : 0.0f;
      for (const ProbeText* t : names) {
        if (overlap(c->rect, t->rect) <= 0) continue;
        EXPECT_TRUE(inside(c->rect, t->rect, clear)) << "'" << t->text << "' crosses the frame of " << c->label;
        spelt += (spelt.empty() ? "" : " ") + t->text;
      }
      EXPECT_EQ(spelt, c->label) << "the name under the picture of " << c->label;
      if (spelt == c->label) checked.insert(c->label);
      const float smallest = 11.0f;
      for (const ProbeText* t : names)
        if (overlap(c->rect, t->rect) > 0) { EXPECT_GE(t->style.size, smallest) << c->label; }
    }
    if (::testing::Test::HasFailure()) break;
    ui.wheel(ImVec2(447, 900), -1);
  }
  EXPECT_EQ(checked, labels);  // every tile was seen whole at some scroll position
}

// The ore detail is 214 units high whatever it shows, so the tiles keep their
// places between ores: an ore with more yields than fit in a row (five, and one
// given every mineral) gets more cells a row, then scrolls its own column.
TEST_F(MiningWalk, TheGridKeepsItsPlaceWhateverTheOreShows) {
  App& app = ui.app();
  // The most yields of any family's grade 1, and a family made to yield everything.
  std::size_t richest = 0, most = 0;
  for (const OreTileRef& t : mining_part(app).asteroid_families) {
    const OreGrade* g = grade_at(mining_part(app).mining.families[t.family], 1);
    if (g && g->yield.size() > most) most = g->yield.size(), richest = t.family;
  }
  ASSERT_GT(most, 3u);
  const std::size_t everything = mining_part(app).moon_families.front().family;
  OreGrade& all = *mining_part(app).mining.families[everything].grades[1];
  for (const std::string& m : mining_part(app).mining.minerals) all.yield[m] = 7;
  const std::string last_mineral = to_upper(mining_part(app).mining.minerals.back());

  // Each tile's label and rectangle (x, y, right, bottom).
  auto tile_rects = [&] {
    std::map<std::string, std::array<float, 4>> rects;
    for (const ProbeControl* c : test::tab_controls(ui.probe()))
      if (c->kind == ControlKind::Button && c->label.rfind("grade", 0) != 0)
        rects[c->label + "#" + std::to_string(c->id)] = {c->rect.Min.x, c->rect.Min.y, c->rect.Max.x, c->rect.Max.y};
    return rects;
  };
  ui.frame();
  const auto before = tile_rects();
  ASSERT_FALSE(before.empty());
  for (std::size_t family : {richest, everything, mining_part(app).ice_grades.back().family, std::size_t{0}}) {
    const OreFamily& f = mining_part(app).mining.families[family];
    SCOPED_TRACE(f.name);
    mining_part(app).selected_ore_family = family;
    if (f.kind == "ice") mining_part(app).selected_grade = *mining_part(app).ice_grades.back().grade;
    else mining_part(app).selected_grade = 1;
    ui.frame(2);
    EXPECT_EQ(tile_rects(), before);
  }
  // The ore yielding everything: the cells that do not fit scroll into view inside
  // the detail, above the tiles.
  mining_part(app).selected_ore_family = everything;
  mining_part(app).selected_grade = 1;
  ui.frame(2);
  const ImRect area = tile_area(ui);
  auto last_shown = [&] {
    for (const ProbeText& t : ui.probe().texts)
      if (t.text == last_mineral && t.rect.Max.y <= area.Min.y) return true;
    return false;
  };
  const ProbeText* name = ui.probe().find_text(to_upper(mining_part(app).mining.families[everything].name + " - " + all.name));
  ASSERT_NE(name, nullptr);
  const ImVec2 over_yields(name->rect.Min.x + 20, name->rect.Max.y + 60);
  EXPECT_FALSE(last_shown());
  for (int turn = 0; turn < 20 && !last_shown(); ++turn) ui.wheel(over_yields, -1);
  EXPECT_TRUE(last_shown());
  EXPECT_EQ(tile_rects(), before);
}

// SECURITY Pochven passes only families of the closed CLASSIFIED section: the
// section opens and scrolls into view with them lit. Closed again, it stays closed.
TEST_F(MiningWalk, PochvenShowsTheOresOnlyTheClassifiedSectionHolds) {
  App& app = ui.app();
  ASSERT_FALSE(mining_part(app).classified_open);
  ASSERT_TRUE(ui.choose("-", "Pochven"));
  ui.frame(2);
  EXPECT_TRUE(mining_part(app).classified_open);
  const ImRect area = tile_area(ui);
  std::size_t lit_in_view = 0;
  for (const OreTileRef& t : mining_part(app).classified_families) {
    if (!ore_tile_lit(mining_part(app).mining, t, mining_part(app).space, mining_part(app).mineral)) continue;
    const std::string label = to_upper(ore_tile_label(mining_part(app).mining.families[t.family], t).name);
    const ProbeControl* c = control(ui.probe(), ControlKind::Button, label);
    // A red moon family stands under Moons too: the lit one is the classified copy.
    if (c && inside(area, c->rect) && shows_in_colour(ui.probe(), label, rgb(255, 255, 255))) ++lit_in_view;
  }
  EXPECT_GE(lit_in_view, 1u);
  ASSERT_TRUE(press_in_view(ui, ControlKind::Button, "CLASSIFIED"));
  ui.frame(3);
  EXPECT_FALSE(mining_part(app).classified_open);  // the pilot's choice holds while Pochven stays
  ASSERT_TRUE(ui.choose("Pochven", "Low Sec"));
  ui.frame();
  EXPECT_FALSE(mining_part(app).classified_open);  // low-sec ores are in sight: nothing opens
  ASSERT_TRUE(ui.choose("Low Sec", "Pochven"));
  ui.frame(2);
  EXPECT_TRUE(mining_part(app).classified_open);
  expect_store_untouched();
}

// At the end of the tile list, closing the CLASSIFIED section (and opening it again)
// leaves every tile above it where it was, in that frame and the ones after.
TEST_F(MiningWalk, TheClassifiedSwitchMovesNoTileAboveIt) {
  App& app = ui.app();
  mining_part(app).classified_open = true;
  ui.frame();
  for (int turn = 0; turn < 12; ++turn) ui.wheel(ImVec2(447, 900), -3);  // to the end
  const std::set<std::string> labels = tile_labels(app);
  auto rects = [&] {
    std::map<ImGuiID, std::array<float, 4>> out;  // the tiles in sight above the switch
    const ProbeControl* toggle = control(ui.probe(), ControlKind::Button, "CLASSIFIED");
    for (const ProbeControl* c : test::tab_controls(ui.probe()))
      if (labels.count(c->label) && toggle && c->rect.Max.y < toggle->rect.Min.y)
        out[c->id] = {c->rect.Min.x, c->rect.Min.y, c->rect.Max.x, c->rect.Max.y};
    return out;
  };
  ui.hover(ImVec2(447, 60));
  const auto before = rects();
  ASSERT_FALSE(before.empty());
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "opened again" : "closed");
    ASSERT_TRUE(ui.press(ControlKind::Button, "CLASSIFIED"));
    EXPECT_EQ(mining_part(app).classified_open, open);
    EXPECT_EQ(rects(), before);
    ui.frame(3);
    EXPECT_EQ(rects(), before);
  }
}

TEST_F(MiningWalk, ArmRepairsFiltersAndGrade) {
  App& app = ui.app();
  ASSERT_TRUE(mining_part(app).selected_ore_family);
  const OreFamily& shown = mining_part(app).mining.families[*mining_part(app).selected_ore_family];
  std::optional<std::size_t> first_present;
  for (std::size_t i = 0; i < shown.grades.size() && !first_present; ++i)
    if (shown.grades[i]) first_present = i;
  ASSERT_TRUE(first_present);
  mining_part(app).selected_grade = 99;                 // past the end of the grade list
  mining_part(app).space = 3;                    // a class ...
  mining_part(app).mineral = "No Such Mineral";  // ... that no family has with this mineral
  ui.frame();
  EXPECT_EQ(mining_part(app).space, 5);          // the class goes first,
  EXPECT_FALSE(mining_part(app).mineral);        // then the mineral no family yields
  EXPECT_EQ(mining_part(app).selected_grade, *first_present);
  EXPECT_TRUE(control(ui.probe(), ControlKind::Button, "grade" + std::to_string(*first_present)));
  expect_store_untouched();
}

TEST_F(MiningWalk, EveryControlAndMonkey) {
  const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Mining);
  for (const char* label : {"grade1", "-", "Pochven", "CLASSIFIED", "mining_categories"})
    EXPECT_NE(std::find(driven.begin(), driven.end(), label), driven.end()) << label;
  // The tiles in sight are pressed too. Which ones depends on where the filters the
  // walk picks leave the tile area: its last SECURITY choice, Pochven, scrolls it
  // down to the CLASSIFIED section (every tile is pressed by EveryTileAndGrade).
  const std::set<std::string> labels = tile_labels(ui.app());
  EXPECT_GE(std::count_if(driven.begin(), driven.end(), [&](const std::string& l) { return labels.count(l) > 0; }),
            10);
  expect_store_untouched();
  test::run_monkey(ui, Tab::Mining, 1501, 300);
  const App& app = ui.app();
  EXPECT_LE(mining_part(app).space, 5);
  ASSERT_TRUE(mining_part(app).selected_ore_family);
  EXPECT_LT(*mining_part(app).selected_ore_family, mining_part(app).mining.families.size());
}

}  // namespace
}  // namespace korva
