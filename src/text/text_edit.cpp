/*
 * Edits wrapped, multi-line text with the stb_textedit core, one char32_t per character. UTF-8 is
 * decoded on the way in and encoded on the way out, and bytes that are not valid UTF-8 travel as
 * codes of their own so they come back unchanged. EditString joins the two halves: the core edits
 * its text, and its rows are wrapped again on the first request after a change. Moves by character
 * or word, deletions, and undo go to the core, while moves along and between rows are worked out
 * here from those rows. Until set_layout gives a width and advances, every advance is 0 and only
 * line feeds start a row.
 */
#include "text/text_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>  // IM_ASSERT for the editing core below

#include "json/unicode_text.h"
#include "json/utf8.h"
#include "text/text_scan.h"

namespace korva {

// The string the editing core works on: the characters, and the layout it asks for
// rows. The rows are made again after every change.
struct EditString {
  std::u32string text;
  float width = 0;
  float row_height = 1;
  CharAdvance advance;
  // Filled by const readers through layout(). A reference into it holds only until the text or the
  // layout next changes.
  mutable std::vector<EditRow> rows;
  mutable bool rows_stale = true;
  // The owner's change counter. It counts changes of the text, not of the width or the font.
  unsigned* version = nullptr;

  const std::vector<EditRow>& layout() const {
    if (rows_stale) {
      rows = wrap_edit_rows(text, width, advance);
      rows_stale = false;
    }
    return rows;
  }
  // The row holding place `index`: the one it starts or lies inside; the text's end
  // belongs to the last row.
  std::size_t row_of(int index) const {
    const std::vector<EditRow>& r = layout();
    // Finds the first row that begins after index; the one before it holds the place. With rows
    // beginning at 0, 6 and 12, index 6 and index 11 both give row 1.
    const auto after = std::upper_bound(r.begin(), r.end(), index, [](int i, const EditRow& row) { return i < row.begin; });
    return after == r.begin() ? 0 : static_cast<std::size_t>(after - r.begin() - 1);
  }
  float advance_of(char32_t c) const { return advance ? advance(c) : 0.0f; }
  // Has to follow every change of text, or layout() would go on returning rows whose indices
  // belong to the old text.
  void changed() {
    rows_stale = true;
    if (version) ++*version;
  }
};

namespace stb {

#define STB_TEXTEDIT_CHARTYPE char32_t
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_STRING EditString
#define STB_TEXTEDIT_memmove std::memmove
#define STB_TEXTEDIT_GETWIDTH_NEWLINE (-1.0f)
#define STB_TEXTEDIT_NEWLINE U'\n'
#define STB_TEXTEDIT_STRINGLEN(s) static_cast<int>((s)->text.size())
#define STB_TEXTEDIT_GETCHAR(s, i) ((s)->text[static_cast<std::size_t>(i)])
// Defining this also switches on the core's own word moves, which the WordLeft and WordRight keys
// use.
#define STB_TEXTEDIT_IS_SPACE(c) is_white_space(static_cast<char32_t>(c))
#define STB_TEXTEDIT_LAYOUTROW(r, s, n) layout_row(r, s, n)
#define STB_TEXTEDIT_GETWIDTH(s, n, i) char_width(s, n, i)
#define STB_TEXTEDIT_DELETECHARS(s, i, n) delete_chars(s, i, n)
#define STB_TEXTEDIT_INSERTCHARS(s, i, c, n) insert_chars(s, i, c, n)

// Keys above every character value; Shift is a flag on them.
#define STB_TEXTEDIT_K_LEFT 0x200000
#define STB_TEXTEDIT_K_RIGHT 0x200001
#define STB_TEXTEDIT_K_UP 0x200002
#define STB_TEXTEDIT_K_DOWN 0x200003
#define STB_TEXTEDIT_K_LINESTART 0x200004
#define STB_TEXTEDIT_K_LINEEND 0x200005
#define STB_TEXTEDIT_K_TEXTSTART 0x200006
#define STB_TEXTEDIT_K_TEXTEND 0x200007
#define STB_TEXTEDIT_K_DELETE 0x200008
#define STB_TEXTEDIT_K_BACKSPACE 0x200009
#define STB_TEXTEDIT_K_UNDO 0x20000A
#define STB_TEXTEDIT_K_REDO 0x20000B
#define STB_TEXTEDIT_K_WORDLEFT 0x20000C
#define STB_TEXTEDIT_K_WORDRIGHT 0x20000D
#define STB_TEXTEDIT_K_PGUP 0x20000E
#define STB_TEXTEDIT_K_PGDOWN 0x20000F
#define STB_TEXTEDIT_K_SHIFT 0x400000
// Unicode ends at 0x10FFFF, so a code from 0x200000 on cannot be a typed character. The -1 keeps
// the core from inserting it as text.
#define STB_TEXTEDIT_KEYTOTEXT(k) ((k) >= 0x200000 ? -1 : (k))

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wimplicit-fallthrough"
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
// First the state and row types, then the layout the core calls, then the core.
#include <imstb_textedit.h>

void layout_row(StbTexteditRow* r, const EditString* s, int n);
float char_width(const EditString* s, int n, int i);
void delete_chars(EditString* s, int i, int n);
bool insert_chars(EditString* s, int i, const char32_t* c, int n);

#define STB_TEXTEDIT_IMPLEMENTATION
#include <imstb_textedit.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Describes the row that starts at n. The core walks down the text by adding num_chars to n until
// it reaches the row it wants.
void layout_row(StbTexteditRow* r, const EditString* s, int n) {
  const EditRow& row = s->layout()[s->row_of(n)];
  float width = 0;
  for (int i = row.begin; i < row.end; ++i) width += s->advance_of(s->text[static_cast<std::size_t>(i)]);
  r->x0 = 0;
  r->x1 = width;
  r->baseline_y_delta = s->row_height;
  r->ymin = 0;
  r->ymax = s->row_height;
  // Counts up to the next row's start, taking in the line feed or the spaces wrapped at. For
  // "hello" and a line feed the row ends at 5, but the count is 6.
  r->num_chars = row.next - n;
}

// A line feed and the spaces a row wrapped at take no room: the cursor stops before
// them when it moves up or down.
float char_width(const EditString* s, int n, int i) {
  const EditRow& row = s->layout()[s->row_of(n)];
  if (n + i >= row.end) return STB_TEXTEDIT_GETWIDTH_NEWLINE;
  return s->advance_of(s->text[static_cast<std::size_t>(n + i)]);
}

void delete_chars(EditString* s, int i, int n) {
  s->text.erase(static_cast<std::size_t>(i), static_cast<std::size_t>(n));
  s->changed();
}

bool insert_chars(EditString* s, int i, const char32_t* c, int n) {
  s->text.insert(static_cast<std::size_t>(i), c, static_cast<std::size_t>(n));
  s->changed();
  // The core moves the cursor and records the undo step only when this is true.
  return true;
}

}  // namespace stb

// The state holds indices into the string, so replacing the text as a whole must reset both, as
// reset() does.
struct TextEdit::Impl {
  EditString string;
  stb::STB_TexteditState state;
};

namespace {

bool raw_byte(char32_t c) { return c >= kRawByte && c <= kRawByte + 0xFF; }

// A line feed is left out because it ends a row by itself and must not be swallowed by a run of
// spaces.
bool is_space(char32_t c) { return c != U'\n' && is_white_space(c); }

}  // namespace

// Reads valid sequences as characters and turns each byte that starts none into kRawByte plus its
// value, so 0xFF becomes kRawByte + 0xFF. encode_edit_text reverses this byte for byte.
std::u32string decode_edit_text(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8_sequence_length(utf8, i) == 0) {
      out += static_cast<char32_t>(kRawByte + static_cast<unsigned char>(utf8[i]));
      ++i;
    } else {
      out += next_scalar(utf8, i);
    }
  }
  return out;
}

std::string encode_edit_text(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    if (raw_byte(c)) {
      out += static_cast<char>(c - kRawByte);
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

// Fills rows greedily and returns at least one, even for an empty text, which index_at and row_of
// count on. A row shows [begin, end) and the next one starts at next; the gap between them is the
// line feed or the spaces wrapped at. With advances of 1 and a width of 4, "ab cd" overflows at
// "d" and goes back to the space: {0, 2, 3, true}, then {3, 5, 5, false}.
std::vector<EditRow> wrap_edit_rows(std::u32string_view text, float width, const CharAdvance& advance) {
  std::vector<EditRow> rows;
  const int n = static_cast<int>(text.size());
  auto at = [&](int i) { return text[static_cast<std::size_t>(i)]; };
  auto adv = [&](int i) { return advance ? advance(at(i)) : 0.0f; };
  int begin = 0;
  for (;;) {
    float x = 0;
    int break_end = -1;   // the content before the last run of spaces ends here
    int break_next = -1;  // and the next row would start after the run
    int i = begin;
    EditRow row;
    for (;;) {
      if (i == n) {
        row = EditRow{begin, n, n, false};
        break;
      }
      if (at(i) == U'\n') {
        row = EditRow{begin, i, i + 1, false};
        break;
      }
      if (is_space(at(i))) {
        const int run = i;
        while (i < n && is_space(at(i))) x += adv(i++);
        // Spaces that open a row offer no break, since breaking there would leave a row that shows
        // nothing. They add to x without a width test, so spaces at the end hang over the edge.
        if (run > begin) {
          break_end = run;
          break_next = i;
        }
        continue;
      }
      const float w = adv(i);
      // The test i > begin leaves at least one character on each row. Without it, a width smaller
      // than one character would keep the loop from advancing.
      if (x + w > width && i > begin) {
        // A word wider than the row has no break before it and is cut right before character i,
        // with nothing skipped.
        row = break_end > begin ? EditRow{begin, break_end, break_next, true} : EditRow{begin, i, i, true};
        break;
      }
      x += w;
      ++i;
    }
    rows.push_back(row);
    // A wrapped row has its next before n, so end < n here means that a line feed closes the text.
    // "ab" and a line feed give {0, 2, 3} and the empty row {3, 3, 3}, where the cursor can stand.
    if (row.next >= n) {
      if (row.end < n) rows.push_back(EditRow{n, n, n, false});  // after a closing line feed
      break;
    }
    begin = row.next;
  }
  return rows;
}

// Decides what typing and pasting may insert: of the control characters only line feed and tab,
// and no surrogates or private use characters from the basic plane.
bool editable_char(char32_t c) {
  if (c == U'\n' || c == U'\t') return true;
  if (c < 0x20 || c == 0x7F) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xE000 && c <= 0xF8FF) return false;
  return c <= 0x10FFFF;
}

TextEdit::TextEdit() : impl_(std::make_unique<Impl>()) {
  // The string points at this object's own counter, so a TextEdit must stay at its address.
  impl_->string.version = &version_;
  // The 0 asks for multi-line editing; a single-line state would refuse line feeds.
  stb::stb_textedit_initialize_state(&impl_->state, 0);
}

TextEdit::~TextEdit() = default;

void TextEdit::reset(std::string_view utf8) {
  impl_->string.text = decode_edit_text(utf8);
  impl_->string.changed();
  // Initializing the state clears the page size along with the undo history, so the page size is
  // carried over by hand.
  const int rows = impl_->state.row_count_per_page;
  stb::stb_textedit_initialize_state(&impl_->state, 0);
  impl_->state.row_count_per_page = rows;
  impl_->state.cursor = static_cast<int>(impl_->string.text.size());
  impl_->state.select_start = impl_->state.select_end = impl_->state.cursor;
}

const std::u32string& TextEdit::chars() const { return impl_->string.text; }
std::string TextEdit::text() const { return encode_edit_text(impl_->string.text); }

void TextEdit::set_layout(float width, float row_height, CharAdvance advance) {
  EditString& s = impl_->string;
  s.width = width;
  // index_at divides by the row height, so zero and negative values are replaced by 1.
  s.row_height = row_height > 0 ? row_height : 1;
  s.advance = std::move(advance);
  // Set directly, not through changed(): a new width wraps the same text and must not raise the
  // version.
  s.rows_stale = true;
}

const std::vector<EditRow>& TextEdit::rows() const { return impl_->string.layout(); }
float TextEdit::row_height() const { return impl_->string.row_height; }

TextEdit::Place TextEdit::place_of(int index) const {
  const EditString& s = impl_->string;
  const std::size_t r = s.row_of(index);
  const EditRow& row = s.layout()[r];
  float x = 0;
  // An index among the spaces wrapped at lies past row.end and is shown at the row's visible end.
  const int last = std::min(index, row.end);
  for (int i = row.begin; i < last; ++i) x += s.advance_of(s.text[static_cast<std::size_t>(i)]);
  return Place{static_cast<int>(r), x};
}

int TextEdit::index_at(float x, float y) const {
  const EditString& s = impl_->string;
  const std::vector<EditRow>& rows = s.layout();
  // A point above the text counts as on the first row, one below it as on the last.
  const int r = std::clamp(static_cast<int>(std::floor(y / s.row_height)), 0, static_cast<int>(rows.size()) - 1);
  const EditRow& row = rows[static_cast<std::size_t>(r)];
  float at = 0;
  for (int i = row.begin; i < row.end; ++i) {
    const float w = s.advance_of(s.text[static_cast<std::size_t>(i)]);
    // Goes to the nearer side of a character. With advances of 10, x = 14 gives index 1 and x = 16
    // gives index 2.
    if (x < at + w * 0.5f) return i;
    at += w;
  }
  return row.end;
}

void TextEdit::click(float x, float y) {
  stb::STB_TexteditState& st = impl_->state;
  st.cursor = st.select_start = st.select_end = index_at(x, y);
  // Forgets the column kept by move_rows, so the next Up or Down starts from the clicked place.
  st.has_preferred_x = 0;
}

void TextEdit::drag(float x, float y) {
  stb::STB_TexteditState& st = impl_->state;
  // The first drag after a click anchors the selection at the cursor; later ones move only its
  // other end.
  if (st.select_start == st.select_end) st.select_start = st.cursor;
  st.cursor = st.select_end = index_at(x, y);
}

void TextEdit::select_word(float x, float y) {
  const std::u32string& t = impl_->string.text;
  const int n = static_cast<int>(t.size());
  int at = index_at(x, y);
  // Past the end of a row: its last character.
  const EditRow& row = impl_->string.layout()[impl_->string.row_of(at)];
  if (at == row.end && at > row.begin) --at;
  // On an empty row or at the end of the text there is no word to take, so this becomes a plain
  // click.
  if (at >= n || t[static_cast<std::size_t>(at)] == U'\n') {
    click(x, y);
    return;
  }
  // Selects a stretch of one kind, spaces or non-spaces: in "ab  cd" a hit on index 2 selects [2,
  // 4). Only line feeds and a change of kind stop it, so a word cut across two rows is taken
  // whole.
  const bool space = is_space(t[static_cast<std::size_t>(at)]);
  auto same = [&](int i) {
    const char32_t c = t[static_cast<std::size_t>(i)];
    return c != U'\n' && is_space(c) == space;
  };
  int first = at;
  int last = at + 1;
  while (first > 0 && same(first - 1)) --first;
  while (last < n && same(last)) ++last;
  stb::STB_TexteditState& st = impl_->state;
  st.select_start = first;
  st.cursor = st.select_end = last;
  st.has_preferred_x = 0;
}

namespace {

// Before the cursor moves: with Shift the selection starts (or goes on) at the
// cursor; without, a selection first collapses to its end in the move's direction.
void start_move(EditString& s, stb::STB_TexteditState& st, bool forward, bool shift) {
  // Brings the cursor and the selection back inside the text before anything looks up their row.
  stb::stb_textedit_clamp(&s, &st);
  if (shift) {
    stb::stb_textedit_prep_selection_at_cursor(&st);
  } else if (st.select_start != st.select_end) {
    if (forward) {
      stb::stb_textedit_move_to_last(&s, &st);
    } else {
      stb::stb_textedit_move_to_first(&st);
    }
  }
}

// After it: with Shift the selection ends at the cursor; without, nothing is selected.
void finish_move(stb::STB_TexteditState& st, bool shift) {
  if (shift) {
    st.select_end = st.cursor;
  } else {
    st.select_start = st.select_end = st.cursor;
  }
}

}  // namespace

// Home and End work on the row the cursor stands on: its first character, or the end
// of what the row shows (before the line feed or the spaces it wrapped at).
void TextEdit::move_on_row(bool to_end, bool shift) {
  EditString& s = impl_->string;
  stb::STB_TexteditState& st = impl_->state;
  start_move(s, st, to_end, shift);
  // Looked up only now, since start_move may have collapsed a selection onto a different row.
  const EditRow& row = s.layout()[s.row_of(st.cursor)];
  st.cursor = to_end ? row.end : row.begin;
  finish_move(st, shift);
  st.has_preferred_x = 0;
}

// Up and down by rows, keeping the column the cursor had when it began to move.
void TextEdit::move_rows(int delta, bool shift) {
  EditString& s = impl_->string;
  stb::STB_TexteditState& st = impl_->state;
  start_move(s, st, delta > 0, shift);
  const Place from = place_of(st.cursor);
  // Read after start_move, because collapsing a selection drops the kept column. A cursor at x =
  // 80 that passes a row only 30 wide still aims for 80 on the row after it.
  const float goal = st.has_preferred_x ? st.preferred_x : from.x;
  const std::vector<EditRow>& rows = s.layout();
  const int to = std::clamp(from.row + delta, 0, static_cast<int>(rows.size()) - 1);
  // On the first or last row there may be nowhere to go; the cursor then stays where it is.
  if (to != from.row) {
    const EditRow& row = rows[static_cast<std::size_t>(to)];
    int cursor = row.begin;
    float x = 0;
    while (cursor < row.end) {
      x += s.advance_of(s.text[static_cast<std::size_t>(cursor)]);
      // Stops before the character that crosses the goal, without rounding to the nearer side as
      // index_at does: advances of 10 and a goal of 25 give the place after two characters.
      if (x > goal) break;
      ++cursor;
    }
    st.cursor = cursor;
  }
  finish_move(st, shift);
  // Set last, so that the next vertical move finds the same goal even if this one ended on a
  // shorter row.
  st.has_preferred_x = 1;
  st.preferred_x = goal;
}

void TextEdit::key(EditKey key, bool shift) {
  EditString& s = impl_->string;
  stb::STB_TexteditState& st = impl_->state;
  const int flag = shift ? STB_TEXTEDIT_K_SHIFT : 0;
  auto send = [&](int k) { stb::stb_textedit_key(&s, &st, k); };
  switch (key) {
    case EditKey::Left: send(STB_TEXTEDIT_K_LEFT | flag); break;
    case EditKey::Right: send(STB_TEXTEDIT_K_RIGHT | flag); break;
    case EditKey::Up: move_rows(-1, shift); break;
    case EditKey::Down: move_rows(1, shift); break;
    case EditKey::WordLeft: send(STB_TEXTEDIT_K_WORDLEFT | flag); break;
    case EditKey::WordRight: send(STB_TEXTEDIT_K_WORDRIGHT | flag); break;
    case EditKey::LineStart: move_on_row(false, shift); break;
    case EditKey::LineEnd: move_on_row(true, shift); break;
    case EditKey::TextStart: send(STB_TEXTEDIT_K_TEXTSTART | flag); break;
    case EditKey::TextEnd: send(STB_TEXTEDIT_K_TEXTEND | flag); break;
    // The page size is 0 until set_page_rows is called; a page then counts as one row.
    case EditKey::PageUp: move_rows(-std::max(st.row_count_per_page, 1), shift); break;
    case EditKey::PageDown: move_rows(std::max(st.row_count_per_page, 1), shift); break;
    case EditKey::Delete: send(STB_TEXTEDIT_K_DELETE); break;
    case EditKey::Backspace: send(STB_TEXTEDIT_K_BACKSPACE); break;
    case EditKey::WordBackspace:
      // Without a selection the word before the cursor is selected first, and the Backspace then
      // removes it as one piece. An existing selection is deleted as it stands.
      if (st.select_start == st.select_end) send(STB_TEXTEDIT_K_WORDLEFT | STB_TEXTEDIT_K_SHIFT);
      send(STB_TEXTEDIT_K_BACKSPACE);
      break;
    case EditKey::WordDelete:
      if (st.select_start == st.select_end) send(STB_TEXTEDIT_K_WORDRIGHT | STB_TEXTEDIT_K_SHIFT);
      send(STB_TEXTEDIT_K_DELETE);
      break;
    case EditKey::Undo: send(STB_TEXTEDIT_K_UNDO); break;
    case EditKey::Redo: send(STB_TEXTEDIT_K_REDO); break;
    case EditKey::SelectAll:
      st.select_start = 0;
      st.cursor = st.select_end = static_cast<int>(s.text.size());
      st.has_preferred_x = 0;
      break;
  }
}

void TextEdit::type(char32_t c) {
  if (!editable_char(c)) return;
  // An editable character lies below the key codes, so the core cannot take it for a command. A
  // selection is replaced by it.
  stb::stb_textedit_key(&impl_->string, &impl_->state, static_cast<int>(c));
}

void TextEdit::paste(std::string_view utf8) {
  std::u32string chars = decode_edit_text(utf8);
  // Raw bytes are kept although they are not editable characters. Carriage returns go, so a CR LF
  // pair arrives as one line feed.
  std::erase_if(chars, [](char32_t c) { return !raw_byte(c) && !editable_char(c); });
  // Returns before the core is called, which would otherwise delete the selection and insert
  // nothing.
  if (chars.empty()) return;
  stb::stb_textedit_paste(&impl_->string, &impl_->state, chars.data(), static_cast<int>(chars.size()));
}

std::string TextEdit::selected_text() const {
  const int first = selection_begin();
  const int last = selection_end();
  return encode_edit_text(std::u32string_view(impl_->string.text).substr(static_cast<std::size_t>(first),
                                                                          static_cast<std::size_t>(last - first)));
}

// Deletes the selection without handing it out, so a caller who wants the text must take
// selected_text() first. Returns false when nothing was selected.
bool TextEdit::cut() { return stb::stb_textedit_cut(&impl_->string, &impl_->state) != 0; }

int TextEdit::cursor() const { return impl_->state.cursor; }

int TextEdit::selection_begin() const {
  const int n = static_cast<int>(impl_->string.text.size());
  // Selecting backwards leaves select_start after select_end, so the smaller one is the beginning.
  // The clamp keeps the substring in selected_text within the text.
  return std::clamp(std::min(impl_->state.select_start, impl_->state.select_end), 0, n);
}

int TextEdit::selection_end() const {
  const int n = static_cast<int>(impl_->string.text.size());
  return std::clamp(std::max(impl_->state.select_start, impl_->state.select_end), 0, n);
}

void TextEdit::set_page_rows(int rows) { impl_->state.row_count_per_page = std::max(rows, 1); }

}  // namespace korva
