// The HISTORY tab as a user drives it through the whole program: every age and
// entry opened and closed with its fold icon, highlighted terms hovered, the pilot
// file untouched; then the shared walk over every control and a seeded monkey.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "support/ui_harness.h"
#include "views/history/history_logic.h"
#include "views/history/history_state.h"
#include "views/history/history_views.h"
#include "views/history/lore_match.h"

namespace korva {
namespace {

const ImVec2 kTimelinePoint(447, 640);

bool has_area(const ImRect& r) { return r.GetWidth() > 0 && r.GetHeight() > 0; }

// The control of that label, scrolled into view by the wheel; null when it never shows.
const ProbeControl* scroll_to(test::UiHarness& ui, ControlKind kind, std::string_view label) {
  for (int turn = 0; turn < 120; ++turn) {
    const ProbeControl* c = ui.probe().find_control(kind, label);
    if (c == nullptr) return nullptr;
    if (has_area(c->visible) && c->visible.GetHeight() >= c->rect.GetHeight() - 0.5f) return c;
    ui.wheel(kTimelinePoint, c->rect.Min.y > kTimelinePoint.y ? -2.0f : 2.0f);
  }
  return nullptr;
}

bool press_fold(test::UiHarness& ui, std::string_view label) {
  const ProbeControl* c = scroll_to(ui, ControlKind::Toggle, label);
  if (c == nullptr) return false;
  const ProbeControl copy = *c;
  const bool pressed = ui.press_control(copy);
  ui.hover(ImVec2(5, 1000));  // out of the way of the next frame's cards
  return pressed;
}

std::size_t count_in(const WidgetProbe& probe, Colour colour) {
  return static_cast<std::size_t>(std::count_if(probe.texts.begin(), probe.texts.end(),
                                                [&](const ProbeText& t) { return t.style.colour == colour; }));
}

// Highlighted terms drawn in the visible timeline: runs with the terms' letter
// spacing in a colour other than the body texts'.
std::vector<ProbeText> visible_terms(const WidgetProbe& probe) {
  const Colour note = scale_colour(kHistoryTextColour, kSubnetNotePercent);
  std::vector<ProbeText> out;
  for (const ProbeText& t : probe.texts) {
    if (t.style.letter_spacing != kLoreLetterSpacing || t.style.colour == kHistoryTextColour ||
        t.style.colour == note)
      continue;
    if (t.rect.Min.y > 120 && t.rect.Max.y < 990) out.push_back(t);
  }
  return out;
}

class HistoryWalk : public ::testing::Test {
 protected:
  test::UiHarness ui_;
};

TEST_F(HistoryWalk, EveryAgeAndEntryOpensAndClosesAndItsTermsShowTheirCards) {
  App& app = ui_.app();
  ASSERT_FALSE(history_part(app).history.empty());
  ASSERT_FALSE(history_part(app).lore.empty());
  ui_.open_tab(Tab::History);
  const Store before = ui_.saved();
  EXPECT_EQ(ui_.probe().all_text().find("db/lore_entities.json not packed"), std::string::npos);

  // "New Eden" starts open, every other age closed.
  for (std::size_t a = 0; a < history_part(app).history.size(); ++a)
    EXPECT_EQ(history_part(app).open_ages.contains(a), history_part(app).history[a].age == "New Eden") << history_part(app).history[a].age;

  std::set<std::string> cards_possible{std::string(kEveCard)};
  for (const LoreEntity& e : history_part(app).lore) cards_possible.insert(lore_term_style(e, app.factions).card);
  std::size_t cards_seen = 0, terms_hovered = 0;

  for (std::size_t a = 0; a < history_part(app).history.size(); ++a) {
    const HistoryAge& age = history_part(app).history[a];
    const std::string age_label = age_fold_label(age.age);
    if (history_part(app).open_ages.contains(a)) {
      ASSERT_TRUE(press_fold(ui_, age_label)) << age_label;
      EXPECT_FALSE(history_part(app).open_ages.contains(a));
    }
    ASSERT_TRUE(press_fold(ui_, age_label)) << age_label;
    ASSERT_TRUE(history_part(app).open_ages.contains(a)) << age_label;
    if (!age.entries.empty()) {
      EXPECT_TRUE(scroll_to(ui_, ControlKind::Toggle, entry_fold_label(age.age, 0, age.entries[0])));
    }
    for (std::size_t e = 0; e < age.entries.size(); ++e) {
      const std::string label = entry_fold_label(age.age, e, age.entries[e]);
      ASSERT_TRUE(press_fold(ui_, label)) << label;
      ASSERT_TRUE(history_part(app).open_entries.contains({a, e})) << label;
      // Its text shows: bring the fold to the top part of the view, where the text follows it.
      ui_.frame();
      EXPECT_GT(count_in(ui_.probe(), kHistoryTextColour) + visible_terms(ui_.probe()).size(), 0u) << label;
      std::size_t hovered_here = 0;
      for (const ProbeText& term : visible_terms(ui_.probe())) {
        if (hovered_here++ == 2) break;
        ui_.hover(term.rect.GetCenter());
        ui_.frame();
        ++terms_hovered;
        for (const ProbeCard& card : ui_.probe().cards) {
          EXPECT_TRUE(cards_possible.contains(card.text)) << card.text;
          cards_seen += !card.text.empty();
        }
      }
      ASSERT_TRUE(press_fold(ui_, label)) << label;
      EXPECT_FALSE(history_part(app).open_entries.contains({a, e})) << label;
      EXPECT_EQ(ui_.saved(), before);
    }
    ASSERT_TRUE(press_fold(ui_, age_label)) << age_label;
    EXPECT_FALSE(history_part(app).open_ages.contains(a)) << age_label;
    if (!age.entries.empty()) {
      EXPECT_FALSE(ui_.probe().find_control(ControlKind::Toggle, entry_fold_label(age.age, 0, age.entries[0])));
    }
  }
  std::printf("hovered %zu terms, %zu cards\n", terms_hovered, cards_seen);
  EXPECT_GT(terms_hovered, 5u);
  EXPECT_GT(cards_seen, 3u);
  EXPECT_EQ(ui_.saved(), before);
}

TEST_F(HistoryWalk, TheSharedWalkDrivesTheFoldsAndTheMonkeyRuns) {
  const Store before = ui_.saved();
  const std::vector<std::string> labels = test::walk_every_control(ui_, Tab::History);
  const std::size_t folds = static_cast<std::size_t>(
      std::count_if(labels.begin(), labels.end(), [](const std::string& l) { return l.starts_with("fold "); }));
  EXPECT_GE(folds, history_part(ui_.app()).history.size());
  EXPECT_EQ(ui_.saved(), before);

  test::run_monkey(ui_, Tab::History, 1812, 300);
  ui_.open_tab(Tab::History);
  ui_.frame();
  EXPECT_EQ(ui_.app().current_tab, Tab::History);
}

}  // namespace
}  // namespace korva
