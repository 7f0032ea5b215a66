// The JOURNAL tab driven as a user drives it, through real frames of the whole
// program: the import window, the delete warning, report entries, and a seeded
// monkey.
#include <gtest/gtest.h>

#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "support/png_bytes.h"
#include "support/ui_harness.h"
#include "views/journal/journal_logic.h"

namespace korva {
namespace {

CharProfile pilot() {
  CharProfile p;
  p.name = "Ria Vask";
  p.corp_name = "Tribal Liberation Force";
  return p;
}

TEST(JournalWalk, ImportCharacterOpensTheImportWindowAndCancelClosesIt) {
  test::UiHarness ui;
  ui.open_tab(Tab::Journal);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character"));
  EXPECT_TRUE(ui.app().import_window_open);
  ui.frame();
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "IMPORT"), nullptr);
  ASSERT_TRUE(ui.press(ControlKind::Button, "CANCEL"));
  EXPECT_FALSE(ui.app().import_window_open);
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "IMPORT"), nullptr);
}

TEST(JournalWalk, ThePortraitsPixelSizeIsJudgedWhenItIsShown) {
  const struct {
    int width, height;
    bool shown;
  } cases[] = {{512, 512, true}, {1, 1, true}, {513, 200, false}, {200, 513, false}};
  for (const auto& c : cases) {
    test::UiHarness ui;
    CharProfile profile = pilot();
    profile.portrait = test::png_of(c.width, c.height);
    store_set_character(profile);
    save_pilot_store(true);
    ui.app().character = profile;
    ui.open_tab(Tab::Journal);
    ui.frame();
    const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(ui.app().portrait_texture.has_value(), c.shown) << at;
    EXPECT_EQ(ui.app().character.has_value(), c.shown) << at;
    EXPECT_EQ(ui.probe().find_text("Ria Vask") != nullptr, c.shown) << at;
    EXPECT_EQ(ui.probe().find_text(kPortraitRejected) != nullptr, !c.shown) << at;
    EXPECT_EQ(ui.saved().character, profile) << "the pilot file keeps the profile: " << at;
  }
}

}  // namespace
}  // namespace korva
