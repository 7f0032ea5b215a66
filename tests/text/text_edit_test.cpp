// The multi-line fields' editing model without the GUI: any byte string comes back
// unchanged, rows wrap at word boundaries without touching the text, and the keys,
// the pointer and undo work on the wrapped rows.
#include "text/text_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korva {
namespace {

// Every character 10 units wide, rows 10 units tall: a 50-unit field holds 5.
constexpr float kWidth = 50;
float ten(char32_t) { return 10; }

std::vector<EditRow> rows_of(std::u32string_view text, float width = kWidth) { return wrap_edit_rows(text, width, ten); }

TEST(EditText, AnyBytesComeBackUnchanged) {
  const std::string cases[] = {
      "",
      "plain",
      "\xC3\x86r\xC3\xB8 \xE6\x9D\xB1\xE4\xBA\xAC",  // Ærø 東京
      "\xF0\x9F\x9A\x80 rocket",                     // beyond the 16-bit range
      "a\xFF" "b",                                   // a byte that is no UTF-8
      "\xC0\x80",                                    // an overlong zero
      "\xED\xA0\x80",                                // an encoded surrogate
      "\xE6\x9D",                                    // a sequence cut short
      "\xF5\x80\x80\x80",                            // past U+10FFFF
      "line\r\nnext\n",
  };
  for (const std::string& bytes : cases) {
    const std::u32string chars = decode_edit_text(bytes);
    EXPECT_EQ(encode_edit_text(chars), bytes) << bytes;
  }
  EXPECT_EQ(decode_edit_text("\xF0\x9F\x9A\x80"), std::u32string(1, U'\U0001F680'));
  EXPECT_EQ(decode_edit_text("a\xFF"), (std::u32string{U'a', kRawByte + 0xFF}));
  EXPECT_EQ(decode_edit_text("\xE6\x9D").size(), 2u);  // each byte of the cut sequence kept on its own
}

TEST(EditRows, WrapAtSpacesThenInsideLongWords) {
  struct Case {
    const char* what;
    std::u32string text;
    std::vector<EditRow> rows;
  };
  const Case cases[] = {
      {"empty", U"", {{0, 0, 0, false}}},
      {"fits", U"abc", {{0, 3, 3, false}}},
      {"exactly the width", U"abcde", {{0, 5, 5, false}}},
      {"a closing line feed ends with an empty row", U"abc\n", {{0, 3, 4, false}, {4, 4, 4, false}}},
      {"blank line", U"a\n\nb", {{0, 1, 2, false}, {2, 2, 3, false}, {3, 4, 4, false}}},
      {"wraps at the space", U"hello world", {{0, 5, 6, true}, {6, 11, 11, false}}},
      {"the spaces stay on the row", U"hello   world", {{0, 5, 8, true}, {8, 13, 13, false}}},
      {"at the last space that fits", U"ab cd ef", {{0, 5, 6, true}, {6, 8, 8, false}}},
      {"a long word breaks inside", U"abcdefghijkl", {{0, 5, 5, true}, {5, 10, 10, true}, {10, 12, 12, false}}},
      {"leading spaces are no place to wrap", U"  abcdef", {{0, 5, 5, true}, {5, 8, 8, false}}},
      {"trailing spaces hang", U"abcde   ", {{0, 8, 8, false}}},
  };
  for (const Case& c : cases) {
    const std::vector<EditRow> rows = rows_of(c.text);
    EXPECT_EQ(rows, c.rows) << c.what;
    // The rows cover the text without gaps, so no character is lost or doubled.
    ASSERT_FALSE(rows.empty()) << c.what;
    EXPECT_EQ(rows.front().begin, 0) << c.what;
    EXPECT_EQ(rows.back().next, static_cast<int>(c.text.size())) << c.what;
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].begin, rows[i - 1].next) << c.what;
  }
  // A field too narrow for one character still takes one per row.
  EXPECT_EQ(rows_of(U"ab", 0).size(), 2u);
}

class EditModel : public ::testing::Test {
 protected:
  void start(std::string_view text) {
    edit.reset(text);
    edit.set_layout(kWidth, 10, ten);
    edit.set_page_rows(2);
  }
  void type(std::u32string_view chars) {
    for (char32_t c : chars) edit.type(c);
  }
  TextEdit edit;
};

TEST_F(EditModel, KeysFollowTheWrappedRowsAndTheTextKeepsItsOwnBreaks) {
  start("hello world again");  // rows: "hello" "world" "again"
  ASSERT_EQ(edit.rows().size(), 3u);
  EXPECT_EQ(edit.cursor(), 17);
  edit.key(EditKey::LineStart);
  EXPECT_EQ(edit.cursor(), 12);
  edit.key(EditKey::Up);
  EXPECT_EQ(edit.cursor(), 6);
  edit.key(EditKey::LineEnd);  // the row's end, before the space it wrapped at
  EXPECT_EQ(edit.cursor(), 11);
  EXPECT_EQ(edit.place_of(edit.cursor()).row, 1);
  edit.key(EditKey::Right);  // over the space: the next row's start
  EXPECT_EQ(edit.place_of(edit.cursor()).row, 2);
  EXPECT_FLOAT_EQ(edit.place_of(edit.cursor()).x, 0);
  edit.key(EditKey::Up);
  edit.key(EditKey::Up);
  EXPECT_EQ(edit.cursor(), 0);
  edit.key(EditKey::PageDown);
  EXPECT_EQ(edit.place_of(edit.cursor()).row, 2);

  // Typing re-wraps the rows; the text never gains a line feed.
  edit.key(EditKey::TextStart);
  type(U"big ");
  EXPECT_EQ(edit.text(), "big hello world again");
  EXPECT_EQ(edit.rows().size(), 4u);
  edit.key(EditKey::TextEnd);
  type(U"\nnew");
  EXPECT_EQ(edit.text(), "big hello world again\nnew");

  // Down keeps the column it started in; a shorter row stops at its end.
  start("abcde fg hijkl");  // rows: "abcde" "fg" "hijkl"
  edit.key(EditKey::TextStart);
  for (int i = 0; i < 4; ++i) edit.key(EditKey::Right);
  edit.key(EditKey::Down);
  EXPECT_EQ(edit.cursor(), 8);
  edit.key(EditKey::Down);
  EXPECT_EQ(edit.cursor(), 13);
  edit.key(EditKey::Down);  // the last row: it stays
  EXPECT_EQ(edit.cursor(), 13);
  edit.key(EditKey::Up, true);
  EXPECT_EQ(edit.selected_text(), " hijk");
}

TEST_F(EditModel, PointerPlacesTheCursorOnTheRowItPoints) {
  start("hello world");
  EXPECT_EQ(edit.index_at(14, 5), 1);  // nearer the second character's start
  EXPECT_EQ(edit.index_at(16, 5), 2);
  EXPECT_EQ(edit.index_at(400, 5), 5);   // past the end of a wrapped row: before its space
  EXPECT_EQ(edit.index_at(400, 15), 11);
  EXPECT_EQ(edit.index_at(-20, -20), 0);
  EXPECT_EQ(edit.index_at(2, 900), 6);   // below the text: its last row
  edit.click(12, 5);
  edit.drag(32, 15);
  EXPECT_EQ(edit.selected_text(), "ello wor");
  edit.select_word(32, 15);
  EXPECT_EQ(edit.selected_text(), "world");
  edit.select_word(52, 5);  // the space the first row wrapped at
  EXPECT_EQ(edit.selected_text(), "hello");
}

TEST_F(EditModel, UndoRedoSelectionCutAndPaste) {
  start("one two");
  type(U" three");
  EXPECT_EQ(edit.text(), "one two three");
  for (int i = 0; i < 6; ++i) edit.key(EditKey::Undo);  // one step per typed character
  EXPECT_EQ(edit.text(), "one two");
  edit.key(EditKey::Undo);  // nothing before the start
  EXPECT_EQ(edit.text(), "one two");
  for (int i = 0; i < 6; ++i) edit.key(EditKey::Redo);
  EXPECT_EQ(edit.text(), "one two three");
  edit.key(EditKey::WordBackspace);
  EXPECT_EQ(edit.text(), "one two ");
  edit.key(EditKey::SelectAll);
  EXPECT_EQ(edit.selected_text(), "one two ");
  EXPECT_TRUE(edit.cut());
  EXPECT_EQ(edit.text(), "");
  EXPECT_FALSE(edit.cut());
  edit.paste("a\r\nb\tc\x01\xEE\x80\x80 d");  // carriage return, a control and a private-use character dropped
  EXPECT_EQ(edit.text(), "a\nb\tc d");
  edit.key(EditKey::Undo);
  EXPECT_EQ(edit.text(), "");
  edit.key(EditKey::Undo);
  EXPECT_EQ(edit.text(), "one two ");
  edit.key(EditKey::Left, true);
  edit.key(EditKey::Left, true);
  EXPECT_EQ(edit.selected_text(), "o ");
  type(U"X");
  EXPECT_EQ(edit.text(), "one twX");
}

TEST_F(EditModel, BytesThatAreNoUtf8AndCharactersBeyond16BitsSurviveEditing) {
  start("\xF0\x9F\x9A\x80 a\xFF" "b");
  type(U"c");
  edit.key(EditKey::TextStart);
  edit.key(EditKey::Right);  // over the whole rocket, one character
  type(U"!");
  EXPECT_EQ(edit.text(), "\xF0\x9F\x9A\x80! a\xFF" "bc");
  // A fresh start forgets the undo steps of the text before.
  start("new");
  edit.key(EditKey::Undo);
  EXPECT_EQ(edit.text(), "new");
  // Characters the field refuses change nothing.
  const unsigned version = edit.version();
  for (char32_t c : {char32_t{0x01}, char32_t{0x7F}, char32_t{0xD800}, char32_t{0xE000}}) edit.type(c);
  EXPECT_EQ(edit.version(), version);
}

}  // namespace
}  // namespace korva
