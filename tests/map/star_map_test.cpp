#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "data_pack/data_pack.h"
#include "json/unicode_text.h"
#include "map/map_camera.h"
#include "map/map_draw.h"
#include "map/map_text.h"
#include "map/star_map.h"
#include "map/star_map_state.h"
#include "map_data/faction_colour_map.h"
#include "map_data/fw_owners.h"
#include "shell/app.h"
#include "shell/app_constructor.h"
#include "shell/pump.h"
#include "support/gui_harness.h"
#include "text/widget_probe.h"
#include "ui/tooltip_placement.h"

namespace korva {
namespace {

// With no padding or spacing the map fills the window below the 30-unit ticker
// and the 4-unit gap.
const MapArea kArea{0, 34, 895, 1008};

struct MapFrames {
  test::GuiHarness gui;
  App& app;
  explicit MapFrames(App& a) : app(a) {}
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(895, 1008));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    draw_star_map(app);
    ImGui::End();
    ImGui::PopStyleVar(2);
  }
  void frame(float dt = 1.0f / 60) {
    gui.frame([&] { draw(); }, dt);
  }
  void wheel(float notches) {
    ImGui::SetCurrentContext(gui.context());
    ImGui::GetIO().MouseWheel = notches;
    frame();
  }
  void click(ImVec2 p) {
    gui.click(p, [&] { draw(); });
  }
};

App sample_app() {
  auto built = build_app_from_pack(data_pack(), Store{}, "pilot");
  EXPECT_TRUE(std::holds_alternative<App>(built));
  App app = std::move(std::get<App>(built));
  star_map_part(app).first_show = false;
  return app;
}

bool vertex_colour_drawn(ImU32 colour) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == colour) return true;
  return false;
}

// Every vertex of that colour, with the uv it samples.
std::vector<ImDrawVert> vertices_of(ImU32 colour) {
  std::vector<ImDrawVert> out;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == colour) out.push_back(v);
  return out;
}

// A hand-made map: two regions side by side (filled, rimmed), one constellation in
// each, and gate edges of every kind across them.
App shapes_app() {
  App app;
  star_map_part(app).first_show = false;
  auto square = [](float x0, float y0, float x1, float y1) {
    return MapPolygon{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  };
  app.map.regions[10] = AreaEntry{"West", 500001};
  app.map.regions[11] = AreaEntry{"East", 500004};
  app.map.constellations[20] = AreaEntry{"Wcon", 10};
  app.map.constellations[21] = AreaEntry{"Econ", 11};
  app.map.region_polys[10] = {square(0.40f, 0.45f, 0.50f, 0.55f)};
  app.map.region_polys[11] = {square(0.50f, 0.45f, 0.60f, 0.55f)};
  app.map.con_polys[20] = {square(0.42f, 0.47f, 0.48f, 0.53f)};
  app.map.con_polys[21] = {square(0.52f, 0.47f, 0.58f, 0.53f)};
  for (auto [id, x0] : {std::pair{10, 0.40f}, std::pair{11, 0.50f}}) {
    app.map.region_tris[id] = {{{x0, 0.45f}, {x0 + 0.1f, 0.45f}, {x0 + 0.1f, 0.55f}},
                               {{x0, 0.45f}, {x0 + 0.1f, 0.55f}, {x0, 0.55f}}};
    star_map_part(app).region_insets[id] = {square(x0 + 0.005f, 0.455f, x0 + 0.095f, 0.545f)};
    star_map_part(app).region_bounds[id] = MapRect{x0, 0.45f, x0 + 0.1f, 0.55f};
  }
  for (auto [id, x0] : {std::pair{20, 0.42f}, std::pair{21, 0.52f}})
    app.map.con_tris[id] = {{{x0, 0.47f}, {x0 + 0.06f, 0.47f}, {x0 + 0.06f, 0.53f}}};
  app.map.systems[1] = SystemEntry{"A", 0.45f, 0.50f, 0.5f, 20, 10};
  app.map.systems[2] = SystemEntry{"B", 0.55f, 0.50f, 0.5f, 21, 11};
  app.map.systems[3] = SystemEntry{"C", 0.45f, 0.52f, 0.5f, 20, 10};
  for (std::uint8_t kind : {0, 1, 2, 3}) {
    const float y = 0.49f + 0.005f * kind;
    star_map_part(app).map_edges.push_back(ResolvedEdge{1, 2, 10, 11, 0.48f, y, 0.52f, y, kind});
  }
  recompute_fw_owners(app);
  return app;
}

TEST(StarMap, EveryMeshSamplesTheAtlasWhiteTexel) {
  App app = shapes_app();
  star_map_part(app).zoom = 7;  // every edge kind
  MapFrames f(app);
  star_map_part(app).pan[0] = star_map_part(app).pan[1] = 0;
  f.frame();
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  // Edges and constellations take the region's own faction; regions their owner's
  // (none here, so faction 0).
  const Colour west = faction_map_colour(500001, 10), east = faction_map_colour(500004, 11);
  const Colour west_region = faction_map_colour(0, 10);
  struct Case {
    const char* what;
    ImU32 colour;
    float zoom;
  };
  const Case cases[] = {
      {"edge shadows", to_imu32(Colour{0, 0, 0, 140}), 7},
      {"kind-0 core", to_imu32(rgb(60, 60, 60)), 7},
      {"kind-1 core", to_imu32(rgb(95, 95, 95)), 7},
      {"two-colour core at the west end", to_imu32(east), 7},
      {"two-colour core at the east end", to_imu32(west), 7},
      {"constellation fill", to_imu32(with_alpha(lighten_channel_mix(west), 20)), 3},
      {"region fill", to_imu32(with_alpha(west_region, 10)), 3},
      {"region rim", to_imu32(with_alpha(west_region, 55)), 3},
  };
  for (const Case& c : cases) {
    star_map_part(app).zoom = c.zoom;
    star_map_part(app).pan[0] = star_map_part(app).pan[1] = 0;
    f.frame();
    const std::vector<ImDrawVert> found = vertices_of(c.colour);
    EXPECT_FALSE(found.empty()) << c.what;
    for (const ImDrawVert& v : found) {
      EXPECT_EQ(v.uv.x, white.x) << c.what;
      EXPECT_EQ(v.uv.y, white.y) << c.what;
    }
  }
}

TEST(StarMap, LargeMeshesSplitIntoAddressableBatches) {
  test::GuiHarness gui;
  struct Case {
    const char* what;
    std::size_t points;
  };
  for (const Case c : {Case{"small ring", 5}, Case{"ring over one batch", 40000}}) {
    gui.frame([&] {
      ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
      test::GuiHarness::in_window([&] {
        ImDrawList& list = *ImGui::GetWindowDrawList();
        std::vector<ImVec2> outer, inner;
        for (std::size_t k = 0; k < c.points; ++k) {
          const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(c.points);
          outer.emplace_back(400 + 300 * std::cos(a), 400 + 300 * std::sin(a));
          inner.emplace_back(400 + 290 * std::cos(a), 400 + 290 * std::sin(a));
        }
        const int first_vertex = list.VtxBuffer.Size, first_index = list.IdxBuffer.Size;
        const int first_cmd = list.CmdBuffer.Size - 1;
        add_rim(list, outer, inner, rgb(200, 100, 50));
        EXPECT_EQ(list.IdxBuffer.Size - first_index, static_cast<int>(6 * c.points)) << c.what;
        // Every index of every batch names a vertex of the batch, and the
        // triangles go round the ring: outer point k, inner k, outer k + 1.
        std::size_t tri = 0;
        for (int cmd = first_cmd; cmd < list.CmdBuffer.Size; ++cmd) {
          const ImDrawCmd& dc = list.CmdBuffer[cmd];
          for (unsigned i = 0; i < dc.ElemCount; ++i) {
            const unsigned at = dc.IdxOffset + i;
            if (static_cast<int>(at) < first_index) continue;
            const unsigned v = dc.VtxOffset + list.IdxBuffer[static_cast<int>(at)];
            ASSERT_LT(static_cast<int>(v), list.VtxBuffer.Size) << c.what;
            ASSERT_GE(static_cast<int>(v), first_vertex) << c.what;
            if ((at - first_index) % 6 == 2) {
              const std::size_t k = ((at - first_index) / 6 + 1) % c.points;
              EXPECT_FLOAT_EQ(list.VtxBuffer[static_cast<int>(v)].pos.x, outer[k].x) << c.what << " quad " << tri;
              ++tri;
            }
          }
          EXPECT_LE(dc.ElemCount, 6 * (kMaxMeshBatchVertices / 2)) << c.what;
        }
        EXPECT_EQ(tri, c.points) << c.what;
      });
    });
  }
}

TEST(StarMap, WheelZoomsOnlyOverTheMapAndDragPans) {
  App app = sample_app();
  star_map_part(app).zoom = 1;
  MapFrames f(app);
  f.gui.move_to(ImVec2(400, 15));  // over the ticker
  f.frame();
  f.wheel(2);
  EXPECT_FLOAT_EQ(star_map_part(app).zoom, 1);
  f.gui.move_to(ImVec2(kArea.cx(), kArea.cy()));
  f.frame();
  f.wheel(2);  // 100 points
  EXPECT_NEAR(star_map_part(app).zoom, 1.15f, 1e-5);
  for (int i = 0; i < 40; ++i) f.wheel(-2);
  EXPECT_FLOAT_EQ(star_map_part(app).zoom, 0.5f);

  star_map_part(app).zoom = 4;
  star_map_part(app).pan[0] = star_map_part(app).pan[1] = 0;
  f.frame();
  f.gui.press();
  f.frame();
  for (int i = 1; i <= 5; ++i) {
    f.gui.move_to(ImVec2(kArea.cx() + 20 * i, kArea.cy() + 10 * i));
    f.frame();
  }
  f.gui.release();
  f.frame();
  EXPECT_NEAR(star_map_part(app).pan[0], 100, 1e-3);
  EXPECT_NEAR(star_map_part(app).pan[1], 50, 1e-3);
  EXPECT_FALSE(star_map_part(app).selected_system.has_value());  // a drag is no click
}

TEST(StarMap, FirstShowAndCentringRequestsAreConsumed) {
  App app = sample_app();
  star_map_part(app).first_show = true;
  MapFrames f(app);
  f.frame();
  EXPECT_FALSE(star_map_part(app).first_show);
  MapCamera cam{kArea, 0, 0, star_map_part(app).zoom};
  EXPECT_FLOAT_EQ(star_map_part(app).pan[1], pan_range_y(kArea, cam.world_size()).upper);

  star_map_part(app).zoom = 8;
  star_map_part(app).pan[0] = 12;
  star_map_part(app).pan[1] = -7;
  app.pilot_system = 1;  // no such system
  app.centre_on_pilot = true;
  f.frame();
  EXPECT_FALSE(app.centre_on_pilot);
  EXPECT_FLOAT_EQ(star_map_part(app).pan[0], 12);
  EXPECT_FLOAT_EQ(star_map_part(app).pan[1], -7);

  const SystemNode& node = star_map_part(app).system_nodes.front();
  app.pilot_system = node.system_id;
  app.centre_on_pilot = true;
  f.frame();
  EXPECT_FALSE(app.centre_on_pilot);
  MapCamera centred{kArea, star_map_part(app).pan[0], star_map_part(app).pan[1], star_map_part(app).zoom};
  float x, y;
  centred.to_screen(node.x, node.y, x, y);
  MapCamera want{kArea, 0, 0, 8};
  centre_camera_on(want, node.x, node.y);
  EXPECT_FLOAT_EQ(star_map_part(app).pan[0], want.pan_x);
  EXPECT_FLOAT_EQ(star_map_part(app).pan[1], want.pan_y);
}

TEST(StarMap, HoveredSystemShowsItsPanelAndClickSelectsIt) {
  App app = sample_app();
  ASSERT_FALSE(star_map_part(app).system_nodes.empty());
  const SystemNode node = star_map_part(app).system_nodes[star_map_part(app).system_nodes.size() / 2];
  star_map_part(app).zoom = 9;
  app.pilot_system = node.system_id;
  app.centre_on_pilot = true;
  MapFrames f(app);
  f.frame();
  MapCamera cam{kArea, star_map_part(app).pan[0], star_map_part(app).pan[1], star_map_part(app).zoom};
  float x, y;
  cam.to_screen(node.x, node.y, x, y);
  f.gui.move_to(ImVec2(x, y));
  f.frame();
  f.click(ImVec2(x, y));
  ASSERT_TRUE(star_map_part(app).selected_system.has_value());
  const auto& sys = app.map.systems.at(*star_map_part(app).selected_system);
  float sx, sy;
  cam.to_screen(sys.x, sys.y, sx, sy);
  EXPECT_LE(std::hypot(sx - x, sy - y), node_sizes(9).reach);

  ProbeRecording rec;
  f.frame();
  const std::string text = rec.probe().all_text();
  EXPECT_NE(text.find(security_label(sys.name, sys.security, "  ")), std::string::npos) << text;
  const std::string place = app.map.constellations.at(sys.constellation_id).name + " / " +
                            app.map.regions.at(sys.region_id).name;
  EXPECT_NE(text.find(place), std::string::npos) << text;
  EXPECT_NE(text.find("  :  "), std::string::npos);  // the losses line, 0 : 0 without a sweep

  // Away from every node there is no panel.
  f.gui.move_to(ImVec2(kArea.right - 3, kArea.bottom - 300));
  f.frame();
  ProbeRecording away;
  f.frame();
  EXPECT_EQ(away.probe().all_text().find(place), std::string::npos);
}

// Two systems of a Caldari region (whose node icon is packed) 30 units apart at zoom 9,
// their icons overlapping, the view centred on the first as far as the pan allows;
// another far away.
struct NearPair {
  App app;
  ImVec2 a, b;  // their screen positions
  explicit NearPair(float x0 = 0.5f) {
    star_map_part(app).first_show = false;
    app.map.regions[10] = AreaEntry{"West", 500001};
    star_map_part(app).zoom = 9;
    const float apart = 30 / MapCamera{kArea, 0, 0, 9}.world_size();
    const std::pair<std::uint64_t, float> systems[] = {{1, x0}, {2, x0 + apart}, {3, 0.7f}};
    for (auto [id, x] : systems) {
      const std::string name = id == 1 ? "Aa" : id == 2 ? "Bb" : "Cc";
      app.map.systems[id] = SystemEntry{name, x, 0.5f, 0.5f, 0, 10};
      star_map_part(app).system_nodes.push_back(SystemNode{id, 10, x, 0.5f, 0.5f, name});
    }
    app.pilot_system = 1;
    app.centre_on_pilot = true;
  }
  void locate() {
    MapCamera cam{kArea, star_map_part(app).pan[0], star_map_part(app).pan[1], star_map_part(app).zoom};
    cam.to_screen(star_map_part(app).system_nodes[0].x, 0.5f, a.x, a.y);
    cam.to_screen(star_map_part(app).system_nodes[1].x, 0.5f, b.x, b.y);
  }
};

// The panel's title names the hovered system: "Aa  0.5".
std::string hovered_title(MapFrames& f, ImVec2 at) {
  f.gui.move_to(at);
  f.frame();
  ProbeRecording rec;
  f.frame();
  for (const char* title : {"Aa  0.5", "Bb  0.5", "Cc  0.5"})
    if (rec.probe().find_text(title)) return title;
  return "";
}

TEST(StarMap, TheNodeIconIsWhatThePointerHoversAndClicks) {
  NearPair near;
  MapFrames f(near.app);
  f.frame();
  near.locate();
  ASSERT_NEAR(near.b.x - near.a.x, 30, 0.01);
  const NodeSizes n = node_sizes(9);
  ASSERT_GT(n.icon_side / 2, n.reach + 5);  // the icon reaches well past the dot's reach
  const ImVec2 a = near.a;
  struct Case {
    ImVec2 at;
    const char* hovered;
  };
  const Case cases[] = {
      {ImVec2(a.x, a.y - 0.45f * n.icon_side), "Aa  0.5"},       // on the icon, beyond r + 3
      {ImVec2(a.x - 0.45f * n.icon_side, a.y), "Aa  0.5"},
      {ImVec2(a.x + 12, a.y), "Aa  0.5"},                         // on both icons: the nearer centre
      {ImVec2(a.x + 18, a.y), "Bb  0.5"},
      {ImVec2(a.x - 0.5f * n.icon_side - 2, a.y), ""},            // just off the icon
      {ImVec2(a.x, a.y - 0.5f * n.icon_side - 2), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hovered_title(f, c.at), c.hovered) << c.at.x - a.x << "," << c.at.y - a.y;

  // A click anywhere on the icon selects its system.
  f.click(ImVec2(a.x, a.y - 0.45f * n.icon_side));
  EXPECT_EQ(star_map_part(near.app).selected_system, 1u);
}

// The map pans with every unit the pointer moves while pressed, so a press keeps its
// place on the map. At the pan's limit it does not: there the pointer can slide
// from one node to the next within the drag threshold.
TEST(StarMap, AClickIsAPressAndReleaseOnTheSameSystem) {
  NearPair near(0.0f);  // on the map's left edge: the pan stops a drag to the right
  MapFrames f(near.app);
  f.frame();
  near.locate();
  const float pan = star_map_part(near.app).pan[0];
  ASSERT_FLOAT_EQ(pan, pan_range_x(kArea, MapCamera{kArea, 0, 0, 9}.world_size()).upper);
  ASSERT_LT(5, ImGui::GetIO().MouseDragThreshold);
  auto press_move_release = [&](ImVec2 from, ImVec2 to) {
    f.gui.move_to(from);
    f.frame();
    f.gui.press();
    f.frame();
    f.gui.move_to(to);
    f.frame();
    f.gui.release();
    f.frame();
  };
  // Pressed on Aa (12 from it, 18 from Bb), released 5 units on, nearer Bb: within
  // the threshold, but on another system, so no click.
  press_move_release(ImVec2(near.a.x + 12, near.a.y), ImVec2(near.a.x + 17, near.a.y));
  EXPECT_FLOAT_EQ(star_map_part(near.app).pan[0], pan);
  EXPECT_FALSE(star_map_part(near.app).selected_system.has_value());
  // Pressed and released on Bb, a little apart: a click on Bb.
  press_move_release(ImVec2(near.b.x - 2, near.b.y), ImVec2(near.b.x + 2, near.b.y));
  EXPECT_EQ(star_map_part(near.app).selected_system, 2u);
  // A drag that starts on a node pans and selects nothing.
  f.gui.move_to(near.a);
  f.frame();
  f.gui.press();
  f.frame();
  for (int i = 1; i <= 4; ++i) {
    f.gui.move_to(ImVec2(near.a.x - 10 * i, near.a.y));
    f.frame();
  }
  f.gui.release();
  f.frame();
  EXPECT_NEAR(star_map_part(near.app).pan[0], pan - 40, 1e-3);
  EXPECT_EQ(star_map_part(near.app).selected_system, 2u);
}

// Region descriptions come in the game's markup: the card draws its italics, never
// the tags as text.
TEST(StarMap, RegionCardDrawsTheGamesMarkup) {
  App app = sample_app();
  star_map_part(app).zoom = 1.5f;
  MapFrames f(app);
  f.gui.move_to(ImVec2(kArea.left + 3, kArea.bottom - 3));
  ProbeRecording rec;
  f.frame();
  std::size_t hovered = 0;
  for (const auto& [id, region] : app.map.regions) {
    const auto desc = star_map_part(app).region_descs_by_name.find(to_upper(region.name));
    if (desc == star_map_part(app).region_descs_by_name.end() || desc->second.find("<i>") == std::string::npos) continue;
    const ProbeText* label = rec.probe().find_text(region.name);
    if (label == nullptr || !kArea.contains(label->rect.GetCenter().x, label->rect.GetCenter().y)) continue;
    SCOPED_TRACE(region.name);
    const ImVec2 at = label->rect.GetCenter();
    f.gui.move_to(at);
    f.frame();
    ProbeRecording card;
    f.frame();
    bool italic = false;
    for (const ProbeText& t : card.probe().texts) {
      EXPECT_EQ(t.text.find("<i>"), std::string::npos) << t.text;
      EXPECT_EQ(t.text.find("</i>"), std::string::npos) << t.text;
      italic = italic || t.style.italic;
    }
    EXPECT_TRUE(italic);
    ++hovered;
    break;
  }
  EXPECT_EQ(hovered, 1u);
}

// A region whose description is longer than its card's room: the wheel over its label
// scrolls the card and leaves the zoom alone.
TEST(StarMap, TheWheelScrollsATallRegionCardInsteadOfZooming) {
  App app = shapes_app();
  std::string long_text;
  for (int i = 0; i < 120; ++i) long_text += "A long history of the western region, told at length. ";
  star_map_part(app).region_descs_by_name["WEST"] = long_text;
  // The window frame bounds every card by the content area; this test stands in for it.
  struct Bounds {
    ImRect before = tooltip_bounds();
    Bounds() { set_tooltip_bounds(ImRect(kArea.left, kArea.top, kArea.right, kArea.bottom)); }
    ~Bounds() { set_tooltip_bounds(before); }
  } bounds;
  star_map_part(app).zoom = 3;
  star_map_part(app).pan[0] = star_map_part(app).pan[1] = 0;
  MapFrames f(app);
  f.gui.move_to(ImVec2(kArea.left + 3, kArea.bottom - 3));
  ProbeRecording rec;
  f.frame();
  const ProbeText* label = rec.probe().find_text("West");
  ASSERT_NE(label, nullptr);
  const ImVec2 at = label->rect.GetCenter();
  f.gui.move_to(at);
  f.frame();
  f.frame();
  ASSERT_FALSE(rec.probe().cards.empty());
  EXPECT_LE(rec.probe().cards.back().rect.Max.y, kArea.bottom);  // kept in its room: it scrolls
  const float zoom = star_map_part(app).zoom;
  f.wheel(-2);
  f.frame();
  EXPECT_FLOAT_EQ(star_map_part(app).zoom, zoom);
  // Off the label the wheel zooms again.
  f.gui.move_to(ImVec2(kArea.left + 3, kArea.bottom - 3));
  f.frame();
  f.frame();
  f.wheel(2);
  EXPECT_GT(star_map_part(app).zoom, zoom);
}

TEST(StarMap, LegendBarTogglesAndOpenLegendListsBands) {
  App app = sample_app();
  MapFrames f(app);
  f.frame();
  const ImVec2 bar(kArea.right - 8 - 70, kArea.bottom - 8 - 14);
  f.click(bar);
  EXPECT_TRUE(star_map_part(app).legend_open);
  ProbeRecording rec;
  f.frame();
  for (const char* label : {"kills rising", "cloning", "-0.5 and below", "2000 and above", "PVP Losses:"})
    EXPECT_NE(rec.probe().all_text().find(label), std::string::npos) << label;
  f.click(ImVec2(kArea.right - 100, kArea.bottom - 200));  // inside the open box, away from the bar
  EXPECT_TRUE(star_map_part(app).legend_open);
  f.click(ImVec2(kArea.right - 30, kArea.bottom - 8 - 14));
  EXPECT_FALSE(star_map_part(app).legend_open);
}

// The legend bar, like every control, acts on a press and release over it: not on
// the press, and not when the pointer slid off before the release.
TEST(StarMap, LegendBarActsOnTheReleaseOverIt) {
  App app = sample_app();
  MapFrames f(app);
  const ImVec2 bar(kArea.right - 8 - 70, kArea.bottom - 8 - 14);
  f.gui.move_to(bar);
  f.frame();
  f.gui.press();
  f.frame();
  EXPECT_FALSE(star_map_part(app).legend_open);  // pressed, not yet released
  f.gui.release();
  f.frame();
  EXPECT_TRUE(star_map_part(app).legend_open);
  f.frame();
  f.gui.press();
  f.frame();
  f.gui.move_to(ImVec2(bar.x - 200, bar.y - 200));  // off the bar, past the drag threshold
  f.frame();
  f.gui.release();
  f.frame();
  EXPECT_TRUE(star_map_part(app).legend_open);
}

TEST(StarMap, StationNamesShowTheFadedCardColour) {
  App app = sample_app();
  const SystemNode* with_stations = nullptr;
  for (const SystemNode& node : star_map_part(app).system_nodes) {
    const auto it = app.map.stations.find(node.system_id);
    if (it != app.map.stations.end() && !it->second.empty()) {
      with_stations = &node;
      break;
    }
  }
  ASSERT_NE(with_stations, nullptr);
  const StationEntry& station = app.map.stations.at(with_stations->system_id).front();
  star_map_part(app).zoom = 9;
  app.pilot_system = with_stations->system_id;
  app.centre_on_pilot = true;
  MapFrames f(app);
  f.frame();
  MapCamera cam{kArea, star_map_part(app).pan[0], star_map_part(app).pan[1], star_map_part(app).zoom};
  float x, y;
  cam.to_screen(with_stations->x, with_stations->y, x, y);
  f.gui.move_to(ImVec2(x, y));
  f.frame();
  ProbeRecording rec;
  f.frame();
  const ProbeText* name = rec.probe().find_text(station.name);
  ASSERT_NE(name, nullptr) << rec.probe().all_text();
  // The card text (226,205,165) faded to 70 % once: straight (225,205,165) at alpha 179.
  EXPECT_EQ(name->style.colour, (Colour{225, 205, 165, 179}));
  EXPECT_EQ(name->style.colour, from_premultiplied(158, 144, 116, 179));
}

TEST(StarMap, OverlayButtonsTakeNoInputBeyondTheirRectangles) {
  App app = sample_app();
  app.log_read = true;
  app.character = CharProfile{};
  MapFrames f(app);
  // Points just outside the 30 x 30 follow button and the 22-high legend bar, inside
  // the 32 x 32 an overlay window would keep as its least size.
  const float B = kArea.bottom - 8, L = kArea.right - 8 - 140;
  const ImVec2 points[] = {ImVec2(kArea.left + 10 + 31, kArea.top + 20), ImVec2(kArea.left + 20, kArea.top + 10 + 31),
                           ImVec2(L + 20, B - 25 + 22 + 2), ImVec2(L + 3 + 134 + 1, B - 10)};
  for (const ImVec2 p : points) {
    star_map_part(app).zoom = 1;
    f.gui.move_to(p);
    f.frame();
    f.wheel(2);
    EXPECT_NEAR(star_map_part(app).zoom, 1.15f, 1e-5) << p.x << "," << p.y;
  }
  // The rectangles themselves still take the pointer: the wheel does not reach the map.
  for (const ImVec2 p : {ImVec2(kArea.left + 25, kArea.top + 25), ImVec2(L + 40, B - 14)}) {
    star_map_part(app).zoom = 1;
    f.gui.move_to(p);
    f.frame();
    f.wheel(2);
    EXPECT_FLOAT_EQ(star_map_part(app).zoom, 1) << p.x << "," << p.y;
  }
}

TEST(StarMap, TickerRefillsAndTrimsWithoutMovingTheText) {
  App app;
  star_map_part(app).first_show = false;
  star_map_part(app).ticker = {"ALPHA"};
  MapFrames f(app);
  f.frame(0.5f);  // a long pause counts as 0.1 s
  const FontFamily font = pack_has_asset("fonts/tickertext.ttf") ? FontFamily::Ticker : FontFamily::Proportional;
  auto width = [&](std::string_view s) { return map_line_width(s, font, 13); };
  ASSERT_EQ(star_map_part(app).ticker_text.rfind("ALPHA  ::  ALPHA", 0), 0u) << star_map_part(app).ticker_text;
  EXPECT_FLOAT_EQ(star_map_part(app).ticker_offset, 895 - 5.5f);
  EXPECT_GE(star_map_part(app).ticker_offset + 5.5f + width(star_map_part(app).ticker_text), 2 * 895);
  const float piece = width("ALPHA  ::  ");
  bool trimmed = false;
  for (int i = 0; i < 400 && !trimmed; ++i) {
    const std::string text = star_map_part(app).ticker_text;
    const float offset = star_map_part(app).ticker_offset;
    f.frame(0.1f);
    if (star_map_part(app).ticker_text.size() < text.size() ||
        (star_map_part(app).ticker_text.size() == text.size() && star_map_part(app).ticker_offset > offset)) {
      trimmed = true;
      // One line and its separator left; what remains stays where it was, less the step.
      EXPECT_NEAR(star_map_part(app).ticker_offset, offset + piece - 5.5f, 1e-3);
      EXPECT_GE(star_map_part(app).ticker_offset + 5.5f + width(star_map_part(app).ticker_text), 2 * 895);
    } else {
      EXPECT_NEAR(star_map_part(app).ticker_offset, offset - 5.5f, 1e-3);
    }
  }
  EXPECT_TRUE(trimmed);
}

TEST(StarMap, GateColoursFollowTrafficFeedOrGrey) {
  App app;
  star_map_part(app).first_show = false;
  app.map.systems[1] = SystemEntry{"A", 0.45f, 0.5f, 0.5f, 0, 0};
  app.map.systems[2] = SystemEntry{"B", 0.55f, 0.5f, 0.5f, 0, 0};
  star_map_part(app).map_edges.push_back(ResolvedEdge{1, 2, 0, 0, 0.45f, 0.5f, 0.55f, 0.5f, 1});
  star_map_part(app).zoom = 3;
  app.feeds.clear();  // traffic off
  MapFrames f(app);
  f.frame();
  EXPECT_TRUE(vertex_colour_drawn(to_imu32(rgb(95, 95, 95))));
  app.feeds["system_jumps"] = FeedMap{{1, 40}, {2, 700}};
  recompute_fw_owners(app);  // as the pump does after every feed result
  f.frame();
  EXPECT_FALSE(vertex_colour_drawn(to_imu32(rgb(95, 95, 95))));
  EXPECT_TRUE(vertex_colour_drawn(to_imu32(rgb(225, 210, 70))));
  star_map_part(app).zoom = 1.5f;  // kind 1 hides below zoom 2
  f.frame();
  EXPECT_FALSE(vertex_colour_drawn(to_imu32(rgb(225, 210, 70))));
}

TEST(StarMap, EmptyMapDrawsFixedElementsAndFollowButton) {
  App app;
  app.log_read = true;
  app.character = CharProfile{};
  MapFrames f(app);
  for (float zoom : {0.5f, 3.0f, 8.0f, 14.0f}) {
    star_map_part(app).zoom = zoom;
    f.gui.move_to(ImVec2(kArea.cx(), kArea.cy()));
    f.frame(5.0f);
  }
  EXPECT_FALSE(star_map_part(app).ticker_text.empty());
  EXPECT_NE(star_map_part(app).ticker_text.find("KORVA SUBNET  //  NO RECORDS LOADED"), std::string::npos);
  star_map_part(app).zoom = 0.5f;
  ProbeRecording rec;
  f.frame();
  EXPECT_NE(rec.probe().all_text().find("NEW EDEN"), std::string::npos);
  f.click(ImVec2(kArea.left + 25, kArea.top + 25));
  EXPECT_TRUE(app.follow_pilot);
  f.frame();
  EXPECT_FALSE(app.centre_on_pilot);  // served (nothing to centre on) and cleared
}

}  // namespace
}  // namespace korva
