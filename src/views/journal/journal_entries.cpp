/*
 * Draws the journal as a stack of framed cards, the last entry of the list on top, and the row of
 * buttons that append new ones. The `confirmed` flag of an entry picks its card: an open one has a
 * title field, a body field and the CANCEL and CONFIRM buttons, a confirmed one shows the same
 * texts as labels. Edits go straight into the caller's entries and are reported through `changed`,
 * while a cancel only hands back a position, so the list keeps its length during the drawing loop
 * and the caller removes and stores afterwards. Appending a report differs: it stores the journal
 * itself.
 */
#include "views/journal/journal_entries.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "store/store_operations.h"
#include "text/font_registry.h"
#include "text/game_markup.h"
#include "text/rich_text_paint.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "ui/clock_text.h"
#include "ui/look_button.h"
#include "ui/text_field.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/journal/journal_logic.h"

namespace korva {
namespace {

constexpr Colour kEntryFill = colours::panel_fill;
constexpr Colour kConfirmedBorder = colours::panel_border;
constexpr Colour kOpenBorder = colours::journal_open_border;
constexpr Colour kTitleColour = colours::fold_green;
constexpr Colour kKindColour = colours::title_blue;
constexpr Colour kEntryText = colours::panel_text;

// Pushes the two buttons to the right edge by indenting with what they leave free: a width of 500
// and a spacing of 8 give 500 - 300 - 8 = 192. Below the pair's own width the indent stays 0.
void show_entry_confirm_row(JournalEntry& entry, std::size_t position, float width, bool& changed,
                            std::optional<std::size_t>& delete_request) {
  const ButtonLook confirm{13, true, colours::button_text, colours::confirm_fill, colours::confirm_border};
  const ButtonLook cancel{13, true, colours::cancel_text, colours::cancel_fill, colours::cancel_border};
  const ImVec2 size(150, 28);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, width - size.x * 2 - spacing));
  // Only the position is noted: the loop in show_journal_entries still holds a reference into the
  // vector, which an erase here would invalidate.
  if (look_button("cancel", "CANCEL ENTRY", size, cancel)) delete_request = position;
  ImGui::SameLine();
  if (look_button("confirm", "CONFIRM ENTRY", size, confirm)) {
    confirm_entry(entry, format_stardate());
    changed = true;
  }
}

// Used both to measure in title_fitting and to draw the label in show_entry_header; with two
// different sizes the cut would be made for the wrong width.
constexpr float kTitleSize = 16;
constexpr float kTitleGap = 8;  // between the title and the kind

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (binary 10xxxxxx): "é" is two
// bytes and counts as 1.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
}

// The confirmed title as it fits `room`: whole, or cut with ".." to the most
// characters that fit, so it never runs into the kind and the stamp.
std::string title_fitting(const std::string& title, float room) {
  const TextStyleSpec title_font = bold_font(kTitleSize);
  ImFont* font = font_for(title_font.family, title_font.size);
  // Without a font there is nothing to measure with, so the title goes back uncut.
  if (font == nullptr) return title;
  auto width = [&](const std::string& t) { return font->CalcTextSizeA(title_font.size, FLT_MAX, 0, t.data(), t.data() + t.size()).x; };
  if (width(title) <= room) return title;
  std::size_t fits = 2;  // ".." alone
  std::size_t wider = char_count(title);
  while (wider - fits > 1) {
    const std::size_t n = (fits + wider) / 2;
    (width(truncate_chars(title, n)) <= room ? fits : wider) = n;
  }
  return truncate_chars(title, fits);
}

// The kind and the stamp are laid out before the title, because their widths decide how much room
// a confirmed title gets.
void show_entry_header(JournalEntry& entry, float width, bool& changed) {
  const float top = ImGui::GetCursorPosY();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // Right to left: the stamp at the right edge, the kind before it.
  const TextLayout kind = layout_gui_text(plain_rich_text(entry.kind, RunStyle{FontFamily::Proportional, 11, kKindColour}));
  const TextLayout stamp =
      layout_gui_text(plain_rich_text(entry.stamp, RunStyle{bold_family(), 11.5f, kTitleColour}));
  // The 8 is the gap between kind and stamp, counted only when there is a stamp; the painting
  // below steps left by the same amounts, so the two must change together.
  const float right = kind.size.x + (entry.stamp.empty() ? 0.0f : stamp.size.x + 8);
  if (entry.confirmed) {
    // With a width of 400, a kind of 60 and a stamp of 90, `right` is 158 and the title gets 400 -
    // 158 - 8 = 234.
    const float room = std::max(width - right - kTitleGap, 0.0f);
    const std::string shown = title_fitting(entry.title, room);
    show_label(style_text(kTitleSize, true, shown, kTitleColour), kNoWrap);
    // A title cut to fit reads whole on its hover card.
    if (shown != entry.title) show_tooltip(item_response(ImGui::GetID("title")), tip_text(entry.title));
  } else {
    if (text_field("##title", entry.title, "entry name", ImVec2(0.55f * width, 24),
                           font_for(bold_family(), 15)))
      changed = true;
  }
  // From here `x` walks left from the card's right edge, in screen coordinates taken before the
  // title moved the cursor.
  float x = start.x + width;
  const float row_top = start.y;
  const float row_height = 24;
  ImDrawList& list = *ImGui::GetWindowDrawList();
  if (!entry.stamp.empty()) {
    x -= stamp.size.x;
    paint_text_layout(list, ImVec2(x, row_top + (row_height - stamp.size.y) * 0.5f), stamp);
    x -= 8;
  }
  x -= kind.size.x;
  paint_text_layout(list, ImVec2(x, row_top + (row_height - kind.size.y) * 0.5f), kind);
  // The kind and the stamp are painted into the draw list at fixed places, so the cursor is moved
  // below the 24-high row here; a title lower than that would otherwise let the body start too
  // high.
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), top + row_height + ImGui::GetStyle().ItemSpacing.y));
}

void show_journal_entry(JournalEntry& entry, std::size_t position, float width, bool& changed,
                        std::optional<std::size_t>& delete_request) {
  show_entry_header(entry, width, changed);
  ImGui::Dummy(ImVec2(0, 4));
  const ImVec2 line = ImGui::GetCursorScreenPos();
  // Drawn by hand so that the line ends at the card's inner width; the Dummy after it gives the
  // line its room in the layout.
  ImGui::GetWindowDrawList()->AddLine(line, ImVec2(line.x + width, line.y), ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(width, 6));
  if (entry.confirmed) {
    // Only a Bio body is laid out as game markup; the text of the other kinds takes the plain
    // label path.
    if (entry.kind == kBioKind) {
      show_rich_label(layout_game_markup(entry.body, 14, kEntryText), width);
    } else {
      show_label(style_text(14, false, entry.body, kEntryText), width);
    }
    return;
  }
  // Measured before the field is drawn, so a line break typed in this frame makes the field taller
  // in the next one, once the body has more than 4 lines.
  const float rows = static_cast<float>(body_field_rows(entry.body));
  const float height = rows * ImGui::GetTextLineHeight() + 4;
  if (text_area("##body", entry.body, ImVec2(width, height))) changed = true;
  ImGui::Dummy(ImVec2(0, 6));
  show_entry_confirm_row(entry, position, width, changed, delete_request);
}

}  // namespace

void forget_entry_edit_history() {
  // The GUI keeps the last edited field's cursor and undo steps under its id and
  // takes them up again when a field of that id is clicked next; replayed over
  // another entry's text they would run past its end.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // The comparison needs the old id, so the active field is released before that id is zeroed; the
  // other way round it would never match.
  if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) ImGui::ClearActiveID();
  g.InputTextState.ID = 0;
  forget_text_area_edit();
}

bool show_report_kinds(float row_width, float spacing, float button_width, std::vector<JournalEntry>& journal) {
  const ButtonLook look{13, true, colours::button_text, colours::button_fill, colours::button_border};
  // `row_width` is taken on trust, not worked out from the buttons: three of 170 with two gaps of
  // 14 need 538. In 800 of room that row is indented by 131.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - row_width) / 2, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, ImGui::GetStyle().ItemSpacing.y));
  bool appended = false;
  for (std::size_t i = 0; i < std::size(kReportKinds); ++i) {
    if (i > 0) ImGui::SameLine();
    if (look_button(kReportKinds[i], kReportKinds[i], ImVec2(button_width, 30), look)) {
      journal.push_back(report_entry(kReportKinds[i]));
      appended = true;
    }
  }
  ImGui::PopStyleVar();
  // Stored once after the loop, when the new entry is already in the list.
  if (appended) store_set_journal(journal);
  return appended;
}

void show_journal_entries(std::vector<JournalEntry>& journal, bool& changed,
                          std::optional<std::size_t>& delete_request) {
  constexpr float margin = 10;
  const float width = std::max(ImGui::GetContentRegionAvail().x - 2 * margin, 60.0f);
  // The test comes before the decrement, so three entries give n = 2, 1, 0 and an empty list gives
  // none, without the unsigned index wrapping.
  for (std::size_t n = journal.size(); n-- > 0;) {
    JournalEntry& entry = journal[n];
    // Every card uses the same labels, such as "##title" and "##body"; the pushed position keeps
    // their ids apart. An append leaves the earlier ids alone, while a removal shifts those after
    // it.
    ImGui::PushID(static_cast<int>(n));
    // The border is chosen before the card's buttons are handled, so a confirm shows its new
    // border from the next frame.
    begin_themed_frame(FrameStyle{.fill = kEntryFill,
                                  .border = Stroke{1, entry.confirmed ? kConfirmedBorder : kOpenBorder},
                                  .rounding = 4,
                                  .inner_margin = ImVec2(margin, margin)});
    show_journal_entry(entry, n, width, changed, delete_request);
    end_themed_frame();
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::PopID();
  }
}

}  // namespace korva
