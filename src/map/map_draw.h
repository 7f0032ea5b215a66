// The map's shared painting pieces: untextured meshes (split before 16-bit index
// overflow), segment bands, rim strips, and one-line text layouts.
#pragma once
#include <string_view>
#include <vector>

#include <imgui.h>

#include "shell/font_registry.h"
#include "shell/widgets/colour.h"
#include "shell/widgets/rich_text.h"

namespace korva {

inline constexpr std::size_t kMaxMeshBatchVertices = 65532;

struct MapMesh {
  std::vector<ImDrawVert> vertices;
  std::vector<unsigned> indices;
};

void add_segment_quad(MapMesh& mesh, ImVec2 p, ImVec2 q, float width, Colour colour);
struct TwoColourBand {
  ImVec2 a, b;
  float width;
  Colour at_a, at_b;
};
void add_two_colour_band(MapMesh& mesh, const TwoColourBand& band);
void add_triangle(MapMesh& mesh, ImVec2 a, ImVec2 b, ImVec2 c, Colour colour);
// Border points fading to transparent at the matching inset points.
void add_rim(MapMesh& mesh, const std::vector<ImVec2>& outer, const std::vector<ImVec2>& inner, Colour colour);
// Adds the mesh to the painter in batches of at most kMaxMeshBatchVertices vertices;
// triangles never straddle two batches. Empty meshes add nothing.
void add_mesh(ImDrawList& list, const MapMesh& mesh);

// One line, no wrapping, in the GUI's fonts.
TextLayout map_text(std::string_view text, FontFamily family, float size, Colour colour);

}  // namespace korva
