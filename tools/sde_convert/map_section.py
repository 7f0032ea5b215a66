"""The star map section: systems, gates, areas with their shapes, stars and stations."""
import random

from shapes import area_shape, label_point, ring_points, triangles, voronoi_cells
from sde_tables import as_float, as_int

# Known space: the numbered regions and the one region added later; the wormhole,
# abyssal and void regions lie outside.
KNOWN_REGIONS = set(range(10000001, 10000071)) | {10001000}

MARGIN = 0.02
DIGITS = 5
CELL_RADIUS = 0.012      # how far an area reaches beyond its outermost systems
SIMPLIFY = 0.00005       # outline simplification tolerance: drops only points on straight runs, so neighbours keep one border
MIN_HOLE = 0.0004        # holes of a smaller area are filled
TRIANGLE_EDGE = 0.02     # longest boundary piece before triangulation

# Station services of the export by letter: r refining, i industry, s research, c cloning.
SERVICE_LETTERS = [("r", {5, 6}), ("i", {14}), ("s", {15}), ("c", {10})]


def is_known_region(region_id):
    return region_id in KNOWN_REGIONS


def normalise(points, margin=MARGIN):
    """Map coordinates into the unit square: one scale for both axes, the longer axis
    spanning 0+margin .. 1-margin, the shorter one centred. Input y already grows upward."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    lo_x, hi_x, lo_y, hi_y = min(xs), max(xs), min(ys), max(ys)
    span = max(hi_x - lo_x, hi_y - lo_y) or 1.0
    scale = (1 - 2 * margin) / span
    off_x = (1 - (hi_x - lo_x) * scale) / 2
    off_y = (1 - (hi_y - lo_y) * scale) / 2
    return [((x - lo_x) * scale + off_x, (y - lo_y) * scale + off_y) for x, y in points]


def edge_kind(a, b, region_faction):
    """a, b: (constellation id, region id) of the two ends; region_faction: region id to
    its NPC faction id (0 for none). 0 inside a constellation, 1 between constellations of
    one region, 2 between regions of one faction, 3 between regions of different factions."""
    if a[0] == b[0]:
        return 0
    if a[1] == b[1]:
        return 1
    return 2 if region_faction.get(a[1], 0) == region_faction.get(b[1], 0) else 3


def service_letters(service_ids):
    ids = set(service_ids)
    return "".join(letter for letter, wanted in SERVICE_LETTERS if ids & wanted)


def is_placeholder_station_name(name):
    """The export names a station that does not take its operation's name "Op False Station <id>"."""
    return name.startswith("Op False Station")


def station_names(rows, system_names, corp_names):
    """Station id -> the name a pilot sees. A station the export leaves unnamed is called
    after its system and owner, as the game does without the orbit the export lacks;
    several such stations of one owner in one system are told apart as (1 of 3) ...
    in station id order."""
    out, unnamed = {}, {}
    for st in rows:
        station = as_int(st["stationID"])
        if is_placeholder_station_name(st["stationName"]):
            system = as_int(st["solarSystemID"])
            owner = corp_names.get(as_int(st["corporationID"]), "")
            base = f"{system_names[system]} - {owner}" if owner else system_names[system]
            unnamed.setdefault(base, []).append(station)
        else:
            out[station] = st["stationName"]
    for base, ids in unnamed.items():
        for n, station in enumerate(ids, start=1):
            out[station] = base if len(ids) == 1 else f"{base} ({n} of {len(ids)})"
    return out


def gate_edges(jumps, systems, region_faction):
    """Each gate pair once, lower id first, in id order, between kept systems."""
    pairs = set()
    for j in jumps:
        a, b = as_int(j["fromSolarSystemID"]), as_int(j["toSolarSystemID"])
        if a in systems and b in systems and a != b:
            pairs.add((min(a, b), max(a, b)))
    return [[a, b, edge_kind(systems[a], systems[b], region_faction)] for a, b in sorted(pairs)]


def starfield(seed, count):
    rng = random.Random(seed)
    return [[round(rng.random(), 4), round(rng.random(), 4), round(rng.uniform(0.4, 1.6), 2), rng.randint(30, 190)]
            for _ in range(count)]


def shapes_of(groups, cells):
    """groups: area id -> indices of its systems. Gives the outlines, triangles and
    label point of every area."""
    polys, tris, labels = {}, {}, {}
    for area_id in sorted(groups):
        shape = area_shape([cells[i] for i in groups[area_id]], SIMPLIFY, MIN_HOLE)
        if not shape:
            continue
        outlines, filled = [], []
        for p in shape:
            outlines.append(ring_points(p.exterior, DIGITS))
            outlines.extend(ring_points(h, DIGITS) for h in p.interiors)
            for t in triangles(p, TRIANGLE_EDGE):
                filled.append([[round(x, DIGITS), round(y, DIGITS)] for x, y in list(t.exterior.coords)[:3]])
        key = str(area_id)
        polys[key] = outlines
        tris[key] = filled
        at = label_point(shape)
        labels[key] = [round(at.x, DIGITS), round(at.y, DIGITS)]
    return polys, tris, labels


def build_map(sde, sources):
    config = sources["map"]
    warzones = set(config["warzone_regions"])
    faction_alias = config["faction_names"]

    regions = {as_int(r["regionID"]): r for r in sde.table("mapRegions.csv") if is_known_region(as_int(r["regionID"]))}
    region_faction = {rid: as_int(r["factionID"]) for rid, r in regions.items()}
    cons = {as_int(c["constellationID"]): c for c in sde.table("mapConstellations.csv")
            if as_int(c["regionID"]) in regions}
    rows = sorted((r for r in sde.table("mapSolarSystems.csv") if as_int(r["regionID"]) in regions),
                  key=lambda r: as_int(r["solarSystemID"]))
    ids = [as_int(r["solarSystemID"]) for r in rows]
    missing_2d = [i for i, r in zip(ids, rows) if not r["x2D"] or not r["y2D"]]
    if missing_2d:
        raise ValueError(f"systems without 2-D map coordinates: {missing_2d[:10]}")
    pos = normalise([(float(r["x2D"]), float(r["y2D"])) for r in rows])
    place = {i: (as_int(r["constellationID"]), as_int(r["regionID"])) for i, r in zip(ids, rows)}

    systems = {}
    for i, r, (x, y) in zip(ids, rows, pos):
        systems[str(i)] = [r["solarSystemName"], round(x, DIGITS), round(y, DIGITS),
                           round(as_float(r["security"]), 4), place[i][0], place[i][1]]

    cells = voronoi_cells(pos, CELL_RADIUS)
    by_region, by_con = {}, {}
    for n, i in enumerate(ids):
        by_con.setdefault(place[i][0], []).append(n)
        by_region.setdefault(place[i][1], []).append(n)
    region_polys, region_tris, region_label = shapes_of(by_region, cells)
    con_polys, con_tris, con_label = shapes_of(by_con, cells)

    descs = {as_int(r["id"]): r.get("description", "") for r in sde.table("regions.json")}

    corps = {as_int(c["corporationID"]): c for c in sde.table("crpNPCCorporations.csv")}
    faction_names = {as_int(f["factionID"]): f["factionName"] for f in sde.table("chrFactions.csv")}
    services = {}
    for row in sde.table("staOperationServices.csv"):
        services.setdefault(as_int(row["operationID"]), set()).add(as_int(row["serviceID"]))
    rows = sorted((st for st in sde.table("staStations.csv") if as_int(st["solarSystemID"]) in place),
                  key=lambda s: as_int(s["stationID"]))
    names = station_names(rows, {int(k): v[0] for k, v in systems.items()},
                          {cid: c["corporationName"] for cid, c in corps.items()})
    stations = {}
    for st in rows:
        corp = corps.get(as_int(st["corporationID"]), {})
        faction = faction_names.get(as_int(corp.get("factionID", "")), "")
        stations.setdefault(str(as_int(st["solarSystemID"])), []).append([
            as_int(st["stationID"]), names[as_int(st["stationID"])], corp.get("corporationName", ""),
            faction_alias.get(faction, faction), service_letters(services.get(as_int(st["operationID"]), ()))])

    con_desc = {k: v for k, v in sources["con_desc"].items() if int(k) in cons}
    star = config["starfield"]
    return {
        "systems": systems,
        "edges": gate_edges(sde.table("mapSolarSystemJumps.csv"), place, region_faction),
        "regions": {str(rid): [r["regionName"], region_faction[rid]] for rid, r in sorted(regions.items())},
        "constellations": {str(cid): [c["constellationName"], as_int(c["regionID"])] for cid, c in sorted(cons.items())},
        "region_polys": region_polys,
        "con_polys": con_polys,
        "region_tris": region_tris,
        "con_tris": con_tris,
        "region_label": region_label,
        "con_label": con_label,
        "starfield": starfield(star["seed"], star["count"]),
        "region_faction": {str(rid): (0 if rid in warzones else region_faction[rid]) for rid in sorted(regions)},
        "region_desc": {str(rid): descs[rid] for rid in sorted(regions) if descs.get(rid)},
        "con_desc": con_desc,
        "stations": stations,
    }
