// What the start notice says and offers for a pilot file the app cannot use where it
// is, driven as a player meets it: START AFRESH only where the file can be set aside,
// otherwise CHOOSE ANOTHER FOLDER, whose refusal is said at once; and a location file
// written by hand that is not used, named with why and with the file used instead.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_claim.h"
#include "store/store_envelope.h"
#include "store/store_files.h"
#include "store/store_json.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "root/path_rows.h"
#include "support/gui_harness.h"
#include "support/notice_walk.h"
#include "support/ui_harness.h"
#include "views/root/root_logic.h"

namespace korva {
namespace {

using test::offers;
using test::shows;

// The program started on the data as it is now, its claim taken as a start takes it.
void start_again(test::UiHarness& ui) {
  reset_shared_store_for_tests();
  claim_local_data();
  ui.app() = new_app();
  ui.frame(2);
}

class StartNoticeWalk : public ::testing::Test {
 protected:
  void TearDown() override {
    set_read_hook(nullptr);
    release_local_data();
  }
  std::filesystem::path data_folder(test::UiHarness& ui) { return ui.data_home() / "data" / "korva-db"; }
  std::filesystem::path photos(test::UiHarness& ui) {
    const std::filesystem::path dir = ui.data_home() / "home" / "photos";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "holiday.jpg") << "a photo"; }
    return dir;
  }
};

// A pilot file that is a link to a folder or to a device is never moved: START AFRESH
// is not offered, CHOOSE ANOTHER FOLDER is; a folder that already holds a pilot file
// is refused, said in the notice at once, and another takes the record.
TEST_F(StartNoticeWalk, WhereTheFileCannotBeSetAsideAnotherFolderIsOffered) {
  struct Case {
    const char* name;
    std::function<std::filesystem::path(test::UiHarness&)> target;  // where the link leads
    std::string says;
  };
  const std::vector<Case> cases = {
      {"a link to a folder", [this](test::UiHarness& ui) { return photos(ui); }, "a folder, not a file"},
      {"a link to /dev/null", [](test::UiHarness&) { return std::filesystem::path("/dev/null"); },
       "a device or a pipe, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::UiHarness ui;
    const std::filesystem::path target = c.target(ui);
    std::filesystem::create_directories(data_folder(ui));
    std::filesystem::create_symlink(target, data_folder(ui) / "pilot.korva");
    start_again(ui);
    ASSERT_TRUE(offers(ui, "close PILOT FILE")) << ui.probe().all_text();
    // Where the link leads, cut in the middle like every path of a notice when it is long.
    EXPECT_TRUE(shows(ui, "cannot be used (it is a link to ")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, ", " + c.says + ")."));
    EXPECT_TRUE(shows(ui, "The app never moves or changes it"));
    EXPECT_FALSE(offers(ui, "START AFRESH")) << "it cannot be set aside";
    EXPECT_FALSE(std::filesystem::exists("/dev/null.lock")) << "no lock beside a device";

    // A folder already holding a pilot file: refused, and said in the notice.
    const std::filesystem::path taken = ui.data_home() / "home" / "Sync";
    std::filesystem::create_directories(taken);
    { std::ofstream(taken / "pilot.korva") << "theirs"; }
    ui.answer_folder_dialog(taken);
    ASSERT_TRUE(ui.press(ControlKind::Button, "CHOOSE ANOTHER FOLDER"));
    ui.await_folder_chooser();
    EXPECT_TRUE(shows(ui, "Not saved in")) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, ": a file is already there.")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, taken.string(), "the refusal names the folder");
    EXPECT_TRUE(offers(ui, "close PILOT FILE"));

    const std::filesystem::path usb = ui.data_home() / "home" / "usb";
    std::filesystem::create_directories(usb);
    ui.answer_folder_dialog(usb);
    ASSERT_TRUE(ui.press(ControlKind::Button, "CHOOSE ANOTHER FOLDER"));
    ui.await_folder_chooser();
    EXPECT_FALSE(offers(ui, "close PILOT FILE")) << "the notice closed";
    EXPECT_EQ(pilot_store_path(), usb / "pilot.korva");
    EXPECT_TRUE(std::filesystem::exists(usb / "pilot.korva"));
    ui.open_tab(Tab::Root);
    EXPECT_TRUE(shows(ui, "The pilot file is now")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, (usb / "pilot.korva").string(), "LOCAL DATA names the new place");
    EXPECT_FALSE(shows(ui, "cannot be used")) << "the record is elsewhere now";
    EXPECT_TRUE(std::filesystem::is_symlink(data_folder(ui) / "pilot.korva")) << "the link stays as it was";
  }
}

// A location file written by hand that cannot be used: the notice names it, says why
// and which pilot file is used instead; nothing is offered but OK, nothing is made or
// renamed where it points.
TEST_F(StartNoticeWalk, ALocationFileThatIsNotUsedIsNamedWithWhyAndTheFileUsedInstead) {
  struct Case {
    const char* name;
    std::function<std::string(test::UiHarness&)> text;  // of the location file
    std::string why;
  };
  const std::vector<Case> cases = {
      {"a folder", [this](test::UiHarness& ui) { return photos(ui).string() + "\n"; }, "which is a folder, not a file"},
      {"/dev/null", [](test::UiHarness&) { return std::string("/dev/null\n"); },
       "it names /dev/null, which lies in /dev, which holds only the system's own entries"},
      {"/proc/self/status", [](test::UiHarness&) { return std::string("/proc/self/status"); },
       "it names /proc/self/status, which lies in /proc"},
      {"invalid UTF-8", [](test::UiHarness&) { return std::string("/home/ria/pilot\xff.korva"); },
       "it is not valid UTF-8 text"},
      {"a relative path, written in an editor", [](test::UiHarness&) { return std::string("\xEF\xBB\xBFSync/pilot.korva\r\n"); },
       "it names Sync/pilot.korva, which is not a full path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::UiHarness ui;
    std::filesystem::create_directories(data_folder(ui));
    { std::ofstream(data_folder(ui) / "store_location.txt") << c.text(ui); }
    start_again(ui);
    const std::filesystem::path used = data_folder(ui) / "pilot.korva";
    EXPECT_TRUE(shows(ui, " is not used: ")) << ui.probe().all_text();
    test::expect_path_in_one_row(ui, (data_folder(ui) / "store_location.txt").string(), "the notice names the file");
    EXPECT_TRUE(shows(ui, c.why)) << ui.probe().all_text();
    EXPECT_TRUE(shows(ui, ". The pilot file is "));
    EXPECT_TRUE(shows(ui, " instead."));
    test::expect_path_in_one_row(ui, used.string(), "the notice names the pilot file used");
    EXPECT_FALSE(offers(ui, "START AFRESH"));
    EXPECT_FALSE(offers(ui, "CHOOSE ANOTHER FOLDER"));
    EXPECT_EQ(pilot_store_path(), used);
    EXPECT_FALSE(std::filesystem::exists("/dev/null.lock"));
    update_shared_store([](Store& s) { s.market = 2; });
    save_pilot_store_and_wait(true);
    EXPECT_EQ(load_pilot_file(used).market, 2u) << "the saves go to the file named";
    ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
    ui.open_tab(Tab::Root);
    EXPECT_TRUE(shows(ui, c.why)) << "LOCAL DATA says it too";
  }
}

// A pilot file missing from the place store_location.txt names (a stick not plugged
// in): said at the start with its folder, with TRY AGAIN, START AFRESH and CHOOSE
// ANOTHER FOLDER; LOCAL DATA never calls it not written yet; nothing is made there;
// once the stick is back, TRY AGAIN starts on its record.
TEST_F(StartNoticeWalk, AFileMissingFromAChosenPlaceIsSaidWithItsChoices) {
  test::UiHarness ui;
  const std::filesystem::path stick = ui.data_home() / "media" / "stick";
  std::filesystem::create_directories(data_folder(ui));
  { std::ofstream(data_folder(ui) / "store_location.txt") << (stick / "pilot.korva").string(); }
  start_again(ui);
  EXPECT_TRUE(shows(ui, " is not there: its folder ")) << ui.probe().all_text();
  EXPECT_TRUE(shows(ui, " is missing: a drive or share not connected?"));
  test::expect_path_in_one_row(ui, stick.string(), "the notice names the folder");
  for (const char* choice : {"TRY AGAIN", "START AFRESH", "CHOOSE ANOTHER FOLDER"})
    EXPECT_TRUE(offers(ui, choice)) << choice;
  ASSERT_TRUE(ui.press(ControlKind::Button, "OK"));
  ui.open_tab(Tab::Root);
  EXPECT_TRUE(shows(ui, " is not there: its folder ")) << "LOCAL DATA says it too";
  test::expect_path_in_one_row(ui, stick.string(), "LOCAL DATA names the folder");
  EXPECT_FALSE(shows(ui, kPilotFileMissing));
  update_shared_store([](Store& s) { s.location = "Jita"; });
  save_pilot_store_and_wait(true);
  EXPECT_FALSE(std::filesystem::exists(stick)) << "made unasked";

  // The stick plugged in, with the record another computer saved on it (not this
  // run's write): TRY AGAIN starts the program on it.
  Store theirs;
  theirs.market = 3;
  std::filesystem::create_directories(stick);
  StoreKey key;
  build_store_key(key);
  const std::vector<std::uint8_t> bytes = seal_store_envelope(write_store_json(theirs), key);
  std::ofstream(stick / "pilot.korva", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const int restarts = ui.restarts();
  ASSERT_TRUE(ui.press(ControlKind::Button, "TRY AGAIN"));
  EXPECT_EQ(ui.restarts(), restarts + 1);
  EXPECT_EQ(ui.app().market_hub, 3u);
}

int unreadable_pilot(const std::filesystem::path& path) { return path.filename() == "pilot.korva" ? EACCES : 0; }

// The rows of the last frame that name `path`, whole or cut in the middle: a path
// broken across rows is named by none of them.
int rows_naming(test::UiHarness& ui, const std::string& path) {
  int rows = 0;
  for (const ProbeText& t : ui.probe().texts) {
    bool cut = false;
    rows += test::row_names(t.text, path, cut) ? 1 : 0;
  }
  return rows;
}

// TRY AGAIN's answer appears under the start box's buttons, which stay exactly where
// they were (a second press at the spot of the first lands on TRY AGAIN again), at
// 100 % and at 200 %; a long folder in it goes whole onto a row of its own, as in the
// notice above, never broken inside one of its names.
TEST_F(StartNoticeWalk, TryAgainsAnswerLeavesTheButtonsWhereTheyWere) {
  struct Case {
    const char* what;
    bool file_there;  // unreadable there, or missing with its folder
    std::string says;
  };
  const Case cases[] = {
      {"still unreadable", true, "It still cannot be read (permission denied). It is left exactly as it is at"},
      {"still missing", false, "It is still not there (its folder "},
  };
  for (const float scale : {1.0f, 2.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(scale));
      test::UiHarness ui;
      const test::AtDisplayScale at(scale);
      set_read_hook(nullptr);
      const std::filesystem::path folder =
          ui.data_home() / "home" / "Synced Files From The Other Computer" / "Games and Such" / "Pilot Records Kept";
      if (c.file_there) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(write_pilot_file(Store{}, folder / "pilot.korva"), SaveFault::None);
        set_read_hook(unreadable_pilot);
      }
      std::filesystem::create_directories(data_folder(ui));
      { std::ofstream(data_folder(ui) / "store_location.txt") << (folder / "pilot.korva").string(); }
      start_again(ui);
      ui.frame(2);
      ASSERT_TRUE(offers(ui, "close PILOT FILE")) << ui.probe().all_text();
      std::vector<ProbeControl> before;
      for (const char* label : {"TRY AGAIN", "START AFRESH", "OK"}) {
        const ProbeControl* button = ui.probe().find_control(ControlKind::Button, label);
        ASSERT_NE(button, nullptr) << label << "\n" << ui.probe().all_text();
        before.push_back(*button);
      }
      const std::string named = c.file_there ? (folder / "pilot.korva").string() : folder.string();
      const int in_notice = rows_naming(ui, named);
      ASSERT_GE(in_notice, 1) << ui.probe().all_text();
      for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        ui.click(before[0].visible.GetCenter());
        ui.frame(2);
        EXPECT_TRUE(ui.last_click().released_on.contains(before[0].id)) << "the press lands on TRY AGAIN";
        ASSERT_TRUE(shows(ui, c.says)) << ui.probe().all_text();
        for (const ProbeControl& was : before) {
          const ProbeControl* now = ui.probe().find_control(ControlKind::Button, was.label);
          ASSERT_NE(now, nullptr) << was.label;
          EXPECT_EQ(now->rect.Min.x, was.rect.Min.x) << was.label;
          EXPECT_EQ(now->rect.Min.y, was.rect.Min.y) << was.label;
          EXPECT_EQ(now->rect.Max.y, was.rect.Max.y) << was.label;
        }
        EXPECT_EQ(rows_naming(ui, named), in_notice + 1) << "the answer names it in one row\n" << ui.probe().all_text();
      }
    }
  }
}

}  // namespace
}  // namespace korva
