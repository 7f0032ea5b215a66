// The map's shared painting pieces: untextured triangles written straight into the
// draw list at the font atlas's white texel (a mesh at any other uv samples a
// transparent texel and never shows), split into batches the 16-bit indices can
// address, and one-line text layouts.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include <imgui.h>

#include "text/colour.h"
#include "text/font_registry.h"
#include "text/rich_text.h"

namespace korva {

inline constexpr std::size_t kMaxMeshBatchVertices = 65532;

// The corners of a straight band of `width` centred on P-Q: P + n, P - n, Q + n,
// Q - n; false (nothing to draw) when |Q - P| < 0.01.
bool segment_corners(ImVec2 p, ImVec2 q, float width, ImVec2 (&corners)[4]);

// Writes up to `count` shapes of `vertices_per_shape` vertices, each with the
// index pattern (relative to the shape's first vertex), into the list. Room is
// reserved a batch at a time (at most kMaxMeshBatchVertices vertices); what is not
// written is given back when the writer goes.
class ShapeWriter {
 public:
  ShapeWriter(ImDrawList& list, int vertices_per_shape, std::span<const ImDrawIdx> pattern, std::size_t count);
  ~ShapeWriter();
  ShapeWriter(const ShapeWriter&) = delete;
  ShapeWriter& operator=(const ShapeWriter&) = delete;
  // Starts a shape; its vertices follow.
  void begin_shape();
  void vertex(ImVec2 pos, ImU32 colour) { list_.PrimWriteVtx(pos, uv_, colour); }

 private:
  ImDrawList& list_;
  int vertices_;
  std::span<const ImDrawIdx> pattern_;
  std::size_t left_;
  std::size_t room_ = 0;
  ImVec2 uv_;
};

// Bands: triangles (0, 1, 2) and (1, 2, 3) over the corners of segment_corners.
inline constexpr ImDrawIdx kQuadPattern[6] = {0, 1, 2, 1, 2, 3};
inline constexpr ImDrawIdx kTrianglePattern[3] = {0, 1, 2};
// The two corners at P in one colour, the two at Q in another.
inline void write_band(ShapeWriter& out, const ImVec2 (&c)[4], ImU32 at_p, ImU32 at_q) {
  out.begin_shape();
  out.vertex(c[0], at_p);
  out.vertex(c[1], at_p);
  out.vertex(c[2], at_q);
  out.vertex(c[3], at_q);
}

// Border points in `colour` fading to transparent at the matching inset points:
// triangles (2k, 2k+1, 2k') and (2k+1, 2k'+1, 2k') with k' the next point (wrapping).
// Nothing when the counts differ or there are no points.
void add_rim(ImDrawList& list, std::span<const ImVec2> outer, std::span<const ImVec2> inner, Colour colour);

// One line, no wrapping, in the GUI's fonts.
TextLayout map_text(std::string_view text, FontFamily family, float size, Colour colour);

}  // namespace korva
