#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "data_pack/data_pack.h"
#include "json/unicode_text.h"
#include "text/colour.h"
#include "text/response.h"
#include "text/rich_text_paint.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/detail_box.h"
#include "ui/look_button.h"
#include "ui/pack_images.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"
#include "views/mining/mining_logic.h"
#include "views/mining/mining_views.h"

namespace korva {

namespace {

constexpr float kTileImage = 50.6f;
constexpr float kTileMargin = 2.0f;
constexpr float kTileNameHeight = 15.0f;
// A bordered tile's line (1.5 units) stays this far from its name on each side.
constexpr float kTileBorderWidth = 1.5f;
constexpr float kTileNameInset = kTileMargin + kTileBorderWidth;
constexpr float kCardWidth = 320.0f;
constexpr Colour kDimmed = colours::dim_grey;
constexpr Colour kOrangeBorder = colours::mining_orange_border;
constexpr Colour kRedBorder = colours::mining_red_border;

// A centred block: the cursor moves right so content of `width` is centred.
void centre_next(float width) {
  const float room = ImGui::GetContentRegionAvail().x;
  if (room > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room - width) / 2);
}

void show_caption(std::string_view text) {
  StyledText caption;
  caption.text = to_upper(text);
  caption.size = 15.0f;
  caption.family = bold_family();
  caption.colour = kTitleColour;
  show_centred_label(caption);
  ImGui::Dummy(ImVec2(0, 2));
}

void show_divider() {
  const float room = ImGui::GetContentRegionAvail().x;
  const float width = room * 0.75f;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float y = pos.y + 3;
  const float x0 = pos.x + (room - width) / 2;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x0, y), ImVec2(x0 + width, y),
                                      ImGui::GetColorU32(ImGuiCol_Separator));
  ImGui::Dummy(ImVec2(room, 6));
  ImGui::Dummy(ImVec2(0, 6));
}

void show_ore_tile_card(const OreFamily& family, const OreTileRef& tile, float width) {
  const float wrap = std::min(width, kCardWidth);
  ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(kTipTextColour));
  StyledText name;
  name.text = to_upper(ore_tile_label(family, tile).name);
  name.colour = theme().strong_text;
  show_label(name, wrap);
  const std::string desc = ore_tile_description(family, tile);
  if (!desc.empty()) show_label(tip_text_owned(split_sentences(desc)), wrap);
  ImGui::PopStyleColor();
}

// The tile's own key: its family and grade, so tiles showing the same picture (a
// moon family also listed as classified, two tiles whose picture is missing) never
// share a GUI id.
void push_tile_key(const OreTileRef& tile) {
  ImGui::PushID(static_cast<int>(tile.family));
  ImGui::PushID(tile.grade ? static_cast<int>(*tile.grade) : -1);
}

// The tile's name, fitted to the room under it, one layout per line.
struct TileName {
  std::vector<TextLayout> lines;
  ImVec2 size{0, 0};
};

TileName layout_tile_name(const std::string& shown_name, float room, Colour tint) {
  GuiTextMeasure measure;
  const TileNameFit fit = fit_tile_name(shown_name, room, measure);
  TileName name;
  for (const std::string& line : fit.lines) {
    name.lines.push_back(layout_text_line(line, fit.size, tint));
    name.size.x = std::max(name.size.x, name.lines.back().size.x);
    name.size.y += name.lines.back().size.y;
  }
  return name;
}

bool has_border(const OreFamily& family) { return family.border == "orange" || family.border == "red"; }

// The name the tile shows, fitted to the room its row gives it.
TileName tile_name(const OreFamily& family, const OreTileRef& tile, float spacing, Colour tint) {
  const float inset = has_border(family) ? kTileNameInset : 0.0f;
  return layout_tile_name(to_upper(ore_tile_label(family, tile).name), tile_name_room(spacing, inset), tint);
}

float tile_name_height(const TileName& name) { return std::max(kTileNameHeight, name.size.y + 2); }
float tile_height(float name_height) { return kTileMargin * 2 + kTileImage + 1 + name_height; }

// A tile: the picture over its name, inside a frame that holds both. The frame is
// as wide as the tile, or wider where the name needs it, so a bordered tile's line
// never runs through its name; the whole frame is the tile's button and hover area.
// The tile takes its own width in the row, however wide its frame.
void draw_ore_tile(const MiningState& part, const OreTileRef& tile, float spacing, std::optional<OreTileRef>& click) {
  if (tile.family >= part.mining.families.size()) return;
  const OreFamily& family = part.mining.families[tile.family];
  const bool lit = ore_tile_lit(part.mining, tile, part.space, part.mineral);
  const OreLabel label = ore_tile_label(family, tile);
  const std::string shown_name = to_upper(label.name);
  const Colour tint = lit ? colours::white : kDimmed;
  const bool selected = part.selected_ore_family == tile.family && (!tile.grade || part.selected_grade == *tile.grade);
  const bool bordered = has_border(family);
  const float inset = bordered ? kTileNameInset : 0.0f;
  const TileName name = layout_tile_name(shown_name, tile_name_room(spacing, inset), tint);

  push_tile_key(tile);
  ImDrawList& list = *ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float name_height = tile_name_height(name);
  const ImVec2 tile_size(kOreTileWidth, tile_height(name_height));
  const float centre = origin.x + kOreTileWidth / 2;
  const float half = std::max(kOreTileWidth, name.size.x + 2 * inset) / 2;
  const ImRect frame(ImVec2(centre - half, origin.y), ImVec2(centre + half, origin.y + tile_size.y));
  const ImVec2 image_min(origin.x + kTileMargin, origin.y + kTileMargin);
  const ImVec2 image_max(image_min.x + kTileImage, image_min.y + kTileImage);

  // The button first, so it takes the hover before the picture's own item.
  const ImGuiID id = ImGui::GetID("tile");
  bool hovered = false, held = false, pressed = false;
  if (ImGui::ItemAdd(frame, id)) pressed = released_click(ImGui::ButtonBehavior(frame, id, &hovered, &held));
  probe_control(ControlKind::Button, shown_name);
  if (pressed && lit) click = tile;

  ImGui::BeginGroup();
  const Theme& t = theme();
  if (selected) list.AddRectFilled(image_min, image_max, to_imu32(t.selection_fill), 3);
  ImGui::SetCursorScreenPos(image_min);
  PackImage image = pack_image("ores/" + label.slug + ".png", kTileImage);
  image.tint = to_imu32(tint);
  show_pack_image(image);
  // The outline over the picture, so an opaque picture (or the missing-image box) keeps it.
  if (selected)
    list.AddRect(image_min, image_max, to_imu32(t.selection_stroke.colour), 3, 0, t.selection_stroke.width);
  float y = image_max.y + 1 + (name_height - name.size.y) / 2;
  for (const TextLayout& line : name.lines) {
    paint_text_layout(list, ImVec2(centre - line.size.x / 2, y), line);
    y += line.size.y;
  }
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(tile_size);
  ImGui::EndGroup();
  if (bordered) {
    const Colour colour = family.border == "orange" ? kOrangeBorder : kRedBorder;
    list.AddRect(frame.Min, frame.Max, to_imu32(colour), 4, 0, kTileBorderWidth);
    probe_outline(frame, kTileBorderWidth);
  }
  Response card;
  card.id = id;
  card.rect = frame;
  card.hovered = hovered;
  show_tooltip_body(card, [&](float width) { show_ore_tile_card(family, tile, width); });
  ImGui::PopID();
  ImGui::PopID();
}

// One centred row of tiles (a row too wide for the area wraps into several), each
// followed by 6 units of space.
void draw_ore_tile_row(const MiningState& part, const std::vector<OreTileRef>& tiles, std::size_t begin, std::size_t count,
                       float spacing, std::optional<OreTileRef>& click, int row_id) {
  ImGui::PushID(row_id);
  std::size_t first = begin;
  for (std::size_t n : fit_tile_row(count, spacing, ImGui::GetContentRegionAvail().x)) {
    const float width = ore_tile_row_width(n, spacing);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - width) / 2, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing, ImGui::GetStyle().ItemSpacing.y));
    if (n == 0) ImGui::Dummy(ImVec2(0, tile_height(kTileNameHeight)));
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) ImGui::SameLine();
      draw_ore_tile(part, tiles[first + i], spacing, click);
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 6));
    first += n;
  }
  ImGui::PopID();
}

// The height draw_ore_tile_row takes for these tiles, the spacing after each item
// included, measured as it lays them out.
float ore_tile_row_height(const MiningState& part, const std::vector<OreTileRef>& tiles, std::size_t begin,
                          std::size_t count, float spacing) {
  const float gap = ImGui::GetStyle().ItemSpacing.y;
  float height = 0;
  std::size_t first = begin;
  for (std::size_t n : fit_tile_row(count, spacing, ImGui::GetContentRegionAvail().x)) {
    float line = n == 0 ? tile_height(kTileNameHeight) : 0.0f;
    for (std::size_t i = first; i < first + n; ++i)
      if (tiles[i].family < part.mining.families.size())
        line = std::max(line, tile_height(tile_name_height(
                                  tile_name(part.mining.families[tiles[i].family], tiles[i], spacing, kDimmed))));
    height += line + gap + 6 + gap;
    first += n;
  }
  return height;
}

void show_classified_toggle(bool& open) {
  ButtonLook look;
  look.text = kRedBorder;
  look.fill = colours::black;
  look.border = kRedBorder;
  const TextLayout face = layout_text_line("CLASSIFIED", look.font_size, kRedBorder);
  const ImVec2 size(face.size.x + 24, face.size.y + 10);
  centre_next(size.x);
  if (look_button("classified", "CLASSIFIED", size, look)) open = !open;
}

}  // namespace

void show_ore_categories(MiningState& part, bool reveal_classified) {
  std::optional<OreTileRef> click;
  int row = 0;
  show_caption("Asteroids");
  std::size_t begin = 0;
  for (std::size_t count : asteroid_row_sizes(part.asteroid_families.size())) {
    draw_ore_tile_row(part, part.asteroid_families, begin, count, 26, click, row++);
    begin += count;
  }
  show_divider();
  show_caption("Ices");
  const auto [first, second] = ice_row_sizes(part.ice_grades.size());
  draw_ore_tile_row(part, part.ice_grades, 0, first, 40, click, row++);
  if (second > 0) draw_ore_tile_row(part, part.ice_grades, first, second, 40, click, row++);
  show_divider();
  show_caption("Moons");
  draw_ore_tile_row(part, part.moon_families, 0, part.moon_families.size(), 26, click, row++);
  show_divider();
  show_caption("UNKNOWN");
  if (!part.classified_families.empty()) {
    ImGui::Dummy(ImVec2(0, 10));
    show_classified_toggle(part.classified_open);
    if (part.classified_open) {
      ImGui::Dummy(ImVec2(0, 4));
      draw_ore_tile_row(part, part.classified_families, 0, part.classified_families.size(), 26, click, row++);
    } else {
      // The closed section keeps the room its tiles take, so closing it at the end of
      // the list does not shorten the list and pull every tile above down with it.
      ImGui::Dummy(ImVec2(0, 4 + ore_tile_row_height(part, part.classified_families, 0,
                                                     part.classified_families.size(), 26)));
    }
    ImGui::Dummy(ImVec2(0, 6));
    if (reveal_classified) ImGui::SetScrollHereY(1.0f);
  }
  if (click) select_ore_tile(part, *click);
}

}  // namespace korva
