// Real frames of the COLONIES arm on hand-made databases: no planet types, records
// that form a cycle, a pane taller than the room and two commodities of one name.
#include <gtest/gtest.h>

#include <functional>

#include "colonies/pi_fixture.h"
#include "shell/tab_dispatcher.h"
#include "support/gui_harness.h"
#include "text/widget_probe.h"
#include "views/colonies/chain_layout.h"
#include "views/colonies/colonies_state.h"

namespace korva {
namespace {

using test::commodity;

constexpr std::string_view kHint = "Click a commodity to see its production chain (drag to pan).";

class ColoniesFrames : public ::testing::Test {
 protected:
  std::function<void()> arm() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(23, 26));
      ImGui::SetNextWindowSize(ImVec2(848, 925));
      ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration);
      colonies_arm().show(app);
      ImGui::End();
    };
  }
  // One frame, recorded.
  WidgetProbe frame() {
    ProbeRecording recording;
    gui.frame(arm());
    return recording.probe();
  }
  void name(std::uint64_t id, std::string text) { app.types[id].n = std::move(text); }
  test::GuiHarness gui;
  App app;
};

TEST_F(ColoniesFrames, NoPlanetTypes) {
  colonies_part(app).pi.commodities[1] = commodity(0);
  const WidgetProbe probe = frame();
  EXPECT_FALSE(colonies_part(app).selected_planet_type.has_value());
  EXPECT_EQ(colonies_part(app).commodity_columns_for, std::string());
  for (const auto& column : colonies_part(app).commodity_columns) EXPECT_TRUE(column.empty());
  EXPECT_NE(probe.find_control(ControlKind::Area, "grip"), nullptr);
  EXPECT_NE(probe.find_text(kHint), nullptr);
}

TEST_F(ColoniesFrames, CyclesKeepTheirDepthLimits) {
  colonies_part(app).pi.planets["Gas"] = {1};
  colonies_part(app).pi.commodities[1] = commodity(0);
  colonies_part(app).pi.commodities[5] = commodity(1, {6});  // 5 and 6 need each other
  colonies_part(app).pi.commodities[6] = commodity(1, {5, 1});
  colonies_part(app).pi.commodities[7] = commodity(2, {7});  // needs itself
  name(5, "Loop A");
  name(6, "Loop B");
  name(7, "Self");
  frame();
  EXPECT_EQ(colonies_part(app).selected_planet_type, "Gas");
  // 6 reaches the resource 1 on one path; 5 reaches it through 6; 7 never does.
  ASSERT_EQ(colonies_part(app).commodity_columns[1].size(), 2u);
  EXPECT_EQ(colonies_part(app).commodity_columns[1][0].second, "Loop A");
  EXPECT_TRUE(colonies_part(app).commodity_columns[2].empty());
  colonies_part(app).selected_commodity = 7;
  frame();
  EXPECT_EQ(colonies_part(app).chain_layout, (ChainColumns{{}, {}, {7}}));
  colonies_part(app).selected_commodity = 5;
  const WidgetProbe probe = frame();
  EXPECT_EQ(colonies_part(app).chain_layout, (ChainColumns{{1}, {5, 6}}));
  EXPECT_NE(probe.find_control(ControlKind::Button, "Loop B"), nullptr);
}

TEST_F(ColoniesFrames, PaneTallerThanTheRoomLeavesNoTierArea) {
  colonies_part(app).pi.planets["Gas"] = {1};
  colonies_part(app).pi.commodities[1] = commodity(0);
  name(1, "Ionic Solutions");
  colonies_part(app).graph_height = 5000;
  frame();
  WidgetProbe probe = frame();
  EXPECT_EQ(probe.find_text("P0"), nullptr);  // no tier area at all
  const ProbeControl* grip = probe.find_control(ControlKind::Area, "grip");
  ASSERT_NE(grip, nullptr);
  EXPECT_GT(grip->visible.GetHeight(), 0);
  EXPECT_LT(grip->rect.Max.y, 26 + 925 - 120);
  // Dragging it down first pulls the wanted height in to the room, then lowers it
  // to its floor, and the list shows again.
  const ImVec2 from = grip->visible.GetCenter();
  gui.move_to(from);
  frame();
  gui.press();
  frame();
  for (int step = 1; step <= 14; ++step) {
    gui.move_to(ImVec2(from.x, from.y + 60.0f * step));
    frame();
  }
  gui.release();
  probe = frame();
  EXPECT_FLOAT_EQ(colonies_part(app).graph_height, 120);
  EXPECT_NE(probe.find_text("P0"), nullptr);
  EXPECT_NE(probe.find_control(ControlKind::Button, "Ionic Solutions"), nullptr);
}

TEST_F(ColoniesFrames, TwoCommoditiesOfOneNameAreTwoCards) {
  colonies_part(app).pi.planets["Gas"] = {1, 2};
  colonies_part(app).pi.commodities[1] = commodity(0);
  colonies_part(app).pi.commodities[2] = commodity(0);
  colonies_part(app).pi.commodities[3] = commodity(1, {1, 2});
  name(1, "Twin");
  name(2, "Twin");
  name(3, "Twin");
  colonies_part(app).selected_commodity = 3;
  frame();
  const WidgetProbe probe = frame();  // the chain shows both inputs of one name too
  int twins = 0;
  for (const ProbeControl& c : probe.controls) twins += c.label == "Twin";
  EXPECT_EQ(twins, 6);
}

}  // namespace
}  // namespace korva
