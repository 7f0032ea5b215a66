// The editing model behind the program's multi-line fields, without the GUI: the text
// as a list of characters, its rows wrapped at word boundaries to the field's width,
// the cursor and the selection, and undo and redo. The field widget (text_field.h)
// feeds it keys, typed characters and pointer positions and draws what it reports.
// Wrapping only breaks rows for the eye: the text written back is the text edited,
// byte for byte, whatever the width.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

// The characters of a UTF-8 text, and back. Every well-formed sequence becomes its
// scalar value; every other byte b becomes kRawByte + b (a lone surrogate, which no
// well-formed text holds), so any byte string comes back unchanged.
inline constexpr char32_t kRawByte = 0xDC00;
std::u32string decode_edit_text(std::string_view utf8);
std::string encode_edit_text(std::u32string_view chars);

// The advance of one character at the field's font.
using CharAdvance = std::function<float(char32_t)>;

// One display row: the characters [begin, end) drawn on it; the next row starts at
// `next`, past the line feed that ended the row or the spaces it wrapped at.
struct EditRow {
  int begin = 0;
  int end = 0;
  int next = 0;
  bool wrapped = false;  // ended by the width, not by a line feed or the text's end
  friend bool operator==(const EditRow&, const EditRow&) = default;
};

// The rows of `text` at `width`: a line ends at each line feed; a line wider than
// `width` wraps after the last space that still fits (the spaces stay at the end of
// the row, where they take no room), or inside a word that is wider than the row.
// A text that is empty or ends in a line feed ends with an empty row.
std::vector<EditRow> wrap_edit_rows(std::u32string_view text, float width, const CharAdvance& advance);

// What the field's keys do; the Shift variants extend the selection.
enum class EditKey {
  Left,
  Right,
  Up,
  Down,
  WordLeft,
  WordRight,
  LineStart,
  LineEnd,
  TextStart,
  TextEnd,
  PageUp,
  PageDown,
  Delete,
  Backspace,
  WordBackspace,
  WordDelete,
  Undo,
  Redo,
  SelectAll,
};

// Characters the field takes: printable ones, the line feed and the tab. Other control
// characters, the private-use range some platforms send for special keys, and lone
// surrogates are dropped.
bool editable_char(char32_t c);

class TextEdit {
 public:
  TextEdit();
  ~TextEdit();
  TextEdit(const TextEdit&) = delete;
  TextEdit& operator=(const TextEdit&) = delete;

  // Starts over on `utf8`: the cursor at its end, no selection, no undo history.
  void reset(std::string_view utf8);
  const std::u32string& chars() const;
  std::string text() const;
  // Bumped by every change of the text.
  unsigned version() const { return version_; }

  // The width the rows wrap at, the height of a row and the advance of a character.
  void set_layout(float width, float row_height, CharAdvance advance);
  const std::vector<EditRow>& rows() const;
  float row_height() const;
  // The x of the place before character `index` on its row, and that row.
  struct Place {
    int row = 0;
    float x = 0;
  };
  Place place_of(int index) const;
  // The character place nearest to a point (relative to the text's top-left corner).
  int index_at(float x, float y) const;

  // The pointer: a press places the cursor, a drag extends the selection from there,
  // a double press selects the word (or the run of spaces) under it.
  void click(float x, float y);
  void drag(float x, float y);
  void select_word(float x, float y);

  void key(EditKey key, bool shift = false);
  void type(char32_t c);  // characters editable_char refuses are ignored
  void paste(std::string_view utf8);
  // The selected text, and cutting it (false without a selection).
  std::string selected_text() const;
  bool cut();

  int cursor() const;
  // The selection, first place before last; equal when nothing is selected.
  int selection_begin() const;
  int selection_end() const;
  // Rows a page key moves by.
  void set_page_rows(int rows);

  struct Impl;

 private:
  void move_on_row(bool to_end, bool shift);
  void move_rows(int delta, bool shift);
  std::unique_ptr<Impl> impl_;
  unsigned version_ = 0;
};

}  // namespace korva
