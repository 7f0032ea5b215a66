#include "ui/text_field.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "json/unicode_text.h"
#include "text/font_registry.h"
#include "text/text_edit.h"
#include "text/widget_probe.h"
#include "ui/theme.h"

namespace korva {
namespace {

const ImVec2 kFieldPadding(4, 2);

int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}

// The multi-line field being edited (one at a time, like the GUI's own fields): its
// id, the editing model and the text last handed to the caller's string.
struct AreaEdit {
  const ImGuiContext* context = nullptr;
  ImGuiID id = 0;
  TextEdit edit;
  std::string written;
  float blink = 0;  // seconds since the cursor last moved
  bool dragging = false;
};

AreaEdit& area_edit() {
  static AreaEdit edit;
  return edit;
}

// While a field is being edited every other control stays hoverable, so a press on
// one (drawn before the field or after it) is that control's own press: the field's
// text is already the caller's, and the field ends editing once another control
// holds the press.
void let_other_controls_take_presses() { ImGui::GetCurrentContext()->ActiveIdAllowOverlap = true; }

// The glyph a character is drawn with: what the font cannot hold, and a byte that was
// no UTF-8, show the replacement mark.
ImWchar glyph_of(char32_t c) {
  if (c > IM_UNICODE_CODEPOINT_MAX || (c >= 0xD800 && c <= 0xDFFF)) return IM_UNICODE_CODEPOINT_INVALID;
  return static_cast<ImWchar>(c);
}

// Control characters (a carriage return kept from an older file) take no room and
// draw nothing.
bool drawn_char(char32_t c) { return c >= 0x20 || c == U'\t'; }

CharAdvance font_advance(ImFont* font, float size) {
  const float scale = font->FontSize > 0 ? size / font->FontSize : 1.0f;
  return [font, scale](char32_t c) { return drawn_char(c) ? font->GetCharAdvance(glyph_of(c)) * scale : 0.0f; };
}

// Takes the field up for editing: the same field again with the text it last left
// keeps its cursor and undo steps; anything else starts afresh.
void begin_editing(AreaEdit& e, ImGuiID id, const std::string& text) {
  const ImGuiContext* context = ImGui::GetCurrentContext();
  if (e.context != context || e.id != id || e.edit.text() != text) e.edit.reset(text);
  e.context = context;
  e.id = id;
  e.written = text;
  e.blink = 0;
  e.dragging = false;
}

// The keys of an active field; true when any was pressed. `leave` is set by
// Ctrl+Enter, Tab and Escape, which all keep the text.
bool edit_keys(AreaEdit& e, ImGuiWindow& area, bool& leave) {
  const ImGuiIO& io = ImGui::GetIO();
  const bool ctrl = io.KeyCtrl;
  const bool shift = io.KeyShift;
  TextEdit& edit = e.edit;
  auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressedMap(key, true); };
  bool any = true;
  if (pressed(ImGuiKey_LeftArrow)) {
    edit.key(ctrl ? EditKey::WordLeft : EditKey::Left, shift);
  } else if (pressed(ImGuiKey_RightArrow)) {
    edit.key(ctrl ? EditKey::WordRight : EditKey::Right, shift);
  } else if (pressed(ImGuiKey_UpArrow) && ctrl) {
    ImGui::SetScrollY(&area, std::max(area.Scroll.y - edit.row_height(), 0.0f));
    any = false;
  } else if (pressed(ImGuiKey_UpArrow)) {
    edit.key(EditKey::Up, shift);
  } else if (pressed(ImGuiKey_DownArrow) && ctrl) {
    ImGui::SetScrollY(&area, std::min(area.Scroll.y + edit.row_height(), ImGui::GetScrollMaxY()));
    any = false;
  } else if (pressed(ImGuiKey_DownArrow)) {
    edit.key(EditKey::Down, shift);
  } else if (pressed(ImGuiKey_PageUp)) {
    edit.key(EditKey::PageUp, shift);
  } else if (pressed(ImGuiKey_PageDown)) {
    edit.key(EditKey::PageDown, shift);
  } else if (pressed(ImGuiKey_Home)) {
    edit.key(ctrl ? EditKey::TextStart : EditKey::LineStart, shift);
  } else if (pressed(ImGuiKey_End)) {
    edit.key(ctrl ? EditKey::TextEnd : EditKey::LineEnd, shift);
  } else if (pressed(ImGuiKey_Delete) && shift && !ctrl) {
    ImGui::SetClipboardText(edit.selected_text().c_str());
    edit.cut();
  } else if (pressed(ImGuiKey_Delete)) {
    edit.key(ctrl ? EditKey::WordDelete : EditKey::Delete);
  } else if (pressed(ImGuiKey_Backspace)) {
    edit.key(ctrl ? EditKey::WordBackspace : EditKey::Backspace);
  } else if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) {
    if (ctrl) {
      leave = true;
    } else {
      edit.type(U'\n');
    }
  } else if (pressed(ImGuiKey_Escape) || pressed(ImGuiKey_Tab)) {
    leave = true;
  } else if (ctrl && pressed(ImGuiKey_Z) && !shift) {
    edit.key(EditKey::Undo);
  } else if (ctrl && (pressed(ImGuiKey_Y) || (pressed(ImGuiKey_Z) && shift))) {
    edit.key(EditKey::Redo);
  } else if (ctrl && pressed(ImGuiKey_A)) {
    edit.key(EditKey::SelectAll);
  } else if (ctrl && (pressed(ImGuiKey_C) || pressed(ImGuiKey_Insert))) {
    if (edit.selection_begin() != edit.selection_end()) ImGui::SetClipboardText(edit.selected_text().c_str());
  } else if (ctrl && pressed(ImGuiKey_X)) {
    if (edit.selection_begin() != edit.selection_end()) {
      ImGui::SetClipboardText(edit.selected_text().c_str());
      edit.cut();
    }
  } else if ((ctrl && pressed(ImGuiKey_V)) || (shift && pressed(ImGuiKey_Insert))) {
    if (const char* clip = ImGui::GetClipboardText()) edit.paste(clip);
  } else {
    any = false;
  }
  return any;
}

// Typed characters, unless Ctrl (without Alt) turns them into shortcuts. They are
// taken from the queue so nothing else reads them again.
bool edit_chars(TextEdit& edit) {
  ImGuiIO& io = ImGui::GetIO();
  if (io.InputQueueCharacters.Size == 0) return false;
  if (!(io.KeyCtrl && !io.KeyAlt)) {
    for (const ImWchar c : io.InputQueueCharacters) edit.type(static_cast<char32_t>(c));
  }
  io.InputQueueCharacters.resize(0);
  return true;
}

void paint_row(ImDrawList& list, ImFont* font, float size, ImVec2 at, std::u32string_view chars, ImU32 colour,
               const CharAdvance& advance) {
  float x = at.x;
  for (const char32_t c : chars) {
    if (drawn_char(c) && !is_white_space(c)) draw_glyph(list, *font, size, ImVec2(x, at.y), colour, glyph_of(c));
    x += advance(c);
  }
}

}  // namespace

bool text_field(const char* id, std::string& text, const char* hint, ImVec2 size, ImFont* font) {
  if (font) ImGui::PushFont(font);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, kFieldPadding);
  const float line = ImGui::GetTextLineHeight();
  if (size.y > 0) {
    // A one-line field is as tall as its font plus margins; centre the text in the asked height.
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kFieldPadding.x, std::max(kFieldPadding.y, (size.y - line) * 0.5f)));
  }
  ImGui::SetNextItemWidth(size.x > 0 ? size.x : ImGui::GetContentRegionAvail().x);
  // Escape leaves the field with what was typed (the GUI's own field would bring back
  // the text it had when editing began).
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.ActiveId != 0 && g.ActiveId == ImGui::GetID(id) && ImGui::IsKeyPressedMap(ImGuiKey_Escape, false))
    ImGui::ClearActiveID();
  const bool edited = ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                                               ImGuiInputTextFlags_CallbackResize, grow_string, &text);
  if (ImGui::IsItemActive()) let_other_controls_take_presses();
  probe_control(ControlKind::TextField, id);
  ImGui::PopStyleVar();
  if (font) ImGui::PopFont();
  return edited;
}

namespace {

// The multi-line field's room this frame: its frame on the screen, its font, the
// height its rows show and the width they wrap at.
struct AreaLayout {
  ImRect frame;
  ImFont* font = nullptr;
  float font_size = 0;
  float inner_height = 0;
  float wrap = 0;
  CharAdvance advance;
};

AreaLayout lay_out_area(const ImRect& frame, ImVec2 frame_size, ImFont* font, float font_size,
                        const ImGuiWindow& area) {
  return AreaLayout{.frame = frame,
                    .font = font,
                    .font_size = font_size,
                    .inner_height = std::max(frame_size.y - kFieldPadding.y * 2, font_size),
                    .wrap = std::max(frame_size.x - kFieldPadding.x * 2 - area.ScrollbarSizes.x, 1.0f),
                    .advance = font_advance(font, font_size)};
}

// The field's place in its window as an item, the cursor kept at its top left for the
// child window drawn there; false when the item is not added.
bool add_area_item(ImGuiWindow& window, const ImRect& frame, ImGuiID gid) {
  const ImVec2 backup = window.DC.CursorPos;
  ImGui::ItemSize(frame);
  if (!ImGui::ItemAdd(frame, gid)) return false;
  window.DC.CursorPos = backup;
  return true;
}

// The child window the field scrolls in, drawn as a frame; false when it is not shown
// (EndChild is still due).
bool begin_area_child(const char* id, ImGuiID gid, ImVec2 frame_size, const ImGuiStyle& style) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, style.Colors[ImGuiCol_FrameBg]);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, style.FrameRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, style.FrameBorderSize);
  const bool shown = ImGui::BeginChildEx(id, gid, frame_size, false, ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  return shown;
}

// A press on the field takes it up for editing; true while it is being edited.
bool take_up_on_press(ImGuiContext& g, ImGuiWindow* window, ImGuiID gid, AreaEdit& e, const std::string& text,
                      bool clicked) {
  bool active = g.ActiveId == gid;
  if (clicked && !active) {
    ImGui::SetActiveID(gid, window);
    ImGui::SetFocusID(gid, window);
    ImGui::FocusWindow(window);
    g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right) | (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    g.ActiveIdUsingNavInputMask |= (1 << ImGuiNavInput_Cancel);
    g.ActiveIdUsingKeyInputMask |= (static_cast<ImU64>(1) << ImGuiKey_Home) | (static_cast<ImU64>(1) << ImGuiKey_End) |
                                   (static_cast<ImU64>(1) << ImGuiKey_PageUp) |
                                   (static_cast<ImU64>(1) << ImGuiKey_PageDown);
    begin_editing(e, gid, text);
    active = true;
  } else if (active && (e.context != &g || e.id != gid)) {
    begin_editing(e, gid, text);
  }
  return active;
}

// The pointer on an active field: a press places the cursor (with Shift: extends the
// selection; twice: selects a word), a drag selects. `leave` is set by a press
// anywhere else.
void edit_pointer(AreaEdit& e, const ImGuiIO& io, bool clicked, float mx, float my, bool& leave) {
  TextEdit& edit = e.edit;
  if (clicked) {
    if (io.MouseDoubleClicked[0]) {
      edit.select_word(mx, my);
    } else if (io.KeyShift) {
      edit.drag(mx, my);
    } else {
      edit.click(mx, my);
    }
    e.dragging = true;
  } else if (io.MouseClicked[0]) {
    leave = true;  // a press anywhere else ends the editing
  } else if (e.dragging && io.MouseDown[0] && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
    edit.drag(mx, my);
  }
  if (!io.MouseDown[0]) e.dragging = false;
}

// Keep the cursor's row in view.
void scroll_to_cursor(const TextEdit& edit, ImGuiWindow& area, const AreaLayout& l) {
  const float row_top = static_cast<float>(edit.place_of(edit.cursor()).row) * l.font_size;
  float scroll = area.Scroll.y;
  if (row_top < scroll) scroll = row_top;
  if (row_top + l.font_size > scroll + l.inner_height) scroll = row_top + l.font_size - l.inner_height;
  scroll = std::max(scroll, 0.0f);
  // Drawn at once; the GUI takes it up as the field's scroll from the next frame,
  // bounded by the rows this frame lays out (not by last frame's).
  area.Scroll.y = scroll;
  ImGui::SetScrollY(&area, scroll);
}

// This frame's pointer, keys and typing on the active field, handed to `text`; true
// when the text changed. `active` goes false when the editing ends.
bool edit_area(ImGuiContext& g, AreaEdit& e, ImGuiWindow& area, const AreaLayout& l, std::string& text,
               bool clicked, bool& active) {
  const ImGuiIO& io = g.IO;
  bool changed = false;
  TextEdit& edit = e.edit;
  if (text != e.written) {  // changed by its owner while being edited
    edit.reset(text);
    e.written = text;
  }
  edit.set_layout(l.wrap, l.font_size, l.advance);
  edit.set_page_rows(static_cast<int>(l.inner_height / l.font_size));
  const unsigned version = edit.version();
  const int cursor = edit.cursor();
  const ImVec2 origin(l.frame.Min.x + kFieldPadding.x, l.frame.Min.y + kFieldPadding.y - area.Scroll.y);
  const float mx = io.MousePos.x - origin.x;
  const float my = io.MousePos.y - origin.y;
  bool leave = false;
  edit_pointer(e, io, clicked, mx, my, leave);
  const bool keys = edit_keys(e, area, leave);
  const bool chars = edit_chars(edit);
  if (edit.version() != version) {
    text = edit.text();
    e.written = text;
    changed = true;
  }
  if (keys || chars || edit.cursor() != cursor || clicked) e.blink = 0;
  if (keys || chars || edit.cursor() != cursor || e.dragging) scroll_to_cursor(edit, area, l);
  if (leave) {
    ImGui::ClearActiveID();
    active = false;
  } else {
    let_other_controls_take_presses();
    g.WantTextInputNextFrame = 1;
    e.blink += io.DeltaTime;
  }
  return changed;
}

// The characters and rows a frame draws, with a home for them when they are laid
// out from the text.
struct ShownRows {
  std::u32string own_chars;
  std::vector<EditRow> own_rows;
  const std::u32string* chars = nullptr;
  const std::vector<EditRow>* rows = nullptr;
};

void choose_rows(ShownRows& shown, bool active, const TextEdit& edit, const std::string& text, const AreaLayout& l) {
  if (active) {
    shown.chars = &edit.chars();
    shown.rows = &edit.rows();
  } else {
    shown.own_chars = decode_edit_text(text);
    shown.own_rows = wrap_edit_rows(shown.own_chars, l.wrap, l.advance);
    shown.chars = &shown.own_chars;
    shown.rows = &shown.own_rows;
  }
}

// The x of the place before character `index` on `row`, its row starting at `left`.
float x_on_row(const EditRow& row, const std::u32string& chars, const CharAdvance& advance, float left, int index) {
  float x = left;
  for (int i = row.begin; i < std::min(index, row.end); ++i) x += advance(chars[static_cast<std::size_t>(i)]);
  return x;
}

// The blinking cursor of the active field, and where the input method's window goes.
void paint_cursor(ImGuiContext& g, ImDrawList& list, const AreaEdit& e, ImVec2 origin, float font_size) {
  const Theme& t = theme();
  const float period = t.cursor_blink_on + t.cursor_blink_off;
  const TextEdit::Place place = e.edit.place_of(e.edit.cursor());
  const float y = origin.y + static_cast<float>(place.row) * font_size;
  if (period <= 0 || std::fmod(e.blink, period) < t.cursor_blink_on) {
    const float x = std::round(origin.x + place.x) + 0.5f;
    list.AddLine(ImVec2(x, y), ImVec2(x, y + font_size), to_imu32(t.text_cursor.colour), t.text_cursor.width);
  }
  g.PlatformImePos = ImVec2(origin.x + place.x - 1, y);
}

// The rows in view with the selection behind them, and the cursor while active.
void paint_area(ImGuiContext& g, ImGuiWindow& area, const AreaLayout& l, const ShownRows& shown, bool active,
                const AreaEdit& e) {
  const std::u32string& chars = *shown.chars;
  const std::vector<EditRow>& rows = *shown.rows;
  const float font_size = l.font_size;
  const ImVec2 origin(l.frame.Min.x + kFieldPadding.x, l.frame.Min.y + kFieldPadding.y - area.Scroll.y);
  ImDrawList& list = *area.DrawList;
  const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
  const std::size_t first = static_cast<std::size_t>(std::max(std::floor(area.Scroll.y / font_size), 0.0f));
  const std::size_t last = std::min(rows.size(), static_cast<std::size_t>(std::ceil((area.Scroll.y + l.inner_height) / font_size)) + 1);
  const int sel_begin = active ? e.edit.selection_begin() : 0;
  const int sel_end = active ? e.edit.selection_end() : 0;
  const float half_space = l.advance(U' ') * 0.5f;
  WidgetProbe* probe = active_probe();
  list.PushTextureID(l.font->ContainerAtlas->TexID);
  for (std::size_t r = first; r < last; ++r) {
    const EditRow& row = rows[r];
    const float y = origin.y + static_cast<float>(r) * font_size;
    if (sel_begin < sel_end && sel_begin < row.next && sel_end > row.begin) {
      const float x0 = x_on_row(row, chars, l.advance, origin.x, std::max(sel_begin, row.begin));
      float x1 = x_on_row(row, chars, l.advance, origin.x, std::min(sel_end, row.end));
      if (sel_end > row.end && row.next > row.end) x1 += half_space;  // the line feed or the spaces wrapped at
      list.AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + font_size), ImGui::GetColorU32(ImGuiCol_TextSelectedBg));
    }
    const std::u32string_view drawn = std::u32string_view(chars).substr(
        static_cast<std::size_t>(row.begin), static_cast<std::size_t>(row.end - row.begin));
    paint_row(list, l.font, font_size, ImVec2(origin.x, y), drawn, text_colour, l.advance);
    if (probe != nullptr && !drawn.empty()) {
      RunStyle run;
      run.size = font_size;
      run.colour = from_imvec4(ImGui::GetStyleColorVec4(ImGuiCol_Text));
      probe_text(encode_edit_text(drawn), run, ImRect(origin.x, y, x_on_row(row, chars, l.advance, origin.x, row.end), y + font_size), list);
    }
  }
  if (active) paint_cursor(g, list, e, origin, font_size);
  list.PopTextureID();
}

// The rows' height sets how far the field scrolls; measured from where the content
// began this frame, so a scroll changed above does not change it.
void set_scroll_extent(ImGuiWindow& area, const AreaLayout& l, std::size_t rows) {
  area.DC.CursorPos = ImVec2(area.DC.CursorStartPos.x + kFieldPadding.x, area.DC.CursorStartPos.y + kFieldPadding.y);
  ImGui::Dummy(ImVec2(l.wrap, static_cast<float>(rows) * l.font_size + kFieldPadding.y));
}

}  // namespace

bool text_area(const char* id, std::string& text, ImVec2 size) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = g.IO;
  ImFont* font = ImGui::GetFont();
  const float font_size = ImGui::GetFontSize();
  const ImGuiID gid = window->GetID(id);
  const ImVec2 frame_size =
      ImGui::CalcItemSize(size, ImGui::CalcItemWidth(), font_size * 3 + kFieldPadding.y * 2);
  const ImRect frame(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + frame_size.x, window->DC.CursorPos.y + frame_size.y));
  if (!add_area_item(*window, frame, gid)) {
    probe_control_at(ControlKind::TextField, gid, id, frame);  // scrolled away
    return false;
  }
  if (!begin_area_child(id, gid, frame_size, g.Style)) {
    ImGui::EndChild();
    probe_control_at(ControlKind::TextField, gid, id, frame);
    return false;
  }
  ImGuiWindow& area = *ImGui::GetCurrentWindow();
  const AreaLayout layout = lay_out_area(frame, frame_size, font, font_size, area);

  AreaEdit& e = area_edit();
  const bool hovered = ImGui::ItemHoverable(frame, gid);
  if (hovered) g.MouseCursor = ImGuiMouseCursor_TextInput;
  const bool clicked = hovered && io.MouseClicked[0];
  bool active = take_up_on_press(g, window, gid, e, text, clicked);
  if (active) let_other_controls_take_presses();
  bool changed = false;
  if (active) changed = edit_area(g, e, area, layout, text, clicked, active);

  // The rows: from the editing model while active, else laid out from the text.
  ShownRows shown;
  choose_rows(shown, active, e.edit, text, layout);
  paint_area(g, area, layout, shown, active, e);

  set_scroll_extent(area, layout, shown.rows->size());
  ImGui::EndChild();
  probe_control_at(ControlKind::TextField, gid, id, frame);
  return changed;
}

void forget_text_area_edit() {
  AreaEdit& e = area_edit();
  e.id = 0;
  e.edit.reset("");
}

}  // namespace korva
