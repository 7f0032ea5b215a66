// The close-up layer: a node per system in view (its owner's icon or a
// security-coloured dot), the selection ring, the system labels and the hovered node.
#include <algorithm>

#include <imgui.h>

#include "map/map_frame.h"
#include "map/map_text.h"
#include "map/star_map_state.h"
#include "shell/app.h"
#include "text/widget_probe.h"
#include "ui/theme_colours.h"

namespace korva {

std::optional<HoveredSystem> draw_system_nodes(const App& app, MapFrame& f) {
  const StarMapState& part = star_map_part(app);
  if (!system_nodes_shown(f.cam.zoom)) return std::nullopt;
  StarMapCache& c = *f.cache;
  const NodeSizes n = node_sizes(f.cam.zoom);
  std::vector<NodeLabel>& labels = c.node_labels;
  labels.clear();
  std::optional<HoveredSystem> hovered;
  float hovered_distance = 0;  // squared, from the pointer
  const bool mixed = map_asset_packed(c, MapAsset::MixedNode);
  for (std::size_t i = 0; i < part.system_nodes.size(); ++i) {
    const SystemNode& node = part.system_nodes[i];
    const ImVec2 p = f.at(node.x, node.y);
    if (!f.cam.area.contains(p.x, p.y)) continue;
    if (c.node_occupied[i] && mixed) {
      const float h = 0.7f * n.icon_side;
      paint_map_asset(*f.dl, c, MapAsset::MixedNode, ImVec2(p.x - h, p.y - h), ImVec2(p.x + h, p.y + h));
    }
    const MapAsset icon = c.node_icon[i];
    const bool icon_packed = map_asset_packed(c, icon);
    if (icon_packed) {
      const float h = n.icon_side / 2;
      paint_map_asset(*f.dl, c, icon, ImVec2(p.x - h, p.y - h), ImVec2(p.x + h, p.y + h));
    } else {
      f.dl->AddCircleFilled(p, n.dot_radius, c.node_colour[i]);
    }
    if (part.selected_system == node.system_id) f.dl->AddCircle(p, n.reach, IM_COL32_WHITE, 0, 1.5f);
    labels.push_back(NodeLabel{static_cast<std::uint32_t>(i), ImVec2(p.x, p.y + n.label_drop)});
    if (f.hovering) {
      // The pointer is on the node anywhere on its round icon (on the dot and 3
      // units around it without one); of several, the nearest centre takes it.
      const float reach = icon_packed ? std::max(n.reach, n.icon_side / 2) : n.reach;
      const float dx = f.pointer.x - p.x, dy = f.pointer.y - p.y, d = dx * dx + dy * dy;
      if (d <= reach * reach && (!hovered || d <= hovered_distance)) {
        float half = icon_packed ? n.icon_side / 2 : n.dot_radius;
        if (c.node_occupied[i] && mixed) half = std::max(half, 0.7f * n.icon_side);
        hovered = HoveredSystem{node.system_id, p, MapArea{p.x - half, p.y - half, p.x + half, p.y + half}};
        hovered_distance = d;
      }
    }
  }
  // Every other label first, the hovered system's last so it lies on top.
  auto draw_label = [&](const NodeLabel& l) {
    const MapLine t = map_line(c.node_label[l.node], FontFamily::Proportional, n.label_size,
                               security_colour(part.system_nodes[l.node].security));
    const float w = t.size.x, h = t.size.y;
    const MapArea box{l.pos.x - (w + 6) / 2, l.pos.y - 1.5f, l.pos.x + (w + 6) / 2, l.pos.y + h + 1.5f};
    f.dl->AddRectFilled(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), to_imu32(colours::label_backing), 2);
    probe_cover(ImRect(box.left, box.top, box.right, box.bottom));
    paint_map_line(*f.dl, ImVec2(l.pos.x - w / 2, l.pos.y), t);
    return box;
  };
  auto is_hovered = [&](const NodeLabel& l) {
    return hovered && part.system_nodes[l.node].system_id == hovered->id;
  };
  for (const NodeLabel& l : labels)
    if (!is_hovered(l)) draw_label(l);
  for (const NodeLabel& l : labels) {
    if (!is_hovered(l)) continue;
    const MapArea box = draw_label(l);
    MapArea& node = hovered->node;
    node = MapArea{std::min(node.left, box.left), std::min(node.top, box.top), std::max(node.right, box.right),
                   std::max(node.bottom, box.bottom)};
  }
  return hovered;
}

}  // namespace korva
