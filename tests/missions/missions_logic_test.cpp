/*
 * Checks the rules behind the mission picker, mission texts, enemy groups and note editing by
 * calling them directly on hand-built data, with no window and no pilot file. Most tests run a
 * table of cases through one function and stream a case's label or inputs into the failure
 * message. Selections and sort results are indexes into the list passed in, so the order of the
 * sample lists is part of each expectation. The picker, group and icon cases are independent of
 * each other, while the note steps share one mission, note map and buffer map and depend on
 * running in order.
 */
#include "views/missions/missions_logic.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

Mission mission(std::string id, std::string name, std::uint8_t level, std::uint32_t part) {
  Mission m;
  m.id = std::move(id);
  m.name = std::move(name);
  m.level = level;
  m.part = part;
  return m;
}

// Every result is an index into `missions`. Starting from x4p2, level 3 offers the X rows 2 to 5,
// and row 4 wins because it is also part 2. Row 1 has the right level and part but is named Y, so
// it must never be picked.
TEST(MissionPickerRules, LevelChangeKeepsNameThenPartThenLowestPart) {
  const std::vector<Mission> missions = {
      mission("x4p2", "X", 4, 2), mission("y3p2", "Y", 3, 2), mission("x3p3", "X", 3, 3),
      mission("x3p1", "X", 3, 1), mission("x3p2", "X", 3, 2), mission("x3p1b", "X", 3, 1),
      mission("x5p2", "X", 5, 2), mission("z4p1", "Z", 4, 1),
  };
  struct Case {
    std::size_t selected;
    std::uint8_t level;
    std::optional<std::size_t> moved;
  } cases[] = {
      {0, 3, 4},             // same name and part
      {6, 3, 4},             // from level 5 as well
      {7, 3, std::nullopt},  // no Z at level 3
      {7, 1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mission_at_level(missions, c.selected, c.level), c.moved) << c.selected;

  // With no X of part 2 at level 3, rows 1 to 3 remain. Row 1 comes first but is part 3, so the
  // part 1 rows beat it, and the tie between 2 and 3 goes to 2.
  std::vector<Mission> no_part_two = {mission("x4p2", "X", 4, 2), mission("x3p3", "X", 3, 3),
                                      mission("x3p1", "X", 3, 1), mission("x3p1b", "X", 3, 1)};
  EXPECT_EQ(mission_at_level(no_part_two, 0, 3), 2u);  // lowest part, first in list order

  // Without a name, one mission of any name is enough to offer a level. With a name, that name
  // must exist there: Z is only at level 4, so level 3 is refused although Y and X have missions
  // there.
  EXPECT_TRUE(level_offered(missions, 5, std::nullopt));
  EXPECT_FALSE(level_offered(missions, 1, std::nullopt));
  EXPECT_TRUE(level_offered(missions, 4, std::string_view("Z")));
  EXPECT_FALSE(level_offered(missions, 3, std::string_view("Z")));
  EXPECT_FALSE(level_offered({}, 1, std::nullopt));
  EXPECT_TRUE(mission_passes_level(missions[0], std::nullopt));
  EXPECT_TRUE(mission_passes_level(missions[0], 4));
  EXPECT_FALSE(mission_passes_level(missions[0], 3));
}

// The order matters: the dash or chosen row is applied first, then the level filter moves the
// result. Choosing row 0 (X, level 4, part 2) under filter 3 therefore ends on row 2, not on row 0
// and not on nothing. A move that finds no mission of the same name clears the selection.
TEST(MissionPickerRules, ReportAppliedClearedBeforeChosenThenLevelMove) {
  const std::vector<Mission> missions = {
      mission("x4p2", "X", 4, 2), mission("x3p1", "X", 3, 1), mission("x3p2", "X", 3, 2),
      mission("y4p1", "Y", 4, 1), mission("x5p3", "X", 5, 3), mission("x5p1", "X", 5, 1),
  };
  using L = std::optional<std::uint8_t>;
  using S = std::optional<std::size_t>;
  struct Case {
    const char* what;
    L level;
    S selected;
    MissionPick pick;
    S after;
  } cases[] = {
      {"nothing selected, nothing chosen", {}, {}, {}, {}},
      {"kept without a filter", {}, 0, {}, 0},
      {"kept at its own level", 4, 0, {}, 0},
      {"a chosen row selects", {}, 0, {3, false}, 3},
      {"dash clears", {}, 0, {{}, true}, {}},
      {"dash wins over a chosen row", {}, 0, {3, true}, {}},
      {"filter 3: same name and part", 3, 0, {}, 2},
      {"filter 5: no part 2, lowest part", 5, 0, {}, 5},
      {"filter 3 for Y: none", 3, 3, {}, {}},
      {"filter 1: none at all", 1, 0, {}, {}},
      {"a chosen row of another level follows the filter", 3, 3, {0, false}, 2},
      {"a selection outside the list", {}, 9, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(apply_mission_pick(missions, c.level, c.selected, c.pick), c.after) << c.what;
  EXPECT_EQ(apply_mission_pick({}, 3, std::nullopt, {}), std::nullopt);
}

TEST(MissionBodyRules, WarningTagsDamageAndTexts) {
  Mission m;
  EXPECT_FALSE(mission_has_standing_risk(m));
  // The tag sits on the second pocket, so a check of the mission or its first pocket alone would
  // miss it.
  m.pockets.resize(2);
  m.pockets[1].tags = {"web_present", "standing_loss_risk"};
  EXPECT_TRUE(mission_has_standing_risk(m));
  // Tags match by exact case. The pocket keeps this misspelt tag below, so the next true result
  // comes from the mission's own tag.
  m.pockets[1].tags = {"Standing_loss_risk"};
  EXPECT_FALSE(mission_has_standing_risk(m));
  m.tags = {"standing_loss_risk"};
  EXPECT_TRUE(mission_has_standing_risk(m));

  EXPECT_EQ(damage_tip("em"), "EM Damage");
  EXPECT_EQ(damage_tip("explosive"), "Explosive Damage");
  // Unknown damage names, including a capitalised known one, give an empty text, whereas an
  // unknown tag gives no value at all.
  EXPECT_EQ(damage_tip("Kinetic"), "");
  EXPECT_EQ(damage_tip("plasma"), "");

  EXPECT_EQ(tag_tip("empty_pocket"), "Mission has an empty pocket.");
  EXPECT_EQ(tag_tip("web"), std::nullopt);
  // The method is passed as a pointer to an optional, so it can be missing in two ways: a null
  // pointer or an empty optional. Both leave the plain tip, and tags other than "blitz_available"
  // ignore a method that is present.
  const std::optional<std::string> method = "warp to the gate";
  const std::optional<std::string> none;
  EXPECT_EQ(tag_hover_text("blitz_available", "Can be completed quickly.", &method),
            "Can be completed quickly.\nblitz: warp to the gate");
  EXPECT_EQ(tag_hover_text("blitz_available", "Can be completed quickly.", &none), "Can be completed quickly.");
  EXPECT_EQ(tag_hover_text("blitz_available", "Can be completed quickly.", nullptr), "Can be completed quickly.");
  EXPECT_EQ(tag_hover_text("high_bounty", "Has high bounty rewards.", &method), "Has high bounty rewards.");

  // Each newline is doubled on its own, so the two in a row become four.
  EXPECT_EQ(double_line_breaks("a\nb\n\nc"), "a\n\nb\n\n\n\nc");
  EXPECT_EQ(ore_line(Ore{"Veldspar", 12, 5000, std::nullopt}), "12x Veldspar (5000 units)");
  EXPECT_EQ(ore_line(Ore{"Scordite", 3, std::nullopt, std::nullopt}), "3x Scordite");
}

// An empty `qty` means the number is unknown, which the tally treats differently from zero.
Unit unit(std::string name, std::optional<std::uint32_t> qty, std::optional<std::string> hull = std::nullopt,
          std::optional<std::uint64_t> bounty = std::nullopt) {
  Unit u;
  u.name = std::move(name);
  u.qty = qty;
  u.hull_class = std::move(hull);
  u.bounty_isk = bounty;
  return u;
}

// Known quantities are summed per hull and win over the group's count: 2 + 3 gives 5 although the
// group says 9. One unknown quantity makes that hull's sum unknown, and a later known unit does
// not restore it. The group's count text then stands in, but only if there is a single hull; with
// two it cannot be split, so the chip shows "?". A range without a maximum prints its lower number
// alone.
TEST(EnemyGroupRules, HullTallyAndCountTexts) {
  struct Case {
    std::vector<Unit> units;
    std::string count_mode;
    std::uint32_t count;
    std::optional<std::uint32_t> count_max;
    std::vector<std::string> chips;  // "count×hull"
  } cases[] = {
      {{unit("a", 2), unit("b", 3)}, "exact", 9, {}, {"5 Cruiser"}},
      {{unit("a", 2), unit("b", 3), unit("c", {})}, "open_min", 4, {}, {"4+ Cruiser"}},
      {{unit("a", 2), unit("b", {}), unit("c", 1)}, "exact", 6, {}, {"6 Cruiser"}},  // absent stays absent
      {{unit("a", 2, "Frigate"), unit("b", {}), unit("c", 1)}, "exact", 6, {}, {"2 Frigate", "? Cruiser"}},
      {{}, "range", 2, 4, {"2-4 Cruiser"}},
      {{}, "range", 2, {}, {"2 Cruiser"}},
  };
  for (const Case& c : cases) {
    Group g;
    g.unit_kind = "Cruiser";
    g.units = c.units;
    g.count_mode = c.count_mode;
    g.count = c.count;
    g.count_max = c.count_max;
    const std::vector<HullEntry> tally = hull_tally(g);
    std::vector<std::string> chips;
    for (const HullEntry& e : tally) chips.push_back(hull_count_text(e, tally.size(), g) + " " + e.hull);
    EXPECT_EQ(chips, c.chips) << c.count_mode << c.units.size();
  }
  // The hull falls back in steps: the unit's own, then the group's `hull_class`, then `unit_kind`,
  // which the tally cases above rely on.
  Group classed;
  classed.unit_kind = "Cruiser";
  classed.hull_class = "Battleship";
  EXPECT_EQ(group_hull_text(classed), "Battleship");
  EXPECT_EQ(unit_hull_text(unit("u", 1, "Destroyer"), classed), "Destroyer");
  EXPECT_EQ(unit_hull_text(unit("u", 1), classed), "Battleship");
}

// Lowest bounty first: c and d at 10000 keep their list order, a at 30000 follows, then b and e,
// which have none, also in list order.
TEST(EnemyGroupRules, UnitsSortByBountyWithoutBountyLast) {
  const std::vector<Unit> units = {unit("a", 1, {}, 30000), unit("b", 1), unit("c", 1, {}, 10000),
                                   unit("d", 1, {}, 10000), unit("e", 1)};
  EXPECT_EQ(units_by_bounty(units), (std::vector<std::size_t>{2, 3, 0, 1, 4}));
  EXPECT_TRUE(units_by_bounty({}).empty());
}

TEST(EnemyUnitRules, IconPathByNameKeywordThenHull) {
  struct Case {
    std::string name;
    std::vector<std::string> packed;
    std::string path;
  } cases[] = {
      {"Angel Heavy Missile Battery", {"structures/missile_battery.png"}, "structures/missile_battery.png"},
      {"Sentry Gun Tower", {"structures/sentry_gun.png", "structures/control_tower.png"}, "structures/sentry_gun.png"},
      {"Sentry Gun Tower", {"structures/control_tower.png"}, "ships/battleship.png"},  // first keyword only
      {"Gist Warlord", {"enemies/gist_warlord.png"}, "enemies/gist_warlord.png"},
      {"Gist Warlord", {}, "ships/battleship.png"},
  };
  for (const Case& c : cases) {
    // Stands in for the packed asset lookup; it captures the case by reference, so it must not
    // outlive this loop pass.
    const AssetQuery packed = [&](std::string_view path) {
      return std::find(c.packed.begin(), c.packed.end(), path) != c.packed.end();
    };
    EXPECT_EQ(unit_icon_path(unit(c.name, 1), "Battleship", packed), c.path) << c.name;
  }
  // The hull path is returned even though the query denies every asset, so it is the unchecked
  // last resort. Lowercasing must also handle letters outside ASCII, as Ä becomes ä.
  EXPECT_EQ(unit_icon_path(unit("X", 1), "ÄRGER", [](std::string_view) { return false; }), "ships/ärger.png");
  EXPECT_NEAR(unit_card_height(200, true), 70.77f, 0.01f);
  EXPECT_FLOAT_EQ(unit_card_height(300, true), 86.4f);
  EXPECT_FLOAT_EQ(unit_card_height(100, true), 54.0f);
  EXPECT_FLOAT_EQ(unit_card_height(300, false), 54.0f);
}

// Save copies the buffer into the note and the map, while Reset and Default only refill the buffer
// from the current or shipped note. That is why only Save returns true. The steps build on each
// other: the first Save empties the note "saved", so the following Reset yields an empty text.
TEST(MissionNotes, ActionsChangeMissionNotesAndBuffers) {
  Mission m = mission("m42", "X", 4, 1);
  m.notes = "saved";
  m.notes_default = "shipped";
  m.pockets.resize(2);
  m.pockets[0].notes = "p0 saved";
  m.pockets[0].notes_default = "p0 shipped";
  m.pockets[1].notes = "p1 saved";  // no default
  NoteMap notes;
  notes["other"] = "kept";
  NoteEditBuffers buffers;
  using K = NoteActionKind;
  struct Step {
    NoteActionKind kind;
    std::optional<std::size_t> pocket;
    std::optional<std::string> typed;  // edit the buffer first
    bool saves;
    std::string buffer_after;
  } steps[] = {
      {K::Save, std::nullopt, std::nullopt, true, ""},    // no buffer: the empty text is saved
      {K::Reset, std::nullopt, std::nullopt, false, ""},  // the current note is now empty
      {K::Default, std::nullopt, std::nullopt, false, "shipped"},
      {K::Save, std::nullopt, "edited", true, "edited"},
      {K::Default, 1, std::nullopt, false, "p1 saved"},  // no default: the current note
      {K::Save, 0, "p0 new", true, "p0 new"},
      {K::Reset, 0, "typed", false, "p0 new"},
      {K::Default, 0, std::nullopt, false, "p0 shipped"},
      {K::Reset, 7, std::nullopt, false, ""},  // no such pocket
      {K::Save, 7, "ghost", true, "ghost"},
  };
  for (const Step& s : steps) {
    const NoteKey key{"m42", s.pocket};
    if (s.typed) buffers[key] = *s.typed;
    EXPECT_EQ(apply_note_action(m, notes, buffers, {s.kind, s.pocket}), s.saves);
    // Indexing creates an empty buffer if the action left none, so this must come after the
    // action: the first step needs to run with no buffer.
    EXPECT_EQ(buffers[key], s.buffer_after) << static_cast<int>(s.kind) << " " << s.pocket.value_or(99);
  }
  EXPECT_EQ(m.notes, "edited");
  EXPECT_EQ(m.notes_default, "shipped");
  EXPECT_EQ(m.pockets[0].notes, "p0 new");
  EXPECT_EQ(m.pockets[1].notes, "p1 saved");
  EXPECT_EQ(notes["m42"], "edited");
  EXPECT_EQ(notes["m42#0"], "p0 new");
  // Saving to a pocket that does not exist still stores the text under its key, without touching
  // the mission's pockets.
  EXPECT_EQ(notes["m42#7"], "ghost");
  EXPECT_EQ(notes["other"], "kept");
  // Uses `count` because indexing would insert the very key whose absence is checked.
  EXPECT_EQ(notes.count("m42#1"), 0u);
  EXPECT_EQ(note_store_key("m42", 0), "m42#0");
}

TEST(MissionNotes, EverySaveInAFrameSavesOnceWithTheWholeMap) {
  Mission m = mission("m7", "X", 4, 1);
  m.pockets.resize(1);
  m.pockets[0].notes = "p0";
  m.pockets[0].notes_default = "p0 shipped";
  NoteMap notes{{"other", "kept"}};
  NoteEditBuffers buffers{{{"m7", std::nullopt}, ""}, {{"m7", 0}, "p0 typed"}};
  std::vector<NoteMap> saves;
  // Keeps a copy of the map at each call, so the entries show what each save would have written
  // rather than the final state.
  const NoteSaver save = [&](const NoteMap& n) { saves.push_back(n); };
  using K = NoteActionKind;
  // An emptied mission note, the pocket note, a reset and a default (no saves), and a
  // pocket that does not exist.
  apply_note_actions(m, notes, buffers,
                     {{K::Save, std::nullopt}, {K::Save, 0}, {K::Reset, 0}, {K::Default, 0}, {K::Save, 3}}, save);
  // Five actions hold three saves. An assert, since the lines below index up to the third entry.
  ASSERT_EQ(saves.size(), 3u);
  EXPECT_EQ(saves[0], (NoteMap{{"other", "kept"}, {"m7", ""}}));
  EXPECT_EQ(saves[1], (NoteMap{{"other", "kept"}, {"m7", ""}, {"m7#0", "p0 typed"}}));
  EXPECT_EQ(saves[2], (NoteMap{{"other", "kept"}, {"m7", ""}, {"m7#0", "p0 typed"}, {"m7#3", ""}}));
  EXPECT_EQ(m.notes, "");
  EXPECT_EQ(m.pockets[0].notes, "p0 typed");
  // Reset first puts back "p0 typed", then Default replaces it with the shipped text; the saved
  // note stays as typed. The extra parentheses keep the macro from splitting at the comma in the
  // key.
  EXPECT_EQ((buffers[{"m7", 0}]), "p0 shipped");
  EXPECT_EQ(m.pockets.size(), 1u);  // the missing pocket is not made up

  saves.clear();
  // Neither an empty batch nor one made only of Reset and Default may call the saver.
  apply_note_actions(m, notes, buffers, {}, save);
  apply_note_actions(m, notes, buffers, {{K::Reset, std::nullopt}, {K::Default, 5}}, save);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ((buffers[{"m7", 5}]), "");
}

}  // namespace
}  // namespace korva
