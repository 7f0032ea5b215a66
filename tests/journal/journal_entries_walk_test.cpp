// The journal's entries driven as a user drives them, through real frames of the
// whole program: an entry of every report kind made, its title and body typed into
// with format characters, id markers, non-ASCII and long text, confirmed, and the
// pilot file read back after every step; an edit cancelled; an entry deleted from
// between others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "store/store_operations.h"
#include "support/ui_harness.h"
#include "views/journal/journal_logic.h"
#include "views/journal/journal_state.h"

namespace korva {
namespace {

constexpr std::string_view kTyped[] = {"%s %d %n 100%", "##", "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"};

CharProfile pilot() {
  CharProfile p;
  p.name = "Ria Vask";
  p.corp_name = "Tribal Liberation Force";
  return p;
}

// Forty lines, so the body field reaches its 30-row limit.
std::string long_body() {
  std::string body;
  for (int line = 1; line <= 40; ++line)
    body += "line " + std::to_string(line) + " \xC3\x86r\xC3\xB8 100% ## " + std::string(60, 'x') + "\n";
  return body;
}

class JournalEntriesWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    store_set_character(pilot());
    save_pilot_store(true);
    ui.app().character = pilot();
    ui.open_tab(Tab::Journal);
  }
  // A test stopped early (a failed ASSERT) leaves no full disk to the next one.
  void TearDown() override { set_write_fault_hook(nullptr); }

  // The controls of one kind and label, top to bottom (newest entry first).
  std::vector<ProbeControl> controls(ControlKind kind, std::string_view label) const {
    std::vector<ProbeControl> out;
    for (const ProbeControl& c : ui.probe().controls)
      if (c.kind == kind && c.label == label) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const ProbeControl& a, const ProbeControl& b) { return a.rect.Min.y < b.rect.Min.y; });
    return out;
  }

  // Wheels the entry list until the nth such control stands whole in view; the
  // pointer rests in the entry frames' left margin, over the list itself.
  std::optional<ProbeControl> reveal(ControlKind kind, std::string_view label, std::size_t nth = 0) {
    for (int turn = 0; turn < 40; ++turn) {
      const std::vector<ProbeControl> found = controls(kind, label);
      if (found.size() <= nth) return std::nullopt;
      const ProbeControl& c = found[nth];
      const bool whole = c.visible.Min.y <= c.rect.Min.y + 0.5f && c.visible.Max.y >= c.rect.Max.y - 0.5f &&
                         c.visible.Max.y > c.visible.Min.y;
      if (whole) return c;
      const bool above = c.visible.Max.y <= c.visible.Min.y ? c.rect.Max.y < list_middle_y() : c.visible.Min.y > c.rect.Min.y;
      ui.wheel(ImVec2(list_left_x(), list_middle_y()), above ? 1.0f : -1.0f);
    }
    return std::nullopt;
  }

  bool press(ControlKind kind, std::string_view label, std::size_t nth = 0) {
    const std::optional<ProbeControl> c = reveal(kind, label, nth);
    return c && ui.press_control(*c);
  }

  // Clicks into the nth field and types at the end of its text (Ctrl+End: a click
  // soon after the last one is a double click, which selects a word); the field is
  // left with Escape, as a player leaves it.
  bool type_into(std::string_view label, std::string_view text, std::size_t nth = 0) {
    if (!press(ControlKind::TextField, label, nth)) return false;
    ui.key(ImGuiKey_End, true);
    ui.type(text);
    ui.key(ImGuiKey_Escape);
    return true;
  }

  // Left of the open fields (a long body field scrolls itself under the wheel).
  float list_left_x() const {
    for (const ProbeControl& c : ui.probe().controls)
      if (c.kind == ControlKind::TextField) return c.rect.Min.x - 4;
    const ProbeControl* kind = ui.probe().find_control(ControlKind::Button, "Combat Report");
    return kind ? kind->rect.Min.x - 100 : 40;
  }
  float list_middle_y() const {
    const ProbeControl* kind = ui.probe().find_control(ControlKind::Button, "Combat Report");
    return kind ? kind->rect.Max.y + 250 : 600;
  }

  void expect_saved_as_shown(const std::string& step) {
    EXPECT_EQ(ui.saved().journal, journal_part(ui.app()).journal) << step;
  }

  test::UiHarness ui;
};

TEST_F(JournalEntriesWalk, EveryReportKindIsWrittenConfirmedAndStored) {
  const std::string body = long_body();
  for (std::size_t k = 0; k < std::size(kReportKinds); ++k) {
    const std::string kind(kReportKinds[k]);
    ASSERT_TRUE(press(ControlKind::Button, kind)) << kind;
    ASSERT_EQ(journal_part(ui.app()).journal.size(), k + 1);
    EXPECT_EQ(journal_part(ui.app()).journal.back(), report_entry(kind));
    expect_saved_as_shown(kind + " added");
    ASSERT_EQ(controls(ControlKind::TextField, "##title").size(), 1u) << "only the new entry is open";

    std::string title;
    for (std::string_view text : kTyped) {
      ASSERT_TRUE(type_into("##title", text)) << kind;
      title += text;
      EXPECT_EQ(journal_part(ui.app()).journal.back().title, title);
      expect_saved_as_shown(kind + " title typed: " + std::string(text));
    }
    ASSERT_TRUE(type_into("##body", std::string(kTyped[0]) + "\n")) << kind;
    EXPECT_EQ(journal_part(ui.app()).journal.back().body, std::string(kTyped[0]) + "\n");
    expect_saved_as_shown(kind + " body typed");
    const float five_rows = reveal(ControlKind::TextField, "##body")->rect.GetHeight();
    ASSERT_TRUE(type_into("##body", body)) << kind;
    EXPECT_EQ(journal_part(ui.app()).journal.back().body, std::string(kTyped[0]) + "\n" + body);
    expect_saved_as_shown(kind + " long body typed");
    const float thirty_rows = reveal(ControlKind::TextField, "##body")->rect.GetHeight();
    EXPECT_NEAR(thirty_rows - 4, (five_rows - 4) * 6, 2.5f) << "41 lines: the field stops at 30 rows";

    ASSERT_TRUE(press(ControlKind::Button, "CONFIRM ENTRY")) << kind;
    const JournalEntry& entry = journal_part(ui.app()).journal.back();
    EXPECT_TRUE(entry.confirmed);
    EXPECT_TRUE(entry.stamp.starts_with("STARDATE ")) << entry.stamp;
    EXPECT_EQ(entry.title, title);
    expect_saved_as_shown(kind + " confirmed");
    ui.frame();
    EXPECT_TRUE(controls(ControlKind::TextField, "##title").empty()) << "a confirmed entry is read-only";
    EXPECT_TRUE(controls(ControlKind::Button, "CONFIRM ENTRY").empty());
  }
  // Newest first: each title shown as typed, the stamps and kinds beside them.
  ui.wheel(ImVec2(list_left_x(), list_middle_y()), 60);
  const ProbeText* title = ui.probe().find_text(journal_part(ui.app()).journal.back().title);
  ASSERT_NE(title, nullptr) << ui.probe().all_text();
  const ProbeText* kind = ui.probe().find_text("Personal Log");
  ASSERT_NE(kind, nullptr);
  EXPECT_NE(ui.probe().find_text(journal_part(ui.app()).journal.back().stamp), nullptr);
  EXPECT_NE(ui.probe().all_text().find("line 1 \xC3\x86r\xC3\xB8 100% ## "), std::string::npos);
  const std::vector<JournalEntry> journal = ui.saved().journal;
  ASSERT_EQ(journal.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(journal[k].kind, kReportKinds[k]);
}

TEST_F(JournalEntriesWalk, CancellingAnEditDeletesTheEntryAndStoresTheRest) {
  ASSERT_TRUE(press(ControlKind::Button, "Status Report"));
  ASSERT_TRUE(type_into("##title", "kept"));
  ASSERT_TRUE(press(ControlKind::Button, "CONFIRM ENTRY"));
  ASSERT_TRUE(press(ControlKind::Button, "Personal Log"));
  ASSERT_TRUE(type_into("##title", "draft \xE6\x9D\xB1\xE4\xBA\xAC"));
  ASSERT_TRUE(type_into("##body", "not yet %s ##"));
  ASSERT_EQ(ui.saved().journal.size(), 2u);
  EXPECT_EQ(ui.saved().journal[1].body, "not yet %s ##");

  ASSERT_TRUE(press(ControlKind::Button, "CANCEL ENTRY"));
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 1u);
  EXPECT_EQ(journal_part(ui.app()).journal[0].title, "kept");
  expect_saved_as_shown("the draft cancelled");
  ui.frame();
  EXPECT_EQ(std::count_if(ui.probe().texts.begin(), ui.probe().texts.end(),
                          [](const ProbeText& t) { return t.text == "Personal Log"; }),
            1)
      << "only the report-kind button's label is left";
  EXPECT_NE(ui.probe().find_text("kept"), nullptr);
  EXPECT_TRUE(controls(ControlKind::TextField, "##body").empty());
}

TEST_F(JournalEntriesWalk, DeletingAnEntryFromBetweenOthersKeepsEveryOtherText) {
  for (std::string_view kind : kReportKinds) {
    ASSERT_TRUE(press(ControlKind::Button, kind));
    ASSERT_TRUE(type_into("##title", std::string(kind) + " \xC3\x86r\xC3\xB8"));
    ASSERT_TRUE(type_into("##body", "body of " + std::string(kind)));
  }
  // On screen newest first: Personal Log, Status Report, Combat Report. The middle
  // one goes.
  ASSERT_EQ(controls(ControlKind::Button, "CANCEL ENTRY").size(), 3u);
  ASSERT_TRUE(press(ControlKind::Button, "CANCEL ENTRY", 1));
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 2u);
  EXPECT_EQ(journal_part(ui.app()).journal[0].title, "Combat Report \xC3\x86r\xC3\xB8");
  EXPECT_EQ(journal_part(ui.app()).journal[1].title, "Personal Log \xC3\x86r\xC3\xB8");
  expect_saved_as_shown("the middle entry deleted");

  // What is typed next lands in the entry under the pointer, now one place down.
  ASSERT_TRUE(type_into("##body", " + more", 0));
  EXPECT_EQ(journal_part(ui.app()).journal[1].body, "body of Personal Log + more");
  EXPECT_EQ(journal_part(ui.app()).journal[0].body, "body of Combat Report");
  ASSERT_TRUE(type_into("##title", " %", 1));
  EXPECT_EQ(journal_part(ui.app()).journal[0].title, "Combat Report \xC3\x86r\xC3\xB8 %");
  expect_saved_as_shown("typed after the delete");

  ASSERT_TRUE(press(ControlKind::Button, "CANCEL ENTRY", 1));
  ASSERT_TRUE(press(ControlKind::Button, "CANCEL ENTRY", 0));
  EXPECT_TRUE(journal_part(ui.app()).journal.empty());
  EXPECT_TRUE(ui.saved().journal.empty()) << "the empty list is stored";
}

TEST_F(JournalEntriesWalk, TheWalkReachesEveryFieldAndButtonOfAnOpenEntry) {
  const std::vector<std::string> driven = test::walk_every_control(ui, Tab::Journal, {"DELETE AND RESTART"});
  for (std::string_view label : {"Combat Report", "Status Report", "Personal Log", "##title", "##body", "CONFIRM ENTRY",
                                 "CANCEL ENTRY", "Delete Record", "CANCEL", "close DELETE RECORD", "DELETE AND RESTART"})
    EXPECT_NE(std::find(driven.begin(), driven.end(), label), driven.end()) << label;
  EXPECT_EQ(driven.back(), "DELETE AND RESTART") << "the restart comes last";
  EXPECT_EQ(ui.restarts(), 1);
  ui.open_tab(Tab::Journal);
  expect_saved_as_shown("after the walk");
  EXPECT_FALSE(ui.saved().character.has_value());
}

TEST_F(JournalEntriesWalk, OnePressOnAButtonAboveTheTypedFieldIsItsClickAndTheEntriesOutliveARestart) {
  ASSERT_TRUE(press(ControlKind::Button, "Combat Report"));
  // Typing in the body, then one press on a report button above: a new entry.
  ASSERT_TRUE(press(ControlKind::TextField, "##body"));
  ui.type("first body");
  ASSERT_TRUE(press(ControlKind::Button, "Status Report"));
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 2u);
  EXPECT_EQ(journal_part(ui.app()).journal[0].body, "first body");
  // Typing in the new entry's title, then one press on the older entry's confirm
  // button below it: confirmed.
  ASSERT_TRUE(press(ControlKind::TextField, "##title"));
  ui.type("second title");
  ASSERT_TRUE(press(ControlKind::Button, "CONFIRM ENTRY", 1));
  EXPECT_TRUE(journal_part(ui.app()).journal[0].confirmed);
  // Typing in the open entry's body, then one press on its title field above.
  ASSERT_TRUE(press(ControlKind::TextField, "##body"));
  ui.type("second body");
  ASSERT_TRUE(press(ControlKind::TextField, "##title"));
  ui.type(" more");
  ui.key(ImGuiKey_Escape);
  EXPECT_EQ(journal_part(ui.app()).journal[1].title, "second title more");
  EXPECT_EQ(journal_part(ui.app()).journal[1].body, "second body");
  expect_saved_as_shown("after the presses");

  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  wait_for_pilot_saves();
  reset_shared_store_for_tests();
  const App again = new_app();
  EXPECT_EQ(journal_part(again).journal, journal_part(ui.app()).journal);
}

int full_disk(const std::filesystem::path&) { return ENOSPC; }

// Where every control of the tab stands, by label and place.
std::vector<std::pair<std::string, ImRect>> placed(const WidgetProbe& probe) {
  std::vector<std::pair<std::string, ImRect>> out;
  for (const ProbeControl* c : test::tab_controls(probe)) out.emplace_back(c->label, c->rect);
  return out;
}

// A change whose save fails is said in the band above the report buttons, in the
// separator's place: the report buttons and the open entry's fields and buttons stay
// where they were, before and after the failure and once a save writes again.
TEST_F(JournalEntriesWalk, AFailedSaveIsSaidWithoutMovingAnyControl) {
  ASSERT_TRUE(press(ControlKind::Button, "Combat Report"));
  ui.frame();
  const auto before = placed(ui.probe());
  ASSERT_FALSE(before.empty());
  const auto expect_in_place = [&](std::string_view when) {
    const auto now = placed(ui.probe());
    ASSERT_EQ(now.size(), before.size()) << when;
    for (std::size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].first, before[i].first) << when;
      EXPECT_EQ(now[i].second.Min.y, before[i].second.Min.y) << when << ": '" << now[i].first << "' moved";
      EXPECT_EQ(now[i].second.Min.x, before[i].second.Min.x) << when << ": '" << now[i].first << "' moved";
    }
  };
  set_write_fault_hook(full_disk);
  ASSERT_TRUE(type_into("##title", "Ambush"));
  wait_for_pilot_saves();
  ui.frame(2);
  EXPECT_NE(ui.probe().all_text().find("Not saved"), std::string::npos) << ui.probe().all_text();
  expect_in_place("after the failed save");
  // The line stands above the report buttons.
  const ProbeText* line = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.find("Not saved") != std::string::npos) line = &t;
  const ProbeControl* report = ui.probe().find_control(ControlKind::Button, "Combat Report");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(report, nullptr);
  EXPECT_LE(line->rect.Max.y, report->rect.Min.y);
  set_write_fault_hook(nullptr);
  ASSERT_TRUE(type_into("##title", " at the gate"));
  wait_for_pilot_saves();
  ui.frame(2);
  EXPECT_EQ(ui.probe().all_text().find("Not saved"), std::string::npos);
  expect_in_place("after the save that wrote");
  expect_saved_as_shown("once the disk has room");
}

TEST_F(JournalEntriesWalk, ALongConfirmedTitleIsCutBeforeTheKindAndTheStardate) {
  ASSERT_TRUE(press(ControlKind::Button, "Personal Log"));
  std::string title;
  for (int i = 0; i < 12; ++i) title += "Wormhole sweep " + std::to_string(i) + " \xC3\x86r\xC3\xB8 ";
  ASSERT_TRUE(press(ControlKind::TextField, "##title"));
  ui.type(title);
  ASSERT_TRUE(press(ControlKind::Button, "CONFIRM ENTRY"));
  ASSERT_TRUE(journal_part(ui.app()).journal[0].confirmed);
  EXPECT_EQ(journal_part(ui.app()).journal[0].title, title) << "the cut is only how it is shown";
  ui.frame(2);
  const ProbeText* shown = nullptr;
  for (const ProbeText& t : ui.probe().texts)
    if (t.text.rfind("Wormhole sweep 0", 0) == 0) shown = &t;
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->text.ends_with("..")) << shown->text;
  const ProbeText* kind = nullptr;  // the entry's, drawn after the report button's
  const ProbeText* stamp = nullptr;
  for (const ProbeText& t : ui.probe().texts) {
    if (t.text == "Personal Log") kind = &t;
    if (t.text.rfind("STARDATE", 0) == 0) stamp = &t;
  }
  ASSERT_TRUE(kind && stamp);
  for (const ProbeText* t : {kind, stamp})
    if (t->rect.Min.y < shown->rect.Max.y && t->rect.Max.y > shown->rect.Min.y) {
      EXPECT_LE(shown->rect.Max.x, t->rect.Min.x) << shown->text << " runs into " << t->text;
    }
  // The cut title reads whole on its hover card; a title that fits has none.
  ui.hover(shown->rect.GetCenter());
  ui.frame();
  ASSERT_EQ(ui.probe().cards.size(), 1u);
  EXPECT_EQ(ui.probe().cards[0].text, title);
  journal_part(ui.app()).journal[0].title = "Short";
  ui.frame(2);
  const ProbeText* short_title = ui.probe().find_text("Short");
  ASSERT_NE(short_title, nullptr);
  ui.hover(short_title->rect.GetCenter());
  ui.frame();
  EXPECT_TRUE(ui.probe().cards.empty());
}

TEST_F(JournalEntriesWalk, UndoInANewEntryNeverReplaysADeletedNeighboursTyping) {
  ASSERT_TRUE(press(ControlKind::Button, "Combat Report"));
  ASSERT_TRUE(press(ControlKind::Button, "Status Report"));
  // The newer entry (on top) gets a long title; then the older one goes, so the newer
  // one moves down a place.
  ASSERT_TRUE(type_into("##title", "a title typed into the second entry"));
  ASSERT_TRUE(press(ControlKind::Button, "CANCEL ENTRY", 1));
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 1u);
  // A new entry takes the place the typed one had; undo in its empty title.
  ASSERT_TRUE(press(ControlKind::Button, "Personal Log"));
  ASSERT_TRUE(press(ControlKind::TextField, "##title", 0));
  ui.key(ImGuiKey_Z, true);
  ui.key(ImGuiKey_Z, true);
  ui.type("x");
  ui.key(ImGuiKey_Escape);
  ASSERT_EQ(journal_part(ui.app()).journal.size(), 2u);
  EXPECT_EQ(journal_part(ui.app()).journal[1].title, "x") << "the new entry holds only what was typed into it";
  EXPECT_EQ(journal_part(ui.app()).journal[0].title, "a title typed into the second entry");
  expect_saved_as_shown("after the undo");
}

}  // namespace
}  // namespace korva
