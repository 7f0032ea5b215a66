// Gate edges with both ends looked up once at start, so the map draws them
// without a lookup per frame.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "database/map_records.h"

namespace korva {

struct ResolvedEdge {
  std::uint64_t system_a = 0;
  std::uint64_t system_b = 0;
  std::uint64_t group_a = 0;  // region id of system a
  std::uint64_t group_b = 0;
  float ax = 0, ay = 0;  // normalised position of system a
  float bx = 0, by = 0;
  std::uint8_t kind = 0;  // copied unchanged; above 3 draws like 2
};

// Steps through the edges in order; each call yields the next edge whose two ends
// are both systems of the map, or nothing once the edges are used up.
class EdgeResolver {
 public:
  EdgeResolver(const std::vector<GateEdge>& edges, const decltype(MapDb::systems)& systems)
      : edges_(edges), systems_(systems) {}
  std::optional<ResolvedEdge> resolve_edge_endpoints();

 private:
  const std::vector<GateEdge>& edges_;
  const decltype(MapDb::systems)& systems_;
  std::size_t next_ = 0;
};

std::vector<ResolvedEdge> resolve_all_edges(const MapDb& map);

}  // namespace korva
