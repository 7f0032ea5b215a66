// The JOURNAL tab driven as a user drives it, through real frames of the whole
// program: the import window, the delete warning, report entries, and a seeded
// monkey.
#include <gtest/gtest.h>

#include "support/ui_harness.h"
#include "views/journal/journal_logic.h"

namespace korva {
namespace {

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

}  // namespace
}  // namespace korva
