/*
 * Feeds the map's geometry to ImGui's draw list by hand: a caller takes corners from
 * segment_corners, opens a ShapeWriter, then for each shape calls begin_shape and writes its
 * vertices. Indices go in ahead of the vertices they name, so a shape needs exactly its set number
 * of vertices. Nothing else may draw into the list while a writer is open, because its unused room
 * is cut from the end of the buffers.
 */
#include "map/map_draw.h"

#include <algorithm>
#include <cmath>

#include "text/rich_text_paint.h"

namespace korva {

bool segment_corners(ImVec2 p, ImVec2 q, float width, ImVec2 (&c)[4]) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < 0.01f) return false;
  // Perpendicular of length width / 2. P (0, 0), Q (10, 0) and width 2 give n = (0, 1) and the
  // corners (0, 1), (0, -1), (10, 1), (10, -1).
  const ImVec2 n(-dy / len * width / 2, dx / len * width / 2);
  c[0] = ImVec2(p.x + n.x, p.y + n.y);
  c[1] = ImVec2(p.x - n.x, p.y - n.y);
  c[2] = ImVec2(q.x + n.x, q.y + n.y);
  c[3] = ImVec2(q.x - n.x, q.y - n.y);
  return true;
}

ShapeWriter::ShapeWriter(ImDrawList& list, int vertices_per_shape, std::span<const ImDrawIdx> pattern,
                         std::size_t count)
    : list_(list), vertices_(vertices_per_shape), pattern_(pattern), left_(count), uv_(list._Data->TexUvWhitePixel) {}

ShapeWriter::~ShapeWriter() {
  if (room_ > 0)
    list_.PrimUnreserve(static_cast<int>(room_ * pattern_.size()), static_cast<int>(room_) * vertices_);
}

void ShapeWriter::begin_shape() {
  if (room_ == 0) {
    const std::size_t per_batch = kMaxMeshBatchVertices / static_cast<std::size_t>(vertices_);
    // Quads fit 16383 to a batch; past `count`, shapes reserve room one at a time.
    room_ = std::clamp<std::size_t>(left_, 1, per_batch);
    list_.PrimReserve(static_cast<int>(room_ * pattern_.size()), static_cast<int>(room_) * vertices_);
  }
  --room_;
  if (left_ > 0) --left_;
  // Read after PrimReserve, which may move to a new vertex offset and restart the index.
  const unsigned base = list_._VtxCurrentIdx;
  for (ImDrawIdx i : pattern_) list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void add_rim(ImDrawList& list, std::span<const ImVec2> outer, std::span<const ImVec2> inner, Colour colour) {
  const std::size_t n = outer.size();
  if (n == 0 || inner.size() != n) return;
  const ImU32 solid = to_imu32(colour), clear = to_imu32(with_alpha(colour, 0));
  const ImVec2 uv = list._Data->TexUvWhitePixel;
  // The ring in arcs of at most kMaxMeshBatchVertices / 2 - 1 quads; an arc repeats
  // the point it ends on, so the next arc starts there.
  const std::size_t max_quads = kMaxMeshBatchVertices / 2 - 1;
  for (std::size_t start = 0; start < n;) {
    const std::size_t quads = std::min(max_quads, n - start);
    const bool wraps = start + quads == n;  // the last quad returns to point 0
    // A ring of 5 points closes on its own first vertices. One of 40000 takes arcs of 32765 and
    // 7235 quads, and the second writes point 0 again.
    const std::size_t points = wraps && start == 0 ? n : quads + 1;
    list.PrimReserve(static_cast<int>(6 * quads), static_cast<int>(2 * points));
    const unsigned base = list._VtxCurrentIdx;
    for (std::size_t k = 0; k < points; ++k) {
      const std::size_t p = (start + k) % n;
      list.PrimWriteVtx(outer[p], uv, solid);
      list.PrimWriteVtx(inner[p], uv, clear);
    }
    for (std::size_t k = 0; k < quads; ++k) {
      const unsigned a = base + static_cast<unsigned>(2 * k);
      const unsigned b = base + static_cast<unsigned>(2 * ((k + 1) % points));
      for (unsigned i : {a, a + 1, b, a + 1, b + 1, b}) list.PrimWriteIdx(static_cast<ImDrawIdx>(i));
    }
    start += quads;
  }
}

TextLayout map_text(std::string_view text, FontFamily family, float size, Colour colour) {
  RunStyle st;
  st.family = family;
  st.size = size;
  st.colour = colour;
  return layout_gui_text(plain_rich_text(text, st));
}

}  // namespace korva
