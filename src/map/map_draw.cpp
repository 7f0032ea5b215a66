#include "map/map_draw.h"

#include <cmath>

#include "shell/widgets/rich_text_paint.h"

namespace korva {

namespace {
void push_vertex(MapMesh& m, ImVec2 p, Colour c) {
  ImDrawVert v;
  v.pos = p;
  v.uv = ImVec2(0, 0);
  v.col = to_imu32(c);
  m.vertices.push_back(v);
}

void push_band(MapMesh& m, ImVec2 p, ImVec2 q, float width, Colour cp, Colour cq) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < 0.01f) return;
  const ImVec2 n(-dy / len * width / 2, dx / len * width / 2);
  const unsigned base = static_cast<unsigned>(m.vertices.size());
  push_vertex(m, ImVec2(p.x + n.x, p.y + n.y), cp);
  push_vertex(m, ImVec2(p.x - n.x, p.y - n.y), cp);
  push_vertex(m, ImVec2(q.x + n.x, q.y + n.y), cq);
  push_vertex(m, ImVec2(q.x - n.x, q.y - n.y), cq);
  for (unsigned i : {0u, 1u, 2u, 1u, 2u, 3u}) m.indices.push_back(base + i);
}
}  // namespace

void add_segment_quad(MapMesh& mesh, ImVec2 p, ImVec2 q, float width, Colour colour) {
  push_band(mesh, p, q, width, colour, colour);
}

void add_two_colour_band(MapMesh& mesh, const TwoColourBand& b) { push_band(mesh, b.a, b.b, b.width, b.at_a, b.at_b); }

void add_triangle(MapMesh& mesh, ImVec2 a, ImVec2 b, ImVec2 c, Colour colour) {
  const unsigned base = static_cast<unsigned>(mesh.vertices.size());
  push_vertex(mesh, a, colour);
  push_vertex(mesh, b, colour);
  push_vertex(mesh, c, colour);
  for (unsigned i : {0u, 1u, 2u}) mesh.indices.push_back(base + i);
}

void add_rim(MapMesh& mesh, const std::vector<ImVec2>& outer, const std::vector<ImVec2>& inner, Colour colour) {
  const std::size_t n = outer.size();
  if (n == 0 || inner.size() != n) return;
  const unsigned base = static_cast<unsigned>(mesh.vertices.size());
  for (std::size_t k = 0; k < n; ++k) {
    push_vertex(mesh, outer[k], colour);
    push_vertex(mesh, inner[k], with_alpha(colour, 0));
  }
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned a = base + static_cast<unsigned>(2 * k), b = base + static_cast<unsigned>(2 * ((k + 1) % n));
    for (unsigned i : {a, a + 1, b, a + 1, b + 1, b}) mesh.indices.push_back(i);
  }
}

void add_mesh(ImDrawList& list, const MapMesh& mesh) {
  std::size_t i = 0;
  while (i + 3 <= mesh.indices.size()) {
    // Gather whole triangles until the batch's vertex budget is spent, remapping
    // indices into the batch.
    std::vector<unsigned> remap(mesh.vertices.size(), ~0u);
    std::vector<ImDrawVert> verts;
    std::vector<ImDrawIdx> idx;
    for (; i + 3 <= mesh.indices.size(); i += 3) {
      int fresh = 0;
      for (int k = 0; k < 3; ++k) fresh += remap[mesh.indices[i + k]] == ~0u ? 1 : 0;
      if (verts.size() + fresh > kMaxMeshBatchVertices) break;
      for (int k = 0; k < 3; ++k) {
        unsigned& r = remap[mesh.indices[i + k]];
        if (r == ~0u) {
          r = static_cast<unsigned>(verts.size());
          verts.push_back(mesh.vertices[mesh.indices[i + k]]);
        }
        idx.push_back(static_cast<ImDrawIdx>(r));
      }
    }
    if (verts.empty()) break;
    list.PrimReserve(static_cast<int>(idx.size()), static_cast<int>(verts.size()));
    const ImDrawIdx base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    for (const ImDrawVert& v : verts) list.PrimWriteVtx(v.pos, v.uv, v.col);
    for (ImDrawIdx k : idx) list.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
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
