// Images of pack assets and the small image widgets the views share: a pack image
// at a size, a faction's icon with its hover card, the icon path of an item type
// and the dark placeholder cell that completes a grid row.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include <imgui.h>

#include "database/shared_readers.h"
#include "database/type_records.h"
#include "text/response.h"

namespace korva {

inline constexpr float kFactionCardWidth = 320.0f;

// An image of the asset "bytes://assets/" + path, fitted into size x size units.
struct PackImage {
  std::string path;
  float size = 0;
  ImU32 tint = IM_COL32_WHITE;
};
PackImage pack_image(std::string_view asset_path, float size);

// The image's shown size: scaled up or down so its larger side is `size`, aspect
// kept; a picture without pixels shows size x size.
ImVec2 fit_image_size(float width, float height, float size);

// Adds the image as an item (its GUI id made from the path) and reports hovering
// and clicks on it. A missing image shows the texture cache's placeholder.
Response show_pack_image(const PackImage& image);
// The same image used as a button: recorded for the tests as a control named `label`.
Response show_pack_image_button(const PackImage& image, std::string_view label);

// "factions/" + slugify_faction(name) + ".png" at size x size, with a hover card of
// the name (strong) and, when `texts` has an entry for it, its sentences.
Response show_faction_icon(std::string_view faction, float size, const TextMap& texts);
std::string faction_icon_path(std::string_view faction);

using AssetQuery = std::function<bool(std::string_view asset_path)>;

// Whether `packed` holds the picture a view wants at `path`; the answer decides
// between the picture and the view's stand-in (a letter, a "?" mark, a drawn frame),
// and is recorded for the tests as the picture asked for and what was drawn.
bool picture_packed(std::string_view path, const AssetQuery& packed);
bool picture_packed(std::string_view path);
// The first of `candidates` that `packed` holds, or empty when none is (the view
// draws its stand-in); recorded as candidates[0] asked and that one drawn.
std::string first_packed_picture(std::initializer_list<std::string_view> candidates, const AssetQuery& packed);
std::string first_packed_picture(std::initializer_list<std::string_view> candidates);

// Paints the pack picture at `path` stretched over (min, max) and records it (the
// placeholder box when the picture is missing or does not decode).
void paint_pack_picture(ImDrawList& list, std::string_view path, ImVec2 min, ImVec2 max, ImU32 tint = IM_COL32_WHITE);

// A block's icon over (min, max): the picture `icon` when packed, else the pack's
// "no icon" picture dimmed, else a "?" in a thin frame; recorded as `icon` asked.
void paint_block_icon(ImDrawList& list, const std::string& icon, ImVec2 min, ImVec2 max);

// The type's own icon when packed, else its group's when the type has a group and
// that icon is packed, else the type's own path.
std::string type_icon_path(const TypeMap& types, std::uint64_t type_id, const AssetQuery& is_packed);
std::string type_icon_path(const TypeMap& types, std::uint64_t type_id);

// The fold icon every foldable part shows: "collapse.png" while open, "expand.png"
// while folded.
std::string_view fold_icon_path(bool open);

// The placeholder cell: the available width, 66 units tall.
void draw_empty_tile();

}  // namespace korva
