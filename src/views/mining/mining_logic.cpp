/*
 * Computes what the MINING tab offers, lights and writes, without drawing anything. The filter
 * rules all rest on ore_family_matches, asked of one family or of the whole database. Tiles refer
 * to families and grades by index, and grade_at is the checked way from a slot to a grade, since a
 * slot may lie out of range or be empty. Layout helpers turn counts and widths into row lengths,
 * gaps and line breaks that the views then draw.
 */
#include "views/mining/mining_logic.h"

#include <algorithm>

#include "json/unicode_text.h"
#include "text/text_format.h"
#include "text/text_scan.h"
#include "views/mining/mining_predicates.h"

namespace korva {

namespace {

bool any_family(const MiningDb& mining, std::uint8_t space, const std::optional<std::string>& mineral) {
  return std::any_of(mining.families.begin(), mining.families.end(),
                     [&](const OreFamily& f) { return ore_family_matches(f, space, mineral); });
}

}  // namespace

std::vector<std::uint8_t> mining_space_choices(const MiningDb& mining, const std::optional<std::string>& mineral) {
  // 5 goes in untested, so the list is never empty. A mineral found only under classes 0 and 3
  // gives 5, 0, 3.
  std::vector<std::uint8_t> out{5};
  for (std::uint8_t s = 0; s < 5; ++s)
    if (any_family(mining, s, mineral)) out.push_back(s);
  return out;
}

std::vector<std::string> mining_mineral_choices(const MiningDb& mining, std::uint8_t space) {
  std::vector<std::string> out;
  for (const std::string& m : mining.minerals)
    if (any_family(mining, space, m)) out.push_back(m);
  return out;
}

// The order matters: the mineral is tested under the class as already repaired, so it is not
// dropped on account of a class that is itself being reset.
void repair_mining_filters(MiningState& part) {
  if (part.space > 5) part.space = 5;
  if (part.space != 5 && !any_ore_family_matches(part, part.space)) part.space = 5;
  if (part.mineral && !any_family(part.mining, part.space, part.mineral)) part.mineral.reset();
}

const OreGrade* grade_at(const OreFamily& family, std::size_t slot) {
  if (slot >= family.grades.size() || !family.grades[slot]) return nullptr;
  // Points into the family's own storage, so it holds only while the grades are left unchanged.
  return &*family.grades[slot];
}

// The result may still be an absent slot when the family has no grades, so callers look it up
// through grade_at and handle null.
std::size_t repair_grade(const OreFamily& family, std::size_t selected) {
  if (grade_at(family, selected)) return selected;
  for (std::size_t i = 0; i < family.grades.size(); ++i)
    if (family.grades[i]) return i;
  return selected;
}

std::vector<std::size_t> asteroid_row_sizes(std::size_t tiles) {
  std::vector<std::size_t> rows;
  if (tiles == 0) return rows;
  // Rounds up: 7 tiles give 3 per row and rows of 3, 3 and 1, while 4 tiles give 2 per row and
  // just two rows.
  const std::size_t per_row = (tiles + 2) / 3;
  for (std::size_t left = tiles; left > 0; left -= std::min(left, per_row)) rows.push_back(std::min(left, per_row));
  return rows;
}

// 12 tiles split into 9 and 3. With three or fewer the first row is 0 and the second takes them
// all.
std::pair<std::size_t, std::size_t> ice_row_sizes(std::size_t tiles) {
  const std::size_t first = tiles > 3 ? tiles - 3 : 0;
  return {first, tiles - first};
}

float ore_tile_row_width(std::size_t tiles, float spacing) {
  // Zero leaves early because `tiles - 1` is unsigned and would wrap. Three tiles at spacing 8
  // take 163.8 + 16 = 179.8.
  if (tiles == 0) return 0;
  return static_cast<float>(tiles) * kOreTileWidth + static_cast<float>(tiles - 1) * spacing;
}

std::vector<std::size_t> fit_tile_row(std::size_t tiles, float spacing, float available) {
  // No tiles still make one empty row, unlike asteroid_row_sizes, which then returns no rows.
  if (tiles == 0) return {0};
  // Starts with everything on one row and shrinks until it fits, stopping at one tile even when
  // that is too wide; this also keeps the division below from a zero divisor.
  std::size_t per_row = tiles;
  while (per_row > 1 && ore_tile_row_width(per_row, spacing) > available) --per_row;
  const std::size_t row_count = (tiles + per_row - 1) / per_row;
  std::vector<std::size_t> rows;
  // Rounding up gives the extra tiles to the first rows: 10 tiles with room for 4 need 3 rows, of
  // 4, 3 and 3. No row exceeds `per_row`.
  for (std::size_t r = 0; r < row_count; ++r) rows.push_back((tiles - r + row_count - 1) / row_count);
  return rows;
}

float tile_name_room(float spacing, float frame_inset) {
  return kOreTileWidth + spacing - kTileNameGap - 2 * frame_inset;
}

namespace {

// Measures in whatever style was last selected on `measure`, so the caller must select one first.
// next_scalar moves `i` on past each character.
float line_width(std::string_view text, TextMeasure& measure) {
  float w = 0;
  for (std::size_t i = 0; i < text.size();) w += measure.advance(next_scalar(text, i));
  return w;
}

// The two-line break of `name` at one of its spaces whose wider line is narrowest.
std::optional<std::pair<std::string, std::string>> best_break(std::string_view name, TextMeasure& measure,
                                                               float& widest) {
  std::optional<std::pair<std::string, std::string>> best;
  for (std::size_t at = name.find(' '); at != std::string_view::npos; at = name.find(' ', at + 1)) {
    const std::string_view a = trim(name.substr(0, at)), b = trim(name.substr(at + 1));
    if (a.empty() || b.empty()) continue;
    const float w = std::max(line_width(a, measure), line_width(b, measure));
    if (!best || w < widest) {
      best.emplace(std::string(a), std::string(b));
      widest = w;
    }
  }
  return best;
}

}  // namespace

TileNameFit fit_tile_name(std::string_view name, float room, TextMeasure& measure) {
  // Sizes the fonts are baked at, so the letters keep their even spacing.
  constexpr float kSizes[] = {13.0f, 11.0f};
  RunStyle style;
  TileNameFit fit;
  // Each pass overwrites `fit`, so when neither size fits, the 11-point attempt is what remains.
  for (float size : kSizes) {
    style.size = size;
    measure.select(style);
    fit.size = size;
    fit.lines = {std::string(name)};
    const float one = line_width(name, measure);
    if (one <= room) return fit;
    float widest = 0;
    auto two = best_break(name, measure, widest);
    // Moving the halves out leaves `two` engaged, so the test on the next line still works.
    if (two && widest < one) fit.lines = {std::move(two->first), std::move(two->second)};
    if (two && widest <= room) return fit;
  }
  return fit;
}

bool ore_tile_lit(const MiningDb& mining, const OreTileRef& tile, std::uint8_t space,
                  const std::optional<std::string>& mineral) {
  if (tile.family >= mining.families.size()) return false;
  const OreFamily& family = mining.families[tile.family];
  if (!ore_family_matches(family, space, mineral)) return false;
  // The family's match settles it for a family tile or when no mineral is chosen; only a grade
  // tile under a mineral filter has its own yields checked.
  if (!tile.grade || !mineral) return true;
  const OreGrade* grade = grade_at(family, *tile.grade);
  return grade && grade->yield.find(*mineral) != grade->yield.end();
}

// A grade tile whose slot is absent falls back to the family's name and slug.
OreLabel ore_tile_label(const OreFamily& family, const OreTileRef& tile) {
  if (tile.grade)
    if (const OreGrade* grade = grade_at(family, *tile.grade)) return {grade->name, slugify(grade->name)};
  return {family.name, family.slug};
}

// A grade's text that is present but empty goes straight to the family's text. Only a grade
// without a text, or a tile without a grade, tries slot 1 first.
std::string ore_tile_description(const OreFamily& family, const OreTileRef& tile) {
  if (tile.grade)
    if (const OreGrade* grade = grade_at(family, *tile.grade); grade && grade->desc)
      return grade->desc->empty() ? family.desc : *grade->desc;
  // An ore family's slot 1 is its base grade, whose text speaks for the richer grades; the
  // slots of an ice family are different ices, so one never speaks for another.
  if (family.kind != "ice" && family.grades.size() >= 2)
    if (const OreGrade* first = grade_at(family, 1); first && first->desc && !first->desc->empty()) return *first->desc;
  return family.desc;
}

// A moon ore keeps the family's slug though its name carries the grade; an ice takes both name and
// slug from the grade.
OreLabel ore_detail_label(const OreFamily& family, const OreGrade* shown) {
  if (shown && family.kind == "moon") return {family.name + " - " + shown->name, family.slug};
  if (shown && family.kind == "ice") return {shown->name, slugify(shown->name)};
  return {family.name, family.slug};
}

// Unlike a tile's description, this one does not consult slot 1: a shown grade without text goes
// directly to the family's.
std::string ore_detail_description(const OreFamily& family, const OreGrade* shown) {
  if (shown && shown->desc && !shown->desc->empty()) return *shown->desc;
  return family.desc;
}

std::string portion_text(std::uint64_t portion) {
  return portion == 1 ? "per unit" : "per " + std::to_string(portion) + " units";
}

OreDetailWidths ore_detail_widths(float available) {
  // 700 units give a box of 360 and a left column of 328.
  const float right = std::min(std::max(available - 220.0f, 220.0f), 360.0f);
  return {std::max(available - right - 12.0f, 220.0f), right};
}

// Walks the mineral list rather than the yields, so a yield whose name is not in that list is left
// out.
std::vector<std::pair<std::string, std::uint64_t>> refine_yields(const MiningDb& mining, const OreGrade& grade) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  for (const std::string& m : mining.minerals)
    if (auto it = grade.yield.find(m); it != grade.yield.end()) out.emplace_back(m, it->second);
  return out;
}

float refine_cell_gap(const std::vector<float>& widths, float room) {
  constexpr float kGap = 18.0f, kNarrowest = 8.0f;
  // A single cell has no gaps, and the division below needs at least one.
  if (widths.size() < 2) return kGap;
  float cells = 0;
  for (float w : widths) cells += w;
  const float gaps = static_cast<float>(widths.size() - 1);
  // Four cells of 60 in a room of 270 leave 30 for 3 gaps, so the gap is 10. A room of 300 would
  // allow 20, held to 18; a room of 255 allows only 5, so the gap returns to 18.
  const float fitting = (room - cells) / gaps;
  if (fitting >= kGap) return kGap;
  return fitting >= kNarrowest ? fitting : kGap;
}

std::optional<double> ore_price_per_m3(const OreGrade& grade, double volume, const PriceMap& prices) {
  const auto it = prices.find(grade.type_id);
  // Written as a negation so that a NaN volume is refused along with zero and negative ones.
  if (it == prices.end() || !(volume > 0)) return std::nullopt;
  return it->second / volume;
}

std::string refine_output_caption(std::string_view mineral) {
  std::string upper = to_upper(mineral);
  // Tested on the capitals, so the spelling's case does not matter. Other names keep their spaces
  // and stay on one line.
  if (upper.find("CLATHRATES") == std::string::npos && upper.find("ISOTOPES") == std::string::npos) return upper;
  std::string out;
  std::size_t i = 0;
  while (i < upper.size()) {
    while (i < upper.size() && (upper[i] == ' ' || upper[i] == '\t' || upper[i] == '\n')) ++i;
    std::size_t j = i;
    while (j < upper.size() && upper[j] != ' ' && upper[j] != '\t' && upper[j] != '\n') ++j;
    // False only when trailing blanks ended the text. Runs of blanks count as one break, and no
    // newline is left at either end.
    if (j > i) {
      if (!out.empty()) out += '\n';
      out.append(upper, i, j - i);
    }
    i = j;
  }
  return out;
}

bool only_classified_lit(const MiningState& part) {
  auto any_lit = [&](const std::vector<OreTileRef>& tiles) {
    return std::any_of(tiles.begin(), tiles.end(), [&](const OreTileRef& t) {
      return ore_tile_lit(part.mining, t, part.space, part.mineral);
    });
  };
  // When the filters light nothing at all this is false, because a lit classified tile is required
  // first.
  return any_lit(part.classified_families) && !any_lit(part.asteroid_families) && !any_lit(part.ice_grades) &&
         !any_lit(part.moon_families);
}

void select_ore_tile(MiningState& part, const OreTileRef& tile) {
  part.selected_ore_family = tile.family;
  // A family tile keeps the old slot; the tab passes it through repair_grade before showing it, so
  // it survives if the new family has that slot.
  if (tile.grade) part.selected_grade = *tile.grade;
}

}  // namespace korva
