// An open combo list driven as a user drives it: a press outside the list closes it
// and is also the press it was aimed at (a tab, another box, POWER), Escape closes
// it, the list opens at its chosen entry and a cut entry shows its whole name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "database/type_records.h"
#include "shell/window_commands.h"
#include "shell/window_frame.h"
#include "support/tab_walk_fixture.h"
#include "support/ui_harness.h"
#include "views/industry/industry_logic.h"
#include "views/industry/industry_state.h"

namespace korva {
namespace {

using OpenListWalk = test::TabWalk<Tab::Industry>;

std::vector<std::string> entries(const WidgetProbe& probe) {
  std::vector<std::string> out;
  for (const ProbeControl& c : probe.controls)
    if (c.kind == ControlKind::ComboItem) out.push_back(c.label);
  return out;
}

// The filter row's boxes showing "-", left to right: CLASS, TYPE, SUBTYPE.
ProbeControl dash_box(const WidgetProbe& probe, std::size_t nth) {
  std::vector<ProbeControl> boxes;
  for (const ProbeControl& c : probe.controls)
    if (c.kind == ControlKind::Combo && c.label == "-") boxes.push_back(c);
  std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.rect.Min.x < b.rect.Min.x; });
  return nth < boxes.size() ? boxes[nth] : ProbeControl{};
}

// The CLASS box with its list open.
void open_class_list(test::UiHarness& ui) {
  ASSERT_TRUE(ui.press(ControlKind::Combo, "-"));
  ASSERT_NE(ui.probe().find_control(ControlKind::ComboItem, "Ships"), nullptr);
}

TEST_F(OpenListWalk, APressOutsideTheListIsAlsoThePressItWasAimedAt) {
  App& app = ui.app();
  ASSERT_TRUE(industry_part(app).selected_item);
  // On another box (SUBTYPE, beside the list): its list opens with that one press.
  open_class_list(ui);
  ASSERT_TRUE(ui.press_control(dash_box(ui.probe(), 2)));
  EXPECT_EQ(ui.probe().find_control(ControlKind::ComboItem, "Ships"), nullptr);
  const std::vector<std::string> subtypes = industry_subtype_choices(industry_part(app).industry, {});
  ASSERT_FALSE(subtypes.empty());
  EXPECT_NE(ui.probe().find_control(ControlKind::ComboItem, subtypes.front()), nullptr);

  // Escape closes it, and nothing is chosen.
  const auto selected = industry_part(app).selected_item;
  ui.key(ImGuiKey_Escape);
  ui.frame();
  EXPECT_TRUE(entries(ui.probe()).empty());
  EXPECT_EQ(industry_part(app).selected_item, selected);

  // A press on its own box closes it and does not open it again.
  open_class_list(ui);
  ASSERT_TRUE(ui.press_control(dash_box(ui.probe(), 0)));
  EXPECT_TRUE(entries(ui.probe()).empty());
  // The next press opens it as always.
  open_class_list(ui);

  // On a tab: the tab opens.
  ASSERT_TRUE(ui.press(ControlKind::Button, "MINING"));
  EXPECT_EQ(app.current_tab, Tab::Mining);
  EXPECT_TRUE(entries(ui.probe()).empty());
  expect_store_untouched();

  // On POWER: the window closes.
  ui.open_tab(Tab::Industry);
  open_class_list(ui);
  ui.window().log.clear();
  ASSERT_TRUE(ui.press(ControlKind::Button, "POWER"));
  ASSERT_FALSE(ui.window().log.empty());
  EXPECT_EQ(ui.window().log.back(), WindowCommandKind::Close);
}

TEST_F(OpenListWalk, TheListOpensAtItsChosenEntryAndACutEntryShowsItsName) {
  App& app = ui.app();
  industry_part(app).industry_class = "Structure Rigs";
  ui.frame(2);
  ASSERT_GT(industry_part(app).matches.size(), 100u);
  // The last entry: far below the list's first page.
  const std::size_t last = industry_part(app).matches.back();
  industry_part(app).selected_item = last;
  ui.frame();
  ASSERT_TRUE(ui.press(ControlKind::Combo, industry_face_label(app, last)));
  const ProbeControl* chosen = ui.probe().find_control(ControlKind::ComboItem, industry_part(app).match_rows.back());
  ASSERT_NE(chosen, nullptr);
  EXPECT_GT(chosen->visible.GetArea(), 0.0f) << "the chosen entry is scrolled out of view";
  const ProbeControl* first = ui.probe().find_control(ControlKind::ComboItem, industry_part(app).match_rows.front());
  EXPECT_TRUE(first == nullptr || first->visible.GetArea() == 0.0f);

  // Hovering a cut entry in view shows the whole name.
  const ProbeControl* cut = nullptr;
  for (const ProbeControl& c : ui.probe().controls)
    if (c.kind == ControlKind::ComboItem && c.visible.GetArea() > 0 && c.label.find("..") != std::string::npos) cut = &c;
  ASSERT_NE(cut, nullptr);
  const auto row = std::find(industry_part(app).match_rows.begin(), industry_part(app).match_rows.end(), cut->label);
  ASSERT_NE(row, industry_part(app).match_rows.end());
  const std::size_t item = industry_part(app).matches[static_cast<std::size_t>(row - industry_part(app).match_rows.begin())];
  const std::string name(lookup_type_name(app.types, industry_part(app).industry.items[item].product_id));
  ui.hover(cut->visible.GetCenter());
  ui.frame();
  bool shown = false;
  for (const ProbeCard& card : ui.probe().cards) shown = shown || card.text == name;
  EXPECT_TRUE(shown) << name;
}

}  // namespace
}  // namespace korva
