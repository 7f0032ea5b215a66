// Leaving a field while it is edited, for the one-line and the multi-line field: a
// press on another control (drawn before the field or after it) is that control's
// click at once, and every way of leaving keeps what was typed.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "support/gui_harness.h"
#include "ui/text_field.h"

namespace korva {
namespace {

const ImVec2 kButtonSize(80, 20);
const ImVec2 kFieldSize(200, 50);

enum class Field { OneLine, MultiLine };

// A button above the field, the field, a button below it.
struct Form {
  std::string text = "note";
  int above = 0;
  int below = 0;
  ImRect field;
  ImRect below_button;
  void draw(Field kind) {
    test::GuiHarness::in_window([&] {
      ImGui::SetCursorScreenPos(ImVec2(40, 40));
      if (ImGui::Button("above", kButtonSize)) ++above;
      if (kind == Field::OneLine) {
        text_field("##one", text, "hint", ImVec2(kFieldSize.x, 24));
      } else {
        text_area("##many", text, kFieldSize);
      }
      field = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      if (ImGui::Button("below", kButtonSize)) ++below;
      below_button = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    });
  }
};

class FieldLeaving : public ::testing::TestWithParam<Field> {
 protected:
  void frame() { gui_.frame([&] { form_.draw(GetParam()); }); }
  void click(ImVec2 at) {
    gui_.click(at, [&] { form_.draw(GetParam()); });
    frame();
  }
  void key(ImGuiKey k, bool ctrl = false) { test::tap_key(k, [&] { frame(); }, ctrl); }
  // Into the field at its end, typing " typed".
  void edit() {
    frame();
    click(ImVec2(form_.field.Max.x - 4, form_.field.GetCenter().y));
    ASSERT_TRUE(editing());
    key(ImGuiKey_End, true);
    ImGui::GetIO().AddInputCharactersUTF8(" typed");
    frame();
    ASSERT_EQ(form_.text, "note typed");
  }
  bool editing() const { return ImGui::GetCurrentContext()->ActiveId != 0; }
  static ImVec2 above_centre() { return ImVec2(40 + kButtonSize.x / 2, 40 + kButtonSize.y / 2); }

  Form form_;
  test::GuiHarness gui_;
};

TEST_P(FieldLeaving, OnePressOnAControlBeforeOrAfterTheFieldIsItsClickAndKeepsTheText) {
  edit();
  click(above_centre());
  EXPECT_EQ(form_.above, 1) << "the button drawn before the field";
  EXPECT_EQ(form_.text, "note typed");
  EXPECT_FALSE(editing());

  form_.text = "note";
  edit();
  click(form_.below_button.GetCenter());
  EXPECT_EQ(form_.below, 1) << "the button drawn after the field";
  EXPECT_EQ(form_.text, "note typed");
  EXPECT_FALSE(editing());
  EXPECT_EQ(form_.above, 1);
}

TEST_P(FieldLeaving, EveryKeyThatLeavesKeepsTheText) {
  // Tab takes a one-line field on to the next field: here the only one, itself.
  const bool tab_leaves = GetParam() == Field::MultiLine;
  struct Way {
    const char* what;
    ImGuiKey key;
    bool ctrl;
    bool leaves;
  } ways[] = {{"Escape", ImGuiKey_Escape, false, true},
              {"Tab", ImGuiKey_Tab, false, tab_leaves},
              {"Ctrl+Enter", ImGuiKey_Enter, true, true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    form_.text = "note";
    edit();
    key(way.key, way.ctrl);
    EXPECT_EQ(form_.text, "note typed");
    EXPECT_EQ(editing(), !way.leaves);
    if (editing()) {
      key(way.key == ImGuiKey_Tab ? ImGuiKey_Escape : way.key);
      continue;
    }
    ImGui::GetIO().AddInputCharactersUTF8("x");  // typed after leaving goes nowhere
    frame();
    EXPECT_EQ(form_.text, "note typed");
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldLeaving, ::testing::Values(Field::OneLine, Field::MultiLine),
                         [](const auto& info) { return info.param == Field::OneLine ? "OneLine" : "MultiLine"; });

}  // namespace
}  // namespace korva
