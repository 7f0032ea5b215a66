// What the pilot file's boxes say after a choice was pressed, driven as a player
// drives them: TRY AGAIN on a file that now is no pilot file says where that file went
// and keeps POWER's box while the file holds the saves; a refused START AFRESH is said
// under its button, which stays put; a refused folder choice names each path whole.
#include <gtest/gtest.h>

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

namespace korva {
namespace {

using test::offers;
using test::shows;

int unreadable_pilot(const std::filesystem::path& path) { return path.filename() == "pilot.korva" ? EIO : 0; }
std::filesystem::path g_full_folder;
int full_disk(const std::filesystem::path& target) {
  return target.filename() == "pilot.korva" && follow_links(target).parent_path() == g_full_folder ? ENOSPC : 0;
}

void start_again(test::UiHarness& ui) {
  reset_shared_store_for_tests();
  claim_local_data();
  ui.app() = new_app();
  ui.frame(2);
}

void write_document(const std::filesystem::path& path) {
  std::ofstream(path, std::ios::binary) << std::string(3000, 'd');
}

class NoticeChoiceWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    set_read_hook(nullptr);
    set_write_fault_hook(nullptr);
    set_rename_fault_hook(nullptr);
    release_local_data();
  }
  std::filesystem::path data_folder(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db"; }
  // A folder whose path is far wider than any box's row, holding a pilot file.
  std::filesystem::path long_taken_folder(test::UiHarness& ui) {
    const std::filesystem::path dir =
        ui.data_home() / "home" / std::string(60, 's') / std::string(60, 'y') / "Synced_Pilot_Files";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pilot.korva") << "theirs";
    return dir;
  }
  // The pilot file at `place`, saved once with a journal entry, then found unreadable
  // (a network folder waking up) by a new start, and changed in that run.
  void start_on_hold(test::UiHarness& ui, const std::filesystem::path& place) {
    std::filesystem::create_directories(data_folder(ui));
    if (place.parent_path() != data_folder(ui)) {
      std::ofstream(data_folder(ui) / "store_location.txt") << place.string();
    }
    start_again(ui);
    if (pilot_file_status().missing) start_pilot_file_afresh();  // a place named by hand: started afresh there
    update_shared_store([](Store& s) { s.journal = {{"k", "Ambush", "Lost a frigate.", true, "YC 128"}}; });
    save_pilot_store_and_wait(true);
    ASSERT_TRUE(std::filesystem::exists(place));
    release_local_data();
    set_read_hook(unreadable_pilot);
    start_again(ui);
    ASSERT_TRUE(pilot_file_on_hold());
  }
};

// TRY AGAIN, once a sync tool put a document where the unreadable pilot file was: it
// does not open, and is left exactly as it is, in the data folder as at a place of
// the player's, and the box says so. POWER's box stays, with QUIT WITHOUT SAVING,
// while what was changed is not saved.
TEST_F(NoticeChoiceWalk, TryAgainOnAFileThatDoesNotOpenSaysItIsLeftWhereItIs) {
  for (const bool chosen_place : {false, true}) {
    SCOPED_TRACE(chosen_place ? "a place of the player's" : "the data folder");
    test::UiHarness ui;
    const std::filesystem::path place =
        chosen_place ? ui.data_home() / "home" / "sync" / "pilot.korva" : data_folder(ui) / "pilot.korva";
    start_on_hold(ui, place);
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    update_shared_store([](Store& s) { s.journal = {{"k2", "Mission", "Done.", false, "YC 128"}}; });
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame(2);  // the box is drawn where it stands from its second frame
    ASSERT_TRUE(offers(ui, "close NOT SAVED")) << ui.probe().all_text();

    write_document(place);
    set_read_hook(nullptr);
    ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
    ui.frame(2);
    EXPECT_FALSE(test::window_closed(ui));
    EXPECT_TRUE(offers(ui, "close NOT SAVED")) << "the box stays: nothing of this run is saved";
    EXPECT_TRUE(offers(ui, "QUIT WITHOUT SAVING"));
    EXPECT_FALSE(shows(ui, "It still cannot be read")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, "It still does not open")) << ui.probe().all_text();
    EXPECT_TRUE(pilot_file_status().does_not_open);
    EXPECT_TRUE(pilot_file_on_hold());
    EXPECT_TRUE(shows(ui, "It is left exactly as it is at")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, place.string(), "the note names where the file is");
    EXPECT_EQ(test::file_bytes(place), std::vector<std::uint8_t>(3000, 'd'));
    ASSERT_TRUE(ui.press(ControlKind::Button, "QUIT WITHOUT SAVING"));
    EXPECT_TRUE(test::window_closed(ui));
  }
}

// In the start notice too, TRY AGAIN says what it found now, under the buttons.
TEST_F(NoticeChoiceWalk, TryAgainInTheStartNoticeSaysWhatItFoundNow) {
  test::UiHarness ui;
  const std::filesystem::path place = ui.data_home() / "home" / "sync" / "pilot.korva";
  start_on_hold(ui, place);
  ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
  ui.frame(2);
  EXPECT_TRUE(shows(ui, "It still cannot be read (the disk reported an input/output error). It is left exactly as "
                        "it is at"))
      << ui.probe().all_text();
  const ProbeControl* ok = ui.probe().find_control(ControlKind::Button, "OK");
  ASSERT_NE(ok, nullptr);
  const ProbeText* note = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.starts_with("It still cannot be read")) note = &t;
  ASSERT_NE(note, nullptr);
  EXPECT_GE(note->rect.Min.y, ok->rect.Max.y) << "said under the buttons";
}

// START AFRESH over a file the disk still fails on is refused: said under the button,
// which stays exactly where it was.
TEST_F(NoticeChoiceWalk, ARefusedStartAfreshIsSaidUnderItsButtonWhichStaysPut) {
  test::UiHarness ui;
  start_on_hold(ui, data_folder(ui) / "pilot.korva");
  set_rename_fault_hook(unreadable_pilot);
  const ProbeControl* before = ui.probe().find_control(ControlKind::Button, "START AFRESH");
  ASSERT_NE(before, nullptr) << ui.probe().all_text();
  const ImRect was = before->rect;
  ASSERT_TRUE(ui.press(ControlKind::Button, "START AFRESH"));
  ui.frame(2);
  EXPECT_TRUE(pilot_file_on_hold());
  const ProbeControl* after = ui.probe().find_control(ControlKind::Button, "START AFRESH");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->rect.Min.x, was.Min.x);
  EXPECT_EQ(after->rect.Min.y, was.Min.y) << "the button stays where it was";
  EXPECT_TRUE(shows(ui, "Starting afresh did not go ahead: it could not be set aside: the disk reported an "
                        "input/output error."))
      << ui.probe().all_text();
  const ProbeText* said = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.starts_with("Starting afresh did not go ahead")) said = &t;
  ASSERT_NE(said, nullptr);
  EXPECT_GE(said->rect.Min.y, after->rect.Max.y) << "said under the button";
}

// A folder choice refused (a pilot file is already there) names its folder whole on
// one row, cut in the middle to fit and whole on hover: in the start notice and in
// POWER's box.
TEST_F(NoticeChoiceWalk, ARefusedFolderChoiceNamesEachPathWhole) {
  {
    SCOPED_TRACE("the start notice");
    test::UiHarness ui;
    const std::filesystem::path photos = ui.data_home() / "home" / "photos";
    std::filesystem::create_directories(photos);
    std::filesystem::create_directories(data_folder(ui));
    std::filesystem::create_directory_symlink(photos, data_folder(ui) / "pilot.korva");
    start_again(ui);
    const std::filesystem::path taken = long_taken_folder(ui);
    ui.answer_folder_dialog(taken);
    ASSERT_TRUE(ui.press(ControlKind::Button, "CHOOSE ANOTHER FOLDER"));
    ui.await_folder_chooser();
    ASSERT_TRUE(shows(ui, ": a file is already there.")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, taken.string(), "the refusal names the folder");
  }
  {
    SCOPED_TRACE("POWER's box");
    test::UiHarness ui;
    start_again(ui);
    update_shared_store([](Store& s) { s.location = "Jita"; });
    save_pilot_store_and_wait(true);
    g_full_folder = data_folder(ui);
    set_write_fault_hook(full_disk);
    update_shared_store([](Store& s) { s.notes["Amarr"] = "Docked."; });
    ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
    ui.frame(2);  // the box is drawn where it stands from its second frame
    const std::filesystem::path taken = long_taken_folder(ui);
    ui.answer_folder_dialog(taken);
    ASSERT_TRUE(ui.press(ControlKind::Button, "CHOOSE ANOTHER FOLDER"));
    ui.await_folder_chooser();
    ASSERT_TRUE(ui.app().close_refused);
    ui.frame(2);  // the box grown by its note, drawn in place
    ASSERT_TRUE(shows(ui, ": a file is already there.")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, taken.string(), "the refusal names the folder");
  }
}

}  // namespace
}  // namespace korva
