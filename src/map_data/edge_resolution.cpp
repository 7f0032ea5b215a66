/*
 * Joins the gate edges with the systems table, so that a result carries the region and position of
 * both ends. Edges with an unknown end are skipped, so positions in the result need not match
 * those in map.edges.
 */
#include "map_data/edge_resolution.h"

namespace korva {

std::optional<ResolvedEdge> EdgeResolver::resolve_edge_endpoints() {
  while (next_ < edges_.size()) {
    // The position advances before the checks, so a skipped edge is not tried again.
    const GateEdge& edge = edges_[next_++];
    if (systems_.empty()) continue;
    const auto a = systems_.find(edge.system_a);
    if (a == systems_.end()) continue;
    const auto b = systems_.find(edge.system_b);
    if (b == systems_.end()) continue;
    ResolvedEdge r;
    r.system_a = edge.system_a;
    r.system_b = edge.system_b;
    r.group_a = a->second.region_id;
    r.group_b = b->second.region_id;
    r.ax = a->second.x;
    r.ay = a->second.y;
    r.bx = b->second.x;
    r.by = b->second.y;
    r.kind = edge.kind;
    return r;
  }
  return std::nullopt;
}

std::vector<ResolvedEdge> resolve_all_edges(const MapDb& map) {
  std::vector<ResolvedEdge> out;
  EdgeResolver resolver(map.edges, map.systems);
  while (auto edge = resolver.resolve_edge_endpoints()) out.push_back(*edge);
  return out;
}

}  // namespace korva
