// "Import Character" driven through real frames of the whole program against a
// local HTTPS stand-in for the game's web API and image server: the name typed and
// sent, the pilot sheet, portrait, Bio entry and pilot file after a successful
// import; then failed imports showing their message while the pilot file keeps its
// profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "feeds/character_import.h"
#include "store/pilot_store.h"
#include "support/png_bytes.h"
#include "support/ui_harness.h"
#include "views/journal/journal_logic.h"
#include "views/journal/journal_state.h"
#include "web/test_network.h"

namespace korva {
namespace {

// What the stand-in answers, by host and path with query; anything else is a 404.
struct Reply {
  int status = 200;
  std::string body;
};
using Replies = std::map<std::string, Reply>;

std::string bytes_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

Replies pilot_replies(const std::string& portrait) {
  return {
      {"esi.evetech.net/latest/universe/ids/", {200, R"({"characters":[{"id":90000001,"name":"Ria Vask"}]})"}},
      {"esi.evetech.net/latest/characters/90000001/",
       {200, R"({"name":"Ria Vask","birthday":"2010-05-03T12:00:00Z","race_id":2,"bloodline_id":4,)"
             R"("corporation_id":1000182,"description":"Raised on <b>Pator</b>, 100% ## \u00c6r\u00f8."})"}},
      {"esi.evetech.net/latest/characters/90000001/corporationhistory/",
       {200, R"([{"corporation_id":1000182,"record_id":2},{"corporation_id":1000167,"record_id":1}])"}},
      {"esi.evetech.net/latest/corporations/1000167/",
       {200, R"({"name":"Republic Military School","description":"Trains the <b>Republic</b>.","faction_id":500002})"}},
      {"esi.evetech.net/latest/corporations/1000182/", {200, R"({"name":"Tribal Liberation Force"})"}},
      {"images.evetech.net/characters/90000001/portrait?size=256", {200, portrait}},
  };
}

void serve(Replies replies) {
  test::TestWebServer::get().serve([replies = std::move(replies)](const httplib::Request& req, httplib::Response& res) {
    const auto found = replies.find(req.get_header_value("Host") + req.target);
    if (found == replies.end()) {
      res.status = 404;
      return;
    }
    res.status = found->second.status;
    res.set_content(found->second.body, "application/json");
  });
}

// Opens the import window, types the name when given, presses IMPORT and draws
// until the answer is taken.
void import(test::UiHarness& ui, std::string_view typed) {
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character")) << ui.probe().all_text();
  if (!typed.empty()) { ASSERT_TRUE(ui.type_into("##import_name", typed)); }
  ASSERT_TRUE(ui.press(ControlKind::Button, "IMPORT"));
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
  ASSERT_TRUE(ui.frames_until([&] { return !journal_part(ui.app()).import_pending; })) << "the import answered";
  ui.frame(2);
}

class JournalImportWalk : public ::testing::Test {
 protected:
  void SetUp() override { ui.open_tab(Tab::Journal); }
  test::UiHarness ui;
};

TEST_F(JournalImportWalk, ASuccessfulImportShowsTheSheetPortraitAndBioAndStoresThem) {
  const std::string portrait = bytes_text(test::png_of(256, 256));
  serve(pilot_replies(portrait));
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character"));
  ASSERT_TRUE(ui.type_into("##import_name", "  Ria Vask  "));
  ui.key(ImGuiKey_Enter);  // Enter imports like the button
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
  ASSERT_TRUE(ui.frames_until([&] { return !journal_part(ui.app()).import_pending; }));
  ui.frame(2);

  const std::vector<test::SeenRequest> seen = test::TestWebServer::get().requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].body, R"(["Ria Vask"])") << "the trimmed name";
  EXPECT_EQ(test::TestWebServer::get().request_lines(),
            (std::vector<std::string>{"POST esi.evetech.net/latest/universe/ids/",
                                      "GET esi.evetech.net/latest/characters/90000001/",
                                      "GET esi.evetech.net/latest/characters/90000001/corporationhistory/",
                                      "GET esi.evetech.net/latest/corporations/1000167/",
                                      "GET esi.evetech.net/latest/corporations/1000182/",
                                      "GET images.evetech.net/characters/90000001/portrait?size=256"}));

  ASSERT_TRUE(ui.app().character.has_value());
  const CharProfile& p = *ui.app().character;
  EXPECT_EQ(p.id, 90000001u);
  EXPECT_EQ(p.name, "Ria Vask");
  EXPECT_EQ(p.birthday, "2010-05-03");
  EXPECT_EQ(p.start_corp, "Republic Military School");
  EXPECT_EQ(p.start_corp_faction, 500002u);
  EXPECT_EQ(p.corp_name, "Tribal Liberation Force");
  EXPECT_EQ(bytes_text(p.portrait), portrait);
  EXPECT_TRUE(journal_part(ui.app()).import_message.empty());
  EXPECT_EQ(ui.saved().character, p) << "the import thread stored and saved the profile";

  // The sheet, its portrait and the Bio entry made from the biography.
  for (std::string_view line : {"Ria Vask", "Minmatar Republic MILITIA", "Minmatar", "Brutor", "BORN 2010-05-03",
                                "STARTED WITH Republic Military School", "NOW Tribal Liberation Force",
                                "Ria Vask - Personal Record"})
    EXPECT_NE(ui.probe().find_text(line), nullptr) << line << " in " << ui.probe().all_text();
  const ProbeImage* shown = ui.probe().find_image("portrait");
  ASSERT_NE(shown, nullptr) << "the portrait is drawn";
  EXPECT_FLOAT_EQ(shown->rect.GetWidth(), 128);
  EXPECT_FLOAT_EQ(shown->rect.GetHeight(), 128);
  EXPECT_TRUE(journal_part(ui.app()).portrait_texture.has_value());
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 1u);
  EXPECT_EQ(journal_part(ui.app()).journal[0].kind, "Bio");
  EXPECT_EQ(journal_part(ui.app()).journal[0].body, "Raised on <b>Pator</b>, 100% ## \xC3\x86r\xC3\xB8.");
  EXPECT_TRUE(journal_part(ui.app()).journal[0].confirmed);
  EXPECT_EQ(ui.saved().journal, journal_part(ui.app()).journal);
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "Delete Record"), nullptr);
  // The name's hover card holds the biography as the game marked it up.
  ui.hover(ui.probe().find_text("Ria Vask")->rect.GetCenter());
  ui.frame();
  ASSERT_EQ(ui.probe().cards.size(), 1u);
  EXPECT_NE(ui.probe().all_text().find("100% ## \xC3\x86r\xC3\xB8."), std::string::npos) << ui.probe().all_text();
  EXPECT_EQ(ui.probe().all_text().find("<b>"), std::string::npos);

  // The restarted program shows the same pilot from the pilot file.
  ASSERT_TRUE(ui.press(ControlKind::Button, "Delete Record"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "CANCEL"));
  EXPECT_EQ(ui.restarts(), 0);
  EXPECT_TRUE(ui.saved().character.has_value());
  ASSERT_TRUE(ui.press(ControlKind::Button, "Delete Record"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "DELETE AND RESTART"));
  EXPECT_EQ(ui.restarts(), 1);
  ui.open_tab(Tab::Journal);
  EXPECT_NE(ui.probe().find_text("No pilot imported yet."), nullptr);
  EXPECT_FALSE(ui.saved().character.has_value());
  EXPECT_TRUE(ui.saved().journal.empty());
}

// While the import runs, the record button opens the window again, which shows the
// running import; CANCEL IMPORT calls it off: its answer is never taken and
// nothing is stored. A new import then goes through.
TEST_F(JournalImportWalk, WhileTheImportRunsItsWindowCanCallItOff) {
  const Replies replies = pilot_replies(bytes_text(test::png_of(64, 64)));
  test::TestWebServer& server = test::TestWebServer::get();
  std::atomic<bool> stall_lookup{true};
  server.serve([replies, &server, &stall_lookup](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "POST" && stall_lookup) server.stall();  // the name lookup waits for the test
    const auto found = replies.find(req.get_header_value("Host") + req.target);
    res.status = found == replies.end() ? 404 : found->second.status;
    if (found != replies.end()) res.set_content(found->second.body, "application/json");
  });
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character"));
  ASSERT_TRUE(ui.type_into("##import_name", "Ria Vask"));
  ASSERT_TRUE(ui.press(ControlKind::Button, "IMPORT"));
  EXPECT_TRUE(journal_part(ui.app()).import_pending);
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
  ASSERT_TRUE(ui.press(ControlKind::Button, "Import Character"));
  EXPECT_TRUE(journal_part(ui.app()).import_window_open);
  ui.frame();
  EXPECT_NE(ui.probe().find_control(ControlKind::Button, "IMPORTING..."), nullptr) << ui.probe().all_text();
  EXPECT_EQ(ui.probe().find_control(ControlKind::Button, "IMPORT"), nullptr);
  ASSERT_TRUE(ui.press(ControlKind::Button, "CANCEL IMPORT"));
  EXPECT_FALSE(journal_part(ui.app()).import_pending);
  EXPECT_FALSE(journal_part(ui.app()).import_window_open);
  server.release_stalls();  // the called-off import gets its answers now
  for (int i = 0; i < 50 && server.requests().size() < 6; ++i) ui.frame();
  ui.frame(5);
  EXPECT_FALSE(ui.app().character.has_value());
  EXPECT_FALSE(ui.saved().character.has_value()) << "a called-off import stores nothing";
  EXPECT_LE(server.requests().size(), 2u) << "and asks nothing after the answer it was waiting for";

  stall_lookup = false;
  import(ui, "");
  EXPECT_NE(ui.probe().find_text("Ria Vask"), nullptr);
  EXPECT_EQ(ui.saved().character, ui.app().character);
}

TEST_F(JournalImportWalk, AFailedImportShowsItsMessageAndThePilotFileKeepsItsProfile) {
  // A portrait too large to show is dropped, with a line saying so; the sheet and
  // the pilot file keep the profile without it.
  serve(pilot_replies(bytes_text(test::png_of(513, 200))));
  import(ui, "Ria Vask");
  ASSERT_TRUE(ui.app().character.has_value());
  EXPECT_TRUE(ui.app().character->portrait.empty());
  EXPECT_EQ(journal_part(ui.app()).import_message, kPortraitRejected);
  EXPECT_NE(ui.probe().find_text(kPortraitRejected), nullptr);
  EXPECT_NE(ui.probe().find_text("Ria Vask - Personal Record"), nullptr);
  const std::optional<CharProfile> stored = ui.saved().character;
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->name, "Ria Vask");
  EXPECT_TRUE(stored->portrait.empty());
  EXPECT_EQ(ui.saved().journal.size(), 1u) << "the Bio entry";
  ui.app().character.reset();  // the failures below start without a pilot shown
  ui.frame();

  const struct {
    const char* what;
    std::string path;
    Reply reply;
    std::string message;  // the whole text, or its start when `prefix`
    bool prefix;
  } failures[] = {
      {"name lookup 404", "esi.evetech.net/latest/universe/ids/", {404, "{}"},
       "The game's servers refused the import's request.", false},
      {"name lookup malformed", "esi.evetech.net/latest/universe/ids/", {200, R"({"characters":[)"},
       std::string(kImportUnreadable), false},
      {"no such character", "esi.evetech.net/latest/universe/ids/", {200, R"({"characters":[]})"},
       "no character named \"Ria Vask\"", false},
      {"character 404", "esi.evetech.net/latest/characters/90000001/", {404, ""},
       "The game's servers refused the import's request.", false},
      {"character 503", "esi.evetech.net/latest/characters/90000001/", {503, ""},
       "The game's servers could not answer the import: try again later.", false},
  };
  for (const auto& f : failures) {
    Replies replies = pilot_replies(bytes_text(test::png_of(64, 64)));
    replies[f.path] = f.reply;
    serve(replies);
    import(ui, "");  // the name typed before is kept
    const std::string& message = journal_part(ui.app()).import_message;
    if (f.prefix) {
      EXPECT_TRUE(message.starts_with(f.message)) << f.what << ": " << message;
    } else {
      EXPECT_EQ(message, f.message) << f.what;
    }
    EXPECT_NE(ui.probe().all_text().find(message.substr(0, 20)), std::string::npos) << f.what << ": shown";
    // However long, the message stays clear of the record button and inside the tab.
    const ProbeControl* record = ui.probe().find_control(ControlKind::Button, "Import Character");
    ASSERT_NE(record, nullptr);
    for (const ProbeText& t : ui.probe().texts)
      if (!t.text.empty() && message.find(t.text) != std::string::npos && t.rect.Min.y < record->rect.Max.y) {
        EXPECT_LE(t.rect.Max.x, record->rect.Min.x) << f.what << ": " << t.text;
      }
    EXPECT_FALSE(ui.app().character.has_value()) << f.what;
    EXPECT_EQ(ui.saved().character, stored) << f.what << ": the pilot file keeps its profile";
    EXPECT_NE(ui.probe().find_control(ControlKind::Button, "Import Character"), nullptr) << f.what;
  }

  // A malformed character reply says so in plain words, not the reader's.
  Replies broken = pilot_replies("");
  broken["esi.evetech.net/latest/characters/90000001/"] = {200, "{\"name\": "};
  serve(broken);
  import(ui, "");
  EXPECT_EQ(journal_part(ui.app()).import_message, kImportUnreadable);
  EXPECT_EQ(ui.saved().character, stored);

  // A portrait over the byte limit is left out: the sheet shows the dark square.
  serve(pilot_replies(test::png_header(256, 256, 600'000)));
  import(ui, "");
  ASSERT_TRUE(ui.app().character.has_value());
  EXPECT_TRUE(ui.app().character->portrait.empty());
  EXPECT_TRUE(journal_part(ui.app()).import_message.empty());
  EXPECT_EQ(ui.probe().find_image("portrait"), nullptr);
  EXPECT_NE(ui.probe().find_text("NOW Tribal Liberation Force"), nullptr);
  EXPECT_EQ(ui.saved().character, ui.app().character);
  EXPECT_EQ(ui.saved().journal.size(), 1u) << "one Bio entry, not a second";
}

TEST_F(JournalImportWalk, TheWalkImportsAPilotAndThenReachesItsJournal) {
  serve(pilot_replies(bytes_text(test::png_of(256, 256))));
  const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Journal, {"DELETE AND RESTART"});
  // The record button keeps its GUI id when it turns into Delete Record; the delete
  // window is reached through it.
  for (std::string_view label : {"Import Character", "##import_name", "Combat Report", "##title", "##body",
                                 "CONFIRM ENTRY", "CANCEL ENTRY", "DELETE AND RESTART"})
    EXPECT_NE(std::find(driven.begin(), driven.end(), label), driven.end()) << label;
  const std::vector<std::string> lines = test::TestWebServer::get().request_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GET images.evetech.net/characters/90000001/portrait?size=256"),
            lines.end());
  EXPECT_EQ(ui.restarts(), 1) << "the walk ends by deleting the imported pilot";
  ui.open_tab(Tab::Journal);
  EXPECT_FALSE(ui.saved().character.has_value());
}

TEST_F(JournalImportWalk, MonkeyWithImportsThatSucceedNeverAbortsAndThePilotFileReadsBack) {
  serve(pilot_replies(bytes_text(test::png_of(256, 256))));
  journal_part(ui.app()).import_name = "Ria Vask";
  test::run_monkey(ui, Tab::Journal, 4242, 250);
  ui.frames_until([&] { return !journal_part(ui.app()).import_pending; });
  ui.frame();
  const Store saved = ui.saved();
  EXPECT_EQ(saved.journal, journal_part(ui.app()).journal);
  if (ui.app().character) {
    EXPECT_EQ(saved.character, ui.app().character);
  }
}

}  // namespace
}  // namespace korva
