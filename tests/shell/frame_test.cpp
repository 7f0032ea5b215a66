// Real frames of the per-frame update, the window frame and the tab bar, headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shell/update.h"
#include "shell/window_frame.h"
#include "store/pilot_store.h"
#include "support/gui_harness.h"
#include "support/paths.h"
#include "ui/theme.h"
#include "ui/tooltip_placement.h"

namespace korva {
namespace {

// Window commands and saves in one log, so their order shows.
class LoggedWindow final : public WindowCommands {
 public:
  // Keeps a reference, so the log must outlive the window; the fixture owns both and declares the
  // log first.
  explicit LoggedWindow(std::vector<std::string>& log) : log_(log) {}
  void close() override { log_.push_back("close"); }
  void start_drag() override { log_.push_back("drag"); }
  void set_always_on_top(bool on) override { log_.push_back(on ? "top" : "normal"); }
  void set_decorations(bool on) override { log_.push_back(on ? "decorations on" : "decorations off"); }

 private:
  std::vector<std::string>& log_;
};

Mission mission(std::string id) {
  Mission m;
  // The name is built before the id is moved into the mission; the other way round, it could be
  // built from an emptied string.
  m.name = "Mission " + id;
  m.id = std::move(id);
  return m;
}

class Frame : public ::testing::Test {
 protected:
  // The data directory is redirected before the shared store is reset, so a store opened during
  // the test belongs to the temporary directory and carries nothing over from an earlier test.
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    reset_shared_store_for_tests();
  }
  void TearDown() override { reset_shared_store_for_tests(); }

  FrameServices services() {
    return FrameServices{window, [this](App&, double now) { pumps.push_back(now); },
                         [this](bool force) { log.push_back(force ? "save forced" : "save"); }};
  }
  void run(float dt = 1.0f / 60.0f) {
    FrameServices s = services();
    gui.frame([&] { update(app, s); }, dt);
  }
  // Spends three frames, so the pointer is already over the target on the frame that sees the
  // press, and the release gets a frame of its own.
  void click(ImVec2 at, int button = 0) {
    gui.move_to(at);
    run();
    gui.press(button);
    run();
    gui.release(button);
    run();
  }
  // Matches whole entries: counting "save" leaves out "save forced".
  std::size_t count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }

  test::TempDir data;
  test::GuiHarness gui;
  App app;
  std::vector<std::string> log;
  std::vector<double> pumps;
  LoggedWindow window{log};
};

TEST_F(Frame, DecorationsGoOffOnTheFirstFrameOnly) {
  for (int i = 0; i < 4; ++i) run();
  EXPECT_EQ(count("decorations off"), 1u);
  EXPECT_EQ(log.front(), "decorations off");
  EXPECT_TRUE(app.first_frame_done);
}

TEST_F(Frame, TabCellsActOnThePressOfAnyButton) {
  struct Case {
    int button;
    ImVec2 cell;
    Tab tab;
  } cases[] = {{0, {156, 980}, Tab::Missions}, {1, {253, 980}, Tab::Mining}, {2, {738, 980}, Tab::Root},
               {0, {58, 980}, Tab::Main}};
  run();
  // Main comes last because it is also the tab shown at the start; by then the earlier presses
  // have left it, so returning to it proves a change.
  for (const Case& c : cases) {
    gui.move_to(c.cell);
    run();
    gui.press(c.button);
    run();  // acts while the button is still down
    EXPECT_EQ(app.current_tab, c.tab) << c.button;
    gui.release(c.button);
    run();
  }
  EXPECT_EQ(count("close"), 0u);
}

TEST_F(Frame, PowerSavesWithForceThenCloses) {
  run();
  click(ImVec2(835, 980), 1);
  ASSERT_EQ(count("close"), 1u);
  const auto save = std::find(log.begin(), log.end(), "save forced");
  const auto close = std::find(log.begin(), log.end(), "close");
  // If no forced save was logged, the search gives the log's end, which is not before the close,
  // so this fails for a missing save as well as a late one.
  EXPECT_LT(save, close);
  EXPECT_EQ(app.current_tab, Tab::Main) << "POWER is no tab";
}

TEST_F(Frame, PinTogglesTheWindowLevelAndWinsOverTheDragStrip) {
  run();
  // The pin lies at the height of the drag strip, so this press could also start a drag; the zero
  // drag count below shows that it does not.
  click(ImVec2(854, 13));
  EXPECT_TRUE(app.always_on_top);
  click(ImVec2(854, 13));
  EXPECT_FALSE(app.always_on_top);
  EXPECT_EQ(count("top"), 1u);
  EXPECT_EQ(count("normal"), 1u);
  EXPECT_EQ(count("drag"), 0u);
  click(ImVec2(400, 12));
  EXPECT_EQ(count("drag"), 1u);
  click(ImVec2(400, 40));  // below the strip: the header, no drag
  EXPECT_EQ(count("drag"), 1u);
}

TEST_F(Frame, ThePumpRunsOncePerSecondAndOnceForALateFrame) {
  // Frames fall at 0.1, 0.2 and so on to 3.0 s. After the pump at 2.1 the next is due at 3.1, just
  // past the last frame, hence three.
  for (int i = 0; i < 30; ++i) run(0.1f);  // 3 s of frames
  ASSERT_EQ(pumps.size(), 3u);
  EXPECT_NEAR(pumps[0], 0.1, 1e-6);  // the first frame is due at once
  EXPECT_NEAR(pumps[1], 1.1, 1e-6);
  EXPECT_NEAR(pumps[2], 2.1, 1e-6);
  run(7.0f);  // a frame after seven quiet seconds
  ASSERT_EQ(pumps.size(), 4u);
  // The next tick counts from the late frame at about 10 s, not from the missed 3.1 s, so the
  // frame at 10.1 s has no backlog to work off.
  EXPECT_NEAR(app.next_tick, pumps[3] + 1.0, 1e-9);
  run(0.1f);
  EXPECT_EQ(pumps.size(), 4u);
}

TEST_F(Frame, TheThemeReturnsWhenThePanelFillIsLost) {
  run();
  ImGui::StyleColorsLight(&ImGui::GetStyle());
  ASSERT_FALSE(style_has_theme(ImGui::GetStyle()));
  run();
  EXPECT_TRUE(style_has_theme(ImGui::GetStyle()));
}

TEST_F(Frame, HoverCardsStayInsideTheContentArea) {
  run();
  // The content area's 46, 52, 1742, 1902 at 1790 x 2016 halve to 23, 26, 871, 951 at 895 x 1008;
  // these bounds lie 4 units further in on each side.
  const ImRect b = tooltip_bounds();
  EXPECT_EQ(b.Min.x, 27);
  EXPECT_EQ(b.Min.y, 30);
  EXPECT_EQ(b.Max.x, 867);
  EXPECT_EQ(b.Max.y, 947);
}

TEST_F(Frame, EachChangeOfTheShownMissionWritesTheStoreOnce) {
  app.missions = {mission("m-a"), mission("m-b")};
  run();
  EXPECT_EQ(count("save forced"), 0u) << "nothing selected and nothing recorded";
  struct Step {
    std::optional<std::size_t> selected;
    std::optional<std::string> recorded;
    std::string stored;
  } steps[] = {{0, "m-a", "m-a"}, {1, "m-b", "m-b"}, {0, "m-a", "m-a"}, {std::nullopt, std::nullopt, ""},
               {7, std::nullopt, ""}};
  std::size_t saves = 0;
  for (const Step& s : steps) {
    app.selected_mission = s.selected;
    run();
    run();  // an unchanged frame writes nothing
    // Index 7 is past the two missions and counts as no selection. The step before already
    // recorded none, so nothing changes and the total stays at four.
    if (s.selected != std::optional<std::size_t>(7)) ++saves;
    EXPECT_EQ(count("save forced"), saves);
    EXPECT_EQ(app.last_mission, s.recorded);
    EXPECT_EQ(lock_shared_store().record().last_mission, s.stored);
  }
  EXPECT_TRUE(store_dirty.load()) << "the recorder's save stand-in leaves the flag";
}

TEST_F(Frame, TheLastMissionReachesThePilotFile) {
  app.missions = {mission("m-a")};
  app.selected_mission = 0;
  FrameServices real = real_frame_services(window);
  // Only the pump is replaced; the save stays real, so this frame writes through to the temporary
  // data directory.
  real.pump = [](App&, double) {};
  gui.frame([&] { update(app, real); });
  // The wait must come before the flag and the file are read, since the save may still be running
  // when the frame returns.
  wait_for_pilot_saves();
  EXPECT_FALSE(store_dirty.load());
  EXPECT_EQ(load_pilot_store().last_mission, "m-a");
}

TEST(FrameLayout, DesignGridMapsOntoThePanel) {
  const ImRect r = design_to_screen(kContentArea, ImVec2(10, 20), ImVec2(895 * 2, 1008 * 2));
  EXPECT_EQ(r.Min.x, 10 + 46);
  EXPECT_EQ(r.Min.y, 20 + 52);
  EXPECT_EQ(r.Max.x, 10 + 1742);
  EXPECT_EQ(r.Max.y, 20 + 1902);
}

TEST(FrameLayout, TabLabelColours) {
  // Cell 8 is red while another tab is current; the other cells checked are green when theirs is
  // the current tab and near black otherwise.
  EXPECT_EQ(tab_label_colour(kTabCells[8], Tab::Main), rgb(255, 45, 45));
  EXPECT_EQ(tab_label_colour(kTabCells[0], Tab::Main), rgb(90, 255, 110));
  EXPECT_EQ(tab_label_colour(kTabCells[1], Tab::Main), rgb(14, 14, 14));
  EXPECT_EQ(tab_label_colour(kTabCells[6], Tab::Journal), rgb(90, 255, 110));
}

TEST(FrameLayout, FallbackDiagnosticListsThePackedUiEntries) {
  // An empty list gets its own wording in brackets; otherwise the entries are joined by commas in
  // the order given.
  EXPECT_EQ(frame_diagnostic_line({}), "frame: assets/ui/frame.png not in pack (no assets/ui/* packed)");
  EXPECT_EQ(frame_diagnostic_line({"assets/ui/topon.png", "assets/ui/topoff.png"}),
            "frame: assets/ui/frame.png not in pack; packed: assets/ui/topon.png, assets/ui/topoff.png");
}

}  // namespace
}  // namespace korva
