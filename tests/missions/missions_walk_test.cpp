// The MISSIONS tab driven as a user drives it, through real frames of the whole
// program: the picker's combos, the note editors and their buttons with the pilot
// file checked after each, the pocket folds, the hover cards, a walk over every
// control and a seeded monkey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/app_constructor.h"
#include "store/pilot_store.h"
#include "store/store_files.h"
#include "support/ui_harness.h"
#include "views/missions/missions_logic.h"
#include "views/missions/missions_state.h"

namespace korva {
namespace {

constexpr const char* kAngel = "angel_extravaganza_l4_p1";
constexpr const char* kTyped = "%s 100% ##x \xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC";  // "... Ærø 東京"

bool usable(const ProbeControl& c) { return c.visible.Min.x < c.visible.Max.x && c.visible.Min.y < c.visible.Max.y; }

std::size_t mission_index(const App& app, std::string_view id) {
  for (std::size_t i = 0; i < app.missions.size(); ++i) {
    if (app.missions[i].id == id) return i;
  }
  ADD_FAILURE() << "no mission " << id;
  return 0;
}

std::vector<ProbeControl> controls(const WidgetProbe& probe, ControlKind kind, std::string_view label = {}) {
  std::vector<ProbeControl> out;
  for (const ProbeControl& c : probe.controls) {
    if (c.kind == kind && (label.empty() || c.label == label)) out.push_back(c);
  }
  return out;
}

std::size_t count_text(const WidgetProbe& probe, std::string_view text) {
  return static_cast<std::size_t>(std::count_if(probe.texts.begin(), probe.texts.end(),
                                                [&](const ProbeText& t) { return t.text == text; }));
}

// The note editors drawn (in view or scrolled away).
std::size_t note_editors(const WidgetProbe& probe) {
  return static_cast<std::size_t>(std::count_if(probe.controls.begin(), probe.controls.end(), [](const ProbeControl& c) {
    return c.kind == ControlKind::TextField && c.label.rfind("##notes ", 0) == 0;
  }));
}

class MissionsWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_.open_tab(Tab::Missions);
    ASSERT_TRUE(app().selected_mission);
    ASSERT_EQ(app().missions[*app().selected_mission].id, kAngel);
  }
  // A test stopped early (a failed ASSERT) leaves no held write, full disk or stepped
  // wall clock to the next one.
  void TearDown() override;
  App& app() { return ui_.app(); }
  const Mission& shown() { return app().missions.at(*app().selected_mission); }

  // The level combo is the first combo of the row, the mission combo the second.
  ProbeControl combo(std::size_t which) {
    const std::vector<ProbeControl> combos = controls(ui_.probe(), ControlKind::Combo);
    EXPECT_GT(combos.size(), which);
    return combos.at(which);
  }
  bool choose(std::size_t which, std::string_view item) {
    if (!ui_.press_control(combo(which))) return false;
    return ui_.press(ControlKind::ComboItem, item);
  }

  // Wheels the body until the note field of `store_key` is wholly in view.
  const ProbeControl* note_field(const std::string& store_key) {
    const std::string label = "##notes " + store_key;
    for (int turn = 0; turn < 40; ++turn) {
      const ProbeControl* field = ui_.probe().find_control(ControlKind::TextField, label);
      if (field && usable(*field) && field->visible.GetHeight() >= field->rect.GetHeight() - 0.5f) return field;
      const float down = field == nullptr || field->rect.Min.y > 500 ? -1.0f : 1.0f;
      ui_.wheel(ImVec2(447, 600), down);
    }
    ADD_FAILURE() << "note field not in view: " << store_key;
    return nullptr;
  }
  // One of the Save, Reset or Default buttons of the note (drawn right before its field).
  bool press_note_button(const std::string& store_key, std::string_view button) {
    const ProbeControl* field = note_field(store_key);
    if (field == nullptr) return false;
    const auto& all = ui_.probe().controls;
    const auto at = static_cast<std::size_t>(field - all.data());
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
      const ProbeControl button_control = all[at - back];
      if (button_control.kind == ControlKind::Button && button_control.label == button) {
        return ui_.press_control(button_control);
      }
    }
    ADD_FAILURE() << "no " << button << " for " << store_key;
    return false;
  }
  // Replaces the field's text with `text`, still editing: what a player does next
  // (a press on a note button, Escape) leaves the field.
  void retype(const std::string& store_key, std::string_view text) {
    const ProbeControl* field = note_field(store_key);
    ASSERT_TRUE(field);
    ASSERT_TRUE(ui_.press_control(*field));
    ui_.key(ImGuiKey_A, true);
    ui_.key(ImGuiKey_Backspace);
    ui_.type(text);
  }

  test::UiHarness ui_;
};

TEST_F(MissionsWalk, MissionAndPocketNotesSaveResetAndDefaultWithThePilotFileAfterEach) {
  const std::size_t m = *app().selected_mission;
  const std::string shipped_mission = shown().notes_default.value_or("");
  const std::string shipped_pocket = shown().pockets.at(0).notes_default.value_or("");
  ASSERT_FALSE(shipped_pocket.empty());
  struct Step {
    const char* what;
    std::string key;                  // store name of the note
    std::optional<std::string> type;  // typed first, replacing the field's text
    const char* button;
    std::string buffer;               // the edit buffer afterwards
    std::optional<std::string> stored;  // App's notes and the pilot file afterwards
  };
  const std::string mission_key = kAngel;
  const std::string pocket_key = mission_key + "#0";
  const Step steps[] = {
      {"type into the mission note", mission_key, kTyped, nullptr, kTyped, std::nullopt},
      {"save it", mission_key, std::nullopt, "Save", kTyped, kTyped},
      {"reset brings back the saved note", mission_key, "scratch", "Reset", kTyped, kTyped},
      {"default brings back the shipped note", mission_key, std::nullopt, "Default", shipped_mission, kTyped},
      {"an emptied pocket note is saved empty", pocket_key, "", "Save", "", ""},
      {"default on the pocket", pocket_key, std::nullopt, "Default", shipped_pocket, ""},
      {"saved again", pocket_key, std::nullopt, "Save", shipped_pocket, shipped_pocket},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.type) retype(s.key, *s.type);
    if (s.button) {
      ASSERT_TRUE(press_note_button(s.key, s.button));  // one press, also right after typing
    } else {
      ui_.key(ImGuiKey_Escape);
    }
    const std::optional<std::size_t> pocket =
        s.key == mission_key ? std::nullopt : std::optional<std::size_t>(0);
    EXPECT_EQ((missions_part(app()).note_buffers[NoteKey{kAngel, pocket}]), s.buffer);
    const Store file = ui_.saved();
    const auto in_app = missions_part(app()).notes.find(s.key);
    const auto in_file = file.notes.find(s.key);
    if (s.stored) {
      ASSERT_NE(in_app, missions_part(app()).notes.end());
      ASSERT_NE(in_file, file.notes.end());
      EXPECT_EQ(in_app->second, *s.stored);
      EXPECT_EQ(in_file->second, *s.stored);
      EXPECT_EQ(pocket ? app().missions[m].pockets[0].notes : app().missions[m].notes, *s.stored);
    } else {
      EXPECT_EQ(in_app, missions_part(app()).notes.end());
      EXPECT_EQ(in_file, file.notes.end());
    }
  }
  // Both notes are in the file together, and the mission's shipped texts are kept.
  EXPECT_EQ(ui_.saved().notes.at(mission_key), kTyped);
  EXPECT_EQ(app().missions[m].notes_default.value_or(""), shipped_mission);
}

// A mission the document ships a tip for: the tip is its note, and Default brings it
// back after the pilot saved a note of their own.
TEST_F(MissionsWalk, DefaultBringsBackTheShippedTip) {
  const std::string key = "mordus_headhunters_l4";
  const std::string tip = "Kill the Gladius frigates first: they hold the scramble.";
  ASSERT_TRUE(choose(1, "Mordus Headhunters"));
  ui_.frame(2);
  ASSERT_EQ(shown().id, key);
  EXPECT_EQ(shown().notes, tip);
  retype(key, "mine");
  ASSERT_TRUE(press_note_button(key, "Save"));
  EXPECT_EQ(ui_.saved().notes.at(key), "mine");
  ASSERT_TRUE(press_note_button(key, "Default"));
  EXPECT_EQ((missions_part(app()).note_buffers[NoteKey{key, std::nullopt}]), tip);
  ASSERT_TRUE(press_note_button(key, "Save"));
  EXPECT_EQ(ui_.saved().notes.at(key), tip);
}

// The program started again on the pilot file the running one wrote.
App restarted() {
  wait_for_pilot_saves();
  reset_shared_store_for_tests();
  return new_app();
}

TEST_F(MissionsWalk, ANoteTypedThenSavedWithOnePressIsThereAfterPowerAndARestart) {
  const std::string mission_key = kAngel;
  const std::string note = "L1\nL2\nL3\nL4\nL5";
  retype(mission_key, note);
  ASSERT_TRUE(press_note_button(mission_key, "Save"));
  // A pocket's note typed and never saved stays in its edit buffer across a tab
  // change and back, as the tab keeps it, and POWER keeps it as its note.
  retype(mission_key + "#0", "draft");
  ui_.open_tab(Tab::Journal);
  ui_.open_tab(Tab::Missions);
  EXPECT_EQ((missions_part(app()).note_buffers[NoteKey{kAngel, 0}]), "draft");
  ASSERT_TRUE(ui_.press(ControlKind::Button, "POWER"));
  ASSERT_EQ(ui_.window().log.back(), WindowCommandKind::Close);

  const App again = restarted();
  EXPECT_EQ(missions_part(again).notes.at(mission_key), note);
  const auto m = std::find_if(again.missions.begin(), again.missions.end(), [](const Mission& x) { return x.id == kAngel; });
  ASSERT_NE(m, again.missions.end());
  EXPECT_EQ(m->notes, note);
  EXPECT_EQ(missions_part(again).notes.at(mission_key + "#0"), "draft") << "a note typed and not saved is kept at POWER";
  EXPECT_EQ(m->pockets.at(0).notes, "draft");
}

int full_disk(const std::filesystem::path&) { return ENOSPC; }

// The wall clock as a test steps it: the real one moved by g_wall_step.
std::chrono::system_clock::duration g_wall_step{};
std::chrono::system_clock::time_point stepped_wall_clock() { return std::chrono::system_clock::now() + g_wall_step; }

// A save held on its way to the disk until the test lets it go.
std::mutex g_hold_lock;
std::condition_variable g_hold_wake;
bool g_held = false;
void hold_write(const std::filesystem::path&) {
  std::unique_lock hold(g_hold_lock);
  g_hold_wake.wait(hold, [] { return !g_held; });
}
void release_held_write() {
  {
    std::lock_guard hold(g_hold_lock);
    g_held = false;
  }
  g_hold_wake.notify_all();
}

void MissionsWalk::TearDown() {
  release_held_write();
  wait_for_pilot_saves();
  set_atomic_write_hook(nullptr);
  set_write_fault_hook(nullptr);
  set_save_wall_clock_for_tests(nullptr);
}

// Where every control of the tab stands.
std::vector<std::pair<std::string, ImRect>> placed(const WidgetProbe& probe) {
  std::vector<std::pair<std::string, ImRect>> out;
  for (const ProbeControl* c : test::tab_controls(probe)) out.emplace_back(c->label, c->rect);
  return out;
}
void expect_same_places(const std::vector<std::pair<std::string, ImRect>>& before,
                        const std::vector<std::pair<std::string, ImRect>>& after, std::string_view when) {
  ASSERT_EQ(before.size(), after.size()) << when;
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].first, after[i].first) << when;
    EXPECT_TRUE(before[i].second.Min.x == after[i].second.Min.x && before[i].second.Min.y == after[i].second.Min.y &&
                before[i].second.Max.x == after[i].second.Max.x && before[i].second.Max.y == after[i].second.Max.y)
        << when << ": '" << before[i].first << "' moved from y " << before[i].second.Min.y << " to y "
        << after[i].second.Min.y;
  }
}

bool says_not_saved(const WidgetProbe& probe) { return probe.all_text().find("Not saved") != std::string::npos; }

// A note's Save on a full disk: the failure is said beside the note's buttons, and
// every control stays where it was, so a second press where Save stood is Save again.
TEST_F(MissionsWalk, AFailedSaveIsSaidWithoutMovingAnyControl) {
  const std::string key = kAngel;
  ASSERT_TRUE(note_field(key));
  ui_.frame();
  const auto before = placed(ui_.probe());
  const ProbeControl* save = ui_.probe().find_control(ControlKind::Button, "Save");
  ASSERT_NE(save, nullptr);
  const ImVec2 save_at = save->visible.GetCenter();
  set_write_fault_hook(full_disk);
  ui_.click(save_at);
  wait_for_pilot_saves();
  ui_.frame(2);
  EXPECT_TRUE(says_not_saved(ui_.probe())) << ui_.probe().all_text();
  expect_same_places(before, placed(ui_.probe()), "after the failed save");
  // The line stands in the note's heading row, between "Notes" and the buttons.
  const ProbeText* line = nullptr;
  for (const ProbeText& t : ui_.probe().texts)
    if (t.text.find("Not saved") != std::string::npos) line = &t;
  ASSERT_NE(line, nullptr);
  const ProbeControl* shown_save = ui_.probe().find_control(ControlKind::Button, "Save");
  ASSERT_NE(shown_save, nullptr);
  EXPECT_LT(line->rect.Min.y, shown_save->rect.Max.y);
  EXPECT_GT(line->rect.Max.y, shown_save->rect.Min.y);
  const ProbeControl* shown_default = ui_.probe().find_control(ControlKind::Button, "Default");
  ASSERT_NE(shown_default, nullptr);
  EXPECT_LE(line->rect.Max.x, shown_default->rect.Min.x);

  // The disk has room again: Save pressed where it stood writes, and the line goes.
  set_write_fault_hook(nullptr);
  ui_.click(save_at);
  wait_for_pilot_saves();
  ui_.frame(2);
  EXPECT_FALSE(says_not_saved(ui_.probe())) << ui_.probe().all_text();
  expect_same_places(before, placed(ui_.probe()), "after the save that wrote");
  EXPECT_EQ(ui_.saved().notes.count(key), 1u);
}

// A save's outcome is matched to the press by the steady clock: a wall clock stepped
// back before the save ends neither hides this press's failure nor shows an older one
// as this press's.
TEST_F(MissionsWalk, AFailedSaveIsTheLastPresssWhateverTheWallClockDoes) {
  ASSERT_TRUE(note_field(kAngel));
  struct Case {
    const char* what;
    std::chrono::hours earlier_failure_step;  // the wall clock at an earlier failed save
    std::chrono::hours step_at_save;          // the wall clock when this press's save ends
    bool fails;                               // this press's save
  };
  const Case cases[] = {
      {"the clock stepped back an hour as the save failed", std::chrono::hours(0), std::chrono::hours(-1), true},
      {"an earlier failure stamped an hour ahead, this save writes", std::chrono::hours(1), std::chrono::hours(0),
       false},
  };
  set_save_wall_clock_for_tests(stepped_wall_clock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier failure (a save of the feeds, say) before the press.
    g_wall_step = c.earlier_failure_step;
    set_write_fault_hook(full_disk);
    save_pilot_store_and_wait(true);
    // The press; its save is held on the way until the frame has looked.
    g_wall_step = c.step_at_save;
    set_write_fault_hook(c.fails ? full_disk : nullptr);
    g_held = true;
    set_atomic_write_hook(hold_write);
    ASSERT_TRUE(press_note_button(kAngel, "Save"));
    ui_.frame();
    EXPECT_FALSE(says_not_saved(ui_.probe())) << "the earlier failure is not this press's";
    release_held_write();
    wait_for_pilot_saves();
    set_atomic_write_hook(nullptr);
    ui_.frame(2);
    EXPECT_EQ(says_not_saved(ui_.probe()), c.fails) << ui_.probe().all_text();
  }
  set_write_fault_hook(nullptr);
  set_save_wall_clock_for_tests(nullptr);
}

TEST_F(MissionsWalk, PickerLevelsAndTheDashRow) {
  // A level-3 copy of the selected mission, as a database with several levels has it.
  Mission copy = shown();
  copy.id = "angel_extravaganza_l3_p1";
  copy.level = 3;
  app().missions.push_back(copy);
  missions_part(app()).labels.push_back(missions_part(app()).labels[*app().selected_mission]);
  missions_part(app()).order.push_back(app().missions.size() - 1);
  ui_.frame();

  // Level 1 has no Angel Extravaganza: the entry is greyed and does nothing.
  ASSERT_TRUE(choose(0, "1"));
  EXPECT_FALSE(missions_part(app()).level);
  ui_.press_control(combo(0));  // a greyed entry leaves the list open
  ASSERT_TRUE(choose(0, "3"));
  EXPECT_EQ(missions_part(app()).level, 3);
  EXPECT_EQ(shown().id, "angel_extravaganza_l3_p1");
  EXPECT_EQ(ui_.saved().last_mission, "angel_extravaganza_l3_p1");
  EXPECT_EQ(combo(0).label, "3");
  // The mission list holds "-" and the level-3 mission only.
  ASSERT_TRUE(ui_.press_control(combo(1)));
  EXPECT_EQ(controls(ui_.probe(), ControlKind::ComboItem).size(), 2u);
  ui_.press_control(combo(1));

  ASSERT_TRUE(choose(0, "4"));
  EXPECT_EQ(shown().id, kAngel);
  ASSERT_TRUE(choose(0, "-"));
  EXPECT_FALSE(missions_part(app()).level);
  EXPECT_EQ(shown().id, kAngel);  // the filter goes, the mission stays

  ASSERT_TRUE(choose(1, "-"));
  EXPECT_FALSE(app().selected_mission);
  EXPECT_EQ(ui_.saved().last_mission, "");
  EXPECT_EQ(combo(1).label, "-");
  EXPECT_EQ(ui_.probe().find_text("Description"), nullptr);  // the picker row alone
  EXPECT_TRUE(ui_.probe().find_text("MISSION"));

  ASSERT_TRUE(choose(1, "Worlds Collide"));
  EXPECT_EQ(shown().id, "worlds_collide_l4");
  EXPECT_EQ(ui_.saved().last_mission, "worlds_collide_l4");
  EXPECT_TRUE(ui_.probe().find_text("Description"));
  EXPECT_NE(ui_.probe().all_text().find("Worlds Collide"), std::string::npos);
}

TEST_F(MissionsWalk, NoMissionsShowsThePickerWithTheDashAloneAndFiveGreyLevels) {
  app().missions.clear();
  missions_part(app()).labels.clear();
  missions_part(app()).order.clear();
  app().selected_mission.reset();
  ui_.frame(2);
  EXPECT_EQ(combo(0).label, "-");
  EXPECT_EQ(combo(1).label, "-");
  EXPECT_EQ(ui_.probe().find_text("Description"), nullptr);
  ASSERT_TRUE(ui_.press_control(combo(1)));
  const std::vector<ProbeControl> rows = controls(ui_.probe(), ControlKind::ComboItem);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, "-");
  ui_.press_control(rows[0]);
  for (const char* level : {"1", "2", "3", "4", "5"}) {
    ASSERT_TRUE(choose(0, level)) << level;
    EXPECT_FALSE(missions_part(app()).level) << level;
    ui_.press_control(combo(0));
  }
  EXPECT_FALSE(app().selected_mission);
}

TEST_F(MissionsWalk, FoldsHideThePocketPerMissionId) {
  const std::string id = kAngel;
  ASSERT_EQ(shown().pockets.size(), 3u);
  EXPECT_EQ(count_text(ui_.probe(), "POCKET-1"), 1u);
  EXPECT_EQ(note_editors(ui_.probe()), 4u);
  std::vector<ProbeControl> folds = controls(ui_.probe(), ControlKind::Toggle, "fold pocket");
  ASSERT_FALSE(folds.empty());
  ASSERT_TRUE(ui_.press_control(folds[0]));
  EXPECT_EQ(missions_part(app()).collapsed_pockets, (CollapsedPockets{{id, 0}}));
  EXPECT_EQ(controls(ui_.probe(), ControlKind::Toggle, "expand pocket").size(), 1u);
  EXPECT_EQ(note_editors(ui_.probe()), 3u);
  EXPECT_EQ(ui_.probe().find_control(ControlKind::TextField, "##notes " + id + "#0"), nullptr);

  // The second mission of the same name folds on its own.
  ASSERT_TRUE(choose(1, missions_part(app()).labels[mission_index(app(), "angel_extravaganza_l4_p2")]));
  EXPECT_TRUE(controls(ui_.probe(), ControlKind::Toggle, "expand pocket").empty());
  ASSERT_TRUE(choose(1, missions_part(app()).labels[mission_index(app(), kAngel)]));
  ASSERT_EQ(controls(ui_.probe(), ControlKind::Toggle, "expand pocket").size(), 1u);

  // Every pocket folded, then every one opened again.
  for (int guard = 0; guard < 6; ++guard) {
    folds = controls(ui_.probe(), ControlKind::Toggle, "fold pocket");
    const auto open = std::find_if(folds.begin(), folds.end(), usable);
    if (open == folds.end()) break;
    ui_.press_control(*open);
  }
  EXPECT_EQ(missions_part(app()).collapsed_pockets.size(), 3u);
  EXPECT_EQ(note_editors(ui_.probe()), 1u);  // the mission's own note only
  for (int guard = 0; guard < 6 && !missions_part(app()).collapsed_pockets.empty(); ++guard) {
    const std::vector<ProbeControl> closed = controls(ui_.probe(), ControlKind::Toggle, "expand pocket");
    // From the bottom up, so the toggles above stay in view.
    const auto shown_toggle = std::find_if(closed.rbegin(), closed.rend(), usable);
    ASSERT_NE(shown_toggle, closed.rend());
    ui_.press_control(*shown_toggle);
  }
  EXPECT_TRUE(missions_part(app()).collapsed_pockets.empty());
  EXPECT_TRUE(ui_.saved().notes.empty());  // folding is never saved
}

TEST_F(MissionsWalk, HoverCardsOfTagsDamageFactionsPocketsAndUnits) {
  const Mission& m = shown();
  auto card_at = [&](ImVec2 at) -> std::string {
    ui_.hover(at);
    ui_.hover(at);
    if (ui_.probe().cards.empty()) return "<no card>";
    const std::string text = ui_.probe().cards.back().text;
    return text.empty() ? ui_.probe().all_text() : text;
  };
  auto image_card = [&](std::string_view path) -> std::string {
    const ProbeImage* image = ui_.probe().find_image(path);
    if (image == nullptr) return "<no image " + std::string(path) + ">";
    return card_at(image->rect.GetCenter());
  };
  // The mission's tag row, its blitz method on "blitz_available".
  for (const std::string& tag : m.tags) {
    const std::optional<std::string_view> tip = tag_tip(tag);
    ASSERT_TRUE(tip) << tag;
    EXPECT_EQ(image_card("tags/" + tag + ".png"), tag_hover_text(tag, *tip, &m.blitz.method)) << tag;
  }
  EXPECT_EQ(image_card("combat/offense.png"), "Use");
  EXPECT_EQ(image_card("combat/defense.png"), "Resist");
  EXPECT_EQ(image_card("damage/kinetic.png"), "Kinetic Damage");
  EXPECT_NE(image_card("factions/angel_cartel.png").find("Angel Cartel"), std::string::npos);

  const ProbeText* pocket = ui_.probe().find_text("POCKET-1");
  ASSERT_TRUE(pocket);
  EXPECT_EQ(card_at(pocket->rect.GetCenter()), m.pockets[0].label);

  // Unit cards: the name and the lore, or "no lore on record".
  ui_.wheel(ImVec2(447, 600), -3);
  int cards_seen = 0;
  std::vector<ProbeControl> units;
  for (const ProbeControl* c : test::tab_controls(ui_.probe())) {
    if (c->kind == ControlKind::Button && c->label != "Save" && c->label != "Reset" && c->label != "Default") {
      units.push_back(*c);
    }
  }
  for (const ProbeControl& c : units) {
    const std::string shown_card = card_at(c.visible.GetCenter());
    EXPECT_NE(shown_card.find(c.label), std::string::npos) << c.label;
    const auto lore = missions_part(app()).enemies.find(c.label);
    EXPECT_EQ(shown_card.find("no lore on record") != std::string::npos, lore == missions_part(app()).enemies.end()) << c.label;
    ++cards_seen;
  }
  EXPECT_GE(cards_seen, 2);
}

TEST_F(MissionsWalk, WalkEveryControlThenMonkey) {
  // The open mission's own controls at every scroll position of the body: each field
  // typed into with the three test texts, each button pressed, each fold flipped and
  // flipped back (the combos are walked below).
  std::set<std::pair<int, std::string>> driven;  // (kind, label + "#" + GUI id)
  int saves = 0;
  int idle = 0;
  for (int turn = 0; turn < 30; ++turn) {
    bool any = false;
    for (int pass = 0; pass < 40; ++pass) {
      std::optional<ProbeControl> next;
      for (const ProbeControl* c : test::tab_controls(ui_.probe())) {
        if (c->kind == ControlKind::Combo || c->kind == ControlKind::ComboItem || !usable(*c)) continue;
        if (c->visible.GetHeight() < c->rect.GetHeight() - 0.5f) continue;  // half in view
        if (driven.insert({static_cast<int>(c->kind), c->label + "#" + std::to_string(c->id)}).second) {
          next = *c;
          break;
        }
      }
      if (!next) break;
      any = true;
      if (next->kind == ControlKind::TextField) {
        // Left by Escape, Tab, and a press on the page beside the field.
        int way = 0;
        for (const char* text : {"%s %d %n 100%", "##", "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC"}) {
          ASSERT_TRUE(ui_.press_control(*next));
          ui_.type(text);
          if (way == 0) ui_.key(ImGuiKey_Escape);
          if (way == 1) ui_.key(ImGuiKey_Tab);
          if (way == 2) ui_.click(ImVec2(next->visible.Min.x - 3, next->visible.GetCenter().y));
          ++way;
        }
      } else {
        ASSERT_TRUE(ui_.press_control(*next));
        if (next->label == "Save") ++saves;
        if (next->kind == ControlKind::Toggle) {  // back open
          for (const ProbeControl& expand : controls(ui_.probe(), ControlKind::Toggle, "expand pocket")) {
            if (usable(expand)) ui_.press_control(expand);
          }
        }
      }
    }
    // Done after a few turns with nothing new: the body's end, not a stretch of tall cards.
    idle = any ? 0 : idle + 1;
    if (turn > 0 && idle >= 3) break;
    ui_.wheel(ImVec2(447, 600), -2);
  }
  EXPECT_TRUE(missions_part(app()).collapsed_pockets.empty());
  auto count = [&](ControlKind kind, std::string_view prefix) {
    return std::count_if(driven.begin(), driven.end(), [&](const auto& d) {
      return d.first == static_cast<int>(kind) && d.second.rfind(prefix, 0) == 0;
    });
  };
  EXPECT_EQ(count(ControlKind::TextField, "##notes "), 4);
  EXPECT_EQ(count(ControlKind::Button, "Save#"), 4);
  EXPECT_EQ(count(ControlKind::Button, "Reset#"), 4);
  EXPECT_EQ(count(ControlKind::Button, "Default#"), 4);
  EXPECT_EQ(count(ControlKind::Toggle, "fold pocket#"), 3);
  EXPECT_EQ(saves, 4);
  // Every note saved once, in App and in the pilot file alike; the fields hold the
  // last typed text after the Save, Reset and Default that stand before them.
  const Store file = ui_.saved();
  for (const std::string& key : {std::string(kAngel), std::string(kAngel) + "#0", std::string(kAngel) + "#1",
                                 std::string(kAngel) + "#2"}) {
    ASSERT_TRUE(file.notes.count(key)) << key;
    EXPECT_EQ(file.notes.at(key), missions_part(app()).notes.at(key)) << key;
  }

  const std::vector<std::string> walked = test::walk_every_control(ui_, Tab::Missions);
  EXPECT_NE(std::find(walked.begin(), walked.end(), "Save"), walked.end());
  EXPECT_NE(std::find(walked.begin(), walked.end(), "fold pocket"), walked.end());
  EXPECT_NE(std::find(walked.begin(), walked.end(), "-"), walked.end());  // the level combo
  EXPECT_NE(std::find(walked.begin(), walked.end(), missions_part(app()).labels[mission_index(app(), kAngel)]), walked.end());
  test::run_monkey(ui_, Tab::Missions, 1407, 250);
  if (app().selected_mission) { EXPECT_LT(*app().selected_mission, app().missions.size()); }
  const Store after_monkey = ui_.saved();
  for (const auto& [key, text] : after_monkey.notes) EXPECT_EQ(missions_part(app()).notes.at(key), text) << key;
}

}  // namespace
}  // namespace korva
