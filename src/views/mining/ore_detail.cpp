/*
 * Draws the detail panel of one ore family: grade buttons on top, then picture, name, refine
 * yields and price on the left and the description on the right. The data comes in as arguments,
 * and a pressed grade button is reported through `clicked_grade` for the caller to apply. Refine
 * yields are measured into cells before any is drawn, because the gap between them depends on all
 * their widths. Without a grade the left column ends after the picture and name. The cursor is
 * placed by hand and fixed heights are reserved, so content of varying size does not move what
 * follows.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "json/unicode_text.h"
#include "text/colour.h"
#include "text/number_format.h"
#include "text/rich_text_paint.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "ui/detail_box.h"
#include "ui/look_button.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_views.h"
#include "views/prices/price_lines.h"

namespace korva {

namespace {

constexpr float kGradeRowHeight = 36.0f;
constexpr float kGradeIcon = 27.0f;
const ImVec2 kGradeButton{58.0f, 32.0f};
constexpr float kDetailHeight = 214.0f;
constexpr float kDescriptionScroll = 196.0f;
constexpr float kOreImage = 93.0f;
constexpr float kMineralIcon = 32.0f;
constexpr Colour kLabelGrey = colours::label_grey;
constexpr Colour kAmount = colours::figure_green;
constexpr Colour kMineralName = colours::mining_mineral_name;
constexpr Colour kGradeSelected = colours::mining_grade_selected;
constexpr Colour kGradeIdle = colours::mining_grade_idle;

// Draws a button for each grade the family has and writes the pressed one's slot to `clicked`,
// which is otherwise left untouched. The fill follows `selected`, so a click shows once the caller
// passes the new value in. An ice family gets an empty row of the same height.
void show_grade_selector(const OreFamily& family, std::size_t selected, std::optional<std::size_t>& clicked) {
  const float top = ImGui::GetCursorPosY();
  if (family.kind != "ice") {
    // Holds slot numbers, not grades, because a slot can be empty: with grades in 0, 1 and 3 the
    // buttons read 0, 1, 3 and a click reports those numbers.
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < std::min<std::size_t>(family.grades.size(), 5); ++i)
      if (family.grades[i]) present.push_back(i);
    // The row runs right to left: the buttons end at the right edge, "GRADE " left of them.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const TextLayout label = layout_text_line("GRADE ", 15.0f, colours::white);
    // Each button brings one spacing, the gap to the item before it. Three buttons at a spacing of
    // 8 take 3 * (58 + 8) = 198 units plus the label. If the total exceeds the room, the row
    // starts at the left instead of moving off it.
    const float total = label.size.x + static_cast<float>(present.size()) * (kGradeButton.x + spacing);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - total, 0.0f));
    ImGui::SetCursorPosY(top + (kGradeRowHeight - label.size.y) / 2);
    show_weak_label("GRADE ");
    for (std::size_t i : present) {
      ImGui::SameLine();
      // SameLine goes back to the label's line, so each button sets its own height: (36 - 32) / 2
      // puts it 2 units below the row's top.
      ImGui::SetCursorPosY(top + (kGradeRowHeight - kGradeButton.y) / 2);
      ButtonLook look;
      look.fill = i == selected ? kGradeSelected : kGradeIdle;
      const bool pressed = look_button("grade" + std::to_string(i), "", kGradeButton, look);
      // Taken straight after the button, while it is still the last item. The icon and number are
      // painted into the draw list over the button's empty face, so they add no items of their
      // own.
      const Response button = item_response();
      const ImVec2 min = ImGui::GetItemRectMin();
      ImDrawList& list = *ImGui::GetWindowDrawList();
      const ImVec2 icon_min(min.x + 5, min.y + (kGradeButton.y - kGradeIcon) / 2);
      paint_texture(list, pack_texture("grades/grade" + std::to_string(i) + ".png"), icon_min,
                    ImVec2(icon_min.x + kGradeIcon, icon_min.y + kGradeIcon));
      const TextLayout number = layout_text_line(std::to_string(i), 15.0f, theme().strong_text);
      paint_text_layout(list, ImVec2(icon_min.x + kGradeIcon + 6, min.y + (kGradeButton.y - number.size.y) / 2),
                        number);
      show_tooltip(button, tip_text(family.grades[i]->name));
      if (pressed) clicked = i;
    }
  }
  // Goes back to the top and claims the full 36 units, whatever was drawn, so the panel below
  // starts at the same place for ices and for other ores.
  ImGui::SetCursorPosY(top);
  ImGui::Dummy(ImVec2(0, kGradeRowHeight));
}

StyledText refine_amount(std::uint64_t amount) {
  StyledText value;
  value.text = format_thousands(amount);
  value.colour = kAmount;
  return value;
}

StyledText refine_caption(const std::string& mineral) {
  StyledText name;
  name.text = refine_output_caption(mineral);
  name.size = 10.5f;
  name.colour = kMineralName;
  return name;
}

// A refine-yield cell's two texts, laid out once: they give the cell its width and
// are drawn as laid out.
struct RefineCell {
  TextLayout amount, caption;
  float width = 0;  // its icon, amount or name, whichever is widest
};

TextLayout cell_text(const StyledText& text) {
  return layout_gui_text(plain_rich_text(text.text, resolve_style(text, label_defaults())), 1000);
}

// Lays out both texts once and takes the widest part as the cell width: an amount of 40 and a
// caption of 55 beside the 32 unit icon give 55.
RefineCell refine_cell(const std::string& mineral, std::uint64_t amount) {
  RefineCell cell{cell_text(refine_amount(amount)), cell_text(refine_caption(mineral))};
  cell.width = std::max({kMineralIcon, cell.amount.size.x, cell.caption.size.x});
  return cell;
}

// The mineral's name is the id scope, so it must not repeat among the yields shown together.
void show_refine_output(const std::string& mineral, const RefineCell& cell) {
  ImGui::PushID(mineral.c_str());
  const Response icon = show_pack_image(pack_image("minerals/" + slugify(mineral) + ".png", kMineralIcon));
  show_tooltip(icon, tip_text_owned(to_upper(mineral)));
  add_text_layout(cell.amount);
  add_text_layout(cell.caption);
  ImGui::PopID();
}

// The refine yields in rows across `width`: as many cells a row as fit, the space
// between them narrowed so that all of them share one row where that is possible.
void show_refine_yields(const std::vector<std::pair<std::string, std::uint64_t>>& yields, float width) {
  std::vector<RefineCell> cells;
  std::vector<float> widths;
  for (const auto& [mineral, amount] : yields) {
    cells.push_back(refine_cell(mineral, amount));
    widths.push_back(cells.back().width);
  }
  // The gap needs every width at once, which is why the cells are built in a loop of their own
  // first.
  const float gap = refine_cell_gap(widths, width);
  float x = 0;  // where the next cell starts in its row
  for (std::size_t i = 0; i < yields.size(); ++i) {
    if (i > 0) {
      // With a width of 200, a gap of 10 and cells of 60, x runs 60, 130, 200; a fourth cell would
      // end at 270, so it skips SameLine and opens a new row at x = 0.
      if (x + gap + widths[i] <= width) {
        ImGui::SameLine(0, gap);
        x += gap;
      } else {
        x = 0;
      }
    }
    // The group turns icon, amount and caption into one item, so the next SameLine goes beside the
    // whole cell and not beside its caption.
    ImGui::BeginGroup();
    show_refine_output(yields[i].first, cells[i]);
    ImGui::EndGroup();
    x += widths[i];
  }
}

void show_ore_header(const OreLabel& label, const OreGrade* grade, const MiningDb& mining, float width) {
  show_pack_image(pack_image("ores/" + label.slug + ".png", kOreImage));
  ImGui::SameLine(0, 8);
  ImGui::BeginGroup();
  // What is left beside the picture and its 8 unit gap: a width of 300 gives 300 - 93 - 8 = 199.
  // The minimum of 1 keeps the wrap width positive in a very narrow column.
  const float block = std::max(width - kOreImage - 8, 1.0f);
  StyledText name;
  name.text = to_upper(label.name);
  name.size = 18.0f;
  name.family = bold_family();
  show_label(name, block);
  if (grade) {
    ImGui::Dummy(ImVec2(0, 4));
    show_refine_yields(refine_yields(mining, *grade), block);
  }
  ImGui::EndGroup();
}

void show_price_per_m3(const OreLabel& label, const OreGrade* grade, const PriceBoard& prices,
                       const MiningDb& mining, const OreFamily& family, float width) {
  show_ore_header(label, grade, mining, width);
  // The price lines below dereference the grade, so a null one must leave here.
  if (!grade) return;
  ImGui::Dummy(ImVec2(0, 2));
  show_weak_label(portion_text(family.portion), 10.5f);
  ImGui::Dummy(ImVec2(0, 4));
  show_label(style_text(10.0f, false, "PRICE PER M3", kLabelGrey));
  // An empty result means no per-m3 price could be given; the other branch then picks the reason
  // to show in its place.
  if (const std::optional<double> price = ore_price_per_m3(*grade, family.volume, *prices.prices)) {
    show_isk_price(*price);
    show_price_age(price_age(prices, grade->type_id));
  } else {
    // A held price with no volume to divide by has no per-m3 price to wait for.
    const PriceLack lack = board_price(prices, grade->type_id) ? PriceLack::NoOrder : price_lack(prices, grade->type_id);
    show_missing_price("ore_price", lack, price_lack_detail(prices, lack), 11.0f);
  }
}

}  // namespace


// `selected_grade` lights a button while `shown` supplies the label, yields and price, so the
// caller must keep the two in step. `shown` may be null.
void show_ore_list(const OreFamily& family, const PriceBoard& prices, const MiningDb& mining, std::size_t selected_grade,
                   std::optional<std::size_t>& clicked_grade, const OreGrade* shown) {
  ImGui::PushID("ore_detail");
  show_grade_selector(family, selected_grade, clicked_grade);
  ImGui::Dummy(ImVec2(0, 2));
  const OreLabel label = ore_detail_label(family, shown);
  const std::string description = ore_detail_description(family, shown);
  const OreDetailWidths widths = ore_detail_widths(ImGui::GetContentRegionAvail().x);
  // Both columns start at the row's top and the row is always 214 high, so the tile
  // grid below never moves between ores. A left column that needs more (an ore with
  // many yields) scrolls inside its own area.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::BeginChild("ore_left", ImVec2(widths.left, kDetailHeight), false);
  show_price_per_m3(label, shown, prices, mining, family, widths.left);
  ImGui::EndChild();
  // The child moved the cursor below the left column, so it is put back to the saved top, 12 units
  // right of that column.
  ImGui::SetCursorScreenPos(ImVec2(top.x + widths.left + 12, top.y));
  show_description_box("ore_description", widths.right, kDescriptionScroll, description, "");
  // The reserved block, not the columns, decides where the next item goes. Its width is both
  // columns plus the 12 between them.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(ImVec2(widths.left + 12 + widths.right, kDetailHeight));
  ImGui::PopID();
}

}  // namespace korva
