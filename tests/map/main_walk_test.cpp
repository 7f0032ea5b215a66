// The MAIN tab driven as a user drives it, through real frames of the whole program:
// wheel and drag the map, zoom in on a system, hover and select it, open and close
// the legend, turn following on and off, every control the tab draws, and a seeded
// monkey. The map keeps nothing in the pilot file, so the file never changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "map/map_camera.h"
#include "map/star_map_state.h"
#include "support/ui_harness.h"

namespace korva {
namespace {

// Takes the rectangle from the probe's "star map" area. If the area is missing, the failure is
// recorded and an empty rectangle returned, so a caller that relies on its size has to check it.
ImRect map_rect(const test::UiHarness& ui) {
  const ProbeControl* area = ui.probe().find_control(ControlKind::Area, "star map");
  EXPECT_NE(area, nullptr);
  return area ? area->rect : ImRect();
}

MapArea to_area(const ImRect& r) { return MapArea{r.Min.x, r.Min.y, r.Max.x, r.Max.y}; }

// Builds the camera afresh from the current pan and zoom, so a position holds only until the map
// next moves; call it again after a wheel, drag or centring.
ImVec2 screen_of(const App& app, const ImRect& rect, float x, float y) {
  const MapCamera cam{to_area(rect), star_map_part(app).pan[0], star_map_part(app).pan[1], star_map_part(app).zoom};
  ImVec2 p;
  cam.to_screen(x, y, p.x, p.y);
  return p;
}

// A node on screen well inside the map, away from the legend, the hint and the follow button.
const SystemNode* node_in_view(const App& app, const ImRect& rect) {
  // Picks the node closest to the map's centre in screen distance. It does not test that the node
  // lies inside rect, and gives null when there are no nodes.
  const ImVec2 c = rect.GetCenter();
  const SystemNode* best = nullptr;
  float best_d = 1e30f;
  for (const SystemNode& n : star_map_part(app).system_nodes) {
    const ImVec2 p = screen_of(app, rect, n.x, n.y);
    const float d = std::hypot(p.x - c.x, p.y - c.y);
    if (d < best_d) best_d = d, best = &n;
  }
  return best;
}

bool shows(const test::UiHarness& ui, std::string_view text) {
  return ui.probe().all_text().find(text) != std::string::npos;
}

// Looks in the probe's cards alone, so the same words drawn elsewhere on the screen do not satisfy
// it.
bool card_shows(const test::UiHarness& ui, std::string_view text) {
  for (const ProbeCard& card : ui.probe().cards)
    if (card.text.find(text) != std::string::npos) return true;
  return false;
}

// The steps share one harness and build on each other: each starts from the zoom, pan, selection
// and legend its predecessors left. Moving or removing one can break those after it.
TEST(MainWalk, EveryStepShowsItsResultAndLeavesThePilotFileAlone) {
  test::UiHarness ui;
  ui.open_tab(Tab::Main);
  const Store before = ui.saved();
  App& app = ui.app();
  // Measured once and reused by every step, which relies on the map area keeping its place and
  // size throughout the walk.
  const ImRect rect = map_rect(ui);
  ASSERT_GT(rect.GetWidth(), 100);
  const ImVec2 centre = rect.GetCenter();
  // Stays null until the step that wheels in past 6 sets it through the reference capture; every
  // later step that uses it depends on that one. It points into system_nodes, so that list must
  // not be rebuilt during the walk.
  const SystemNode* node = nullptr;
  struct Step {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;
  };
  // Building this table runs nothing; the loop below calls act and then check. The zoom figures
  // chain: it is still 0.5 after the wheel over the ticker, and two notches make it 0.5 x 1.15 =
  // 0.575.
  const Step steps[] = {
      {"the map shows its title, hint and closed legend", [] {},
       [&] {
         EXPECT_TRUE(shows(ui, "NEW EDEN"));
         EXPECT_TRUE(shows(ui, "DRAG TO PAN   MOUSE WHEEL TO ZOOM"));
         EXPECT_NE(ui.probe().find_control(ControlKind::Toggle, "LEGEND"), nullptr);
         // "kills rising" is a row inside the legend, so its absence shows the legend is closed,
         // while the LEGEND toggle itself is present either way.
         EXPECT_FALSE(shows(ui, "kills rising"));
       }},
      {"the wheel over the ticker does not zoom", [&] { ui.wheel(ImVec2(centre.x, rect.Min.y - 20), 2); },
       [&] { EXPECT_FLOAT_EQ(star_map_part(app).zoom, 0.5f); }},
      {"two notches over the map zoom by 1.15", [&] { ui.wheel(centre, 2); },
       [&] { EXPECT_NEAR(star_map_part(app).zoom, 0.575f, 1e-5); }},
      {"the legend bar opens the legend", [&] { ASSERT_TRUE(ui.press(ControlKind::Toggle, "LEGEND")); },
       [&] {
         EXPECT_TRUE(star_map_part(app).legend_open);
         for (const char* row : {"SYSTEM SAFETY", "kills rising", "cloning", "1.0 to 0.9", "2000 and above", "Pods"})
           EXPECT_TRUE(shows(ui, row)) << row;
       }},
      {"a click inside the open legend keeps it open",
       [&] { ui.click(ImVec2(rect.Max.x - 100, rect.Max.y - 200)); }, [&] { EXPECT_TRUE(star_map_part(app).legend_open); }},
      {"the bar closes it again", [&] { ASSERT_TRUE(ui.press(ControlKind::Toggle, "LEGEND")); },
       [&] {
         EXPECT_FALSE(star_map_part(app).legend_open);
         EXPECT_FALSE(shows(ui, "kills rising"));
       }},
      {"wheeling in past 6 shows system nodes and labels",
       [&] {
         // Fifty notches have to bring the zoom from 0.575 past 6, more than a tenfold gain. The
         // node is chosen afterwards, since zooming changes which one is nearest the centre.
         for (int i = 0; i < 5; ++i) ui.wheel(centre, 10);
         node = node_in_view(app, rect);
         ASSERT_NE(node, nullptr);
       },
       [&] {
         EXPECT_GT(star_map_part(app).zoom, 6);
         EXPECT_TRUE(shows(ui, security_label(node->name, node->security, " ")));
       }},
      {"hovering a node opens its safety panel",
       [&] { ui.hover(screen_of(app, rect, node->x, node->y)); },
       [&] {
         // The two spaces matter: the label on the map joins name and security with one space, so
         // only the panel's title can match this text.
         EXPECT_TRUE(shows(ui, security_label(node->name, node->security, "  ")));
         EXPECT_TRUE(shows(ui, "  :  "));
       }},
      {"a click selects it", [&] { ui.click(screen_of(app, rect, node->x, node->y)); },
       [&] { EXPECT_EQ(star_map_part(app).selected_system, node->system_id); }},
      {"a drag from another node pans and selects nothing",
       [&] {
         // Starts the drag on a node, where a press mistaken for a click would change the
         // selection. The node must be over 60 units from the selected one, so the two cannot be
         // confused, and is otherwise the nearest, to keep it close by.
         const SystemNode* other = nullptr;
         float nearest = 1e30f;
         const ImVec2 at = screen_of(app, rect, node->x, node->y);
         for (const SystemNode& n : star_map_part(app).system_nodes) {
           const ImVec2 q = screen_of(app, rect, n.x, n.y);
           const float d = std::hypot(q.x - at.x, q.y - at.y);
           if (n.system_id != node->system_id && d > 60 && d < nearest) nearest = d, other = &n;
         }
         ASSERT_NE(other, nullptr);
         const ImVec2 from = screen_of(app, rect, other->x, other->y);
         const float pan = star_map_part(app).pan[1];
         ui.drag(from, ImVec2(from.x, from.y + 80));
         // Pan is counted in screen units whatever the zoom, so 80 down adds 80. It is checked
         // here rather than in the check function because the starting pan is local to this one.
         EXPECT_NEAR(star_map_part(app).pan[1], pan + 80, 1);
       },
       [&] { EXPECT_EQ(star_map_part(app).selected_system, node->system_id); }},
      {"a drag pans and is no click",
       [&] {
         // From 100 left of the centre to 20 right of it is 120 across at an unchanged height, so
         // only the horizontal pan is compared.
         const float pan = star_map_part(app).pan[0];
         ui.drag(ImVec2(centre.x - 100, centre.y + 60), ImVec2(centre.x + 20, centre.y + 60));
         EXPECT_NEAR(star_map_part(app).pan[0], pan + 120, 1);
       },
       [&] { EXPECT_EQ(star_map_part(app).selected_system, node->system_id); }},
      {"with a pilot reading logs the follow button shows",
       [&] {
         // The follow button depends on this state, and a frame must be drawn before the probe can
         // find it. The state stays set, which the walk over every control below also needs.
         app.log_read = true;
         app.character = CharProfile{};
         ui.frame();
       },
       [&] { EXPECT_NE(ui.probe().find_control(ControlKind::Toggle, "korva_follow_toggle"), nullptr); }},
      {"its card says no position is known yet",
       [&] {
         const ProbeControl* button = ui.probe().find_control(ControlKind::Toggle, "korva_follow_toggle");
         ASSERT_NE(button, nullptr);
         ui.hover(button->rect.GetCenter());
       },
       [&] { EXPECT_TRUE(card_shows(ui, "No position yet: the log has not named a system")); }},
      {"pressing it turns following on and centres on the pilot",
       [&] {
         // Gives the pilot a known position before the press. The earlier drags have moved this
         // node away from the centre, so finding it there afterwards shows that the map really
         // moved.
         app.pilot_system = node->system_id;
         ASSERT_TRUE(ui.press(ControlKind::Toggle, "korva_follow_toggle"));
       },
       [&] {
         EXPECT_TRUE(app.follow_pilot);
         EXPECT_FALSE(app.centre_on_pilot);  // served
         const ImVec2 p = screen_of(app, rect, node->x, node->y);
         EXPECT_NEAR(p.x, centre.x, 1);
         EXPECT_NEAR(p.y, centre.y, 1);
       }},
      {"pressing it again turns following off",
       [&] { ASSERT_TRUE(ui.press(ControlKind::Toggle, "korva_follow_toggle")); },
       [&] { EXPECT_FALSE(app.follow_pilot); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // An ASSERT inside a step leaves only that step's function, so the test has to stop here
    // itself; otherwise check could follow a node that was never found.
    if (::testing::Test::HasFatalFailure()) return;
    step.check();
    EXPECT_TRUE(ui.saved() == before);
  }

  const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Main);
  // Guards against a walk that passes by skipping things: these three controls must be among those
  // it reports as driven.
  for (const char* label : {"star map", "LEGEND", "korva_follow_toggle"})
    EXPECT_NE(std::find(driven.begin(), driven.end(), label), driven.end()) << label;
  EXPECT_TRUE(ui.saved() == before);
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one ending at x = 10
// and another starting at x = 10 are apart.
bool overlap(const ImRect& a, const ImRect& b) {
  return a.Min.x < b.Max.x && b.Min.x < a.Max.x && a.Min.y < b.Max.y && b.Min.y < a.Max.y;
}

// Jita has 15 stations, more than a panel beside it can list at this zoom: the
// panel stands beside (or under) the node without covering its icon or name, and
// the wheel over the node scrolls its stations into view before it zooms the map.
TEST(MainWalk, JitaPanelLeavesItsNodeInSightAndScrolls) {
  test::UiHarness ui;
  ui.open_tab(Tab::Main);
  const Store before = ui.saved();
  App& app = ui.app();
  const SystemNode* jita = nullptr;
  for (const SystemNode& n : star_map_part(app).system_nodes)
    if (n.name == "Jita") jita = &n;
  ASSERT_NE(jita, nullptr);
  const std::vector<StationEntry>& stations = app.map.stations.at(jita->system_id);
  ASSERT_GE(stations.size(), 15u);
  // Sets the view directly instead of wheeling to it. centre_on_pilot is a request that a drawn
  // frame carries out, so the frame must come before Jita's screen position is worked out.
  star_map_part(app).first_show = false;
  star_map_part(app).zoom = 9;
  app.pilot_system = jita->system_id;
  app.centre_on_pilot = true;
  ui.frame();
  const ImRect rect = map_rect(ui);
  const ImVec2 p = screen_of(app, rect, jita->x, jita->y);
  ui.hover(p);
  ui.frame();
  const std::string title = security_label(jita->name, jita->security, "  ");
  ASSERT_TRUE(ui.probe().find_text(title)) << ui.probe().all_text();
  const ProbeText* label = ui.probe().find_text(security_label(jita->name, jita->security, " "));
  ASSERT_NE(label, nullptr);
  // The icon is centred on the node, so half its side at the present zoom is taken off and added
  // in both directions; a side of 20 would reach 10 each way.
  const float half = node_sizes(star_map_part(app).zoom).icon_side / 2;
  const ImRect icon(ImVec2(p.x - half, p.y - half), ImVec2(p.x + half, p.y + half));
  // Copied by value, so the later checks do not lean on a pointer into the probe after more frames
  // have been drawn.
  const ImRect name = label->rect;

  // Both this and seen are sets, so a text shared by several stations counts once in each, and
  // equal sizes mean that every distinct text has been in view.
  std::set<std::string> panel_texts{title};
  for (const StationEntry& s : stations) panel_texts.insert({s.name, s.detail});
  std::set<std::string> seen;
  // The panel holds its texts 12 units inside its edges: what they span, grown by
  // that margin, lies within the panel.
  auto check_panel = [&](const char* step) {
    SCOPED_TRACE(step);
    // Empty until the first matching text, so the box grows from that text's own rectangle and is
    // not stretched to the screen's origin.
    std::optional<ImRect> panel;
    for (const ProbeText& t : ui.probe().texts) {
      if (!panel_texts.count(t.text)) continue;
      if (panel) panel->Add(t.rect);
      else panel = t.rect;
      EXPECT_TRUE(rect.Contains(t.rect)) << "'" << t.text << "' leaves the map";
      seen.insert(t.text);
    }
    ASSERT_TRUE(panel);
    panel->Expand(12);
    EXPECT_FALSE(overlap(*panel, icon)) << "the panel covers Jita's icon";
    EXPECT_FALSE(overlap(*panel, name)) << "the panel covers Jita's name";
  };
  check_panel("hovered");
  const float zoom = star_map_part(app).zoom;
  // Goes down one notch at a time until every text has been seen. The bound of 20 ends the loop if
  // the list does not scroll, and the station check after it then names what is missing. The
  // pointer can stay at p because the map does not move meanwhile.
  for (int turn = 0; turn < 20 && seen.size() < panel_texts.size(); ++turn) {
    ui.wheel(p, -1);
    EXPECT_FLOAT_EQ(star_map_part(app).zoom, zoom);  // the wheel scrolls the list, the map keeps its zoom
    check_panel("scrolled down");
  }
  for (const StationEntry& s : stations) EXPECT_TRUE(seen.count(s.name)) << s.name;
  // At the list's end the wheel zooms again.
  ui.wheel(p, -1);
  // Relies on the loop having stopped with the list fully scrolled: the same downward notch that
  // moved the list now zooms the map out.
  EXPECT_LT(star_map_part(app).zoom, zoom);
  EXPECT_TRUE(ui.saved() == before);
}

TEST(MainWalk, SeededMonkeyNeverAbortsAndThePilotFileReadsBack) {
  test::UiHarness ui;
  // Fulfils the conditions for the follow button, so that the monkey has that control to press as
  // well.
  ui.app().log_read = true;
  ui.app().character = CharProfile{};
  const Store before = ui.saved();
  const auto start = std::chrono::steady_clock::now();
  test::run_monkey(ui, Tab::Main, 13, 1500);
  EXPECT_EQ(ui.app().current_tab, Tab::Main);
  EXPECT_TRUE(ui.saved() == before);
  // Whatever the wheel was made to do, the zoom has to end within the map's own limits, both ends
  // included.
  EXPECT_GE(star_map_part(ui.app()).zoom, kMinMapZoom);
  EXPECT_LE(star_map_part(ui.app()).zoom, kMaxMapZoom);
  // The time taken is printed for information and not checked, so a slow machine cannot fail the
  // test.
  std::printf("monkey: %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace
}  // namespace korva
