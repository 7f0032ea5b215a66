// What the MISSIONS tab shows on the real pack, judged as a player sees it: the
// picker's lists (rows with their icons inside a list that keeps its width, levels
// not offered greyed out), the unit cards' own pictures on the material block, hull
// chips that wrap inside their column, a newly picked mission opening at its top, and
// a long note wrapped inside its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "data_pack/data_pack.h"
#include "json/unicode_text.h"
#include "support/tab_walk_fixture.h"
#include "views/missions/missions_logic.h"
#include "views/missions/missions_state.h"

namespace korva {
namespace {

using MissionsLayout = test::TabWalk<Tab::Missions>;

const ImVec2 kBodyPoint(447, 600);

std::vector<ProbeControl> controls_of(const WidgetProbe& probe, ControlKind kind) {
  std::vector<ProbeControl> out;
  for (const ProbeControl& c : probe.controls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

bool inside(const ImRect& inner, const ImRect& outer, float slack = 0.5f) {
  return inner.Min.x >= outer.Min.x - slack && inner.Min.y >= outer.Min.y - slack &&
         inner.Max.x <= outer.Max.x + slack && inner.Max.y <= outer.Max.y + slack;
}

bool overlap(const ImRect& a, const ImRect& b, float slack = 0.5f) {
  return a.Min.x < b.Max.x - slack && b.Min.x < a.Max.x - slack && a.Min.y < b.Max.y - slack &&
         b.Min.y < a.Max.y - slack;
}

// The selected mission's body scroll area, or null when none is drawn.
const ImGuiWindow* body_window() {
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && std::string_view(w->Name).find("missions_body") != std::string_view::npos) return w;
  return nullptr;
}

// Wheels the body from its top to its end, calling `look` on what each position drew.
template <class F>
void scroll_through_body(test::UiHarness& ui, F&& look) {
  ui.wheel(kBodyPoint, 100);
  float last = -1;
  for (int turn = 0; turn < 60; ++turn) {
    look(ui.probe());
    const ImGuiWindow* body = body_window();
    if (body == nullptr || body->Scroll.y == last) break;
    last = body->Scroll.y;
    ui.wheel(kBodyPoint, -2);
  }
}

std::size_t mission_index(const App& app, std::string_view id) {
  for (std::size_t i = 0; i < app.missions.size(); ++i)
    if (app.missions[i].id == id) return i;
  ADD_FAILURE() << "no mission " << id;
  return 0;
}

TEST_F(MissionsLayout, MissionListRowsHoldTheirFactionIconAndTheListKeepsItsWidth) {
  const ProbeControl combo = controls_of(ui.probe(), ControlKind::Combo).at(1);
  ASSERT_TRUE(ui.press_control(combo));
  std::vector<ImRect> popups = test::shown_popups();
  ASSERT_EQ(popups.size(), 1u);
  const ImRect first = popups[0];
  for (int frame = 0; frame < 6; ++frame) {
    ui.frame();
    popups = test::shown_popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].Min.x, first.Min.x) << "frame " << frame;
    EXPECT_EQ(popups[0].Max.x, first.Max.x) << "frame " << frame;
    EXPECT_EQ(popups[0].GetHeight(), first.GetHeight()) << "frame " << frame;
  }
  EXPECT_LE(first.Max.x, 895.0f);

  // Each mission row has one faction icon, beside its entry on the entry's line and
  // inside the list.
  const std::vector<ProbeControl> rows = controls_of(ui.probe(), ControlKind::ComboItem);
  ASSERT_EQ(rows.size(), ui.app().missions.size() + 1);
  std::vector<ProbeImage> icons;  // the list's: 14 units, smaller than any faction icon of the body
  for (const ProbeImage& image : ui.probe().images)
    if (image.path.rfind("factions/", 0) == 0 && std::max(image.rect.GetWidth(), image.rect.GetHeight()) < 15)
      icons.push_back(image);
  ASSERT_EQ(icons.size(), rows.size() - 1);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].label);
    const ImRect& row = rows[i].rect;
    const ImRect& icon = icons[i - 1].rect;
    EXPECT_TRUE(inside(icon, popups[0])) << "icon past the list's edge";
    EXPECT_FALSE(overlap(icon, row));
    EXPECT_GE(icon.Min.x, row.Max.x);
    EXPECT_GE(icon.Min.y, row.Min.y - 0.5f);
    EXPECT_LE(icon.Max.y, row.Max.y + 0.5f);
    EXPECT_EQ(row.Max.x, rows[1].rect.Max.x) << "rows end at one edge";
  }
}

TEST_F(MissionsLayout, LevelsNotOfferedAreGreyedAndAGreyedPickLeavesTheListUsable) {
  // Angel Extravaganza is a level-4 mission only: 1, 2, 3 and 5 are not offered.
  const ProbeControl combo = controls_of(ui.probe(), ControlKind::Combo).at(0);
  ASSERT_TRUE(ui.press_control(combo));
  auto colour_of = [&](std::string_view label) {
    const ProbeText* text = ui.probe().find_text(label);
    EXPECT_NE(text, nullptr) << label;
    return text ? text->style.colour : Colour{};
  };
  const Colour offered = colour_of("4");
  for (const char* level : {"1", "2", "3", "5"}) {
    EXPECT_EQ(colour_of(level), colour_of("1")) << level;
    EXPECT_NE(colour_of(level), offered) << level;
    EXPECT_NE(colour_of(level), colour_of("-")) << level;
  }
  // Grey: its channels close together, unlike the theme's green entries.
  const Colour grey = colour_of("1");
  EXPECT_LE(std::max({grey.r, grey.g, grey.b}) - std::min({grey.r, grey.g, grey.b}), 16);

  // A click on a greyed level picks nothing and the list stays open; the offered
  // level is then picked from the same list.
  const ProbeControl* greyed = ui.probe().find_control(ControlKind::ComboItem, "2");
  ASSERT_NE(greyed, nullptr);
  ASSERT_TRUE(ui.press_control(*greyed));
  EXPECT_FALSE(missions_part(ui.app()).level);
  EXPECT_EQ(test::shown_popups().size(), 1u);
  ASSERT_TRUE(ui.press(ControlKind::ComboItem, "4"));
  EXPECT_EQ(missions_part(ui.app()).level, 4);
  EXPECT_TRUE(test::shown_popups().empty());
  expect_store_untouched();
}

TEST_F(MissionsLayout, UnitCardsDrawTheirOwnPicturesOnTheMaterialBlock) {
  ASSERT_TRUE(pack_has_asset("ui/materialblock.png"));
  const Mission& mission = ui.app().missions.at(*ui.app().selected_mission);
  std::vector<ProbeImage> blocks;
  std::vector<ProbeImage> pictures;
  scroll_through_body(ui, [&](const WidgetProbe& probe) {
    for (const ProbeImage& image : probe.images) {
      if (image.path == "ui/materialblock.png") {
        blocks.push_back(image);
      } else {
        pictures.push_back(image);
      }
    }
  });
  ASSERT_FALSE(blocks.empty());
  std::set<std::string> seen;
  for (const Pocket& pocket : mission.pockets) {
    for (const Group& group : pocket.groups) {
      for (const Unit& unit : group.units) {
        SCOPED_TRACE(unit.name);
        // Its own picture where the pack has one (a structure's by keyword), else its hull's.
        const std::string path = unit_icon_path(unit, unit_hull_text(unit, group), pack_has_asset);
        EXPECT_TRUE(pack_has_asset(path)) << path << " not packed";
        const bool on_block = std::any_of(pictures.begin(), pictures.end(), [&](const ProbeImage& p) {
          return p.path == path && std::any_of(blocks.begin(), blocks.end(),
                                               [&](const ProbeImage& b) { return inside(p.rect, b.rect); });
        });
        EXPECT_TRUE(on_block) << path << " not drawn on a material block";
        seen.insert(path);
      }
    }
  }
  EXPECT_TRUE(seen.count("enemies/gistii_hijacker.png"));
  EXPECT_TRUE(seen.count("enemies/angel_sentry_gun.png"));
}

TEST_F(MissionsLayout, HullChipsWrapInsideTheirColumn) {
  // The first pocket's first group with eleven hull classes; the group beside it
  // (VECTOR-1) keeps its own.
  Mission& mission = ui.app().missions.at(*ui.app().selected_mission);
  Group& group = mission.pockets.at(0).groups.at(0);
  ASSERT_GE(mission.pockets[0].groups.size(), 2u);
  const std::vector<Unit> units = group.units;
  const char* hulls[] = {"Frigate", "Destroyer", "Battlecruiser", "Battleship", "Carrier", "Dreadnought",
                         "Titan",   "Industrial", "Drone",        "Sentry",     "Structure"};
  group.units.clear();
  for (std::size_t i = 0; i < std::size(hulls); ++i) {
    Unit unit = units[i % units.size()];
    unit.hull_class = hulls[i];
    unit.qty = 2;
    group.units.push_back(unit);
  }
  ui.frame(2);
  const ProbeText* left = ui.probe().find_text("VECTOR-0");
  const ProbeText* right = ui.probe().find_text("VECTOR-1");
  ASSERT_TRUE(left && right);
  std::vector<ImRect> chips;
  std::set<float> lines;
  for (const char* hull : hulls) {
    const ProbeImage* chip = ui.probe().find_image("ships/" + to_lower(hull) + ".png");
    if (chip == nullptr) {
      ADD_FAILURE() << hull << " not drawn";
      continue;
    }
    EXPECT_GE(chip->rect.Min.x, left->rect.Min.x - 0.5f) << hull;
    EXPECT_LT(chip->rect.Max.x, right->rect.Min.x) << hull << " runs under the next column";
    for (const ImRect& other : chips) EXPECT_FALSE(overlap(chip->rect, other)) << hull;
    chips.push_back(chip->rect);
    lines.insert(chip->rect.Min.y);
  }
  EXPECT_GE(lines.size(), 2u);
  // The units below start under the last line of chips.
  const float chips_bottom =
      std::max_element(chips.begin(), chips.end(), [](const ImRect& a, const ImRect& b) { return a.Max.y < b.Max.y; })
          ->Max.y;
  for (const ProbeImage& image : ui.probe().images) {
    if (image.path == "ui/materialblock.png" && image.rect.Min.x < right->rect.Min.x &&
        image.rect.Min.y > left->rect.Min.y) {
      EXPECT_GE(image.rect.Min.y, chips_bottom);
    }
  }
}

TEST_F(MissionsLayout, APickedMissionOpensAtItsTop) {
  App& app = ui.app();
  ui.wheel(kBodyPoint, -6);
  const ImGuiWindow* body = body_window();
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->Scroll.y, 0.0f);
  const ProbeControl combo = controls_of(ui.probe(), ControlKind::Combo).at(1);
  ASSERT_TRUE(ui.press_control(combo));
  ASSERT_TRUE(ui.press(ControlKind::ComboItem, missions_part(app).labels[mission_index(app, "angel_extravaganza_l4_p2")]));
  body = body_window();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->Scroll.y, 0.0f);
  EXPECT_TRUE(ui.probe().find_text("Description"));
  // Scrolling the same mission again and switching tabs keeps its place.
  ui.wheel(kBodyPoint, -3);
  const float scrolled = body_window()->Scroll.y;
  ASSERT_GT(scrolled, 0.0f);
  ui.open_tab(Tab::Mining);
  ui.open_tab(Tab::Missions);
  EXPECT_EQ(body_window()->Scroll.y, scrolled);
}

// The window a multi-line field draws into (its own scroll area).
const ImGuiWindow* field_window(std::string_view label) {
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) && std::string_view(w->Name).find(label) != std::string_view::npos)
      return w;
  return nullptr;
}

TEST_F(MissionsLayout, ALongNoteWrapsInsideItsFieldAndIsStoredAsTyped) {
  const std::string label = "##notes angel_extravaganza_l4_p1";
  const ProbeControl* field = ui.probe().find_control(ControlKind::TextField, label);
  ASSERT_NE(field, nullptr);
  const ImRect box = field->rect;
  ASSERT_TRUE(ui.press_control(*field));
  ui.key(ImGuiKey_A, true);
  ui.key(ImGuiKey_Backspace);
  const std::string note =
      "Warp in at 25 km, pull the frigates to the gate and kill them before the cruisers close; the battleship wave "
      "spawns on the last cruiser, so leave one alive until the drones are back and the tank is up again.";
  ui.type(note);
  ui.key(ImGuiKey_Escape);
  ui.frame(2);
  const Mission& mission = ui.app().missions.at(*ui.app().selected_mission);
  EXPECT_EQ((missions_part(ui.app()).note_buffers[NoteKey{mission.id, std::nullopt}]), note);  // no line feed added

  // Nothing of the field's drawing reaches past its frame.
  const ImGuiWindow* area = field_window(label);
  ASSERT_NE(area, nullptr);
  for (const ImDrawVert& v : area->DrawList->VtxBuffer) {
    ASSERT_LE(v.pos.x, box.Max.x + 0.5f) << "drawn past the field's right edge";
    ASSERT_GE(v.pos.x, box.Min.x - 0.5f);
  }
  // Its rows are words of the note, one after the other, inside the field.
  std::vector<const ProbeText*> rows;
  for (const ProbeText& t : ui.probe().texts)
    if (inside(t.rect, ImRect(box.Min.x, box.Min.y - 200, box.Max.x, box.Max.y + 200)) && note.find(t.text) != std::string::npos)
      rows.push_back(&t);
  ASSERT_GE(rows.size(), 2u);
  std::size_t at = 0;
  for (const ProbeText* row : rows) {
    EXPECT_TRUE(inside(row->rect, box)) << row->text;
    const std::size_t found = note.find(row->text, at);
    EXPECT_NE(found, std::string::npos) << row->text;
    at = found + row->text.size();
  }

  // The saved note is the typed text.
  ASSERT_TRUE(ui.press(ControlKind::Button, "Save"));
  EXPECT_EQ(ui.saved().notes.at(mission.id), note);
}

}  // namespace
}  // namespace korva
