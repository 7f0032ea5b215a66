#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "data_pack/data_pack.h"
#include "database/type_records.h"
#include "json/unicode_text.h"
#include "text/colour.h"
#include "text/number_format.h"
#include "text/rich_text_paint.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/detail_box.h"
#include "ui/markup_tooltip.h"
#include "ui/pack_images.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/industry/industry_views.h"
#include "views/prices/price_lines.h"

namespace korva {

namespace {

constexpr float kPlainBlockHeight = 54.0f;
constexpr float kEmptyTileHeight = 66.0f;
constexpr Colour kMaterialName = colours::item_name_green;
constexpr Colour kTimes = colours::industry_times;
constexpr Colour kQuantity = colours::figure_green;
constexpr Colour kOldPrice = colours::industry_old_price;


TextLayout line_in(std::string_view text, float size, Colour colour, FontFamily family) {
  RichText rich;
  RunStyle style;
  style.family = family;
  style.size = size;
  style.colour = colour;
  rich.append(text, style);
  return layout_gui_text(rich);
}

// Paints name, quantity and unit price into the rectangle; gives where the line that
// tells why the price is missing stands, when it is.
std::optional<ImRect> draw_material_block(ImDrawList& list, ImVec2 min, ImVec2 max, const Material& material,
                                          const TypeMap& types, const PriceBoard& prices) {
  const float w = max.x - min.x;
  const float h = max.y - min.y;
  const float split = min.y + 0.56f * h;
  const float centre = (split + max.y) / 2;
  const FontFamily bold = bold_family();
  GuiTextMeasure measure;
  const FittedText name = fit_bold_layout(to_upper(lookup_type_name(types, material.type_id)), w, 0.56f * h, bold,
                                          kMaterialName, measure, kMaterialNameSizes);
  paint_text_layout(list, ImVec2(min.x + (w - name.layout.size.x) / 2, (min.y + split) / 2 - name.layout.size.y / 2),
                    name.layout);
  // The quantity sits at the left, the price at the right; a long quantity beside the
  // updating notice would run into it, so both shrink together until they fit.
  const std::string quantity = format_thousands(material.qty);
  const std::optional<double> price = board_price(prices, material.type_id);
  const IskPriceParts parts = price ? split_isk_price(*price) : IskPriceParts{};
  // A price that is not current is drawn dimmed (its time shows with the material cost).
  const bool current = price && price_age(prices, material.type_id).kind == PriceAgeKind::Current;
  const Colour number_colour = current ? kPriceNumberColour : kOldPrice;
  const Colour unit_colour = current ? kPriceUnitColour : kOldPrice;
  struct Line {
    float scale;
    TextLayout times, qty, number, suffix, unit;  // number holds the updating notice when unpriced
    float quantity_width, price_width;
  };
  auto lay_out = [&](float s) {
    Line l{s, line_in("\xC3\x97", 14.0f * s, kTimes, bold), line_in(quantity, 14.0f * s, kQuantity, bold), {}, {}, {},
           0, 0};
    l.quantity_width = l.times.size.x + 3 * s + l.qty.size.x;
    if (price) {
      l.number = layout_text_line(parts.number, 11.5f * s, number_colour);
      if (!parts.suffix.empty()) l.suffix = layout_text_line(parts.suffix, 11.5f * s, unit_colour);
      l.unit = layout_text_line("ISK", 9.2f * s, unit_colour);
      l.price_width = l.number.size.x + l.suffix.size.x + 4 * s + l.unit.size.x;
    } else {
      l.number = line_in(price_lack_text(price_lack(prices, material.type_id)), 9.5f * s, kMissingPriceColour, bold);
      l.price_width = l.number.size.x;
    }
    return l;
  };
  // Glyph widths do not scale quite linearly (the fonts are baked at a few sizes), so
  // a smaller scale is checked at the size it gives and tightened a little where needed.
  Line line = lay_out(1.0f);
  for (int step = 0; step < 6; ++step) {
    // the widths at scale 1 as the last laid-out size suggests them
    const float next = material_line_scale(w, line.quantity_width / line.scale, line.price_width / line.scale);
    if (next >= line.scale) break;
    line = lay_out(next);
  }
  auto at_centre = [&](float x, const TextLayout& t) { paint_text_layout(list, ImVec2(x, centre - t.size.y / 2), t); };
  at_centre(min.x, line.times);
  at_centre(min.x + line.times.size.x + 3 * line.scale, line.qty);
  float x = max.x - line.price_width;
  at_centre(x, line.number);
  if (!price) {
    const ImVec2 top(x, centre - line.number.size.y / 2);
    return ImRect(top, ImVec2(top.x + line.number.size.x, top.y + line.number.size.y));
  }
  x += line.number.size.x;
  if (!parts.suffix.empty()) at_centre(x, line.suffix);
  at_centre(x + line.suffix.size.x + 4 * line.scale, line.unit);
  return std::nullopt;
}

float material_cell_height(float width) {
  if (pack_has_asset("ui/materialblock.png")) return std::min(86.4f, std::max(54.0f, width / 2.826f));
  return kPlainBlockHeight + 12;
}

void draw_material_cell(const Material& material, const TypeMap& types, const PriceBoard& prices) {
  const float width = ImGui::GetContentRegionAvail().x;
  const bool block_image = picture_packed("ui/materialblock.png");
  const float h = material_cell_height(width);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + width, min.y + h);
  ImGui::InvisibleButton("cell", ImVec2(width, h));  // hovered for its card; a click does nothing
  const std::string_view name = lookup_type_name(types, material.type_id);
  probe_control(ControlKind::Button, name.empty() ? std::string_view("cell") : name);
  const Response cell = item_response();
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const std::string icon = type_icon_path(types, material.type_id);
  std::optional<ImRect> lack;
  if (block_image) {
    paint_pack_picture(list, "ui/materialblock.png", min, max);
    const ImVec2 icon_min(min.x + 0.0256f * width, min.y + 0.087f * h);
    const ImVec2 icon_max(min.x + 0.3128f * width, min.y + 0.8986f * h);
    paint_block_icon(list, icon, icon_min, icon_max);
    lack = draw_material_block(list, ImVec2(icon_max.x + 8, min.y + 5), ImVec2(max.x - 8, max.y - 5), material,
                               types, prices);
  } else {
    list.AddRectFilled(min, max, to_imu32(colours::card_fill), 4);
    list.AddRect(min, max, to_imu32(colours::material_card_border), 4, 0, 1);
    const ImVec2 icon_min(min.x + 6, min.y + 6);
    const ImVec2 icon_max(icon_min.x + kPlainBlockHeight, icon_min.y + kPlainBlockHeight);
    paint_pack_picture(list, icon, icon_min, icon_max);
    lack = draw_material_block(list, ImVec2(icon_max.x + 6, icon_min.y), ImVec2(max.x - 6, icon_max.y), material,
                               types, prices);
  }
  // Over the line that says the price is missing, the card says why and when the feed
  // tries again, as the product's price does; elsewhere the card describes the material.
  if (lack && cell.hovered && lack->Contains(ImGui::GetIO().MousePos)) {
    const std::string detail = price_lack_detail(prices, price_lack(prices, material.type_id));
    show_tooltip(Response{ImGui::GetID("price_lack"), true, false, *lack}, tip_text_owned(detail));
    return;
  }
  const std::string_view desc = lookup_type_desc(types, material.type_id);
  if (desc.empty())
    show_tooltip(cell, tip_text(name));
  else
    show_markup_tooltip(cell, desc);  // the game's description, in its markup
}

void show_material_row(float width, std::size_t first, const std::vector<const Material*>& group,
                       const TypeMap& types, const PriceBoard& prices) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float column = std::max((width - 3 * spacing) / 4, 1.0f);
  const float height = std::max(material_cell_height(column), kEmptyTileHeight);
  ImGui::PushID(static_cast<int>(first));
  ImGui::BeginGroup();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) ImGui::SameLine(0, spacing);
    ImGui::PushID(static_cast<int>(i));
    // The wheel over a column scrolls the material area around it.
    constexpr ImGuiWindowFlags kColumn =
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground;
    ImGui::BeginChild("column", ImVec2(column, height), false, kColumn);
    if (first + i < group.size())
      draw_material_cell(*group[first + i], types, prices);
    else
      draw_empty_tile();
    ImGui::EndChild();
    ImGui::PopID();
  }
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace

void show_material_groups(const IndustryItem& item, const TypeMap& types, const PriceBoard& prices) {
  bool any = false;
  for (const MaterialGroup& group : material_group_table) {
    const std::vector<const Material*> materials = materials_in_group(item, group.word, types);
    if (materials.empty()) continue;
    any = true;
    ImGui::PushID(group.word.data(), group.word.data() + group.word.size());
    ImGui::Separator();
    StyledText title;
    title.text = std::string(group.title);
    title.size = 15.0f;
    title.colour = theme().strong_text;
    show_centred_label(title);
    const float room = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(0, 4));
    const float width = std::max(room - 28, 60.0f);
    for (std::size_t first = 0; first < materials.size(); first += 4) {
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((room - width) / 2, 0.0f));
      show_material_row(width, first, materials, types, prices);
      ImGui::Dummy(ImVec2(0, 6));
    }
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::PopID();
  }
  if (!any) {
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 12));
    show_centred_label(weak_text("No build materials on record (research artifact)."));
  }
}

}  // namespace korva
