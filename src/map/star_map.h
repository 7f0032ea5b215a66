// The MAIN tab: the ticker strip and the pannable, zoomable star map with its
// overlays, drawn into the current window's content region in one pass a frame.
#pragma once

namespace korva {

struct App;

void draw_star_map(App& app);

}  // namespace korva
