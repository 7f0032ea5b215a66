/*
 * Draws pictures from the data pack and chooses which picture to draw. Drawing goes from a path
 * through pack_texture to paint_texture, either as an ImGui item that takes space and answers
 * hovering, or straight into a draw list. Choosing asks a query whether a path is packed and takes
 * the first candidate that is; the query can be passed in, and the short overloads use the real
 * pack. Images drawn and choices made are reported to the widget probe.
 */
#include "ui/pack_images.h"

#include <algorithm>

#include "data_pack/data_pack.h"
#include "text/colour.h"
#include "text/rich_text_paint.h"
#include "text/text_format.h"
#include "text/text_styles.h"
#include "text/widget_probe.h"
#include "ui/texture_cache.h"
#include "ui/theme.h"
#include "ui/theme_colours.h"
#include "ui/themed.h"
#include "ui/tooltip.h"

namespace korva {
namespace {

constexpr Colour kTileFill = colours::tile_fill;
constexpr Colour kTileSlotFill = colours::tile_slot_fill;
constexpr float kTileMargin = 6.0f;
constexpr float kTileRounding = 4.0f;
constexpr float kTileSlotHeight = 54.0f;
constexpr float kTileSlotInset = 5.0f;
constexpr float kTileSlotRounding = 3.0f;

}  // namespace

PackImage pack_image(std::string_view asset_path, float size) { return PackImage{std::string(asset_path), size}; }

ImVec2 fit_image_size(float width, float height, float size) {
  // Written as a negated comparison so that NaN is caught as well as zero; either would spoil the
  // division below.
  if (!(width > 0) || !(height > 0)) return ImVec2(size, size);
  // The longer side becomes size and the shape is kept: 128 by 64 at size 32 gives 32 by 16.
  const float scale = size / std::max(width, height);
  return ImVec2(width * scale, height * scale);
}

Response show_pack_image(const PackImage& image) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The empty response marks an image that was never laid out; show_pack_image_button tells it by
  // its id of 0.
  if (window->SkipItems) return {};
  const Texture& texture = pack_texture(image.path);
  const ImVec2 size = fit_image_size(texture.width, texture.height, image.size);
  const ImGuiID id = ImGui::GetID(image.path.data(), image.path.data() + image.path.size());
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // The space is taken even when the image is clipped, so scrolling does not shift the layout.
  ImGui::ItemSize(size);
  // A clipped image still returns its id and rectangle, but counts as neither hovered nor clicked,
  // and nothing is painted or recorded as an image.
  if (!ImGui::ItemAdd(bb, id)) return Response{id, false, false, bb};
  paint_texture(*window->DrawList, texture, bb.Min, bb.Max, image.tint);
  probe_image(image.path, bb, texture.placeholder);
  return item_response(id);
}

Response show_pack_image_button(const PackImage& image, std::string_view label) {
  const Response response = show_pack_image(image);
  // A clipped image has an id and is still recorded as a button; only one in a skipped window is
  // left out.
  if (response.id != 0) probe_control(ControlKind::Button, label);
  return response;
}

// The icon shows what a click will do, not the present state.
std::string_view fold_icon_path(bool open) { return open ? "collapse.png" : "expand.png"; }

std::string faction_icon_path(std::string_view faction) { return "factions/" + slugify_faction(faction) + ".png"; }

Response show_faction_icon(std::string_view faction, float size, const TextMap& texts) {
  const Response icon = show_pack_image(pack_image(faction_icon_path(faction), size));
  const auto entry = texts.find(faction);
  // A view into the map's entry, so no copy is made; a faction without an entry gets a card with
  // its name alone.
  const std::string_view text = entry != texts.end() ? std::string_view(entry->second) : std::string_view();
  return show_tooltip_body(icon, [&](float width) {
    // The card may be narrower than the width offered, never wider than kFactionCardWidth.
    const float wrap = std::min(width, kFactionCardWidth);
    ImGui::PushStyleColor(ImGuiCol_Text, to_imvec4(kTipTextColour));
    StyledText name;
    name.text = std::string(faction);
    name.colour = theme().strong_text;
    show_label(name, wrap);
    if (!text.empty()) show_label(tip_text_owned(split_sentences(text)), wrap);
    ImGui::PopStyleColor();
  });
}

bool picture_packed(std::string_view path, const AssetQuery& packed) {
  const bool held = packed(path);
  // A missing picture is recorded with an empty result, so the probe learns of failed lookups too.
  probe_picture(path, held ? path : std::string_view());
  return held;
}

bool picture_packed(std::string_view path) { return picture_packed(path, pack_has_asset); }

// The order of the candidates is their priority, and the query is not asked about those after the
// first hit. The result is empty when none is packed.
std::string first_packed_picture(std::initializer_list<std::string_view> candidates, const AssetQuery& packed) {
  std::string found;
  for (std::string_view path : candidates) {
    if (packed(path)) {
      found = std::string(path);
      break;
    }
  }
  // The record names the first choice beside what was found, so a fallback shows up as a
  // difference. An empty list has no first element to read.
  if (candidates.size() > 0) probe_picture(*candidates.begin(), found);
  return found;
}

std::string first_packed_picture(std::initializer_list<std::string_view> candidates) {
  return first_packed_picture(candidates, pack_has_asset);
}

// Adds no ImGui item: the caller provides the space and any hover handling, and the picture is
// stretched to the rectangle without keeping its shape.
void paint_pack_picture(ImDrawList& list, std::string_view path, ImVec2 min, ImVec2 max, ImU32 tint) {
  const Texture& texture = pack_texture(path);
  paint_texture(list, texture, min, max, tint);
  probe_image(path, ImRect(min, max), texture.placeholder);
}

void paint_block_icon(ImDrawList& list, const std::string& icon, ImVec2 min, ImVec2 max) {
  constexpr Colour kNoIconTint = colours::dim_grey;
  const std::string shown = first_packed_picture({icon, "ui/noicon.png"});
  if (!shown.empty()) {
    paint_pack_picture(list, shown, min, max, shown == icon ? IM_COL32_WHITE : to_imu32(kNoIconTint));
    return;
  }
  // The drawn mark is inset by 6 on each side: a block of 64 gets a box of 52.
  const ImVec2 a(min.x + 6, min.y + 6), b(max.x - 6, max.y - 6);
  list.AddRect(a, b, to_imu32(colours::tile_border), 3.0f, 0, 1.0f);
  RunStyle mark;
  mark.family = bold_family();
  mark.size = 20;
  mark.colour = kNoIconTint;
  const TextLayout layout = layout_gui_text(plain_rich_text("?", mark));
  paint_text_layout(list, ImVec2((a.x + b.x - layout.size.x) / 2, (a.y + b.y - layout.size.y) / 2), layout);
}

// Prefers the type's own picture and falls back to its group's: type 34 in group 18 tries
// types/34.png, then types/group_18.png.
std::string type_icon_path(const TypeMap& types, std::uint64_t type_id, const AssetQuery& is_packed) {
  std::string own = "types/" + std::to_string(type_id) + ".png";
  const auto entry = types.find(type_id);
  // An unknown type or a group number of 0 leaves the name empty, and then no group picture is
  // tried.
  const std::string group =
      entry != types.end() && entry->second.g != 0 ? "types/group_" + std::to_string(entry->second.g) + ".png" : "";
  // Neither packed: the type's own path, for the caller's fallback.
  std::string found = group.empty() ? first_packed_picture({own}, is_packed) : first_packed_picture({own, group}, is_packed);
  return found.empty() ? own : found;
}

std::string type_icon_path(const TypeMap& types, std::uint64_t type_id) {
  return type_icon_path(types, type_id, [](std::string_view path) { return pack_has_asset(path); });
}

void draw_empty_tile() {
  begin_themed_frame(FrameStyle{.fill = kTileFill,
                                .border = Stroke{0.0f, kTileFill},
                                .rounding = kTileRounding,
                                .inner_margin = ImVec2(kTileMargin, kTileMargin)});
  // Read before the Dummy below moves the cursor, since the slot is painted relative to this
  // corner.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x - kTileMargin, 0.0f);  // the right margin stays free
  ImGui::Dummy(ImVec2(width, kTileSlotHeight));
  // The slot is inset by 5 on each side: a width of 100 gives a slot of 90 by 44.
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x + kTileSlotInset, min.y + kTileSlotInset),
                                            ImVec2(min.x + width - kTileSlotInset, min.y + kTileSlotHeight - kTileSlotInset),
                                            to_imu32(kTileSlotFill), kTileSlotRounding);
  end_themed_frame();
}

}  // namespace korva
