// The JOURNAL tab driven as a user drives it, through real frames of the whole
// program: the import window, the delete warning, report entries, and a seeded
// monkey.
#include <gtest/gtest.h>

#include "store/pilot_store.h"
#include "store/store_operations.h"
#include "support/png_bytes.h"
#include "support/ui_harness.h"
#include "views/journal/journal_logic.h"
#include "views/journal/journal_state.h"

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
  EXPECT_TRUE(journal_part(ui.app()).import_window_open);
  // The press sets the flag; another frame lets the window be drawn, so the probe can find its
  // IMPORT button.
  ui.frame();
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "IMPORT"), nullptr);
  ASSERT_TRUE(ui.press(ControlKind::Button, "CANCEL"));
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "IMPORT"), nullptr);
}

// A stored portrait the program does not show (wider or taller than 512) is
// dropped from the profile, here and in the pilot file, with a line saying so;
// the sheet and the journal show without it, and the next start says nothing.
TEST(JournalWalk, ThePortraitsPixelSizeIsJudgedWhenItIsShown) {
  // 512 by 512 sits on the limit and passes. The last two cases each break it on one side only, so
  // a check of the width alone would let 200x513 through and fail here.
  const struct {
    int width, height;
    bool shown;
  } cases[] = {{512, 512, true}, {1, 1, true}, {513, 200, false}, {200, 513, false}};
  for (const auto& c : cases) {
    test::UiHarness ui;
    CharProfile profile = pilot();
    profile.portrait = test::png_of(c.width, c.height);
    // The profile goes to the store, the file and the running program before the tab opens, so a
    // rejected portrait has to vanish from both the program and the file.
    store_set_character(profile);
    save_pilot_store(true);
    ui.app().character = profile;
    ui.open_tab(Tab::Journal);
    ui.frame();
    const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_EQ(journal_part(ui.app()).portrait_texture.has_value(), c.shown) << at;
    EXPECT_TRUE(ui.app().character.has_value()) << at;
    EXPECT_NE(ui.probe().find_text("Ria Vask"), nullptr) << at;
    EXPECT_NE(ui.probe().find_control(ControlKind::Button, "Combat Report"), nullptr) << "the journal: " << at;
    EXPECT_EQ(ui.probe().find_text(kPortraitRejected) != nullptr, !c.shown) << at;
    // The whole profile is compared, with just the portrait taken out when it is rejected, so
    // losing another field along with it fails too.
    CharProfile kept = profile;
    if (!c.shown) kept.portrait.clear();
    EXPECT_EQ(ui.app().character, kept) << at;
    EXPECT_EQ(ui.saved().character, kept) << "the pilot file keeps the profile: " << at;
  }
}

TEST(JournalWalk, ImportWithATypedNameReportsTheFailureAndKeepsTheWindowUsable) {
  test::UiHarness ui;
  ui.open_tab(Tab::Journal);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character"));
  // The name mixes a printf mark, the ## that Dear ImGui reads as the start of a hidden label
  // part, and multi-byte UTF-8, and must come through unchanged.
  ASSERT_TRUE(ui.type_into("##import_name", "Ria %s ## \xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"));
  EXPECT_EQ(journal_part(ui.app()).import_name, "Ria %s ## \xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC");
  ASSERT_TRUE(ui.press(ControlKind::Button, "IMPORT"));
  // The window closes at once, while the request may still be pending; the wait below ends when
  // import_pending clears.
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
  // No web from here (offline): the request is refused and the JOURNAL says so in
  // plain words, without the address or the web library's own words.
  EXPECT_TRUE(ui.frames_until([&] { return !journal_part(ui.app()).import_pending; }));
  ui.frame();
  const std::string& message = journal_part(ui.app()).import_message;
  EXPECT_TRUE(message.starts_with("No answer from the game's servers (offline")) << message;
  EXPECT_NE(ui.probe().find_text(message), nullptr);
  // The search covers the text of the whole screen, so technical wording that leaked outside the
  // message is caught as well.
  const std::string shown = ui.probe().all_text();
  for (const char* technical : {"https://", "esi.evetech.net", "/universe/ids/", "Couldn't connect", "Failed to connect",
                                "Connection refused", "127.0.0.1"})
    EXPECT_EQ(shown.find(technical), std::string::npos) << technical << " shows: " << message;
  EXPECT_FALSE(ui.saved().character.has_value());
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "close IMPORT CHARACTER"));
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
}

TEST(JournalWalk, EntriesAndTheDeleteWarningWithAPilot) {
  test::UiHarness ui;
  store_set_character(pilot());
  save_pilot_store(true);
  ui.app().character = pilot();
  ui.open_tab(Tab::Journal);
  ASSERT_TRUE(ui.click_text("Combat Report"));
  // The checks below read journal[0], so the test stops here if the click added nothing.
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 1u);
  // The test saves nothing by hand after the click: the entry has to reach the pilot file by
  // itself, and so does its confirmation.
  EXPECT_EQ(ui.saved().journal, journal_part(ui.app()).journal);
  ui.frame();
  ASSERT_TRUE(ui.click_text("CONFIRM ENTRY"));
  EXPECT_TRUE(journal_part(ui.app()).journal[0].confirmed);
  EXPECT_EQ(ui.saved().journal, journal_part(ui.app()).journal);

  ASSERT_TRUE(ui.press(ControlKind::Button, "Delete Record"));
  EXPECT_TRUE(journal_part(ui.app()).delete_window_open);
  ASSERT_TRUE(ui.press(ControlKind::Button, "close DELETE RECORD"));
  EXPECT_FALSE(journal_part(ui.app()).delete_window_open);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Delete Record"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "CANCEL"));
  EXPECT_FALSE(journal_part(ui.app()).delete_window_open);
  // Both ways of backing out, the close control and CANCEL, must leave the program running without
  // a restart.
  EXPECT_EQ(ui.restarts(), 0);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Delete Record"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
  EXPECT_EQ(ui.restarts(), 1);
  EXPECT_FALSE(ui.saved().character.has_value());
  EXPECT_TRUE(ui.saved().journal.empty());
  EXPECT_FALSE(ui.app().character.has_value()) << "the restarted program has no pilot";
}

TEST(JournalWalk, EveryBloodlineOfTheGameDatabaseFramesThePortraitInItsColour) {
  test::UiHarness ui;
  // With an empty table the loop would check nothing and still pass.
  ASSERT_FALSE(journal_part(ui.app()).bloodlines.empty());
  // Grey 110, 110, 110 is what an unknown name gets, so a bloodline in the database that has no
  // colour rule fails here with its id and name.
  for (const auto& [id, bloodline] : journal_part(ui.app()).bloodlines)
    EXPECT_NE(bloodline_colour(bloodline.n), rgb(110, 110, 110)) << id << " " << bloodline.n;
  EXPECT_EQ(bloodline_colour("Navka"), bloodline_colour("Koschoi"));
}

TEST(JournalMonkey, RandomInputNeverAbortsAndThePilotFileReadsBack) {
  test::UiHarness ui;
  store_set_character(pilot());
  save_pilot_store(true);
  ui.app().character = pilot();
  test::run_monkey(ui, Tab::Journal, 1313, 250);
  ui.open_tab(Tab::Journal);
  EXPECT_EQ(ui.app().current_tab, Tab::Journal);
  // The random input may change the journal, so no fixed content can be expected; what must hold
  // is that the file and the program agree.
  EXPECT_EQ(ui.saved().journal, journal_part(ui.app()).journal);
}

}  // namespace
}  // namespace korva
