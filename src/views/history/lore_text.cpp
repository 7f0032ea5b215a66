/*
 * Lays out and paints history text with highlighted lore terms and their hover cards.
 * highlight_lore_terms takes the lines from top to bottom and asks lore_line_drawing for each; on
 * a cache miss, make_drawing runs the matcher, builds the styled runs, lays them out and records
 * the hover areas. Painting and hover tests are done anew on each call, with the stored areas
 * moved to the line's position. The cache tells drawings apart by line text, EVE permission,
 * colour and width, not by lore or factions, so one cache must serve one set of those.
 */
#include "views/history/lore_text.h"

#include <algorithm>

#include "json/unicode_text.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "ui/tooltip.h"
#include "views/history/history_logic.h"

namespace korva {
namespace {

// A line is drawn at few widths (the scroll bar may come and go); older drawings
// beyond these are dropped.
constexpr std::size_t kDrawingsPerLine = 4;

Colour term_colour(std::size_t tag, const std::vector<LoreEntity>& lore, const TextMap& factions) {
  if (tag == kEveTag || tag >= lore.size()) return kEveColour;
  return lore_term_style(lore[tag], factions).colour;
}

std::string term_card(std::size_t tag, const std::vector<LoreEntity>& lore, const TextMap& factions) {
  if (tag == kEveTag) return std::string(kEveCard);
  // An empty card here means make_drawing records no hover area for a tag outside the lore.
  if (tag >= lore.size()) return {};
  return lore_term_style(lore[tag], factions).card;
}

LoreLineDrawing make_drawing(std::string_view line, Colour colour, float wrap_width, bool eve_allowed,
                             const TextMap& factions, const std::vector<LoreEntity>& lore,
                             const std::vector<std::string>& lore_names_lower) {
  LoreLineDrawing d;
  // These three fields are what lore_line_drawing compares to find this drawing again, so they
  // must hold the values it was asked for.
  d.eve_allowed = eve_allowed;
  d.colour = colour;
  d.wrap_width = wrap_width;
  const LineMatches found = match_lore_line(line, lore, lore_names_lower, eve_allowed);
  d.eve_found = found.eve_found;
  RunStyle plain;
  plain.colour = colour;
  plain.letter_spacing = kLoreLetterSpacing;
  // The runs carry the line's bytes unchanged and in order, so the match offsets can be used
  // directly on the laid-out text below.
  d.layout = layout_gui_text(lore_line_text(line, found.matches, plain, bold_family(), lore, factions), wrap_width);
  for (std::size_t k = 0; k < found.matches.size(); ++k) {
    const LoreMatch& m = found.matches[k];
    if (term_card(m.tag, lore, factions).empty()) continue;
    const std::vector<ImRect> rects =
        range_rects(d.layout, static_cast<std::uint32_t>(m.start), static_cast<std::uint32_t>(m.end));
    for (std::size_t r = 0; r < rects.size(); ++r) {
      // A term broken over rows gives one area for each piece; pieces without width are left out,
      // but r still counts them.
      if (rects[r].Min.x < rects[r].Max.x) d.areas.push_back(LoreTermArea{rects[r], k, m.tag, r});
    }
  }
  return d;
}

void show_term_cards(const LoreLineDrawing& d, ImVec2 origin, std::size_t line_no, const TextMap& factions,
                     const std::vector<LoreEntity>& lore) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  for (const LoreTermArea& area : d.areas) {
    // The row is part of the key so that two pieces of one wrapped term get different IDs, and the
    // line number separates equal terms on different lines.
    const std::size_t key[4] = {line_no, area.term, area.tag, area.row};
    const ImGuiID id = ImHashData(key, sizeof key, window->IDStack.back());
    const ImRect rect(ImVec2(origin.x + area.rect.Min.x, origin.y + area.rect.Min.y),
                      ImVec2(origin.x + area.rect.Max.x, origin.y + area.rect.Max.y));
    // The area has to be added as an item before its hover test; a clipped one is skipped. NoNav
    // keeps keyboard navigation from stopping at terms.
    if (!ImGui::ItemAdd(rect, id, nullptr, ImGuiItemFlags_NoNav)) continue;
    if (!ImGui::ItemHoverable(rect, id)) continue;
    show_tooltip(Response{id, true, false, rect}, tip_text_owned(term_card(area.tag, lore, factions)));
  }
}

}  // namespace

RichText lore_line_text(std::string_view line, const std::vector<LoreMatch>& matches, const RunStyle& plain,
                        FontFamily term_family, const std::vector<LoreEntity>& lore, const TextMap& factions) {
  RichText text;
  std::size_t cursor = 0;
  for (const LoreMatch& m : matches) {
    // A match that overlaps the previous one or runs past the line is skipped, and its bytes stay
    // in the surrounding plain text.
    if (m.start < cursor || m.end > line.size()) continue;
    // "The Amarr fleet" with a match at [4, 9) becomes plain "The ", the term "Amarr" and plain "
    // fleet".
    if (cursor < m.start) text.append(line.substr(cursor, m.start - cursor), plain);
    RunStyle term = plain;
    term.family = term_family;
    term.colour = term_colour(m.tag, lore, factions);
    text.append(line.substr(m.start, m.end - m.start), term);
    cursor = m.end;
  }
  // An empty line still gets one empty run, so the result has at least one run.
  if (cursor < line.size() || text.runs.empty()) text.append(line.substr(cursor), plain);
  return text;
}

// Use the returned reference before the next call: adding or dropping a drawing for the same line
// can move the others in its vector.
const LoreLineDrawing& lore_line_drawing(HistoryTextCache& cache, std::string_view line, Colour colour,
                                         float wrap_width, bool eve_allowed, const TextMap& factions,
                                         const std::vector<LoreEntity>& lore,
                                         const std::vector<std::string>& lore_names_lower) {
  auto slot = cache.lines.find(line);
  if (slot == cache.lines.end()) slot = cache.lines.emplace(std::string(line), std::vector<LoreLineDrawing>{}).first;
  std::vector<LoreLineDrawing>& drawings = slot->second;
  for (const LoreLineDrawing& d : drawings) {
    if (d.eve_allowed == eve_allowed && d.colour == colour && d.wrap_width == wrap_width) return d;
  }
  // The drawing made first goes first, however recently it was used: a fifth combination for a
  // line pushes out the first.
  if (drawings.size() >= kDrawingsPerLine) drawings.erase(drawings.begin());
  drawings.push_back(make_drawing(line, colour, wrap_width, eve_allowed, factions, lore, lore_names_lower));
  return drawings.back();
}

void highlight_lore_terms(float width, std::string_view text, Colour colour, const TextMap& factions,
                          const std::vector<LoreEntity>& lore, const std::vector<std::string>& lore_names_lower,
                          bool& eve_allowed, HistoryTextCache& cache) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  // The width is kept at 1 or more, so a squeezed window never asks for a zero or negative wrap
  // width.
  const float wrap = std::max(width, 1.0f);
  const std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    if (line.empty()) {
      ImGui::Dummy(ImVec2(0, kEmptyLineSpace));
      continue;
    }
    const LoreLineDrawing& d =
        lore_line_drawing(cache, line, colour, wrap, eve_allowed, factions, lore, lore_names_lower);
    // This stands before the clipping test, so a line scrolled out of view still uses up the
    // permission and the highlighted EVE stays on the same line while scrolling. A cached drawing
    // keeps its eve_found, so the result repeats.
    if (d.eve_found) eve_allowed = false;
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + wrap, pos.y + d.layout.size.y));
    // Space is taken even for a line that is then clipped; otherwise the scroll height would
    // change with the scroll position.
    ImGui::ItemSize(bb.GetSize());
    if (!ImGui::ItemAdd(bb, 0)) continue;  // scrolled out of view
    if (!d.layout.text.empty()) paint_text_layout(*window->DrawList, pos, d.layout);
    show_term_cards(d, pos, n, factions, lore);
  }
}

}  // namespace korva
