/*
 * Draws the row for one industry product: its icon and cost summary on the left, its description
 * on the right. show_industry_item places the two blocks by screen position and calls
 * show_build_cost for the summary, which holds the product picker, unit price, material cost and
 * name. A choice in the picker is only reported through `picked`, so the rest of the frame still
 * draws the old item. Prices come from the PriceBoard, and where one is lacking the reason is
 * shown in its place.
 */
#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "data_pack/data_pack.h"
#include "database/type_records.h"
#include "json/unicode_text.h"
#include "text/colour.h"
#include "text/number_format.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "ui/detail_box.h"
#include "ui/markup_tooltip.h"
#include "ui/pack_images.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/industry/industry_views.h"
#include "views/prices/price_lines.h"

namespace korva {

namespace {

constexpr float kItemIcon = 64.0f;
constexpr Colour kLabelGrey = colours::label_grey;
constexpr Colour kProductName = colours::item_name_green;
constexpr Colour kIconBorder = colours::industry_icon_border;
constexpr float kItemFaceSize = 16.0f;

// Tries the hull picture under the product's ID, then an enemy picture named after the product's
// hull_icons text. The type icon is the last resort, and its path is returned without asking the
// pack for it.
std::string item_icon_path(const IndustryItem& item, const TypeMap& types, const IdTextMap& hull_icons) {
  std::string hull = "hulls/" + std::to_string(item.product_id) + ".png";
  if (pack_has_asset(hull)) return hull;
  if (auto it = hull_icons.find(item.product_id); it != hull_icons.end()) {
    std::string enemy = "enemies/" + slugify(it->second) + ".png";
    if (pack_has_asset(enemy)) return enemy;
  }
  return type_icon_path(types, item.product_id);
}

void show_item_picker(const ItemChoices& choices, const TypeMap& types, std::optional<std::size_t> selected,
                      std::optional<std::size_t>& picked) {
  const std::vector<std::size_t>& matches = choices.matches;
  const std::vector<std::string>& rows = choices.rows;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  // Stops at the shorter list, so a match without a row label is not drawn.
  for (std::size_t row = 0; row < matches.size() && row < rows.size(); ++row) {
    // The ID comes from the item's index, not its row, so an entry keeps its identity when the
    // filters move it to another row.
    ImGui::PushID(static_cast<int>(matches[row]));
    // An index beyond the items gives an empty name instead of a read out of bounds.
    const std::string_view name =
        matches[row] < choices.items.size() ? lookup_type_name(types, choices.items[matches[row]].product_id) : "";
    if (themed_combo_item(rows[row], selected == matches[row], 0.0f, name)) picked = matches[row];
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void show_build_cost(const IndustryItem& item, const TypeMap& types, std::optional<std::size_t> selected,
                     const ItemChoices& choices, std::optional<std::size_t>& picked, std::string_view description,
                     const PriceBoard& prices, float width) {
  const std::string_view name = lookup_type_name(types, item.product_id);
  // The face names the product in strong text, a point larger than the other combos;
  // the box widens a little rather than cut a wide name's "..".
  ComboOptions strong_face;
  strong_face.face_size = kItemFaceSize;
  strong_face.face_colour = theme().strong_text;
  strong_face.grow_to_face = true;
  // end_themed_combo may run only when this returned true.
  const bool open =
      begin_themed_combo("industry_item", std::string(choices.face), width, paint_combo_arrow, strong_face);
  // Read at once, while the face is still the last item. The description card is tied to this
  // response and appears only while the list is closed.
  const Response face = item_response();
  if (open) {
    show_item_picker(choices, types, selected, picked);
    end_themed_combo();
  } else {
    show_markup_tooltip(face, description);
  }
  ImGui::Dummy(ImVec2(0, 3));
  // An empty optional means there is no price to show, which is kept apart from a price of zero.
  if (const std::optional<double> price = board_price(prices, item.product_id)) {
    show_isk_price(*price);
    show_label(style_text(10.0f, false, hub_price_label(prices.hub_name, price_age(prices, item.product_id)),
                          kLabelGrey),
               width);
  } else {
    const PriceLack lack = price_lack(prices, item.product_id);
    show_missing_price("product_price", lack, price_lack_detail(prices, lack), 11.0f);
  }
  ImGui::Dummy(ImVec2(0, 3));
  // The price is of one unit, so the cost beside it is too: a run that makes N units
  // costs its materials once, and says so.
  const std::string run = run_size_text(item);
  show_label(style_text(10.0f, false, run.empty() ? "MATERIAL COST" : "MATERIAL COST PER UNIT", kLabelGrey), width);
  // Collected once for both outcomes below: the age of the oldest price, or the reasons why the
  // sum can't be made.
  std::vector<std::uint64_t> material_types;
  for (const Material& material : item.materials) material_types.push_back(material.type_id);
  if (const std::optional<double> cost = material_cost_per_unit(item, *prices.prices)) {
    show_isk_price(*cost);
    // A sum is only as fresh as its oldest part, so that age is the one shown.
    show_price_age(oldest_price_age(prices, material_types));
  } else {
    // A sum lacking parts tells the most hopeful lack and counts each kind on its card.
    const PriceLack lack = sum_price_lack(prices, material_types).value_or(PriceLack::NoOrder);
    show_missing_price("material_cost", lack, sum_lack_detail(prices, material_types, "materials"), 11.0f);
  }
  // The run's size stands with the run's cost; without a cost the line would name a
  // run and give it no value.
  const std::optional<double> run_cost = run.empty() ? std::nullopt : material_cost(item, *prices.prices);
  if (run_cost) show_label(style_text(10.0f, false, to_upper(run) + ": " + format_isk_compact(*run_cost), kLabelGrey), width);
  ImGui::Dummy(ImVec2(0, 3));
  StyledText title;
  title.text = to_upper(name);
  title.size = 15.0f;
  title.colour = kProductName;
  show_label(title, width);
}

}  // namespace

void show_industry_item(const IndustryItem& item, const TypeMap& types, const IdTextMap& hull_icons,
                        std::optional<std::size_t> selected, std::string_view description, const ItemChoices& choices,
                        std::optional<std::size_t>& picked, const PriceBoard& prices, float description_width) {
  ImGui::PushID("industry_item");
  // Both blocks start at the row's top; the item block is at least 260 x 130 and the
  // row as tall as what it holds.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  // The outer group joins icon and summary into one item, so that their common height can be read
  // after it ends.
  ImGui::BeginGroup();
  begin_themed_frame(FrameStyle{
      .fill = colours::transparent, .border = Stroke{1, kIconBorder}, .rounding = 4, .inner_margin = ImVec2(4, 4)});
  const Response icon = show_pack_image(pack_image(item_icon_path(item, types, hull_icons), kItemIcon));
  // The icon carries the same description card as the closed picker.
  show_markup_tooltip(icon, description);
  end_themed_frame();
  ImGui::SameLine(0, 10);
  ImGui::BeginGroup();
  show_build_cost(item, types, selected, choices, picked, description, prices, kSummaryWidth);
  ImGui::EndGroup();
  ImGui::EndGroup();
  // Must directly follow the outer EndGroup, because it measures the last item.
  const float left_height = ImGui::GetItemRectSize().y;
  // The description starts at a fixed distance from the row's left edge, however wide the left
  // block turned out.
  ImGui::SetCursorScreenPos(ImVec2(top.x + kItemBlockWidth + kItemGap, top.y));
  show_markup_description_box("item_description", description_width, kItemDescriptionScroll, description,
                              "No description on record.");
  // Placing the description moved the cursor, so it returns to the row's top and one Dummy claims
  // the whole row. Whatever follows then starts below it: a left block 150 tall outgrows the
  // minimum of 130 and makes the row 150 tall.
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(ImVec2(kItemBlockWidth + kItemGap + description_width, std::max(kItemBlockHeight, left_height)));
  ImGui::PopID();
}

}  // namespace korva
