// The HISTORY arm drawn headless on a small fixture: headings, folds, texts,
// highlighted terms and their hover cards, the subnet note and the lore label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <memory>

#include <imgui.h>

#include "json/unicode_text.h"
#include "shell/app.h"
#include "shell/tab_dispatcher.h"
#include "support/gui_harness.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/faction_colour.h"
#include "views/history/history_logic.h"
#include "views/history/history_state.h"
#include "views/history/history_views.h"
#include "views/history/lore_text.h"

namespace korva {
namespace {

// Draws the history view in a headless window and checks what came out: recorded texts, images,
// controls and cards, and in one case the raw triangles. The fixture fills the app's history state
// with three ages and four lore entities; a test then opens ages and entries, by setting the open
// sets or by pressing folds, and draws. Ages are keyed by index and entries by the pair of age and
// entry index, all from zero. Every frame replaces the recording, so pointers taken from the probe
// must be used before the next frame, hover or fold press.
LoreEntity entity(std::string name, std::string kind, std::string blurb, std::string faction,
                  std::optional<std::array<std::uint8_t, 3>> col = std::nullopt) {
  return LoreEntity{std::move(name), std::move(kind), std::move(blurb), std::move(faction), col};
}

HistoryEntry entry(std::string date, std::string title, std::string text, std::string source) {
  HistoryEntry e;
  e.date = std::move(date);
  e.title = std::move(title);
  e.text = std::move(text);
  e.source = std::move(source);
  return e;
}

class HistoryFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entities differ in where colour and card text come from: the first has a faction but no
    // blurb, the second its own colour and blurb, the third none of these, and the fourth a name
    // long enough to wrap.
    history_part(app_).lore = {entity("Amarr Empire", "faction", "", "Amarr Empire"),
                 entity("Jovians", "people", "An old people.", "", std::array<std::uint8_t, 3>{90, 185, 140}),
                 entity("Quiet One", "person", "", ""),
                 entity("Brotherhood of the Endless Stars", "order", "A long-named order.", "")};
    // This list runs parallel to the lore list, with the same index for the same entity, so both
    // must be filled in the same order and cleared together.
    for (const LoreEntity& e : history_part(app_).lore) history_part(app_).lore_names_lower.push_back(to_lower(e.name));
    app_.factions.emplace("Amarr Empire", "The Empire's lore.");
    HistoryAge dark;
    dark.age = "Dark Age";
    dark.time = "Years 0 - 100";
    dark.intro = "EVE and the Amarr Empire. EVE again.";
    // The first entry ends in a subnet paragraph with trailing blanks, the second has a source but
    // no title, and the third has empty lines inside and a line feed at its end.
    dark.entries = {entry("AD 10", "The fall", "The Jovians fell.\n\nThe Subnet spoke of the amarr empire.  ",
                          "Chronicle of the fall"),
                    entry("AD 20", "", "Quiet One spoke.", "a hidden source"),
                    entry("AD 25", "Untold", "First.\n\n\nLast line\n", "")};
    HistoryAge odd;
    odd.age = "dark age";  // not a palette name: case matters
    odd.time = "Forever";
    odd.intro = "EVE stays plain here.";
    odd.entries = {entry("AD 30", "Gate", "EVE in an entry.", "")};
    HistoryAge empty_intro;
    empty_intro.age = "Gate Age";
    empty_intro.time = "Later";
    empty_intro.intro = "";
    history_part(app_).history = {dark, odd, empty_intro};
  }

  void draw() {
    // Position and size apply to the next window begun, so they must come before Begin. The fixed
    // width is what gives meaning to position checks such as the time standing right of 600.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(895, 1008));
    ImGui::Begin("content", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    history_arm().show(app_);
    ImGui::End();
  }
  void frame() {
    // Assigning the new recording directly would construct it before the old one is destroyed, so
    // the pointer is emptied first.
    probe_.reset();  // the old recording ends before the new one starts
    probe_ = std::make_unique<ProbeRecording>();
    gui_.frame([&] { draw(); });
  }
  // Draws twice at the new pointer position and keeps only the second recording, so a card that
  // needs one frame of hovering first is still found.
  void hover(ImVec2 at) {
    gui_.move_to(at);
    frame();
    frame();
  }
  // Press and release the fold toggle of that label, then one more frame.
  void press_fold(std::string_view label) {
    const ProbeControl* c = probe().find_control(ControlKind::Toggle, label);
    ASSERT_NE(c, nullptr) << label;
    // The centre is copied out because the reset below destroys the recording that owns the
    // control.
    const ImVec2 at = c->rect.GetCenter();
    probe_.reset();  // the old recording ends before the new one starts
    probe_ = std::make_unique<ProbeRecording>();
    gui_.click(at, [&] { draw(); });
    // Moving the pointer far outside the window keeps hover effects out of the frame that the test
    // then inspects.
    gui_.move_to(ImVec2(-100, -100));
    frame();
  }
  WidgetProbe& probe() { return probe_->probe(); }
  std::vector<const ProbeText*> texts_in(Colour colour) {
    std::vector<const ProbeText*> out;
    for (const ProbeText& t : probe().texts)
      if (t.style.colour == colour) out.push_back(&t);
    return out;
  }
  // Matches a whole recorded piece of text, not a part of it. A line is recorded in pieces
  // wherever its colour changes, so "The Jovians fell." is found as "The ", "Jovians" and " fell."
  // when the term is highlighted. Gives the first match, or null.
  const ProbeText* text_in(std::string_view text, Colour colour) {
    for (const ProbeText& t : probe().texts)
      if (t.text == text && t.style.colour == colour) return &t;
    return nullptr;
  }

  // Members are destroyed in reverse order: the recording ends first, then the app goes, and the
  // harness last.
  test::GuiHarness gui_;
  App app_;
  std::unique_ptr<ProbeRecording> probe_;
};

TEST_F(HistoryFrames, ClosedAgesShowTheirHeadingsInThePaletteColours) {
  frame();
  const AgeColours dark = age_palette("Dark Age");
  EXPECT_EQ(dark.accent, rgb(215, 170, 70));
  // Two ages read DARK AGE once their names are in capitals, so only the colour tells their
  // headings apart.
  EXPECT_TRUE(text_in("DARK AGE", dark.accent));
  EXPECT_TRUE(text_in("Years 0 - 100", scale_colour(dark.accent, 70)));
  EXPECT_TRUE(text_in("DARK AGE", rgb(220, 220, 220)));  // "dark age" takes the neutral row
  EXPECT_TRUE(text_in("GATE AGE", rgb(140, 165, 200)));
  EXPECT_FALSE(probe().find_text("AD 10"));
  EXPECT_FALSE(probe().find_text("db/lore_entities.json not packed: entity highlighting is off"));
  int expand = 0;
  for (const ProbeImage& i : probe().images) expand += i.path == "expand.png";
  // One icon for each of the three closed ages; entries of a closed age add none.
  EXPECT_EQ(expand, 3);
  // The time stands at the right end of the heading row.
  const ImRect title = probe().find_text("DARK AGE")->rect;
  const ImRect time = probe().find_text("Years 0 - 100")->rect;
  EXPECT_GT(time.Min.x, 600);
  EXPECT_NEAR(time.GetCenter().y, title.GetCenter().y, 2);
}

TEST_F(HistoryFrames, FoldsOpenAgesAndEntriesAndKeepEntryStatesAcrossTheirAge) {
  frame();
  press_fold("fold Dark Age");
  EXPECT_EQ(history_part(app_).open_ages, (OpenAges{0}));
  EXPECT_TRUE(probe().find_text("AD 10"));
  EXPECT_TRUE(probe().find_text("THE FALL"));
  EXPECT_FALSE(probe().find_text("The Jovians fell."));
  EXPECT_TRUE(probe().find_image("collapse.png"));

  // The label counts entries from one, while the open set counts from zero: "1:" here is the pair
  // {0, 0} below.
  press_fold("fold Dark Age 1: AD 10 The fall");
  EXPECT_EQ(history_part(app_).open_entries, (OpenEntries{{0, 0}}));
  EXPECT_TRUE(text_in("Jovians", rgb(90, 185, 140)));
  EXPECT_EQ(probe().find_text("Jovians")->style.family, bold_family());

  press_fold("fold Dark Age");
  EXPECT_TRUE(history_part(app_).open_ages.empty());
  EXPECT_FALSE(probe().find_text("AD 10"));
  EXPECT_EQ(history_part(app_).open_entries, (OpenEntries{{0, 0}}));
  press_fold("fold Dark Age");
  EXPECT_TRUE(text_in("Jovians", rgb(90, 185, 140)));  // the entry is still open

  press_fold("fold Dark Age 1: AD 10 The fall");
  EXPECT_TRUE(history_part(app_).open_entries.empty());
  EXPECT_FALSE(probe().find_text("Jovians"));
}

// The boxes filled in exactly `colour` in what the last frame drew: the triangles of
// that colour, those that touch merged into one box.
std::vector<ImRect> filled_boxes(Colour colour) {
  const ImU32 want = to_imu32(colour);
  std::vector<ImRect> boxes;
  const ImDrawData* data = ImGui::GetDrawData();
  // ImGui has no draw data until a frame has been rendered; the result is then an empty list.
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    const ImDrawList& list = *data->CmdLists[l];
    for (int i = 0; i + 2 < list.IdxBuffer.Size; i += 3) {
      // Starts inside out, so that the first vertex added sets both corners.
      ImRect tri(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
      bool all = true;
      for (int k = 0; k < 3; ++k) {
        const ImDrawVert& v = list.VtxBuffer[list.IdxBuffer[i + k]];
        // All three corners must have the exact colour. This leaves out the fringe triangles of
        // anti-aliased shapes, whose outer corners are transparent.
        all = all && v.col == want;
        tri.Add(v.pos);
      }
      if (!all) continue;
      // Overlaps is false for boxes that merely share an edge, so each triangle grows by half a
      // unit to join its neighbours. The boxes returned are larger than the drawn shape by that
      // half unit.
      tri.Expand(0.5f);
      const auto touching = std::find_if(boxes.begin(), boxes.end(), [&](const ImRect& b) { return b.Overlaps(tri); });
      if (touching == boxes.end()) {
        boxes.push_back(tri);
      } else {
        touching->Add(tri);
      }
    }
  }
  return boxes;
}

TEST_F(HistoryFrames, AnOpenEntrysTextPanelLeavesItsFoldIconUncovered) {
  history_part(app_).open_ages = {0};
  history_part(app_).open_entries = {{0, 0}, {0, 1}};
  frame();
  frame();
  std::vector<ImRect> icons;
  for (const ProbeImage& image : probe().images)
    if (image.path == "collapse.png") icons.push_back(image.rect);
  ASSERT_EQ(icons.size(), 3u);  // the age and its two open entries
  // The draw data and the probe both describe the last frame, so their rectangles can be compared
  // directly.
  const std::vector<ImRect> panels = filled_boxes(rgb(16, 16, 16));
  ASSERT_GE(panels.size(), 3u);  // the introduction and the two entry texts
  for (const char* date : {"AD 10", "AD 20"}) {
    SCOPED_TRACE(date);
    const ProbeText* row = probe().find_text(date);
    ASSERT_NE(row, nullptr);
    // The entry's icon is the one centred over its date row; its text panel the first below that row.
    const auto icon = std::find_if(icons.begin(), icons.end(), [&](const ImRect& r) {
      return r.Min.y <= row->rect.GetCenter().y && r.Max.y >= row->rect.GetCenter().y;
    });
    ASSERT_NE(icon, icons.end());
    const ImRect* panel = nullptr;
    // Takes the highest of the boxes that start below the date row, which skips the introduction's
    // panel above it and the panels of later entries.
    for (const ImRect& p : panels)
      if (p.Min.y >= row->rect.Max.y && (panel == nullptr || p.Min.y < panel->Min.y)) panel = &p;
    ASSERT_NE(panel, nullptr);
    // An icon can reach lower than the date text beside it, so a panel that clears the text could
    // still cover the icon's lower edge.
    EXPECT_GE(panel->Min.y, icon->Max.y) << "the text panel covers the icon by " << icon->Max.y - panel->Min.y;
  }
}

TEST_F(HistoryFrames, EntryTextSplitsOffItsSubnetNoteInTheFainterGreen) {
  history_part(app_).open_ages = {0};
  history_part(app_).open_entries = {{0, 0}};
  frame();
  const Colour note = scale_colour(kHistoryTextColour, 78);
  // The alpha of 199 is 78 percent of 255, rounded; the colour channels are premultiplied and
  // shrink with it.
  EXPECT_EQ(note, from_premultiplied(117, 172, 125, 199));
  EXPECT_TRUE(text_in("The ", kHistoryTextColour));
  EXPECT_TRUE(text_in(" fell.", kHistoryTextColour));
  const ProbeText* lead = text_in("The Subnet spoke of the ", note);
  ASSERT_TRUE(lead);
  // The match ignores case but the text is drawn as written, and a term inside the note keeps its
  // full faction colour instead of the fainter green.
  EXPECT_TRUE(text_in("amarr empire", faction_colour("Amarr Empire")));
  EXPECT_TRUE(text_in(".", note));  // trailing blanks trimmed
  EXPECT_GT(lead->rect.Min.y, probe().find_text(" fell.")->rect.Max.y + 8);
}

TEST_F(HistoryFrames, BlankLinesAreSpaceAndEveryOtherLineIsDrawn) {
  history_part(app_).open_ages = {0};
  history_part(app_).open_entries = {{0, 2}};
  frame();
  const ProbeText* first = probe().find_text("First.");
  const ProbeText* last = probe().find_text("Last line");
  ASSERT_TRUE(first && last);
  // Two empty lines of 9 units (and the item spacing) between them.
  EXPECT_GT(last->rect.Min.y - first->rect.Max.y, 18);
}

TEST_F(HistoryFrames, EveIsHighlightedOnceAndOnlyInTheFirstAgesIntroduction) {
  history_part(app_).open_ages = {0, 1};
  history_part(app_).open_entries = {{1, 0}};
  frame();
  const std::vector<const ProbeText*> eve = texts_in(kEveColour);
  // The open texts hold EVE four times: twice in the first introduction, once in the second and
  // once in an entry. Only the first is coloured; the second stays within the plain piece checked
  // below.
  ASSERT_EQ(eve.size(), 1u);
  EXPECT_EQ(eve[0]->text, "EVE");
  EXPECT_TRUE(text_in(". EVE again.", kHistoryTextColour));
  EXPECT_TRUE(text_in("Amarr Empire", faction_colour("Amarr Empire")));
  hover(eve[0]->rect.GetCenter());
  ASSERT_EQ(probe().cards.size(), 1u);
  EXPECT_EQ(probe().cards[0].text, kEveCard);
}

TEST_F(HistoryFrames, HoverCardsOfTermsAndTitles) {
  history_part(app_).open_ages = {0};
  history_part(app_).open_entries = {{0, 0}, {0, 1}};
  frame();
  hover(probe().find_text("Jovians")->rect.GetCenter());
  ASSERT_EQ(probe().cards.size(), 1u);
  EXPECT_EQ(probe().cards[0].text, "An old people.");

  // This entity has no blurb of its own, so its card shows the description stored for its faction.
  // The text is looked up again because the hover before it replaced the recording.
  hover(text_in("amarr empire", faction_colour("Amarr Empire"))->rect.GetCenter());
  ASSERT_EQ(probe().cards.size(), 1u);
  EXPECT_EQ(probe().cards[0].text, "The Empire's lore.");

  // Highlighted, but with nothing to tell: no card.
  const ProbeText* quiet = text_in("Quiet One", kPlainEntityColour);
  ASSERT_TRUE(quiet);
  hover(quiet->rect.GetCenter());
  EXPECT_TRUE(probe().cards.empty());

  hover(probe().find_text("THE FALL")->rect.GetCenter());
  ASSERT_EQ(probe().cards.size(), 1u);
  EXPECT_EQ(probe().cards[0].text, "Chronicle of the fall");
  // An entry without a title shows its source nowhere.
  EXPECT_EQ(probe().all_text().find("a hidden source"), std::string::npos);
}

TEST_F(HistoryFrames, AnEmptyIntroductionShowsNoPanelButTheEntriesStillShow) {
  // The fixture gives this age no entries, so one is added to have something to measure the gap
  // to.
  history_part(app_).history[2].entries = {entry("AD 90", "After", "Text.", "")};
  history_part(app_).open_ages = {2};
  frame();
  EXPECT_TRUE(probe().find_text("AD 90"));
  const float heading_bottom = probe().find_text("GATE AGE")->rect.Max.y;
  EXPECT_LT(probe().find_text("AD 90")->rect.Min.y - heading_bottom, 70);
}

TEST_F(HistoryFrames, WithoutLoreTheLabelShowsAndNothingIsHighlighted) {
  // Both parallel lists are emptied together, so no lower-case name is left without its entity.
  history_part(app_).lore.clear();
  history_part(app_).lore_names_lower.clear();
  history_part(app_).open_ages = {0};
  history_part(app_).open_entries = {{0, 0}};
  frame();
  const ProbeText* label = probe().find_text("db/lore_entities.json not packed: entity highlighting is off");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->style.colour, rgb(220, 120, 60));
  // With no term to colour, the line stays in one piece.
  EXPECT_TRUE(text_in("The Jovians fell.", kHistoryTextColour));
  EXPECT_EQ(texts_in(kEveColour).size(), 1u);  // EVE alone stays
}

TEST_F(HistoryFrames, AnEmptyHistoryDrawsNoControls) {
  history_part(app_).history.clear();
  frame();
  EXPECT_TRUE(probe().controls.empty());
  EXPECT_TRUE(probe().texts.empty());
}

TEST_F(HistoryFrames, ATermWrappedOverTwoRowsCanBeHoveredOnEither) {
  frame();
  // A cache of the test's own, apart from the one in the app's state, so that the count at the end
  // covers this line alone.
  HistoryTextCache cache;
  const std::string line = "Then came the Brotherhood of the Endless Stars";
  const LoreLineDrawing* d = nullptr;
  gui_.frame([&] {
    d = &lore_line_drawing(cache, line, kHistoryTextColour, 260, false, app_.factions, history_part(app_).lore,
                           history_part(app_).lore_names_lower);
  });
  ASSERT_GE(d->layout.rows.size(), 2u);
  // A wrapped term gets one hover area for each row it touches, and both areas name the same term.
  ASSERT_EQ(d->areas.size(), 2u);
  EXPECT_EQ(d->areas[0].term, d->areas[1].term);
  EXPECT_GT(d->areas[0].rect.Min.x, 0);          // from the term's start...
  EXPECT_NEAR(d->areas[1].rect.Min.x, 0, 0.01);  // ...and from the next row's left edge
  EXPECT_LT(d->areas[0].rect.Max.y, d->areas[1].rect.Max.y);
  // The same line again comes from the cache.
  const LoreLineDrawing* again = nullptr;
  gui_.frame([&] {
    again = &lore_line_drawing(cache, line, kHistoryTextColour, 260, false, app_.factions, history_part(app_).lore,
                               history_part(app_).lore_names_lower);
  });
  // The same address means that the stored drawing was returned and not laid out anew.
  EXPECT_EQ(again, d);
  EXPECT_EQ(cache.lines.size(), 1u);
}

TEST_F(HistoryFrames, FramesAfterTheFirstDrawTheSame) {
  history_part(app_).open_ages = {0, 1, 2};
  history_part(app_).open_entries = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
  frame();
  const std::string first = probe().all_text();
  const std::size_t cached = history_part(app_).text_cache.lines.size();
  frame();
  EXPECT_EQ(probe().all_text(), first);
  // An unchanged count shows that the second frame found each line under the key the first one
  // stored; a key that varied between frames would make the cache grow.
  EXPECT_EQ(history_part(app_).text_cache.lines.size(), cached);
}

}  // namespace
}  // namespace korva
