// The star map at full size: draw_star_map on a synthetic map of 8,000 systems,
// 14,000 gate edges and 10,000 stars (64 regions, 1,024 constellations) at five
// zooms, beside bare GUI calls drawing the same circles, lines, outlines, fills and
// labels in the same run. Prints CPU time per frame, the ratio to the bare drawing,
// the draw-list vertex counts and the heap allocations per frame after the first
// (operator new and the GUI's own allocator both counted). The frame's own thread is
// counted apart from the others: work the program starts on threads of its own (the
// INDUSTRY tab makes its labels on one as it starts) allocates while the frames run,
// and none of that is the map's. Then the same for the map the program carries.
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "headless_shell.h"
#include "map/map_camera.h"
#include "map/star_map.h"
#include "map/star_map_state.h"
#include "map_data/faction_colour_map.h"
#include "map_data/fw_owners.h"
#include "shell/app_constructor.h"
#include "shell/pump.h"
#include "text/colour.h"

namespace {

// Allocations made on the calling thread (the frames run on main's), and on every
// thread together; the others' share is the difference.
thread_local long t_allocations = 0;
std::atomic<long> g_all_allocations{0};

void count_allocation() {
  ++t_allocations;
  g_all_allocations.fetch_add(1, std::memory_order_relaxed);
}

struct AllocationCount {
  long own = 0;
  long all = 0;
};

AllocationCount allocations_now() { return {t_allocations, g_all_allocations.load(std::memory_order_relaxed)}; }

}  // namespace

void* operator new(std::size_t size) {
  count_allocation();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count_allocation();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
// Kept out of line: inlined into a container's code, they show g++ a free() of what
// `operator new` returned, and it warns of a mismatch that these replacements rule out.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace korva;

void* gui_alloc(std::size_t size, void*) {
  count_allocation();
  return std::malloc(size);
}
void gui_free(void* p, void*) { std::free(p); }

constexpr int kRegionGrid = 8, kConGrid = 4;
constexpr int kSystems = 8000, kEdges = 14000, kStars = 10000;

MapPolygon ring(float cx, float cy, float rx, float ry, int points) {
  MapPolygon out;
  for (int k = 0; k < points; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(points);
    out.push_back(MapPoint{cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return out;
}

PolygonList fan(const MapPolygon& poly) {
  PolygonList tris;
  for (std::size_t k = 1; k + 1 < poly.size(); ++k) tris.push_back({poly[0], poly[k], poly[k + 1]});
  return tris;
}

Db synthetic_db() {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Db db;
  db.map = empty_map_db();
  MapDb& map = db.map;
  const float cell = 0.9f / kRegionGrid;
  const std::uint64_t factions[] = {500001, 500002, 500003, 500004, 0, 500010, 500019};
  std::vector<std::vector<std::uint64_t>> con_systems;
  for (int ry = 0; ry < kRegionGrid; ++ry)
    for (int rx = 0; rx < kRegionGrid; ++rx) {
      const std::uint64_t region = 10000000 + static_cast<std::uint64_t>(ry * kRegionGrid + rx);
      const float x0 = 0.05f + rx * cell, y0 = 0.05f + ry * cell;
      const std::string name = "Region " + std::to_string(region - 10000000);
      map.regions[region] = AreaEntry{name, factions[region % 7]};
      map.region_faction[region] = region % 3 == 0 ? 0 : factions[region % 7];
      map.region_desc[region] = "The " + name + " is a synthetic region of the bench.";
      const MapPolygon outline = ring(x0 + cell / 2, y0 + cell / 2, cell * 0.49f, cell * 0.49f, 16);
      map.region_polys[region] = {outline};
      map.region_tris[region] = fan(outline);
      map.region_label[region] = MapPoint{x0 + cell / 2, y0 + cell / 2};
      const float ccell = cell / kConGrid;
      for (int cy = 0; cy < kConGrid; ++cy)
        for (int cx = 0; cx < kConGrid; ++cx) {
          const std::uint64_t con = 20000000 + con_systems.size();
          const float c0 = x0 + cx * ccell, c1 = y0 + cy * ccell;
          map.constellations[con] = AreaEntry{"Con " + std::to_string(con - 20000000), region};
          map.con_desc[con] = "A synthetic constellation.";
          const MapPolygon square{{c0, c1}, {c0 + ccell, c1}, {c0 + ccell, c1 + ccell}, {c0, c1 + ccell}};
          map.con_polys[con] = {square};
          map.con_tris[con] = fan(square);
          con_systems.emplace_back();
        }
    }
  // Systems spread over the constellations' squares.
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < kSystems; ++i) {
    const std::size_t con_index = static_cast<std::size_t>(i) % con_systems.size();
    const std::uint64_t con = 20000000 + con_index;
    const std::uint64_t region = map.constellations[con].parent_id;
    const MapPoint corner = map.con_polys[con][0][0];
    const float ccell = cell / kConGrid;
    const std::uint64_t id = 30000000 + static_cast<std::uint64_t>(i);
    map.systems[id] = SystemEntry{"SYS-" + std::to_string(i), corner.x + ccell * (0.1f + 0.8f * unit(rng)),
                                  corner.y + ccell * (0.1f + 0.8f * unit(rng)), 2 * unit(rng) - 1, con, region};
    con_systems[con_index].push_back(id);
    ids.push_back(id);
  }
  // Gates: most within a constellation, then within a region, then across regions.
  auto pick = [&](const std::vector<std::uint64_t>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  for (int i = 0; i < kEdges; ++i) {
    const std::size_t con_index = static_cast<std::size_t>(i) % con_systems.size();
    const std::uint64_t a = pick(con_systems[con_index]);
    std::uint64_t b = pick(con_systems[con_index]);
    std::uint8_t kind = 0;
    const int roll = i % 20;
    if (roll >= 11 && roll < 17) {  // a neighbouring constellation of the region
      kind = 1;
      b = pick(con_systems[(con_index / 16) * 16 + (con_index + 1) % 16]);
    } else if (roll >= 17) {  // the next region
      kind = roll == 19 ? 3 : 2;
      b = pick(con_systems[(con_index + 16) % con_systems.size()]);
    }
    map.edges.push_back(GateEdge{a, b, kind});
  }
  for (int i = 0; i < kStars; ++i)
    map.starfield.push_back(StarfieldPoint{unit(rng), unit(rng), 0.5f + 1.5f * unit(rng),
                                           static_cast<std::uint8_t>(40 + 215 * unit(rng))});
  for (int i = 0; i < 400; ++i) {
    const std::uint64_t sys = ids[static_cast<std::size_t>(i) * 17 % ids.size()];
    map.stations[sys].push_back(StationEntry{1, "Station " + std::to_string(i), "Refinery", "Caldari State", "rsc"});
  }
  db.ticker = {"Bench line one", "Another bench headline of some length", "Third"};
  return db;
}

void add_feeds(App& app) {
  std::mt19937 rng(7);
  FeedMap jumps, fw;
  for (const auto& [id, sys] : app.map.systems) {
    jumps[id] = std::uniform_int_distribution<std::uint32_t>(0, 3000)(rng);
    if (id % 4 == 0) fw[id] = 500001 + id % 4;
  }
  app.feeds["system_jumps"] = jumps;
  app.feeds["fw_systems"] = fw;
  recompute_fw_owners(app);
}

// The same circles, lines, outlines, fills and labels through the GUI's own calls:
// stars, visible edges (shadow and core), area outlines and fills, nodes and labels.
struct BareScene {
  std::vector<ImU32> edge_core;  // per edge
  std::vector<std::string> labels;
};

void draw_bare(const App& app, const BareScene& scene, const MapCamera& cam) {
  const StarMapState& part = star_map_part(app);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const MapArea& a = cam.area;
  auto at = [&](float x, float y) {
    ImVec2 p;
    cam.to_screen(x, y, p.x, p.y);
    return p;
  };
  dl.PushClipRect(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), true);
  dl.AddRectFilled(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), IM_COL32(6, 6, 6, 255));
  for (const auto& s : app.map.starfield) {
    const ImVec2 p = at(s.x, s.y);
    if (a.contains(p.x, p.y)) dl.AddCircleFilled(p, s.radius, IM_COL32(210, 220, 255, s.alpha));
  }
  if (cam.zoom >= 1)
    for (std::size_t i = 0; i < part.map_edges.size(); ++i) {
      const ResolvedEdge& e = part.map_edges[i];
      const ImVec2 pa = at(e.ax, e.ay), pb = at(e.bx, e.by);
      if (!a.contains(pa.x, pa.y) && !a.contains(pb.x, pb.y)) continue;
      if (!edge_kind_shown(e.kind, cam.zoom)) continue;
      dl.AddLine(pa, pb, IM_COL32(0, 0, 0, 140), 3.5f);
      dl.AddLine(pa, pb, scene.edge_core[i], 2);
    }
  std::vector<ImVec2> pts;
  auto shapes = [&](const HashMap<std::uint64_t, PolygonList>& polys, const HashMap<std::uint64_t, PolygonList>& tris,
                    ImU32 line, ImU32 fill) {
    for (const auto& [id, list] : polys) {
      bool any = false;  // culled as the map culls: by the outline's screen box
      for (const auto& poly : list) {
        pts.clear();
        ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
        for (const MapPoint& p : poly) {
          pts.push_back(at(p.x, p.y));
          lo = ImVec2(std::min(lo.x, pts.back().x), std::min(lo.y, pts.back().y));
          hi = ImVec2(std::max(hi.x, pts.back().x), std::max(hi.y, pts.back().y));
        }
        if (hi.x < a.left || lo.x > a.right || hi.y < a.top || lo.y > a.bottom) continue;
        any = true;
        dl.AddPolyline(pts.data(), static_cast<int>(pts.size()), line, ImDrawFlags_Closed, 1.6f);
      }
      const auto t = tris.find(id);
      if (any && t != tris.end())
        for (const auto& tri : t->second)
          dl.AddTriangleFilled(at(tri[0].x, tri[0].y), at(tri[1].x, tri[1].y), at(tri[2].x, tri[2].y), fill);
    }
  };
  if (constellations_shown(cam.zoom))
    shapes(app.map.con_polys, app.map.con_tris, IM_COL32(150, 160, 170, 255), IM_COL32(150, 160, 170, 20));
  if (regions_shown(cam.zoom))
    shapes(app.map.region_polys, app.map.region_tris, IM_COL32(100, 160, 120, 255), IM_COL32(100, 160, 120, 10));
  dl.PopClipRect();
  dl.PushClipRect(ImVec2(a.left, a.top), ImVec2(a.right, a.bottom), false);
  if (system_nodes_shown(cam.zoom)) {
    const NodeSizes n = node_sizes(cam.zoom);
    for (std::size_t i = 0; i < part.system_nodes.size(); ++i) {
      const SystemNode& node = part.system_nodes[i];
      const ImVec2 p = at(node.x, node.y);
      if (!a.contains(p.x, p.y)) continue;
      dl.AddCircleFilled(p, n.dot_radius, IM_COL32(160, 220, 60, 255));
      const std::string& label = scene.labels[i];
      dl.AddRectFilled(ImVec2(p.x - 30, p.y + n.label_drop - 1.5f), ImVec2(p.x + 30, p.y + n.label_drop + 12),
                       IM_COL32(0, 0, 0, 191), 2);
      dl.AddText(nullptr, n.label_size, ImVec2(p.x - 25, p.y + n.label_drop), IM_COL32(160, 220, 60, 255),
                 label.data(), label.data() + label.size());
    }
  }
  dl.PopClipRect();
}

struct Run {
  double ms = 0;
  int vertices = 0;
  double allocations_per_frame = 0;  // the frame's own thread
  long most_allocations = 0;
  double other_threads_per_frame = 0;  // every other thread, while the frames ran
};

// The map and the bare drawing of `app` side by side at five zooms.
void compare(App& app, const char* title) {
  ImGuiIO& io = ImGui::GetIO();
  add_feeds(app);
  StarMapState& part = star_map_part(app);
  part.first_show = false;
  BareScene bare;
  for (const ResolvedEdge& e : part.map_edges)
    bare.edge_core.push_back(to_imu32(e.kind < 2 ? rgb(95, 95, 95) : faction_map_colour(0, e.group_a)));
  for (const SystemNode& node : part.system_nodes) bare.labels.push_back(security_label(node.name, node.security, " "));
  std::printf("\n%s: %zu systems, %zu edges, %zu stars, %zu regions, %zu constellations\n", title,
              app.map.systems.size(), part.map_edges.size(), app.map.starfield.size(), app.map.regions.size(),
              app.map.constellations.size());

  io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings;
  auto frame = [&](bool ours, float zoom) {
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::Begin(ours ? "ours" : "bare", nullptr, flags);
    if (ours) {
      part.zoom = zoom;
      part.pan[0] = part.pan[1] = 0;
      draw_star_map(app);
    } else {
      // The map's rectangle below the ticker strip and its 4-unit gap.
      const MapCamera cam{MapArea{0, 34, io.DisplaySize.x, io.DisplaySize.y}, 0, 0, zoom};
      draw_bare(app, bare, cam);
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::Render();
  };
  auto measure = [&](bool ours, float zoom) {
    constexpr int kFrames = 150;
    for (int i = 0; i < 10; ++i) frame(ours, zoom);  // the first frames make windows, buffers and caches
    Run run;
    long own = 0, others = 0;
    const double t0 = bench::cpu_seconds();
    for (int i = 0; i < kFrames; ++i) {
      const AllocationCount before = allocations_now();
      frame(ours, zoom);
      const AllocationCount after = allocations_now();
      const long made = after.own - before.own;
      own += made;
      others += (after.all - before.all) - made;
      run.most_allocations = std::max(run.most_allocations, made);
    }
    run.ms = (bench::cpu_seconds() - t0) * 1000.0 / kFrames;
    run.vertices = ImGui::GetDrawData()->TotalVtxCount;
    run.allocations_per_frame = static_cast<double>(own) / kFrames;
    run.other_threads_per_frame = static_cast<double>(others) / kFrames;
    return run;
  };
  // The very first frame of the map, with its caches built.
  const AllocationCount first_before = allocations_now();
  frame(true, 3);
  const AllocationCount first_after = allocations_now();
  const long first_own = first_after.own - first_before.own;
  std::printf("first map frame: %ld allocations on the frame's thread (caches and buffers), %ld on other threads\n",
              first_own, first_after.all - first_before.all - first_own);
  std::printf("%6s | %10s %10s %6s | %9s %9s | %-26s | %s\n", "zoom", "map ms", "bare ms", "ratio", "map vtx",
              "bare vtx", "frame thread (mean, most)", "other threads meanwhile (mean)");
  for (float zoom : {0.5f, 1.5f, 3.0f, 7.0f, 14.0f}) {
    const Run ours = measure(true, zoom);
    const Run base = measure(false, zoom);
    char own[64];
    std::snprintf(own, sizeof own, "%.2f, %ld", ours.allocations_per_frame, ours.most_allocations);
    std::printf("%6.1f | %10.4f %10.4f %5.2fx | %9d %9d | %-26s | %.2f\n", zoom, ours.ms, base.ms, ours.ms / base.ms,
                ours.vertices, base.vertices, own, ours.other_threads_per_frame);
  }
  std::printf("allocations per frame after the first; the frame thread's are the map's, the other threads' belong "
              "to work the program started elsewhere\n");
}

}  // namespace

int main() {
  ImGui::SetAllocatorFunctions(gui_alloc, gui_free);
  bench::start_headless_gui();
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the window's renderer
  {
    App app = build_app(synthetic_db(), Store{}, "bench-pilot.korva");
    compare(app, "synthetic map");
  }
  {
    auto built = build_app_from_pack(data_pack(), Store{}, "bench-pilot.korva");
    if (auto* app = std::get_if<App>(&built)) compare(*app, "the packed New Eden");
  }
  ImGui::DestroyContext();
  return 0;
}
