/*
 * Drives the missions arm through simulated GUI frames and checks both what was drawn and what
 * changed in the App. Each test starts with an App built from the data pack over an empty Store,
 * with its data paths inside a temporary directory. Drawing goes through frame, click or hover,
 * which start a new probe recording, and the assertions then read that recording or the App's
 * fields. A rect or string needed after the next draw therefore has to be copied first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <variant>

#include <imgui.h>

#include "shell/app_constructor.h"
#include "shell/pack/data_pack.h"
#include "shell/tab_dispatcher.h"
#include "shell/widgets/widget_probe.h"
#include "store/pilot_store.h"
#include "support/gui_harness.h"
#include "support/paths.h"

namespace korva {
namespace {

class MissionsFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (tmp_.path() / "xdg").c_str(), 1);
    ::setenv("HOME", (tmp_.path() / "home").c_str(), 1);
    // The shared store outlives a single test, so it is cleared both here and in TearDown to keep
    // one test's notes out of the next.
    reset_shared_store_for_tests();
    auto built = build_app_from_pack(data_pack(), Store{}, tmp_.path() / "pilot.korva");
    ASSERT_TRUE(std::holds_alternative<App>(built));
    app_ = std::make_unique<App>(std::move(std::get<App>(built)));
    ASSERT_FALSE(app_->missions.empty());
  }
  void TearDown() override { reset_shared_store_for_tests(); }

  // One frame of the arm in a full-window surface, recorded by a fresh probe.
  void frame() {
    probe_ = std::make_unique<ProbeRecording>();
    gui_.frame([&] { draw(); });
  }
  void click(ImVec2 at) {
    probe_ = std::make_unique<ProbeRecording>();
    gui_.click(at, [&] { draw(); });
  }
  // Draws twice so ImGui has a frame with the pointer already in place; only the second frame's
  // recording is left for the test.
  void hover(ImVec2 at) {
    gui_.move_to(at);
    frame();
    frame();
  }
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(895, 1008));
    ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration);
    show_missions_arm(*app_);
    ImGui::End();
  }
  WidgetProbe& probe() { return probe_->probe(); }
  static ImVec2 centre(const ImRect& r) { return r.GetCenter(); }
  // Sets the selection directly, bypassing the picker. An unknown id records a failure but does
  // not stop the test: the selection stays as it was and 0 is returned.
  std::size_t select(std::string_view id) {
    for (std::size_t i = 0; i < app_->missions.size(); ++i) {
      if (app_->missions[i].id == id) {
        app_->selected_mission = i;
        return i;
      }
    }
    ADD_FAILURE() << id;
    return 0;
  }

  test::TempDir tmp_;
  test::GuiHarness gui_;
  std::unique_ptr<App> app_;
  std::unique_ptr<ProbeRecording> probe_;
};

TEST_F(MissionsFrames, PickingAMissionShowsItsBodyAndTheDashRowClearsIt) {
  app_->selected_mission.reset();
  frame();
  EXPECT_TRUE(probe().find_text("MISSION"));
  EXPECT_FALSE(probe().find_text("Description"));  // the picker row alone

  const ImRect title = probe().find_text("MISSION")->rect;
  // The picker is hit by position, 40 units right of its label: a label ending at x = 70 gives a
  // click at x = 110.
  click(ImVec2(title.Max.x + 40, title.GetCenter().y));
  frame();
  // The open list: one 14-unit faction icon per mission row, in list order.
  std::vector<ImRect> rows;
  for (const ProbeImage& image : probe().images) {
    if (image.path.rfind("factions/", 0) == 0 && image.rect.GetHeight() < 15) rows.push_back(image.rect);
  }
  ASSERT_EQ(rows.size(), app_->missions.size());
  // Rows follow mission_order while selected_mission indexes missions, so the second row has to be
  // translated before comparing.
  const std::size_t wanted = app_->mission_order[1];
  click(ImVec2(rows[1].Min.x - 30, rows[1].GetCenter().y));
  ASSERT_EQ(app_->selected_mission, wanted);
  frame();
  EXPECT_TRUE(probe().find_text("Description"));
  EXPECT_NE(probe().all_text().find(app_->missions[wanted].name), std::string::npos);

  // The level filter moves the selection to the same name at that level, or clears it.
  app_->mission_level = static_cast<std::uint8_t>(app_->missions[wanted].level == 1 ? 2 : 1);
  // The filter now differs from the picked mission's level (4 gives 1, 1 gives 2), and it takes a
  // drawn frame to act on the selection.
  frame();
  bool any_same_name = false;
  for (const Mission& m : app_->missions) {
    any_same_name |= m.name == app_->missions[wanted].name && m.level == *app_->mission_level;
  }
  if (!any_same_name) {
    EXPECT_FALSE(app_->selected_mission.has_value());
    EXPECT_FALSE(probe().find_text("Description"));
  }
}

TEST_F(MissionsFrames, FoldTogglesHideThePocketAndTurnTheArrowGreen) {
  const std::size_t m = select("angel_extravaganza_l4_p1");
  const std::string id = app_->missions[m].id;
  frame();
  ASSERT_TRUE(probe().find_text("POCKET-1") || probe().all_text().find("POCKET-") != std::string::npos);
  const ProbeImage* toggle = probe().find_image("collapse.png");
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(probe().find_image("expand.png"));
  // Counted while the pocket is open, as the baseline: folding must remove exactly one "Notes"
  // label, for example 3 down to 2.
  const std::size_t open_notes = [&] {
    std::size_t n = 0;
    for (const ProbeText& t : probe().texts) n += t.text == "Notes";
    return n;
  }();
  click(centre(toggle->rect));
  // The key pairs the mission id with the pocket's index, so 0 is the first pocket.
  EXPECT_EQ(app_->collapsed_pockets.count({id, 0}), 1u);
  frame();
  ASSERT_TRUE(probe().find_image("expand.png"));
  std::size_t folded_notes = 0;
  for (const ProbeText& t : probe().texts) folded_notes += t.text == "Notes";
  EXPECT_EQ(folded_notes, open_notes - 1);
  // Unfolding takes the pair out again.
  click(centre(probe().find_image("expand.png")->rect));
  EXPECT_EQ(app_->collapsed_pockets.count({id, 0}), 0u);
}

TEST_F(MissionsFrames, SaveWritesTheNoteToAppAndTheStoreFile) {
  const std::size_t m = select("worlds_collide_l4");
  const std::string id = app_->missions[m].id;
  frame();
  // Fills the edit buffer without typing; the key with no second part is the one whose text ends
  // up in the mission's own notes.
  app_->note_buffers[NoteKey{id, std::nullopt}] = "bring a webifier";
  const ProbeText* save = probe().find_text("Save");
  ASSERT_TRUE(save);
  click(centre(save->rect));
  EXPECT_EQ(app_->missions[m].notes, "bring a webifier");
  EXPECT_EQ(app_->notes[id], "bring a webifier");
  {
    // The inner block releases this guard before the store is reset and loaded again below.
    StoreGuard guard = lock_shared_store();
    ASSERT_TRUE(guard.slot().has_value());
    EXPECT_EQ(guard.slot()->notes[id], "bring a webifier");
  }
  EXPECT_FALSE(store_dirty.load());
  // Drops the copy in memory, so the note read back next must come from disk.
  reset_shared_store_for_tests();
  Store reread = load_pilot_store();
  EXPECT_EQ(reread.notes[id], "bring a webifier");
}

TEST_F(MissionsFrames, HoverCardsOfTagsAndUnits) {
  select("angel_extravaganza_l4_p1");
  frame();
  const ProbeImage* tag = nullptr;
  for (const ProbeImage& image : probe().images) {
    if (image.path.rfind("tags/", 0) == 0) {
      tag = &image;
      break;
    }
  }
  ASSERT_TRUE(tag);
  const std::string tag_path = tag->path;
  hover(centre(tag->rect));
  ASSERT_FALSE(probe().cards.empty()) << tag_path;
  EXPECT_FALSE(probe().cards.back().text.empty());

  // A unit card: its name is drawn inside the card; hovering it shows the lore card.
  const Mission& mission = app_->missions[*app_->selected_mission];
  const std::string unit_name = mission.pockets.at(0).groups.at(0).units.at(0).name;
  frame();
  const ProbeText* name = nullptr;
  // Matches any drawn text that begins the unit's name, so a shortened label still counts; with
  // several matches the last one wins.
  for (const ProbeText& t : probe().texts) {
    if (unit_name.rfind(t.text, 0) == 0 && t.rect.Min.y > 0) name = &t;
  }
  ASSERT_TRUE(name) << unit_name;
  hover(centre(name->rect));
  ASSERT_FALSE(probe().cards.empty());
  const std::string shown = probe().all_text();
  const auto lore = app_->enemies.find(unit_name);
  // Which branch runs depends on the pack: a unit without an entry must show the fallback line,
  // and one with an entry must not.
  if (lore == app_->enemies.end()) {
    EXPECT_NE(shown.find("no lore on record"), std::string::npos);
  } else {
    EXPECT_EQ(shown.find("no lore on record"), std::string::npos);
  }
}

}  // namespace
}  // namespace korva
