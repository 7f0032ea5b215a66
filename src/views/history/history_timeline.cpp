/*
 * Draws the timeline as a child region with a heading panel per age and, under an open age, its
 * intro and entry panels. What is open lives in two sets of the view, ages by index and entries by
 * the pair of age and entry index, and the fold icons toggle the keys in them. The open flags are
 * read before the icons are drawn, so a click takes effect in the next frame. Each panel is a
 * begin_panel and end_panel pair that must nest properly, and its texts go through the lore
 * highlighter with the view's shared cache.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "json/unicode_text.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/history/history_logic.h"
#include "views/history/history_views.h"

namespace korva {
namespace {

constexpr float kTopSpace = 10;
constexpr float kHeadingShare = 0.95f;
constexpr float kPanelShare = 0.92f;
constexpr float kGroupMargin = 12;
constexpr float kDarkMargin = 10;
constexpr float kDarkRounding = 6;
constexpr Colour kDarkFill = colours::history_dark_fill;
constexpr float kPanelGap = 6;
constexpr float kAgeEndGap = 4;
constexpr float kAgeTitleSize = 16;
constexpr float kAgeTimeSize = 14;
constexpr int kAgeTimePercent = 70;
constexpr int kClosedFoldPercent = 55;
constexpr float kFoldSquare = 40;
constexpr float kFoldImage = 36;
constexpr float kAgeFoldDrop = 14;
constexpr float kEntryFoldDrop = 13;
constexpr float kEntryTextGap = 4;
constexpr float kRuleGapAbove = 8;
constexpr float kRuleGapBelow = 7;
constexpr float kRuleLength = 110;
constexpr Colour kRuleColour = colours::history_rule;

void add_space(float height) { ImGui::Dummy(ImVec2(0, height)); }

// Makes the enclosing group at least reach `x` (screen units), so a frame takes its
// fixed width whatever its content.
void reach_x(float x) {
  // CursorMaxPos is the extent ImGui measures a group by. Raising it widens the group without
  // adding an item, and the max leaves wider content as it is.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x);
}

FrameStyle group_frame(Colour fill) {
  const Theme& t = theme();
  return FrameStyle{.fill = fill,
                    .border = t.non_interactive.border,
                    .rounding = t.non_interactive.rounding,
                    .inner_margin = ImVec2(kGroupMargin, kGroupMargin)};
}

FrameStyle dark_panel() {
  return FrameStyle{.fill = kDarkFill,
                    .border = Stroke{0, colours::transparent},
                    .rounding = kDarkRounding,
                    .inner_margin = ImVec2(kDarkMargin, kDarkMargin)};
}

// A framed panel `width` wide centred in `avail`; returns its content's left edge
// and width. Close with end_panel.
struct PanelBox {
  // In screen units and already inside the frame's left margin, as `width` is without both
  // margins.
  float left = 0;
  float width = 0;
};
// With 1000 available, a panel 950 wide starts 25 in; a margin of 12 then puts the content 37 in
// and makes it 926 wide. A panel wider than the space is not shifted.
PanelBox begin_panel(float avail, float width, const FrameStyle& style) {
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - width) * 0.5f));
  const float left = ImGui::GetCursorScreenPos().x;
  begin_themed_frame(style);
  const float inner = std::max(width - 2 * style.inner_margin.x, 1.0f);
  return PanelBox{left + style.inner_margin.x, inner};
}
void end_panel(const PanelBox& box) {
  // Has to come before the frame is closed, as the frame takes its size from the content at that
  // point.
  reach_x(box.left + box.width);
  end_themed_frame();
}

// A one-line text as an item at the cursor.
Response show_line(std::string_view text, float size, Colour colour) {
  return add_text_layout(layout_text_line(text, size, colour));
}

// The fold icon: a square sensing clicks, centred at `centre`, holding the collapse
// image when open, else the expand image at a lower opacity. The cursor is left
// where it was. True when clicked.
bool show_fold_icon(std::string_view label, ImVec2 centre, bool open, Colour accent) {
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(centre.x - kFoldSquare / 2, centre.y - kFoldSquare / 2));
  // The id is the same for all fold icons, so callers must have pushed the age's index, and for an
  // entry also the entry's, before this.
  const bool clicked = ImGui::InvisibleButton("##fold", ImVec2(kFoldSquare, kFoldSquare));
  probe_control(ControlKind::Toggle, label);
  const std::string_view path = open ? "collapse.png" : "expand.png";
  const Colour tint = open ? accent : scale_colour(accent, kClosedFoldPercent);
  const ImVec2 min(centre.x - kFoldImage / 2, centre.y - kFoldImage / 2);
  const ImVec2 max(centre.x + kFoldImage / 2, centre.y + kFoldImage / 2);
  // Only the painting is skipped when the icon is scrolled out of view; the button is still
  // submitted and reported to the probe.
  if (ImGui::IsItemVisible()) {
    paint_pack_picture(*ImGui::GetWindowDrawList(), path, min, max, to_imu32(tint));
  }
  // The text that follows goes where it would have gone without the icon.
  ImGui::SetCursorScreenPos(cursor);
  return clicked;
}

void toggle(OpenAges& set, std::size_t key) {
  // `erase` returns how many keys it removed, so 0 means the age was closed and is now opened.
  if (!set.erase(key)) set.insert(key);
}
void toggle(OpenEntries& set, std::pair<std::size_t, std::size_t> key) {
  if (!set.erase(key)) set.insert(key);
}

void show_age_heading(const HistoryView& view, const PanelBox& box, std::size_t a, const AgeColours& colours,
                      bool open) {
  const HistoryAge& age = view.history[a];
  const float y0 = ImGui::GetCursorScreenPos().y;
  const float cx = box.left + box.width * 0.5f;
  const TextLayout title = layout_text_line(to_upper(age.age), kAgeTitleSize, colours.accent);
  const TextLayout time = layout_text_line(age.time, kAgeTimeSize, scale_colour(colours.accent, kAgeTimePercent));
  add_text_layout(title);
  // Moves the cursor to the title's right end, which the next lines read as the leftmost place for
  // the time.
  ImGui::SameLine(0, 0);
  const float row_h = std::max(title.size.y, time.size.y);
  // The time is set flush right unless the title reaches further: in a box from 100 to 500 a time
  // 80 wide starts at 420, but at 450 if the title ends there. The lower of the two texts is
  // centred on the row's height.
  ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, box.left + box.width - time.size.x),
                                   y0 + (row_h - time.size.y) * 0.5f));
  add_text_layout(time);
  if (show_fold_icon(age_fold_label(age.age), ImVec2(cx, y0 + kAgeFoldDrop), open, colours.accent)) toggle(view.open_ages, a);
}

// The panel takes the full width, so begin_panel does not shift it, and the text gets 20 less for
// the two margins. `eve` is a copy, so whatever the highlighter does with it stays within this
// panel.
void show_dark_text(const HistoryView& view, float width, std::string_view text, Colour colour, bool eve) {
  const PanelBox box = begin_panel(width, width, dark_panel());
  highlight_lore_terms(box.width, text, colour, view.factions, view.lore, view.lore_names_lower, eve, view.cache);
  end_panel(box);
}

}  // namespace

// Draws one entry inside the panel its caller has opened: the date row with the fold icon in any
// case, and the text and subnet note when open.
void show_history_entry_text(const HistoryView& view, float width, std::size_t a, std::size_t e, Colour accent,
                             bool open) {
  const HistoryEntry& entry = view.history[a].entries[e];
  const float left = ImGui::GetCursorScreenPos().x;
  const float y0 = ImGui::GetCursorScreenPos().y;
  const float cx = left + width * 0.5f;
  show_line(entry.date, kBodyTextSize, accent);
  if (!entry.title.empty()) {
    ImGui::SameLine();
    const Response title = show_line(to_upper(entry.title), kBodyTextSize, kEntryTitleColour);
    // Attached to the title, so an entry with a source but no title shows no tip.
    if (!entry.source.empty()) show_tooltip(title, tip_text(entry.source));
  }
  const std::string label = entry_fold_label(view.history[a].age, e, entry);
  if (show_fold_icon(label, ImVec2(cx, y0 + kEntryFoldDrop), open, accent))
    toggle(view.open_entries, {a, e});
  // A closed entry ends here, before its text is split or highlighted.
  if (!open) return;
  add_space(kEntryTextGap);
  // The fold icon reaches below the date row: the text panel starts the same gap
  // below the icon, so the panel never covers it.
  const float below_fold = y0 + kEntryFoldDrop + kFoldImage / 2 + kEntryTextGap;
  // The limit is y0 + 13 + 18 + 4, or 35 below the row's top. The cursor is only ever moved down,
  // so a taller date row keeps its room.
  if (ImGui::GetCursorScreenPos().y < below_fold) ImGui::SetCursorScreenPos(ImVec2(left, below_fold));
  const SubnetSplit split = split_subnet_note(entry.text);
  show_dark_text(view, width, split.main, kHistoryTextColour, false);
  if (split.note.empty()) return;
  add_space(kRuleGapAbove);
  // Rounds to a whole pixel and adds a half, so the rule keeps the same place within a pixel while
  // scrolling: 100.3 gives 100.5 and 100.6 gives 101.5.
  const float y = std::floor(ImGui::GetCursorScreenPos().y + 0.5f) + 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(left, y), ImVec2(left + kRuleLength, y), to_imu32(kRuleColour), 1.0f);
  add_space(kRuleGapBelow);
  bool eve = false;
  highlight_lore_terms(width, split.note, scale_colour(kHistoryTextColour, kSubnetNotePercent), view.factions, view.lore,
                       view.lore_names_lower, eve, view.cache);
}

void show_history_ages(const HistoryView& view) {
  // Measured once outside the panels, so that headings, intros and entries are centred on the same
  // axis.
  const float avail = ImGui::GetContentRegionAvail().x;
  const float heading_w = kHeadingShare * avail;
  add_space(kTopSpace);
  for (std::size_t a = 0; a < view.history.size(); ++a) {
    const HistoryAge& age = view.history[a];
    const bool age_open = view.open_ages.contains(a);
    const AgeColours colours = age_palette(age.age);
    // Keeps the widgets of one age apart from those of the next, whose labels are the same.
    ImGui::PushID(static_cast<int>(a));
    {
      const PanelBox box = begin_panel(avail, heading_w, group_frame(colours.fill));
      show_age_heading(view, box, a, colours, age_open);
      end_panel(box);
    }
    add_space(kPanelGap);
    if (age_open) {
      // Slightly narrower than the heading: with 1000 available the heading is 950 wide and the
      // panels below it 920.
      const float panel_w = kPanelShare * ImGui::GetContentRegionAvail().x;
      // An absent intro and an empty one are treated alike: no panel and no gap.
      if (age.intro && !age.intro->empty()) {
        const PanelBox box = begin_panel(avail, panel_w, group_frame(colours.fill));
        // The last argument is true for the first age in the list and false for the others.
        show_dark_text(view, box.width, *age.intro, kHistoryTextColour, a == 0);
        end_panel(box);
        add_space(kPanelGap);
      }
      for (std::size_t e = 0; e < age.entries.size(); ++e) {
        // Entries are keyed together with their age, so closing an age keeps its entries' folds
        // for when it opens again.
        const bool entry_open = view.open_entries.contains({a, e});
        ImGui::PushID(static_cast<int>(e));
        const PanelBox box = begin_panel(avail, panel_w, group_frame(colours.fill));
        show_history_entry_text(view, box.width, a, e, colours.accent, entry_open);
        end_panel(box);
        ImGui::PopID();
        add_space(kPanelGap);
      }
      add_space(kAgeEndGap);
    }
    ImGui::PopID();
  }
}

void show_history_tab(const HistoryView& view, float height) {
  const float width = ImGui::GetContentRegionAvail().x;
  // The height is held at 1 or more because BeginChild gives zero and negative sizes another
  // meaning. When it returns false nothing would be seen and the ages are skipped, but EndChild is
  // due either way.
  if (ImGui::BeginChild("##history_timeline", ImVec2(width, std::max(height, 1.0f)), false)) show_history_ages(view);
  ImGui::EndChild();
}

}  // namespace korva
