// The multi-line field through real frames: its rows wrap inside the frame, the
// pointer places the cursor on the row it points at, the field follows the cursor
// when the rows do not fit, the keys undo and leave, and no character of the
// text is lost by editing it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "support/gui_harness.h"
#include "text/widget_probe.h"
#include "ui/text_field.h"

namespace korva {
namespace {

const ImVec2 kAt(40, 40);
const ImVec2 kSize(120, 50);  // three rows of the body text

class TextArea : public ::testing::Test {
 protected:
  void draw() {
    test::GuiHarness::in_window([&] {
      ImGui::SetCursorScreenPos(kAt);
      if (text_area("##area", text, kSize)) ++edits;
    });
  }
  void frame() {
    probe_.reset();  // the old recording ends before the new one starts
    probe_ = std::make_unique<ProbeRecording>();
    gui_.frame([&] { draw(); });
  }
  void click(ImVec2 at) {
    probe_.reset();
    probe_ = std::make_unique<ProbeRecording>();
    gui_.click(at, [&] { draw(); });
    frame();
  }
  void key(ImGuiKey k, bool ctrl = false) { test::tap_key(k, [&] { frame(); }, ctrl); }
  void type(const char* utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
    frame();
  }
  ImRect box() const { return ImRect(kAt, ImVec2(kAt.x + kSize.x, kAt.y + kSize.y)); }
  // The rows the field drew, top to bottom.
  std::vector<ProbeText> rows() const {
    std::vector<ProbeText> out;
    for (const ProbeText& t : probe_->probe().texts) out.push_back(t);
    return out;
  }
  bool active() const { return ImGui::GetCurrentContext()->ActiveId != 0; }

  std::string text;
  int edits = 0;
  test::GuiHarness gui_;
  std::unique_ptr<ProbeRecording> probe_;
};

TEST_F(TextArea, RowsWrapInsideTheFrameAndThePointerPlacesTheCursorOnItsRow) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta";
  text = words;
  frame();
  frame();
  const std::vector<ProbeText> shown = rows();
  ASSERT_GE(shown.size(), 3u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_GE(shown[i].rect.Min.x, box().Min.x) << shown[i].text;
    EXPECT_LE(shown[i].rect.Max.x, box().Max.x) << shown[i].text;
    if (i > 0) { EXPECT_GE(shown[i].rect.Min.y, shown[i - 1].rect.Max.y - 0.5f); }
  }
  // A press at the start of the second row puts what is typed there.
  const ProbeText second = shown[1];
  click(ImVec2(second.rect.Min.x + 1, second.rect.GetCenter().y));
  ASSERT_TRUE(active());
  type("X");
  const std::size_t at = words.find(second.text);
  EXPECT_EQ(text.substr(at, 1 + second.text.size()), "X" + second.text);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(edits, 1);
}

TEST_F(TextArea, TheFieldFollowsTheCursorPastItsHeight) {
  text = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8";
  frame();
  click(box().GetCenter());
  key(ImGuiKey_End, true);  // the text's end
  type("!");
  EXPECT_EQ(text, "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8!");
  bool last_shown = false;
  for (const ProbeText& row : rows()) {
    if (row.text == "l8!") last_shown = row.rect.Min.y >= box().Min.y && row.rect.Max.y <= box().Max.y;
    EXPECT_NE(row.text, "l1");  // scrolled away
  }
  EXPECT_TRUE(last_shown);
}

// The row the caret stands on is wholly inside the field's frame.
bool caret_row_shown(const std::vector<ProbeText>& shown, std::string_view row_text, const ImRect& box) {
  for (const ProbeText& row : shown)
    if (row.text == row_text) return row.rect.Min.y >= box.Min.y - 0.5f && row.rect.Max.y <= box.Max.y + 0.5f;
  return false;
}

TEST_F(TextArea, TheCaretsRowStaysInViewWhileTypingAndMovingAndNeverJumpsBack) {
  frame();
  click(box().GetCenter());
  // Ten lines typed from empty, Enter between them: each new line shows as it is typed
  // and stays shown while nothing is pressed.
  for (int n = 1; n <= 10; ++n) {
    if (n > 1) key(ImGuiKey_Enter);
    const std::string line = "L" + std::to_string(n);
    type(line.c_str());
    EXPECT_TRUE(caret_row_shown(rows(), line, box())) << "after typing " << line;
    frame();
    frame();
    EXPECT_TRUE(caret_row_shown(rows(), line, box())) << "two frames after typing " << line;
  }
  ASSERT_EQ(text, "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9\nL10");
  struct Step {
    const char* what;
    ImGuiKey key;
    bool ctrl;
    const char* row;  // the caret's row afterwards
  } steps[] = {
      {"Ctrl+Home", ImGuiKey_Home, true, "L1"},     {"Page Down", ImGuiKey_PageDown, false, "L4"},
      {"Page Down", ImGuiKey_PageDown, false, "L7"}, {"Down", ImGuiKey_DownArrow, false, "L8"},
      {"Page Up", ImGuiKey_PageUp, false, "L5"},    {"Ctrl+End", ImGuiKey_End, true, "L10"},
      {"Up", ImGuiKey_UpArrow, false, "L9"},        {"Ctrl+Home", ImGuiKey_Home, true, "L1"},
      {"End", ImGuiKey_End, false, "L1"},
  };
  for (const Step& s : steps) {
    key(s.key, s.ctrl);
    frame();
    EXPECT_TRUE(caret_row_shown(rows(), s.row, box())) << s.what << " to " << s.row;
  }
  // A paste of several lines at the top, then its undo: the caret's row each time.
  ImGui::SetClipboardText("p1\np2\np3\np4\np5\n");
  key(ImGuiKey_Home, true);
  key(ImGuiKey_V, true);
  frame();
  EXPECT_TRUE(caret_row_shown(rows(), "L1", box()));
  key(ImGuiKey_End, true);
  key(ImGuiKey_Z, true);
  frame();
  EXPECT_TRUE(caret_row_shown(rows(), "L1", box())) << "undo of the paste";
}

TEST_F(TextArea, EditingKeepsEveryCharacterUndoAndEveryWayOfLeaving) {
  const std::string original = "\xF0\x9F\x9A\x80 launch a\xFF";  // a character past 16 bits, a byte that is no UTF-8
  text = original;
  frame();
  click(box().GetCenter());
  key(ImGuiKey_End, true);
  type("!");
  EXPECT_EQ(text, original + "!");
  key(ImGuiKey_Z, true);
  EXPECT_EQ(text, original);
  key(ImGuiKey_Y, true);
  EXPECT_EQ(text, original + "!");

  // Escape leaves the field and keeps what was typed.
  type(" more");
  key(ImGuiKey_Escape);
  EXPECT_EQ(text, original + "! more");
  EXPECT_FALSE(active());
  type("ignored");
  EXPECT_EQ(text, original + "! more");
  key(ImGuiKey_Z, true);  // nothing to undo outside the field
  EXPECT_EQ(text, original + "! more");

  // Ctrl+Enter leaves and keeps what was typed; Enter alone starts a new line.
  click(box().GetCenter());
  key(ImGuiKey_End, true);
  key(ImGuiKey_Enter);
  type("next");
  key(ImGuiKey_Enter, true);
  EXPECT_FALSE(active());
  EXPECT_EQ(text, original + "! more\nnext");

  // The owner changes the text while it is not being edited: the field shows it.
  text = "reset";
  frame();
  ASSERT_FALSE(rows().empty());
  EXPECT_EQ(rows()[0].text, "reset");
}

}  // namespace
}  // namespace korva
