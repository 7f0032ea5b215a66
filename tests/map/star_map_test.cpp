#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <imgui.h>

#include "map/map_camera.h"
#include "map/star_map.h"
#include "shell/app.h"
#include "shell/app_constructor.h"
#include "shell/pack/data_pack.h"
#include "shell/widgets/widget_probe.h"
#include "support/gui_harness.h"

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
  app.map_first_show = false;
  return app;
}

bool vertex_colour_drawn(ImU32 colour) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == colour) return true;
  return false;
}

TEST(StarMap, WheelZoomsOnlyOverTheMapAndDragPans) {
  App app = sample_app();
  app.map_zoom = 1;
  MapFrames f(app);
  f.gui.move_to(ImVec2(400, 15));  // over the ticker
  f.frame();
  f.wheel(2);
  EXPECT_FLOAT_EQ(app.map_zoom, 1);
  f.gui.move_to(ImVec2(kArea.cx(), kArea.cy()));
  f.frame();
  f.wheel(2);  // 100 points
  EXPECT_NEAR(app.map_zoom, 1.15f, 1e-5);
  for (int i = 0; i < 40; ++i) f.wheel(-2);
  EXPECT_FLOAT_EQ(app.map_zoom, 0.5f);

  app.map_zoom = 4;
  app.map_pan[0] = app.map_pan[1] = 0;
  f.frame();
  f.gui.press();
  f.frame();
  for (int i = 1; i <= 5; ++i) {
    f.gui.move_to(ImVec2(kArea.cx() + 20 * i, kArea.cy() + 10 * i));
    f.frame();
  }
  f.gui.release();
  f.frame();
  EXPECT_NEAR(app.map_pan[0], 100, 1e-3);
  EXPECT_NEAR(app.map_pan[1], 50, 1e-3);
  EXPECT_FALSE(app.selected_system.has_value());  // a drag is no click
}

TEST(StarMap, FirstShowAndCentringRequestsAreConsumed) {
  App app = sample_app();
  app.map_first_show = true;
  MapFrames f(app);
  f.frame();
  EXPECT_FALSE(app.map_first_show);
  MapCamera cam{kArea, 0, 0, app.map_zoom};
  EXPECT_FLOAT_EQ(app.map_pan[1], pan_range_y(kArea, cam.world_size()).upper);

  app.map_zoom = 8;
  app.map_pan[0] = 12;
  app.map_pan[1] = -7;
  app.pilot_system = 1;  // no such system
  app.centre_on_pilot = true;
  f.frame();
  EXPECT_FALSE(app.centre_on_pilot);
  EXPECT_FLOAT_EQ(app.map_pan[0], 12);
  EXPECT_FLOAT_EQ(app.map_pan[1], -7);

  const SystemNode& node = app.system_nodes.front();
  app.pilot_system = node.system_id;
  app.centre_on_pilot = true;
  f.frame();
  EXPECT_FALSE(app.centre_on_pilot);
  MapCamera centred{kArea, app.map_pan[0], app.map_pan[1], app.map_zoom};
  float x, y;
  centred.to_screen(node.x, node.y, x, y);
  MapCamera want{kArea, 0, 0, 8};
  centre_camera_on(want, node.x, node.y);
  EXPECT_FLOAT_EQ(app.map_pan[0], want.pan_x);
  EXPECT_FLOAT_EQ(app.map_pan[1], want.pan_y);
}

TEST(StarMap, HoveredSystemShowsItsPanelAndClickSelectsIt) {
  App app = sample_app();
  ASSERT_FALSE(app.system_nodes.empty());
  const SystemNode node = app.system_nodes[app.system_nodes.size() / 2];
  app.map_zoom = 9;
  app.pilot_system = node.system_id;
  app.centre_on_pilot = true;
  MapFrames f(app);
  f.frame();
  MapCamera cam{kArea, app.map_pan[0], app.map_pan[1], app.map_zoom};
  float x, y;
  cam.to_screen(node.x, node.y, x, y);
  f.gui.move_to(ImVec2(x, y));
  f.frame();
  f.click(ImVec2(x, y));
  ASSERT_TRUE(app.selected_system.has_value());
  const auto& sys = app.map.systems.at(*app.selected_system);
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

TEST(StarMap, LegendBarTogglesAndOpenLegendListsBands) {
  App app = sample_app();
  MapFrames f(app);
  f.frame();
  const ImVec2 bar(kArea.right - 8 - 70, kArea.bottom - 8 - 14);
  f.click(bar);
  EXPECT_TRUE(app.map_legend_open);
  ProbeRecording rec;
  f.frame();
  for (const char* label : {"kills rising", "cloning", "-0.5 and below", "2000 and above", "PVP Losses:"})
    EXPECT_NE(rec.probe().all_text().find(label), std::string::npos) << label;
  f.click(ImVec2(kArea.right - 100, kArea.bottom - 200));  // inside the open box, away from the bar
  EXPECT_TRUE(app.map_legend_open);
  f.click(ImVec2(kArea.right - 30, kArea.bottom - 8 - 14));
  EXPECT_FALSE(app.map_legend_open);
}

TEST(StarMap, GateColoursFollowTrafficFeedOrGrey) {
  App app;
  app.map_first_show = false;
  app.map.systems[1] = SystemEntry{"A", 0.45f, 0.5f, 0.5f, 0, 0};
  app.map.systems[2] = SystemEntry{"B", 0.55f, 0.5f, 0.5f, 0, 0};
  app.map_edges.push_back(ResolvedEdge{1, 2, 0, 0, 0.45f, 0.5f, 0.55f, 0.5f, 1});
  app.map_zoom = 3;
  app.feeds.clear();  // traffic off
  MapFrames f(app);
  f.frame();
  EXPECT_TRUE(vertex_colour_drawn(to_imu32(rgb(95, 95, 95))));
  app.feeds["system_jumps"] = FeedMap{{1, 40}, {2, 700}};
  f.frame();
  EXPECT_FALSE(vertex_colour_drawn(to_imu32(rgb(95, 95, 95))));
  EXPECT_TRUE(vertex_colour_drawn(to_imu32(rgb(225, 210, 70))));
  app.map_zoom = 1.5f;  // kind 1 hides below zoom 2
  f.frame();
  EXPECT_FALSE(vertex_colour_drawn(to_imu32(rgb(225, 210, 70))));
}

TEST(StarMap, EmptyMapDrawsFixedElementsAndFollowButton) {
  App app;
  app.log_read = true;
  app.character = CharProfile{};
  MapFrames f(app);
  for (float zoom : {0.5f, 3.0f, 8.0f, 14.0f}) {
    app.map_zoom = zoom;
    f.gui.move_to(ImVec2(kArea.cx(), kArea.cy()));
    f.frame(5.0f);
  }
  EXPECT_FALSE(app.ticker_text.empty());
  EXPECT_NE(app.ticker_text.find("KORVA SUBNET  //  NO RECORDS LOADED"), std::string::npos);
  app.map_zoom = 0.5f;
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
