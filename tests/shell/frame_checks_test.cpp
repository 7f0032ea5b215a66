// The frame checks the walks run after every step, on small hand-made recordings:
// each kind of fault is reported, and what a player does not see as one (a text
// scrolled half out of its list, a label under a panel drawn over it, a window not
// shown yet) is not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/frame_checks.h"

namespace korva::test {
namespace {

constexpr ImGuiID kWindow = 7;
constexpr ImGuiID kPopup = 9;
const ImRect kWide(0, 0, 1000, 1000);

ProbeText text(std::string s, ImRect rect, std::uint32_t order, ImRect clip = kWide, ImGuiID layer = kWindow) {
  ProbeText t;
  t.text = std::move(s);
  t.rect = rect;
  t.clip = clip;
  t.place = ProbePlace{layer, layer, order};
  return t;
}

std::string joined(const std::vector<std::string>& faults) {
  std::string out;
  for (const std::string& f : faults) out += f + "\n";
  return out;
}

TEST(FrameChecks, TextsThatCollideLeaveTheirClipOrLieUnderAFrameLine) {
  struct Case {
    const char* what;
    WidgetProbe probe;
    ScrollViews views;
    std::string expected;  // a piece of the one fault, or empty for none
  };
  std::vector<Case> cases;
  const auto add = [&](const char* what, std::vector<ProbeText> texts, std::string expected, ScrollViews views = {}) {
    Case c{what, {}, std::move(views), std::move(expected)};
    c.probe.texts = std::move(texts);
    cases.push_back(std::move(c));
  };
  add("two names 5 units into each other", {text("CLEAR ICICLE", {0, 0, 80, 13}, 0), text("DARK GLITTER", {75, 0, 150, 13}, 1)},
      "texts collide: \"CLEAR ICICLE\"");
  add("touching within a unit", {text("A", {0, 0, 50, 13}, 0), text("B", {49.5f, 0, 90, 13}, 1)}, "");
  add("one row above the other", {text("A", {0, 0, 50, 13}, 0), text("B", {0, 13, 50, 26}, 1)}, "");
  add("a list over the tab", {text("A", {0, 0, 50, 13}, 0), text("B", {10, 5, 60, 18}, 1, kWide, kPopup)}, "");
  add("white space alone", {text("A", {0, 0, 50, 13}, 0), text("   ", {10, 0, 60, 13}, 1)}, "");
  add("a row running past the card's right edge", {text("Temperate", {650, 635, 712, 650}, 0, {345, 615, 709, 656})},
      "text cut by its clip (right): \"Temperate\"");
  add("a row half scrolled out of a list", {text("Gas", {10, 990, 40, 1005}, 0, {0, 0, 1000, 1000})}, "",
      ScrollViews{{ImRect(0, 0, 1000, 1000)}, {}});
  add("a list that scrolls down only still cuts sideways", {text("Gas", {990, 10, 1030, 25}, 0)},
      "text cut by its clip (right)", ScrollViews{{ImRect(0, 0, 1000, 1000)}, {}});
  {
    ProbeText hidden = text("Sizing", {0, 0, 300, 13}, 0, {0, 0, 4, 7});
    hidden.place.hidden = true;  // a window sizing itself before it shows
    add("a window not shown yet", {hidden}, "");
  }
  for (Case& c : cases) {
    const std::vector<std::string> faults = text_faults(c.probe, c.views);
    if (c.expected.empty()) {
      EXPECT_TRUE(faults.empty()) << c.what << ":\n" << joined(faults);
    } else {
      ASSERT_EQ(faults.size(), 1u) << c.what << ":\n" << joined(faults);
      EXPECT_NE(faults[0].find(c.expected), std::string::npos) << c.what << ": " << faults[0];
    }
  }

  // A label drawn over by a later panel (a map label box over its neighbour) hides
  // the overlap; a panel drawn before both hides nothing.
  WidgetProbe labels;
  labels.texts = {text("Verge Vendor", {290, 543, 349, 555}, 0), text("Essence", {345, 541, 382, 553}, 2)};
  labels.covers = {ProbeCover{ImRect(335, 536, 392, 560), ProbePlace{kWindow, kWindow, 1}}};
  EXPECT_TRUE(text_faults(labels, {}).empty());
  labels.covers[0].place.order = 0;
  labels.texts[0].place.order = 1;
  EXPECT_EQ(text_faults(labels, {}).size(), 1u);

  // A frame's outline across a name wider than its tile, and one around a name.
  WidgetProbe tile;
  tile.texts = {text("LOPARITE", {570, 565, 626, 578}, 0)};
  tile.outlines = {ProbeOutline{ImRect(574, 507, 628, 578), 1.5f, ProbePlace{kWindow, kWindow, 1}}};
  ASSERT_EQ(text_faults(tile, {}).size(), 1u);
  EXPECT_NE(text_faults(tile, {})[0].find("frame line across text: \"LOPARITE\""), std::string::npos);
  tile.outlines[0].rect = ImRect(560, 500, 640, 590);
  EXPECT_TRUE(text_faults(tile, {}).empty());
}

TEST(FrameChecks, PicturesAndControlsUnderAPanelDrawnAfterThem) {
  WidgetProbe probe;
  probe.images = {ProbeImage{"collapse.png", ImRect(422, 480, 458, 516), false, ProbePlace{kWindow, kWindow, 0}}};
  probe.controls = {ProbeControl{ControlKind::Toggle, 1, "fold", ImRect(420, 478, 460, 518), ImRect(420, 478, 460, 518),
                                 ProbePlace{kWindow, kWindow, 1}},
                    ProbeControl{ControlKind::Area, 2, "list", ImRect(0, 0, 900, 900), ImRect(0, 0, 900, 900),
                                 ProbePlace{kWindow, kWindow, 2}}};
  probe.covers = {ProbeCover{ImRect(48, 512, 436, 770), ProbePlace{kWindow, kWindow, 5}}};
  const std::vector<std::string> faults = covered_faults(probe);
  ASSERT_EQ(faults.size(), 2u) << joined(faults);  // the picture and its toggle, not the area beneath
  EXPECT_NE(faults[0].find("picture \"collapse.png\""), std::string::npos);
  EXPECT_NE(faults[1].find("control \"fold\""), std::string::npos);
  // The same panel drawn first, or in a window of its own: nothing is under it.
  probe.covers[0].place.order = 0;
  probe.images[0].place.order = 1;
  probe.controls[0].place.order = 2;
  EXPECT_TRUE(covered_faults(probe).empty());
  probe.covers[0].place = ProbePlace{kPopup, kPopup, 9};
  EXPECT_TRUE(covered_faults(probe).empty());
}

TEST(FrameChecks, ControlsThatMove) {
  const auto probe_with = [](std::vector<std::pair<std::string, ImRect>> controls) {
    WidgetProbe p;
    ImGuiID id = 1;
    for (auto& [label, rect] : controls) p.controls.push_back({ControlKind::Button, id++, label, rect, rect, {}});
    return p;
  };
  const WidgetProbe before = probe_with({{"VELDSPAR", {92, 423, 143, 474}}, {"detail", {92, 200, 300, 260}},
                                          {"CROKITE", {92, 509, 143, 560}}});
  EXPECT_TRUE(moved_controls(before, before).empty());
  // Within half a unit is the same place; a grid 7 units lower is not.
  const WidgetProbe nudged = probe_with({{"VELDSPAR", {92.3f, 423, 143, 474.2f}}, {"detail", {92, 200, 300, 260}},
                                          {"CROKITE", {92, 509, 143, 560}}});
  EXPECT_TRUE(moved_controls(before, nudged).empty());
  const WidgetProbe lower = probe_with({{"VELDSPAR", {92, 430, 143, 481}}, {"detail", {92, 200, 300, 267}},
                                         {"CROKITE", {92, 516, 143, 567}}});
  const std::vector<std::string> moved = moved_controls(before, lower);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_NE(moved[0].find("\"VELDSPAR\" moved from (92.0,423.0)-(143.0,474.0) to (92.0,430.0)-(143.0,481.0)"),
            std::string::npos);
  // Pressing CROKITE judges what lies above or beside it, not itself or what is below.
  const std::vector<std::string> kept = moved_controls(before, lower, above_or_beside(ImRect(92, 509, 143, 560)));
  ASSERT_EQ(kept.size(), 2u);
  for (const std::string& m : kept) EXPECT_EQ(m.find("CROKITE"), std::string::npos) << m;
  EXPECT_TRUE(moved_controls(before, lower, above_or_beside(ImRect(92, 100, 143, 150))).empty());
}

TEST(FrameChecks, PicturesThePackHoldsButWereNotDrawn) {
  const std::set<std::string> pack = {"enemies/gist_throne.png", "ui/materialblock.png", "ships/battleship.png"};
  const PackQuery packed = [&](std::string_view path) { return pack.count(std::string(path)) != 0; };
  WidgetProbe probe;
  probe.pictures = {{"enemies/gist_throne.png", "ships/battleship.png"},  // held, yet the hull drawn
                    {"ui/materialblock.png", ""},                          // held, yet a drawn frame
                    {"ships/battleship.png", "ships/battleship.png"},      // its own
                    {"types/34.png", "ui/noicon.png"},                     // not held: a fallback to list
                    {"planets/Shattered.png", ""}};
  probe.images = {ProbeImage{"ui/materialblock.png", {}, true, {}}, ProbeImage{"factions/nobody.png", {}, true, {}}};
  EXPECT_EQ(joined(picture_faults(probe, packed)),
            "picture \"enemies/gist_throne.png\" is in the pack but \"ships/battleship.png\" was drawn in its place\n"
            "picture \"ui/materialblock.png\" is in the pack but a drawn stand-in was drawn in its place\n"
            "picture \"ui/materialblock.png\" is in the pack but drew the placeholder box\n");
  EXPECT_EQ(joined(unserved_pictures(probe, packed)),
            "factions/nobody.png -> the placeholder box\n"
            "planets/Shattered.png -> a drawn stand-in\n"
            "types/34.png -> ui/noicon.png\n");
}

}  // namespace
}  // namespace korva::test
