// The ROOT tab drawn frame after frame asks the disk nothing: where the pilot file
// is, whether it is there, what the last load found and what an erase left all come
// from memory, so a slow network home folder never stalls a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_operations.h"
#include "support/ui_harness.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

std::atomic<int> g_reads{0};
int count_read(const std::filesystem::path&) {
  ++g_reads;
  return 0;
}

std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST(RootFrames, AskTheDiskNothing) {
  test::UiHarness ui;
  const std::filesystem::path pilot = ui.data_home() / "home" / "synced" / "pilot.korva";
  update_shared_store([](Store& s) { s.location = "Jita"; });
  ui.open_tab(Tab::Root);
  // Moved with the card: typed and confirmed.
  ui.app().pilot_path_input.clear();
  ASSERT_TRUE(ui.type_into("##pilot_path", pilot.string()));
  ui.key(ImGuiKey_Enter);
  ui.frame(2);
  ASSERT_EQ(load_pilot_file(pilot).location, "Jita");
  ui.app().pilot_path_note.clear();  // the move's answer read: the description stands

  // The data folder gone from under the program (a network home that went away):
  // any frame that asked for the pilot file's place would find the default one, or
  // make the folder again.
  const std::filesystem::path data = ui.data_home() / "data" / "korva-db";
  const std::filesystem::path away = ui.data_home() / "data" / "away";
  std::filesystem::rename(data, away);
  g_reads = 0;
  set_read_hook(count_read);
  ui.frame(30);
  set_read_hook(nullptr);
  EXPECT_EQ(g_reads.load(), 0) << "files read in ROOT's frames";
  EXPECT_FALSE(std::filesystem::exists(data)) << "a frame made the data folder again";
  const std::string shown = squeezed(ui.probe().all_text());
  EXPECT_NE(shown.find(squeezed(std::string(kPilotFileThere))), std::string::npos) << shown;
  std::filesystem::rename(away, data);
}

}  // namespace
}  // namespace korva
