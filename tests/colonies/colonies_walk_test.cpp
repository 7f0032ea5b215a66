// The COLONIES tab driven as a user drives it: real frames of the whole program with
// the packed database; planet buttons and cards pressed, the grip dragged to both
// ends, the chain panned and its nodes clicked, the visible result and the pilot file
// checked after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "database/type_records.h"
#include "support/frame_checks.h"
#include "support/tab_walk_fixture.h"
#include "support/ui_harness.h"
#include "views/colonies/chain_layout.h"
#include "views/colonies/colonies_logic.h"
#include "views/colonies/colonies_state.h"

namespace korva {
namespace {

using test::UiHarness;

constexpr std::string_view kHint = "Click a commodity to see its production chain (drag to pan).";

bool has_area(const ImRect& r) { return r.GetWidth() > 0 && r.GetHeight() > 0; }

// The visible controls of that label, in drawing order.
std::vector<ProbeControl> controls_named(const WidgetProbe& probe, ControlKind kind, std::string_view label) {
  std::vector<ProbeControl> out;
  for (const ProbeControl& c : probe.controls)
    if (c.kind == kind && c.label == label && has_area(c.visible)) out.push_back(c);
  return out;
}

const ProbeControl* area(const WidgetProbe& probe, std::string_view label) {
  const ProbeControl* c = probe.find_control(ControlKind::Area, label);
  return c != nullptr && has_area(c->visible) ? c : nullptr;
}

// The card of that commodity in the tier list (above the grip), wheeling the list
// until it is in view.
bool press_card_in_list(UiHarness& ui, std::string_view name) {
  for (int turn = 0; turn < 40; ++turn) {
    const ProbeControl* grip = area(ui.probe(), "grip");
    if (grip == nullptr) return false;
    for (const ProbeControl& c : controls_named(ui.probe(), ControlKind::Button, name))
      if (c.visible.Max.y <= grip->rect.Min.y && c.visible.GetHeight() >= c.rect.GetHeight() - 0.5f)
        return ui.press_control(c);
    const ImVec2 over_list(grip->rect.GetCenter().x, grip->rect.Min.y - 40);
    ui.wheel(over_list, turn < 20 ? -2.0f : 2.0f);
  }
  return false;
}

// The chain node of that commodity (below the grip).
std::optional<ProbeControl> chain_node(const WidgetProbe& probe, std::string_view name) {
  const ProbeControl* grip = area(probe, "grip");
  if (grip == nullptr) return std::nullopt;
  for (const ProbeControl& c : controls_named(probe, ControlKind::Button, name))
    if (c.visible.Min.y >= grip->rect.Max.y) return c;
  return std::nullopt;
}

// The node is drawn whole inside the chain's area.
bool wholly_in_view(const WidgetProbe& probe, std::string_view name) {
  const std::optional<ProbeControl> node = chain_node(probe, name);
  const ProbeControl* graph = area(probe, "chain");
  return node && graph && graph->visible.Contains(node->rect) && node->visible.GetWidth() >= node->rect.GetWidth() - 0.5f;
}

// The COLONIES tab keeps its choices in memory only.
class ColoniesWalk : public test::TabWalk<Tab::Colonies> {
 protected:
  std::string name_of(std::uint64_t id) { return std::string(lookup_type_name(ui.app().types, id)); }
};

TEST_F(ColoniesWalk, PlanetButtonsAndCards) {
  App& app = ui.app();
  ASSERT_FALSE(colonies_part(app).pi.planets.empty());
  const std::string first = colonies_part(app).pi.planets.begin()->first;
  EXPECT_EQ(colonies_part(app).selected_planet_type, first);
  EXPECT_EQ(colonies_part(app).commodity_columns_for, first);
  EXPECT_NE(ui.probe().find_text(kHint), nullptr);
  EXPECT_NE(ui.probe().find_text(" - RAW RESOURCES"), nullptr);
  // The selected planet's caption is red, the others in their planet colour.
  const auto caption_colour = [&](std::string_view name) {
    for (const ProbeText& t : ui.probe().texts)
      if (t.text == name) return t.style.colour;
    return Colour{};
  };
  EXPECT_EQ(caption_colour(first), rgb(235, 60, 55));

  for (const auto& [planet, resources] : colonies_part(app).pi.planets) {
    ASSERT_TRUE(ui.press(ControlKind::Button, planet)) << planet;
    EXPECT_EQ(colonies_part(app).selected_planet_type, planet);
    EXPECT_EQ(colonies_part(app).commodity_columns_for, planet);
    EXPECT_EQ(caption_colour(planet), rgb(235, 60, 55)) << planet;
    const CommodityColumns expected = build_commodity_columns(colonies_part(app).pi, app.types, planet);
    EXPECT_EQ(colonies_part(app).commodity_columns, expected) << planet;
    // Every listed P0 resource is one the planet type lists.
    for (const auto& [id, name] : colonies_part(app).commodity_columns[0])
      EXPECT_NE(std::find(resources.begin(), resources.end(), id), resources.end()) << planet << " " << name;
    expect_store_untouched();
  }

  // Every card of the chosen planet type, pressed in turn, becomes the selection and
  // opens its chain with the chosen commodity in view.
  ASSERT_TRUE(ui.press(ControlKind::Button, first));
  int pressed = 0;
  for (const auto& tier : colonies_part(app).commodity_columns) {
    for (const auto& [id, name] : tier) {
      ASSERT_TRUE(press_card_in_list(ui, name)) << name;
      EXPECT_EQ(colonies_part(app).selected_commodity, id) << name;
      EXPECT_EQ(colonies_part(app).chain_layout_for, id);
      EXPECT_EQ(ui.probe().find_text(kHint), nullptr);
      EXPECT_TRUE(wholly_in_view(ui.probe(), name)) << name;
      // A chain that fits the pane shows its raw resources on the left too.
      const ProbeControl* graph = area(ui.probe(), "chain");
      ASSERT_NE(graph, nullptr);
      if (colonies_part(app).chain_layout.size() * 210 <= graph->rect.GetWidth()) {
        EXPECT_TRUE(wholly_in_view(ui.probe(), name_of(colonies_part(app).chain_layout[0].front()))) << name;
      }
      ++pressed;
    }
  }
  EXPECT_GT(pressed, 10);
  expect_store_untouched();
}

// A click is a press and a release over the same control without a drag past the
// threshold: planet buttons and tier cards choose nothing otherwise.
TEST_F(ColoniesWalk, OnlyAPressAndReleaseInPlaceChooses) {
  App& app = ui.app();
  const std::string first = colonies_part(app).pi.planets.begin()->first;
  const std::string second = std::next(colonies_part(app).pi.planets.begin())->first;
  const auto centre = [&](std::string_view label) {
    const ProbeControl* c = ui.probe().find_control(ControlKind::Button, label);
    return c != nullptr ? c->visible.GetCenter() : ImVec2(-1, -1);
  };
  ASSERT_EQ(colonies_part(app).selected_planet_type, first);
  ui.drag(centre(second), centre(first), 4);  // pressed on one, released over the other
  EXPECT_EQ(colonies_part(app).selected_planet_type, first);
  ui.drag(centre(first), centre(second), 4);
  EXPECT_EQ(colonies_part(app).selected_planet_type, first);
  ui.drag(centre(second), centre(second), 0);  // pressed and released in place
  EXPECT_EQ(colonies_part(app).selected_planet_type, second);

  // A card pressed and dragged 30 units along itself: released over it, still no click.
  const std::string name = colonies_part(app).commodity_columns[0].front().second;
  std::optional<ProbeControl> card;
  for (const ProbeControl& c : controls_named(ui.probe(), ControlKind::Button, name)) card = c;
  ASSERT_TRUE(card.has_value());
  ASSERT_GT(card->visible.GetWidth(), 60);
  const ImVec2 at(card->visible.Min.x + 10, card->visible.GetCenter().y);
  ui.drag(at, ImVec2(at.x + 30, at.y), 3);
  EXPECT_EQ(colonies_part(app).selected_commodity, std::nullopt);
  ui.drag(at, ImVec2(at.x + 3, at.y), 1);  // within the threshold: a click
  EXPECT_EQ(colonies_part(app).selected_commodity, colonies_part(app).commodity_columns[0].front().first);
}

TEST_F(ColoniesWalk, GripToBothEndsAndBack) {
  App& app = ui.app();
  const ProbeControl* grip = area(ui.probe(), "grip");
  ASSERT_NE(grip, nullptr);
  const float start = colonies_part(app).graph_height;
  EXPECT_FLOAT_EQ(start, 220);
  const ImVec2 centre = grip->visible.GetCenter();
  // Up to the planet row and beyond: the pane as tall as the room allows.
  ui.drag(centre, ImVec2(centre.x, 0), 12);
  const float tallest = colonies_part(app).graph_height;
  EXPECT_GT(tallest, 600);
  ASSERT_NE(area(ui.probe(), "grip"), nullptr);
  const ImVec2 high = area(ui.probe(), "grip")->visible.GetCenter();
  EXPECT_LT(high.y, centre.y - 300);
  // Further up changes nothing.
  ui.drag(high, ImVec2(high.x, high.y - 200), 4);
  EXPECT_FLOAT_EQ(colonies_part(app).graph_height, tallest);
  // Down to the bottom: the pane keeps 120, and the grip is still in reach.
  const ImVec2 now = area(ui.probe(), "grip")->visible.GetCenter();
  ui.drag(now, ImVec2(now.x, 2000), 12);
  EXPECT_FLOAT_EQ(colonies_part(app).graph_height, 120);
  const ProbeControl* low = area(ui.probe(), "grip");
  ASSERT_NE(low, nullptr);
  // And back up by 100: taller by exactly that.
  const ImVec2 low_centre = low->visible.GetCenter();
  ui.drag(low_centre, ImVec2(low_centre.x, low_centre.y - 100), 5);
  EXPECT_NEAR(colonies_part(app).graph_height, 220, 0.01);
  EXPECT_NE(area(ui.probe(), "grip"), nullptr);
  expect_store_untouched();
}

TEST_F(ColoniesWalk, PanTheChainAndWalkDownIt) {
  App& app = ui.app();
  // A P4 commodity, selected from the planet type that lists it.
  std::optional<std::uint64_t> p4;
  std::string planet;
  for (const auto& [name, ids] : colonies_part(app).pi.planets) {
    const CommodityColumns columns = build_commodity_columns(colonies_part(app).pi, app.types, name);
    if (!columns[4].empty()) {
      p4 = columns[4].front().first;
      planet = name;
      break;
    }
  }
  ASSERT_TRUE(p4.has_value());
  ASSERT_TRUE(ui.press(ControlKind::Button, planet));
  ASSERT_TRUE(press_card_in_list(ui, name_of(*p4)));
  ASSERT_EQ(colonies_part(app).selected_commodity, p4);
  ASSERT_EQ(colonies_part(app).chain_layout.size(), 5u);
  ASSERT_NE(area(ui.probe(), "chain"), nullptr);
  const ProbeControl chain = *area(ui.probe(), "chain");  // the probe changes with every frame
  const PanRange range = chain_pan_range(chain.rect.GetWidth(), chain.rect.GetHeight(), colonies_part(app).chain_layout);
  EXPECT_LT(range.min_x, 0);  // five columns are wider than the pane
  // The chosen P4, in the last column, starts in view.
  EXPECT_TRUE(wholly_in_view(ui.probe(), name_of(*p4)));

  // Dragged from an input's node: the chain pans with the pointer and nothing is
  // chosen, also when the release lands on a node.
  const std::string raw = name_of(colonies_part(app).chain_layout[3].front());
  ASSERT_TRUE(chain_node(ui.probe(), raw).has_value());
  const ProbeControl node = *chain_node(ui.probe(), raw);
  const float pan_before[2] = {colonies_part(app).chain_pan[0], colonies_part(app).chain_pan[1]};
  ui.drag_from(node, 60, -20);
  EXPECT_EQ(colonies_part(app).selected_commodity, p4);
  EXPECT_FLOAT_EQ(colonies_part(app).chain_pan[0], std::min(pan_before[0] + 60, range.max_x));
  EXPECT_FLOAT_EQ(colonies_part(app).chain_pan[1], std::max(pan_before[1] - 20, range.min_y));
  // The same node pressed and released in place is a click.
  ASSERT_TRUE(chain_node(ui.probe(), raw).has_value());
  ui.press_control(*chain_node(ui.probe(), raw));
  EXPECT_EQ(colonies_part(app).selected_commodity, colonies_part(app).chain_layout_for);
  EXPECT_EQ(name_of(*colonies_part(app).selected_commodity), raw);
  ASSERT_TRUE(press_card_in_list(ui, name_of(*p4)));
  ASSERT_EQ(colonies_part(app).selected_commodity, p4);

  // Drag the empty top strip of the graph far left and up: the pan stops at the bounds.
  const ImVec2 grab(chain.visible.Min.x + 4, chain.visible.Min.y + 4);
  ui.drag(grab, ImVec2(grab.x - 2000, grab.y - 2000), 6);
  EXPECT_FLOAT_EQ(colonies_part(app).chain_pan[0], range.min_x);
  EXPECT_FLOAT_EQ(colonies_part(app).chain_pan[1], range.min_y);
  // Dragging back moves at once.
  const ImVec2 grab2(chain.visible.Max.x - 4, chain.visible.Max.y - 4);
  ui.drag(grab2, ImVec2(grab2.x + 30, grab2.y + 10), 3);
  EXPECT_FLOAT_EQ(colonies_part(app).chain_pan[0], range.min_x + 30);
  EXPECT_FLOAT_EQ(colonies_part(app).chain_pan[1], std::min(range.min_y + 10, range.max_y));
  expect_store_untouched();

  // Walk down: click the first input of each selected node until a P0 is reached.
  for (int depth = 0; depth < 6; ++depth) {
    const auto record = colonies_part(app).pi.commodities.find(*colonies_part(app).selected_commodity);
    if (record == colonies_part(app).pi.commodities.end() || record->second.inputs.empty()) break;
    const std::uint64_t input = record->second.inputs.front().type_id;
    std::optional<ProbeControl> node = chain_node(ui.probe(), name_of(input));
    for (int tries = 0; !node && tries < 3; ++tries) {  // pan it into view
      const ProbeControl* graph = area(ui.probe(), "chain");
      ASSERT_NE(graph, nullptr);
      const ImVec2 at(graph->visible.Min.x + 4, graph->visible.Min.y + 4);
      ui.drag(at, ImVec2(at.x + 400, at.y + 400), 4);
      node = chain_node(ui.probe(), name_of(input));
    }
    ASSERT_TRUE(node.has_value()) << name_of(input);
    ui.press_control(*node);
    EXPECT_EQ(colonies_part(app).selected_commodity, input);
    EXPECT_EQ(colonies_part(app).chain_layout_for, input);
    EXPECT_TRUE(wholly_in_view(ui.probe(), name_of(input))) << name_of(input);
  }
  const auto last = colonies_part(app).pi.commodities.find(*colonies_part(app).selected_commodity);
  ASSERT_NE(last, colonies_part(app).pi.commodities.end());
  EXPECT_EQ(last->second.tier, 0);
  EXPECT_EQ(colonies_part(app).chain_layout.size(), 2u);  // a P0: itself and an empty column
  EXPECT_TRUE(colonies_part(app).chain_layout[1].empty());
  expect_store_untouched();
}

TEST_F(ColoniesWalk, HoverCards) {
  App& app = ui.app();
  // A planet button's card: its description.
  const std::string planet = colonies_part(app).pi.planets.begin()->first;
  const ProbeControl* button = ui.probe().find_control(ControlKind::Button, planet);
  ASSERT_NE(button, nullptr);
  ui.hover(button->visible.GetCenter());
  ui.frame();
  EXPECT_FALSE(ui.probe().cards.empty());
  const auto desc = colonies_part(app).planet_desc.find(planet);
  ASSERT_NE(desc, colonies_part(app).planet_desc.end());
  EXPECT_NE(ui.probe().all_text().find(desc->second.substr(0, 20)), std::string::npos);
  // A card's: the supplying planet types after the description.
  const auto& [id, name] = colonies_part(app).commodity_columns[1].front();
  ASSERT_TRUE(press_card_in_list(ui, name));
  std::optional<ProbeControl> card;
  for (const ProbeControl& c : controls_named(ui.probe(), ControlKind::Button, name)) card = c;
  ASSERT_TRUE(card.has_value());
  ui.hover(card->visible.GetCenter());
  ui.frame();
  EXPECT_FALSE(ui.probe().cards.empty());
  for (const std::string& supplier : supplying_planet_types(colonies_part(app).pi, id))
    EXPECT_NE(ui.probe().find_text(supplier), nullptr) << supplier;

  // A description in the game's markup reads as words, never as its tags.
  std::optional<std::uint64_t> marked;
  for (const auto& [commodity_id, commodity] : colonies_part(app).pi.commodities)
    if (!marked && commodity.tier > 0 && lookup_type_desc(app.types, commodity_id).find("<i>") != std::string_view::npos)
      marked = commodity_id;
  ASSERT_TRUE(marked.has_value());
  const std::vector<std::string> planets = supplying_planet_types(colonies_part(app).pi, *marked);
  ASSERT_FALSE(planets.empty());
  const ProbeControl* planet_button = ui.probe().find_control(ControlKind::Button, planets.front());
  ASSERT_NE(planet_button, nullptr);
  ui.press_control(*planet_button);
  ASSERT_TRUE(press_card_in_list(ui, name_of(*marked)));
  ui.frame();
  ASSERT_FALSE(ui.probe().cards.empty());
  const std::string shown_text = ui.probe().all_text();
  EXPECT_EQ(shown_text.find("<i>"), std::string::npos) << name_of(*marked);
  EXPECT_EQ(shown_text.find("</i>"), std::string::npos) << name_of(*marked);

  // A commodity found on all eight planet types: its planet row wraps inside the
  // card, every name shown whole (neither cut nor scrolled out of sight).
  std::optional<CommodityEntry> everywhere;
  for (const auto& tier : colonies_part(app).commodity_columns)
    for (const CommodityEntry& entry : tier)
      if (!everywhere && supplying_planet_types(colonies_part(app).pi, entry.first).size() == 8) everywhere = entry;
  ASSERT_TRUE(everywhere.has_value());
  ASSERT_TRUE(press_card_in_list(ui, everywhere->second));
  ui.frame();
  ASSERT_EQ(ui.probe().cards.size(), 1u);
  const ProbeCard shown = ui.probe().cards[0];
  char window[32];
  std::snprintf(window, sizeof window, "##tip_%08X", shown.id);
  const ImGuiID card_layer = ImHashStr(window);
  for (const std::string& supplier : supplying_planet_types(colonies_part(app).pi, everywhere->first)) {
    const auto text = std::find_if(ui.probe().texts.begin(), ui.probe().texts.end(), [&](const ProbeText& t) {
      return t.text == supplier && t.place.layer == card_layer;
    });
    ASSERT_NE(text, ui.probe().texts.end()) << supplier;
    EXPECT_TRUE(shown.rect.Contains(text->rect) && text->clip.Contains(text->rect))
        << supplier << " " << test::describe(text->rect) << " outside the card " << test::describe(shown.rect)
        << " or its clip " << test::describe(text->clip);
  }
}

TEST_F(ColoniesWalk, EveryControlAndMonkey) {
  const std::vector<std::string> labels = test::walk_every_control(ui, Tab::Colonies);
  const std::set<std::string> seen(labels.begin(), labels.end());
  for (const auto& [planet, ids] : colonies_part(ui.app()).pi.planets) EXPECT_TRUE(seen.count(planet)) << planet;
  EXPECT_TRUE(seen.count("grip"));
  EXPECT_TRUE(seen.count("chain"));
  EXPECT_GT(labels.size(), 15u);
  test::run_monkey(ui, Tab::Colonies, 17, 300);
  ui.open_tab(Tab::Colonies);
  EXPECT_NE(area(ui.probe(), "grip"), nullptr);
  EXPECT_GE(colonies_part(ui.app()).graph_height, 120);
  expect_store_untouched();
}

}  // namespace
}  // namespace korva
