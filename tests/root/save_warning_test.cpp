// A save that fails is said on the LOCAL DATA card until a save writes the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "root/path_rows.h"
#include "shell/pilot_notices.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/ui_harness.h"
#include "ui/middle_cut.h"
#include "ui/theme.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

TEST(SaveWarning, TextOnlyWhileTheLastSaveFailed) {
  EXPECT_EQ(failed_save_text(std::nullopt), std::nullopt);
  SaveOutcome outcome;
  outcome.when = std::chrono::system_clock::now();
  outcome.path = "/data/pilot.korva";
  EXPECT_EQ(failed_save_text(outcome), std::nullopt) << "a save that wrote";
  outcome.fault = SaveFault::Rename;
  outcome.reason = save_fault_text(SaveFault::Rename);
  const std::optional<std::string> text = failed_save_text(outcome);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("Last save failed at ")) << *text;
  EXPECT_NE(text->find(": the temporary file could not replace the pilot file (/data/pilot.korva)."),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->size(), std::string("Last save failed at 12:34:56").size() +
                              std::string(": the temporary file could not replace the pilot file (/data/pilot.korva). "
                                          "Changes are kept in memory and saved again when possible.")
                                  .size());
}

// What the frame shows, without spaces: wrapped rows are recorded one by one.
std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST(SaveWarning, TheLocalDataCardShowsAFailingSaveUntilOneWrites) {
  test::UiHarness ui;
  ui.open_tab(Tab::Root);
  EXPECT_EQ(ui.probe().all_text().find("Last save failed"), std::string::npos);

  // The pilot file's place cannot be written: a journal change saves and fails.
  const std::filesystem::path blocked = ui.data_home() / "blocker";
  { std::ofstream(blocked) << "a file where the folder should be"; }
  ASSERT_TRUE(set_pilot_store_location(blocked / "korva" / "pilot.korva"));
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  ui.frame(2);
  const std::string shown = squeezed(ui.probe().all_text());
  EXPECT_NE(shown.find(squeezed("Last save failed at ")), std::string::npos) << shown;
  EXPECT_NE(shown.find(squeezed("the folder could not be created: a file stands where a folder should be (")),
            std::string::npos)
      << shown;
  test::expect_path_in_one_row(ui, (blocked / "korva" / "pilot.korva").string(), "the warning names the file");
  EXPECT_EQ(shown.find(squeezed(std::string(kPilotFileMissing))), std::string::npos) << "the warning stands in its place";
  EXPECT_EQ(shown.find(squeezed(std::string(kPilotFileThere))), std::string::npos);
  const ProbeText* warning = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.find("Last save failed") != std::string::npos) warning = &t;
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->style.colour, theme().warning);

  // "Default" moves the file back where it can be written: the warning goes.
  ASSERT_TRUE(ui.press(ControlKind::Button, "Default"));
  ui.frame(2);
  EXPECT_EQ(ui.probe().all_text().find("Last save failed"), std::string::npos) << ui.probe().all_text();
  EXPECT_EQ(ui.saved().location, "Jita");
}

}  // namespace
}  // namespace korva
