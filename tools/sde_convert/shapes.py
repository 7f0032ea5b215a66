"""Area outlines, filled triangles and label points from the systems' positions.

Every system gets its Voronoi cell among all systems, cut down to a disc around
the system; the cells of one area are joined, simplified, and triangulated.
"""
import math

import numpy as np
from scipy.spatial import Delaunay, Voronoi
from shapely.geometry import MultiPolygon, Point, Polygon
from shapely.ops import polylabel, unary_union

DISC_SIDES = 16


def disc(x, y, radius):
    return Polygon([(x + radius * math.cos(2 * math.pi * k / DISC_SIDES),
                     y + radius * math.sin(2 * math.pi * k / DISC_SIDES)) for k in range(DISC_SIDES)])


def voronoi_cells(points, radius):
    """Each point's Voronoi cell clipped to a disc of `radius` around it, in input order.
    Far guard points close every real cell."""
    pts = np.asarray(points, dtype=float)
    lo, hi = pts.min(axis=0), pts.max(axis=0)
    span = float(max(hi - lo)) + 1.0
    centre = (lo + hi) / 2
    guards = [centre + span * 4 * np.array([math.cos(a), math.sin(a)])
              for a in np.linspace(0, 2 * math.pi, 8, endpoint=False)]
    vor = Voronoi(np.vstack([pts, guards]))
    cells = []
    for i, (x, y) in enumerate(points):
        region = vor.regions[vor.point_region[i]]
        round_cell = disc(x, y, radius)
        if -1 in region or len(region) < 3:
            cells.append(round_cell)
            continue
        cell = Polygon(vor.vertices[region]).intersection(round_cell)
        cells.append(cell if not cell.is_empty else round_cell)
    return cells


def parts(geom):
    if geom.is_empty:
        return []
    if isinstance(geom, Polygon):
        return [geom]
    if isinstance(geom, MultiPolygon):
        return list(geom.geoms)
    return [g for g in getattr(geom, "geoms", []) if isinstance(g, Polygon)]


CLOSE = 0.0005  # closes the slits that the disc clipping leaves between neighbouring cells


def area_shape(cells, tolerance, min_hole):
    """The joined cells, simplified, small holes filled: a list of polygons, largest first."""
    joined = unary_union([c.buffer(CLOSE, join_style=2) for c in cells]).buffer(-CLOSE, join_style=2)
    joined = joined.simplify(tolerance, preserve_topology=True)
    out = []
    for p in parts(joined):
        holes = [h for h in p.interiors if Polygon(h).area >= min_hole]
        p = Polygon(p.exterior, holes).buffer(0)
        out.extend(q for q in parts(p) if q.area > 0)
    out.sort(key=lambda p: (-p.area, p.exterior.coords[0]))
    return out


def ring_points(ring, digits):
    """A closed outline as its points, counter-clockwise, without repeating the first."""
    coords = list(ring.coords)[:-1]
    if Polygon(coords).exterior.is_ccw is False:
        coords.reverse()
    return [[round(x, digits), round(y, digits)] for x, y in coords]


def triangles(poly, max_edge, depth=0):
    """Triangles that cover `poly`: Delaunay triangles of its densified boundary
    whose centre lies inside; a triangle that sticks out is cut by the polygon and
    its pieces are triangulated again."""
    pts = []
    for ring in [poly.exterior, *poly.interiors]:
        coords = list(ring.coords)
        for (x0, y0), (x1, y1) in zip(coords, coords[1:]):
            n = max(1, int(math.ceil(math.hypot(x1 - x0, y1 - y0) / max_edge)))
            pts.extend((x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n) for k in range(n))
    pts = sorted(set(pts))
    if len(pts) < 3:
        return []
    try:
        tri = Delaunay(np.asarray(pts))
    except Exception:  # all points on a line
        return []
    inside = poly.buffer(1e-9)
    out = []
    for a, b, c in tri.simplices:
        t = Polygon([pts[a], pts[b], pts[c]])
        if t.area <= 0 or not poly.contains(t.centroid):
            continue
        if inside.contains(t):
            out.append(t)
        elif depth < 2:
            for piece in parts(t.intersection(poly)):
                out.extend(triangles(piece, max_edge, depth + 1))
    return out


def label_point(polys):
    """A point well inside the largest polygon."""
    if not polys:
        return None
    p = polylabel(polys[0], tolerance=1e-4)
    if not polys[0].contains(p):
        p = polys[0].representative_point()
    return p
