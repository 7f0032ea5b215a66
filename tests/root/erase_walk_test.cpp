// DELETE RECORD and RESET DEVICE at the record's edges, driven as a player drives
// them: an erase that went ahead but left something behind offers only RESTART, and
// nothing the player does after it is dropped without a word; an erase whose first
// step fails deletes nothing, says so, and the run goes on with everything as it was;
// RESET DEVICE lists the files in the data folder it did not make and leaves them
// unless ticked, and says which file the next start reads.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cerrno>
#include <fstream>

#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_files.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "root/path_rows.h"
#include "support/notice_walk.h"
#include "support/ui_harness.h"
#include "views/journal/journal_state.h"
#include "views/root/root_logic.h"
#include "views/root/root_sections.h"

namespace korva {
namespace {

struct Erase {
  const char* window;       // its title
  Tab tab;                  // where it is opened
  const char* open_button;  // what opens it
};
constexpr Erase kDeleteRecord{"DELETE RECORD", Tab::Journal, "Delete Record"};
constexpr Erase kResetDevice{"RESET DEVICE", Tab::Root, "RESET DEVICE"};

using test::offers;
using test::shows;

std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) { return test::file_bytes(path); }
bool closed(test::UiHarness& ui) { return test::window_closed(ui); }

// The program started again on the data as it is now.
void start_again(test::UiHarness& ui) {
  reset_shared_store_for_tests();
  ui.app() = new_app();
  ui.frame();
}

// A pilot imported, with a journal entry, saved; the program started on it.
void start_with_a_pilot(test::UiHarness& ui) {
  update_shared_store([](Store& s) {
    s.character = CharProfile{.id = 2112000001, .name = "Ria Vask"};
    s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}};
    s.prices[34] = 4.5;
  });
  save_pilot_store_and_wait(true);
  start_again(ui);
}

std::filesystem::path data_folder(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db"; }

void open_erase(test::UiHarness& ui, const Erase& erase) {
  ui.open_tab(erase.tab);
  ASSERT_TRUE(ui.press(ControlKind::Button, erase.open_button));
  ui.frame();
  ASSERT_TRUE(offers(ui, "DELETE AND RESTART")) << ui.probe().all_text();
}

// A folder in the data folder, under the name of an older loose file of the pilot's:
// neither erase ever removes a folder, so both go ahead and leave it.
TEST(EraseWalk, AnEraseThatLeftAFolderOffersOnlyRestartAndSaysEveryLaterChangeIsNotSaved) {
  for (const Erase& erase : {kDeleteRecord, kResetDevice}) {
    SCOPED_TRACE(erase.window);
    test::UiHarness ui;
    start_with_a_pilot(ui);
    const std::filesystem::path folder = data_folder(ui) / "notes.json";
    std::filesystem::create_directories(folder);
    { std::ofstream(folder / "keep.txt") << "kept"; }
    open_erase(ui, erase);
    ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
    ui.frame();
    EXPECT_EQ(ui.restarts(), 0);
    EXPECT_TRUE(shows(ui, "Still on disk: " + folder.string() + " (a folder, which the app never removes)"))
        << ui.probe().all_text();
    EXPECT_TRUE(offers(ui, "RESTART"));
    EXPECT_FALSE(offers(ui, "CANCEL"));
    EXPECT_FALSE(offers(ui, std::string("close ") + erase.window)) << "no close box";
    ui.key(ImGuiKey_Escape);
    EXPECT_TRUE(offers(ui, "RESTART")) << "Escape does not close it";

    // What the feeds fetch meanwhile is no change of the player's.
    store_set_prices({{35, 9.0}});
    save_pilot_store_and_wait(false);  // the autosave
    EXPECT_FALSE(unsaved_changes());
    // The run goes on in another tab: a change of the player's own is refused aloud.
    ui.open_tab(Tab::Root);
    ASSERT_TRUE(ui.choose(hub_label(0), hub_label(1)));
    wait_for_pilot_saves();
    ui.frame(2);
    EXPECT_TRUE(shows(ui, "the record was erased, so nothing more is written before the app restarts"))
        << ui.probe().all_text();
    EXPECT_FALSE(shows(ui, "saved again when possible"));
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame(2);
    EXPECT_FALSE(closed(ui)) << "POWER keeps the window";
    EXPECT_TRUE(shows(ui, "What you changed since the erase is not saved")) << ui.probe().all_text();
    EXPECT_FALSE(offers(ui, "TRY AGAIN"));
    EXPECT_FALSE(offers(ui, "CHOOSE ANOTHER FOLDER"));
    EXPECT_TRUE(offers(ui, "QUIT WITHOUT SAVING"));
    ASSERT_TRUE(ui.press(ControlKind::Button, "RESTART"));
    EXPECT_EQ(ui.restarts(), 1);
    EXPECT_EQ(bytes_of(folder / "keep.txt"), std::vector<std::uint8_t>({'k', 'e', 'p', 't'}));
  }
}

std::filesystem::path g_full_folder;
int full_disk(const std::filesystem::path& target) {
  return follow_links(target).parent_path() == g_full_folder ? ENOSPC : 0;
}

// DELETE RECORD on a full disk: the emptied record cannot be written, so nothing is
// deleted, not even the copy left where the pilot file was moved from; RESET DEVICE
// without the lock on the local data (the pilot file's folder cannot be made) the
// same. CANCEL closes the window, and the record is there after a restart.
TEST(EraseWalk, AnEraseWhoseFirstStepFailsDeletesNothingAndSaysWhy) {
  struct Case {
    Erase erase;
    std::function<void(test::UiHarness&)> spoil;  // the pilot file is at home/usb/pilot.korva
    std::string says;
  };
  const std::vector<Case> cases = {
      {kDeleteRecord,
       [](test::UiHarness& ui) {
         g_full_folder = ui.data_home() / "home" / "usb";
         set_write_fault_hook(full_disk);
       },
       "could not be written: the temporary file could not be written: the disk is full."},
      {kResetDevice,
       [](test::UiHarness& ui) {
         // The lock beside the pilot file cannot be had: a folder stands in its way.
         release_local_data();
         const std::filesystem::path lock = ui.data_home() / "home" / "usb" / "pilot.korva.lock";
         std::filesystem::remove(lock);
         std::filesystem::create_directories(lock);
         ASSERT_EQ(claim_local_data().result, Claim::Unlocked);
       },
       "no lock could be had on the app's local data: the pilot file's lock file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erase.window);
    test::UiHarness ui;
    start_with_a_pilot(ui);
    const std::filesystem::path former = data_folder(ui) / "pilot.korva";
    const std::filesystem::path usb = ui.data_home() / "home" / "usb" / "pilot.korva";
    ASSERT_TRUE(move_pilot_store(usb));
    const auto usb_bytes = bytes_of(usb);
    const auto former_bytes = bytes_of(former);
    c.spoil(ui);
    open_erase(ui, c.erase);
    ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
    ui.frame();
    EXPECT_EQ(ui.restarts(), 0);
    EXPECT_TRUE(shows(ui, "Nothing was deleted: ")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, c.says)) << ui.probe().all_text();
    EXPECT_FALSE(shows(ui, "Still on disk"));
    EXPECT_FALSE(offers(ui, "RESTART"));
    EXPECT_EQ(bytes_of(usb), usb_bytes);
    EXPECT_EQ(bytes_of(former), former_bytes) << "the copy at the former place stays";
    ASSERT_TRUE(ui.press(ControlKind::Button, "CANCEL"));
    ui.frame();
    EXPECT_FALSE(offers(ui, "CANCEL")) << "the window closed";
    EXPECT_TRUE(ui.app().character.has_value()) << "the run goes on with the record as it was";
    EXPECT_TRUE(lock_shared_store().record().character.has_value());

    set_write_fault_hook(nullptr);
    release_local_data();
    start_again(ui);  // RESTART
    ASSERT_TRUE(ui.app().character.has_value()) << "the record is back";
    EXPECT_EQ(ui.app().character->name, "Ria Vask");
    EXPECT_EQ(journal_part(ui.app()).journal.size(), 1u);
    EXPECT_EQ(load_pilot_file(former).character->name, "Ria Vask");
  }
}

std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A sync tool's conflict copy and a player's notes in the data folder, nothing ticked:
// RESET DEVICE lists both by name, removes the program's own files and restarts, and
// both stay byte for byte. With many, the list scrolls inside the window, which stays
// clear of the tab bar, and a ticked one goes.
TEST(EraseWalk, ResetDeviceKeepsWhatItDidNotMakeUnlessTicked) {
  for (const int copies : {1, 40}) {
    SCOPED_TRACE(std::to_string(copies) + " conflict copies");
    test::UiHarness ui;
    start_with_a_pilot(ui);
    const std::filesystem::path dir = data_folder(ui);
    std::vector<std::filesystem::path> theirs;
    for (int i = 0; i < copies; ++i) {
      theirs.push_back(dir / ("pilot (conflicted copy " + std::to_string(100 + i) + ").korva"));
      { std::ofstream(theirs.back()) << "the other computer's save"; }
    }
    { std::ofstream(dir / "notes.txt") << "my notes"; }
    open_erase(ui, kResetDevice);
    EXPECT_TRUE(shows(ui, std::string(kResetOtherFilesNote))) << ui.probe().all_text();
    EXPECT_FALSE(shows(ui, std::string(kResetReadNext)));
    test::expect_path_in_one_row(ui, theirs[0].string(), "RESET DEVICE's list");
    const ImGuiWindow* window = ImGui::FindWindowByName("RESET DEVICE");
    ASSERT_NE(window, nullptr);
    const ProbeControl* power = ui.probe().find_control(ControlKind::Button, "POWER");
    ASSERT_NE(power, nullptr);
    EXPECT_FALSE(window->Rect().Overlaps(power->visible)) << "down to y " << window->Rect().Max.y;
    EXPECT_GE(window->Rect().Min.y, 0.0f);
    if (copies > 1) ASSERT_TRUE(ui.press(ControlKind::Toggle, theirs[0].string()));
    ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
    EXPECT_EQ(ui.restarts(), 1) << ui.probe().all_text();
    EXPECT_FALSE(std::filesystem::exists(dir / "pilot.korva")) << "this record's own file went";
    EXPECT_FALSE(std::filesystem::exists(dir / "store_location.txt"));
    EXPECT_EQ(bytes_of(dir / "notes.txt"), text_bytes("my notes"));
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      if (copies > 1 && i == 0) {
        EXPECT_FALSE(std::filesystem::exists(theirs[i])) << "ticked, it went";
      } else {
        EXPECT_EQ(bytes_of(theirs[i]), text_bytes("the other computer's save"));
      }
    }
  }
}

// Another computer's save renamed over the pilot file under the running program:
// RESET DEVICE says on its line that the next start reads it, leaves it unticked and
// names it after the erase; the next start has that record.
TEST(EraseWalk, ResetDeviceSaysWhichFileTheNextStartReads) {
  test::UiHarness ui;
  start_with_a_pilot(ui);
  const std::filesystem::path pilot = data_folder(ui) / "pilot.korva";
  Store theirs;
  theirs.character = CharProfile{.id = 2112000002, .name = "Ona Tark"};
  const std::filesystem::path made = ui.data_home() / "home" / "Sync" / "pilot.korva";
  std::filesystem::create_directories(made.parent_path());
  ASSERT_EQ(write_pilot_file(theirs, made), SaveFault::None);
  const std::vector<std::uint8_t> their_bytes = bytes_of(made);
  std::filesystem::rename(made, pilot);
  open_erase(ui, kResetDevice);
  EXPECT_TRUE(shows(ui, std::string(kResetReadNext))) << ui.probe().all_text();
  test::expect_path_in_one_row(ui, pilot.string(), "RESET DEVICE's list");
  ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
  ui.frame();
  EXPECT_EQ(ui.restarts(), 0);
  EXPECT_TRUE(shows(ui, "so it was left as it is, and the next start reads it")) << ui.probe().all_text();
  EXPECT_TRUE(shows(ui, "or restart to go on with it as the pilot file"));
  EXPECT_EQ(bytes_of(pilot), their_bytes);
  ASSERT_TRUE(ui.press(ControlKind::Button, "RESTART"));
  EXPECT_EQ(ui.restarts(), 1);
  start_again(ui);
  ASSERT_TRUE(ui.app().character.has_value());
  EXPECT_EQ(ui.app().character->name, "Ona Tark");
}

}  // namespace
}  // namespace korva
