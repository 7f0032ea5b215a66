// The MAIN tab in the program's own window under a virtual X server, zoomed in on a
// system: the gate edges and the constellation and region fills must reach the
// screen (they are meshes, drawn at the font atlas's white texel).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame_capture.h"
#include "map/map_camera.h"
#include "map/star_map_state.h"
#include "shell/program.h"
#include "store/pilot_store.h"
#include "support/paths.h"
#include "text/widget_probe.h"

namespace korva {
namespace {

// The system nearest the middle of the map, for a view with many areas and gates.
std::uint64_t central_system(const App& app) {
  std::uint64_t best = 0;
  float best_d = 1e30f;
  for (const SystemNode& n : star_map_part(app).system_nodes) {
    const float d = std::hypot(n.x - 0.5f, n.y - 0.5f);
    if (d < best_d) best_d = d, best = n.system_id;
  }
  return best;
}

struct Samples {
  int edges = 0, bright_edges = 0;
  int fills = 0, tinted_fills = 0;
};

TEST(MapWindow, ZoomedInTheGateEdgesAndAreaFillsShow) {
  test::TempDir data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  reset_shared_store_for_tests();
  ProbeRecording recording;  // the map's rectangle, from its recorded control
  Samples s;
  bool checked = false;
  ProgramProbe probe;
  probe.pump = [](App&, double) {};
  probe.after_update = [&](App& app, WindowCommands& window, int n) {
    if (n == 1) {
      app.current_tab = Tab::Main;
      star_map_part(app).first_show = false;
      star_map_part(app).zoom = 4;  // constellations and regions both, gate kinds 1 to 3
      app.pilot_system = central_system(app);
      app.centre_on_pilot = true;
    }
    if (n == 6) window.close();
  };
  probe.after_render = [&](App& app, int n) {
    if (n != 5) return;
    const test::Capture frame = test::capture_frame();
    const ProbeControl* area = nullptr;
    for (const ProbeControl& c : recording.probe().controls)
      if (c.kind == ControlKind::Area && c.label == "star map") area = &c;
    ASSERT_NE(area, nullptr);
    const MapArea a{area->rect.Min.x, area->rect.Min.y, area->rect.Max.x, area->rect.Max.y};
    const MapCamera cam{a, star_map_part(app).pan[0], star_map_part(app).pan[1], star_map_part(app).zoom};
    auto screen = [&](float x, float y) {
      ImVec2 p;
      cam.to_screen(x, y, p.x, p.y);
      return p;
    };
    // Away from the map's border, the legend bar (bottom right) and the hint (top right).
    auto usable = [&](ImVec2 p) {
      if (p.x < a.left + 40 || p.x > a.right - 40 || p.y < a.top + 40 || p.y > a.bottom - 40) return false;
      if (p.x > a.right - 260 && p.y < a.top + 40) return false;
      return !(p.x > a.right - 160 && p.y > a.bottom - 50);
    };
    // Brightest channel in the 3 x 3 pixels around p.
    auto brightest = [&](ImVec2 p) {
      int best = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = static_cast<int>(p.x) + dx, y = static_cast<int>(p.y) + dy;
          if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
          const std::uint8_t* px = frame.at(x, y);
          best = std::max({best, int(px[0]), int(px[1]), int(px[2])});
        }
      return best;
    };
    for (const ResolvedEdge& e : star_map_part(app).map_edges) {
      if (e.kind == 0) continue;  // not drawn at zoom 4
      const ImVec2 pa = screen(e.ax, e.ay), pb = screen(e.bx, e.by);
      const ImVec2 mid((pa.x + pb.x) / 2, (pa.y + pb.y) / 2);
      if (!usable(pa) || !usable(pb) || std::hypot(pb.x - pa.x, pb.y - pa.y) < 30) continue;
      ++s.edges;
      // A grey core is (95,95,95); the region-coloured ones are as bright or brighter.
      if (brightest(mid) > 50) ++s.bright_edges;
    }
    for (const auto& [id, tris] : app.map.con_tris)
      for (const auto& t : tris) {
        if (t.size() != 3) continue;
        const ImVec2 c = screen((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3);
        if (!usable(c)) continue;
        ++s.fills;
        const std::uint8_t* px = frame.at(static_cast<int>(c.x), static_cast<int>(c.y));
        // The background is (6,6,6); a constellation fill (alpha 20 of a colour at
        // least 35 % white) over it lifts every channel to 12 or more.
        if (std::min({px[0], px[1], px[2]}) >= 11) ++s.tinted_fills;
      }
    std::filesystem::create_directories(data.path() / "shots");
    test::write_png(frame, data.path() / "shots" / "main_zoomed.png");
    checked = true;
  };
  ASSERT_EQ(run_program(probe), 0);
  ASSERT_TRUE(checked);
  std::printf("%d of %d edge middles lit, %d of %d fill centres tinted\n", s.bright_edges, s.edges, s.tinted_fills,
              s.fills);
  ASSERT_GT(s.edges, 10);
  ASSERT_GT(s.fills, 10);
  EXPECT_GE(s.bright_edges * 10, s.edges * 7) << s.bright_edges << " of " << s.edges << " edge middles lit";
  EXPECT_GE(s.tinted_fills * 10, s.fills * 7) << s.tinted_fills << " of " << s.fills << " fill centres tinted";
}

}  // namespace
}  // namespace korva
