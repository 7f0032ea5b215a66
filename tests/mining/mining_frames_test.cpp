// Real frames of the MINING and INDUSTRY arms on an App built from the sample database.
#include <gtest/gtest.h>

#include <variant>

#include "shell/app_constructor.h"
#include "shell/pack/data_pack.h"
#include "shell/tab_dispatcher.h"
#include "shell/widgets/widget_probe.h"
#include "support/gui_harness.h"

namespace korva {
namespace {

// Draws the two arms through a GUI harness and checks what the probe recorded and what changed in
// the App. SetUp moves a freshly built App into the fixture, and arm() wraps a show function in a
// window of fixed place and size. Because that layout repeats from frame to frame, a tile centre
// read from one recorded frame can be clicked in a later one.
class MiningFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build returns a variant, so the ASSERT must come before std::get, which throws when
    // another alternative is held.
    auto built = build_app_from_pack(data_pack(), Store{}, "pilot.korva");
    ASSERT_TRUE(std::holds_alternative<App>(built));
    app = std::move(std::get<App>(built));
  }
  std::function<void()> arm(void (*show)(App&)) {
    return [this, show] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(895, 1008));
      ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration);
      show(app);
      ImGui::End();
    };
  }
  test::GuiHarness gui;
  App app;
};

TEST_F(MiningFrames, TileClickSelectsFamily) {
  ASSERT_FALSE(app.asteroid_families.empty());
  gui.frame(arm(show_mining_arm));
  const OreTileRef target = app.asteroid_families.back();
  const OreFamily& family = app.mining.families[target.family];
  ImVec2 centre;
  {
    // The recording is confined to this block, and the centre is copied out because the click
    // needs it after the probe is gone.
    ProbeRecording recording;
    gui.frame(arm(show_mining_arm));
    const std::string all = recording.probe().all_text();
    EXPECT_NE(all.find("SECURITY"), std::string::npos) << all;
    EXPECT_NE(all.find("ASTEROIDS"), std::string::npos) << all;
    const ProbeImage* tile = recording.probe().find_image("ores/" + family.slug + ".png");
    ASSERT_NE(tile, nullptr);
    centre = tile->rect.GetCenter();
  }
  gui.click(centre, arm(show_mining_arm));
  EXPECT_EQ(app.selected_ore_family, target.family);
  {
    ProbeRecording recording;
    gui.frame(arm(show_mining_arm));  // hovering the tile shows its card
    EXPECT_FALSE(recording.probe().cards.empty());
  }
}

TEST_F(MiningFrames, IndustryShowsSelectedItem) {
  ASSERT_FALSE(app.industry.items.empty());
  gui.frame(arm(show_industry_arm));
  ProbeRecording recording;
  gui.frame(arm(show_industry_arm));
  // Nothing in this test picks an item, so the selection must already come from building the App
  // or drawing the arm.
  ASSERT_TRUE(app.selected_industry_item.has_value());
  EXPECT_FALSE(app.industry_matches.empty());
  const std::string all = recording.probe().all_text();
  EXPECT_NE(all.find("CLASS"), std::string::npos) << all;
  EXPECT_NE(all.find("MATERIAL COST"), std::string::npos) << all;
}

}  // namespace
}  // namespace korva
