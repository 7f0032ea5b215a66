// Real frames of the JOURNAL and ROOT arms, headless, with the pilot store in a
// temporary data folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "feeds/kills_sweep.h"
#include "feeds/price_sweep.h"
#include "shell/app.h"
#include "shell/tab_dispatcher.h"
#include "store/pilot_store.h"
#include "store/store_location.h"
#include "store/store_operations.h"
#include "support/gui_harness.h"
#include "support/paths.h"
#include "text/widget_probe.h"
#include "threads/channel.h"
#include "views/journal/journal_logic.h"
#include "views/journal/journal_state.h"
#include "views/journal/journal_windows.h"
#include "views/root/root_logic.h"
#include "views/root/root_state.h"

namespace korva {
namespace {

// Draws the journal and root tabs frame by frame over an App that each test fills by hand, then
// checks the App's fields, the recorded text and the pilot file. A draw function is wrapped by
// arm(), and click_text() finds its target on screen by its text, so a renamed label breaks the
// click. What was stored is read through saved(), which waits for pending saves before it loads
// the file. Restarts are only counted, so a test runs on after one and can look at what was left
// behind.
int restarts = 0;
void count_restart() { ++restarts; }

class JournalFrames : public ::testing::Test {
 protected:
  // The data folder is set before the store is reset, so that what the store loads next comes from
  // this test's own folder. The counter outlives a single test, so it is zeroed here.
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    reset_shared_store_for_tests();
    restarts = 0;
    set_restart_function(count_restart);
  }
  // Leaves neither the counting hook nor this test's pilot to the next test.
  void TearDown() override {
    set_restart_function(nullptr);
    reset_shared_store_for_tests();
  }

  // The arm inside a window covering the display, as the header's content area.
  std::function<void()> arm(void (*show)(App&)) {
    // The draw function is captured by value because the lambda outlives this call; the App is
    // reached through the fixture, so the result must not outlive the fixture.
    return [this, show] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(895, 1008));
      ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration);
      show(app);
      ImGui::End();
    };
  }
  // Draws a frame, then clicks the centre of the recorded text.
  void click_text(void (*show)(App&), std::string_view text) {
    ImVec2 centre;
    gui.frame(arm(show));  // windows size themselves in their first frame
    {
      // The recording covers just the frame that looks for the text and ends before the click is
      // played.
      ProbeRecording recording;
      gui.frame(arm(show));
      const ProbeText* found = recording.probe().find_text(text);
      // A failed ASSERT leaves only this helper, not the calling test, which goes on without the
      // click and fails again at its own checks.
      ASSERT_NE(found, nullptr) << text << " in " << recording.probe().all_text();
      centre = found->rect.GetCenter();
    }
    gui.click(centre, arm(show));
  }
  // Reads the file afresh on each call rather than the store in memory, so a change that was made
  // but never written shows up as a difference.
  Store saved() {
    wait_for_pilot_saves();
    return load_pilot_file(pilot_store_path());
  }

  // Declared first and so destroyed last: the folder outlives the GUI and the App.
  test::TempDir data_home_;
  test::GuiHarness gui;
  App app;
};

CharProfile pilot(std::string bio) {
  CharProfile p;
  p.name = "Ria Vask";
  p.bio = std::move(bio);
  p.corp_name = "Tribal Liberation Force";
  return p;
}

TEST_F(JournalFrames, ImportResultIntake) {
  // No message yet: the channel stays and the import keeps waiting.
  auto [tx, rx] = make_channel<ImportOutcome>();
  // The sender stays in scope without sending, so the frame finds a channel that is empty but
  // still open.
  journal_part(app).import_rx = std::move(rx);
  journal_part(app).import_pending = true;
  gui.frame(arm(journal_arm().show));
  EXPECT_TRUE(journal_part(app).import_rx.has_value());
  EXPECT_TRUE(journal_part(app).import_pending);

  // An error keeps the previous pilot and shows its plain words, not the detail.
  app.character = pilot("");
  // The third value is the technical detail and the fourth the message for the player; the checks
  // below want the fourth on screen and no part of the third.
  tx.send(ImportOutcome{false, {}, "https://esi.evetech.net/latest/universe/ids/: status code 404", "no such character"});
  {
    ProbeRecording recording;
    gui.frame(arm(journal_arm().show));
    EXPECT_NE(recording.probe().find_text("no such character"), nullptr);
    EXPECT_EQ(recording.probe().all_text().find("status code"), std::string::npos);
  }
  EXPECT_FALSE(journal_part(app).import_rx.has_value());
  EXPECT_FALSE(journal_part(app).import_pending);
  EXPECT_EQ(app.character->name, "Ria Vask");

  // A profile with a biography adds the Bio entry at the front and saves it.
  journal_part(app).journal = {report_entry("Status Report")};
  auto [tx2, rx2] = make_channel<ImportOutcome>();
  journal_part(app).import_rx = std::move(rx2);
  journal_part(app).import_pending = true;
  CharProfile next = pilot("A quiet life");
  next.name = "Ona Holt";
  tx2.send(ImportOutcome{.ok = true, .profile = next});
  {
    ProbeRecording recording;
    gui.frame(arm(journal_arm().show));
    EXPECT_NE(recording.probe().find_text("Ona Holt"), nullptr);  // the sheet in the same frame
    EXPECT_NE(recording.probe().find_text("Minmatar Republic MILITIA"), nullptr);
  }
  // The failed import's message must not outlast a successful one.
  EXPECT_TRUE(journal_part(app).import_message.empty());
  EXPECT_FALSE(journal_part(app).import_pending);
  // The report entry put in beforehand makes the order visible: two entries, with Bio at 0 and the
  // report moved to 1.
  ASSERT_EQ(journal_part(app).journal.size(), 2u);
  EXPECT_EQ(journal_part(app).journal[0].kind, "Bio");
  EXPECT_EQ(journal_part(app).journal[0].title, "Ona Holt - Personal Record");
  EXPECT_EQ(saved().journal, journal_part(app).journal);

  // A channel closed without a message ends the wait.
  {
    // The sender dies at the end of this block while the receiver lives on in the App, which
    // closes the channel with nothing in it.
    auto [tx3, rx3] = make_channel<ImportOutcome>();
    journal_part(app).import_rx = std::move(rx3);
  }
  journal_part(app).import_pending = true;
  gui.frame(arm(journal_arm().show));
  EXPECT_FALSE(journal_part(app).import_pending);
  EXPECT_FALSE(journal_part(app).import_rx.has_value());
}

TEST_F(JournalFrames, ReportKindClickAppendsAndSavesAtOnce) {
  app.character = pilot("");
  click_text(journal_arm().show, "Status Report");
  ASSERT_EQ(journal_part(app).journal.size(), 1u);
  EXPECT_EQ(journal_part(app).journal[0], report_entry("Status Report"));
  // The entry is stored while still unconfirmed.
  EXPECT_EQ(saved().journal, journal_part(app).journal);

  // CANCEL ENTRY removes it and the empty list is stored.
  click_text(journal_arm().show, "CANCEL ENTRY");
  EXPECT_TRUE(journal_part(app).journal.empty());
  EXPECT_TRUE(saved().journal.empty());
}

TEST_F(JournalFrames, ConfirmStampsTheEntry) {
  app.character = pilot("");
  journal_part(app).journal = {report_entry("Personal Log")};
  click_text(journal_arm().show, "CONFIRM ENTRY");
  ASSERT_EQ(journal_part(app).journal.size(), 1u);
  EXPECT_TRUE(journal_part(app).journal[0].confirmed);
  EXPECT_TRUE(journal_part(app).journal[0].stamp.starts_with("STARDATE "));
  // The entry was put into the App without a save, so finding it in the file shows that confirming
  // wrote it.
  EXPECT_EQ(saved().journal, journal_part(app).journal);
}

// The journal holds an entry on purpose: its missing buttons are then due to the missing pilot,
// not to an empty list.
TEST_F(JournalFrames, NoPilotShowsPlaceholderOnly) {
  journal_part(app).journal = {report_entry("Status Report")};
  ProbeRecording recording;
  gui.frame(arm(journal_arm().show));
  EXPECT_NE(recording.probe().find_text("No pilot imported yet."), nullptr);
  EXPECT_EQ(recording.probe().find_text("Combat Report"), nullptr);
  EXPECT_EQ(recording.probe().find_text("CONFIRM ENTRY"), nullptr);
}

TEST_F(JournalFrames, PilotNameHoverShowsTheBiography) {
  app.character = pilot("Raised on <b>Pator</b>");
  ImVec2 name;
  {
    ProbeRecording recording;
    gui.frame(arm(journal_arm().show));
    const ProbeText* found = recording.probe().find_text("Ria Vask");
    ASSERT_NE(found, nullptr);
    name = found->rect.GetCenter();
  }
  gui.move_to(name);
  // One frame passes with the pointer on the name before the frame that is recorded for the card.
  gui.frame(arm(journal_arm().show));
  ProbeRecording recording;
  gui.frame(arm(journal_arm().show));
  ASSERT_EQ(recording.probe().cards.size(), 1u);
  EXPECT_NE(recording.probe().all_text().find("Pator"), std::string::npos);
}

TEST_F(JournalFrames, DeleteWarningCancelAndDelete) {
  app.character = pilot("");
  journal_part(app).delete_window_open = true;
  click_text(journal_arm().show, "CANCEL");
  EXPECT_FALSE(journal_part(app).delete_window_open);
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(app.character.has_value());

  // The pilot is written to the file first; otherwise the missing character at the end would prove
  // nothing.
  store_set_character(pilot("kept until deleted"));
  save_pilot_store(true);
  journal_part(app).delete_window_open = true;
  click_text(journal_arm().show, "DELETE AND RESTART");
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(saved().character.has_value());
}

// Spaces alone count as no name: the call returns false, the window stays open for another try and
// no channel is made.
TEST_F(JournalFrames, BlankImportNameStartsNothing) {
  journal_part(app).import_name = "   ";
  journal_part(app).import_window_open = true;
  EXPECT_FALSE(begin_character_import(app));
  EXPECT_TRUE(journal_part(app).import_window_open);
  EXPECT_FALSE(journal_part(app).import_pending);
  EXPECT_FALSE(journal_part(app).import_rx.has_value());
}

TEST_F(JournalFrames, HubChangeResetsPricesAndSaves) {
  app.market_hub = 0;
  app.prices[34] = 5.0;
  auto [tx, rx] = make_channel<PriceBatch>();
  app.price_rx = std::move(rx);
  app.next_price_sweep = 99;
  app.price_progress->store(40);
  // Kept to compare with later: the change must put a new counter in place, reading 0, rather than
  // reset the old one that reads 40.
  const PriceProgress old_progress = app.price_progress;
  app.price_times[34] = 1000.0;
  app.price_report.state = PriceRoundState::AllPriced;
  app.prices_status = "done";
  const std::string jita_orders = price_page_address(10000002, 1);
  const std::string kills = kills_address();
  update_shared_store([&](Store& s) {
    // The store gets the same price as the App, so its absence from the file below shows that the
    // change removed it there too.
    s.prices[34] = 5.0;
    s.price_times[34] = 1000.0;
    s.web_cache[jita_orders] = WebCacheEntry{2000.0, "\"a\"", 1000.0};
    s.web_cache[kills] = WebCacheEntry{2000.0, "\"b\"", 1000.0};
  });
  EXPECT_FALSE(change_market_hub(app, 0));  // the current hub: nothing changes
  EXPECT_EQ(app.prices.size(), 1u);

  ASSERT_TRUE(change_market_hub(app, 3));
  EXPECT_EQ(app.market_hub, 3u);
  EXPECT_TRUE(app.prices.empty());
  EXPECT_FALSE(app.price_rx.has_value());
  EXPECT_EQ(app.next_price_sweep, 0);
  EXPECT_NE(app.price_progress, old_progress);
  EXPECT_EQ(app.price_progress->load(), 0u);
  EXPECT_TRUE(app.price_times.empty());
  EXPECT_EQ(app.price_report.state, PriceRoundState::None);
  EXPECT_TRUE(app.prices_status.empty());
  // Sending fails because the change dropped the receiver, so a late batch of the old hub's prices
  // cannot reach the App.
  EXPECT_FALSE(tx.send(PriceBatch{}));  // the old sweep's channel is gone
  EXPECT_EQ(saved().market, 3u);
  EXPECT_TRUE(saved().prices.empty());
  // The old hub's prices go; the answers stay, by address (a return within their
  // Expires asks nothing).
  EXPECT_TRUE(saved().price_times.empty());
  EXPECT_TRUE(saved().web_cache.count(jita_orders));
  EXPECT_TRUE(saved().web_cache.count(kills));
}

TEST_F(JournalFrames, RootResetWindowOpensAndCancels) {
  click_text(root_arm().show, "RESET DEVICE");
  EXPECT_TRUE(root_part(app).reset_window_open);
  {
    ProbeRecording recording;
    gui.frame(arm(root_arm().show));
    EXPECT_NE(recording.probe().find_text("MARKET NETWORK"), nullptr);
    EXPECT_NE(recording.probe().find_text("LOCAL DATA"), nullptr);
    // The version line is spelled out here, with its two spaces, so a new version text has to be
    // changed here as well.
    EXPECT_NE(recording.probe().find_text("KORVA-DB  0.51 Alpha"), nullptr);
  }
  click_text(root_arm().show, "CANCEL");
  EXPECT_FALSE(root_part(app).reset_window_open);
  EXPECT_EQ(restarts, 0);
}

TEST_F(JournalFrames, CreditsButtonOpensTheRollingWindow) {
  click_text(root_arm().show, "Credits");
  EXPECT_TRUE(root_part(app).thanks_open);
  ProbeRecording recording;
  gui.frame(arm(root_arm().show), 1.0f);
  // Drawing the open window for another frame must not close it.
  EXPECT_TRUE(root_part(app).thanks_open);
}

}  // namespace
}  // namespace korva
