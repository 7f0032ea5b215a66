#!/usr/bin/env python3
"""Builds the star map section of the sample game database.

The regions, constellations, systems, gates, stations and descriptions are written
out by hand below; the outlines, filled triangles, label points and the starfield
are derived from them here. The script replaces the "map" section of
pack/db/db.json and writes the whole document back in one stable layout, so it
can be run again after any hand edit of the other sections.

    python3 tools/sample_db/make_map.py            # rewrite pack/db/db.json
    python3 tools/sample_db/make_map.py --check    # fail when the file is not up to date
"""
import json
import math
import random
import sys
from pathlib import Path

DB_PATH = Path(__file__).resolve().parents[2] / "pack" / "db" / "db.json"

# region id: (name, NPC faction id of the region, fixed faction-warfare owner or None
# when the region is not tracked; 0 = the owner follows the occupancy feed)
REGIONS = {
    10000002: ("The Forge", 500001, 500001),
    10000043: ("Domain", 500003, 500003),
    10000032: ("Sinq Laison", 500004, 500004),
    10000030: ("Heimatar", 500002, 500002),
    10000042: ("Metropolis", 500002, 500002),
    10000069: ("Black Rise", 500001, 0),
    10000041: ("Syndicate", 500009, 500009),
    10000060: ("Delve", 500012, None),
    10000070: ("Pochven", 500026, 500026),
    11000031: ("G-R00031", 0, None),
}

# constellation id: (name, region id)
CONSTELLATIONS = {
    20000020: ("Kimotoro", 10000002),
    20000019: ("Okkelen", 10000002),
    20000322: ("Throne Worlds", 10000043),
    20000330: ("Sarum", 10000043),
    20000389: ("Coriault", 10000032),
    20000385: ("Vellaine", 10000032),
    20000367: ("Frarn", 10000030),
    20000372: ("Ebasgerdur", 10000030),
    20000302: ("Hed", 10000042),
    20000779: ("Kurala", 10000069),
    20000780: ("Ishaga", 10000069),
    20000472: ("Poitot", 10000041),
    20000698: ("O-EIMK", 10000060),
    20000786: ("Krai Perun", 10000070),
    20000787: ("Krai Veles", 10000070),
    20000788: ("Krai Svarog", 10000070),
    21000311: ("G-C00311", 11000031),
}

# system id: (name, x, y, security, constellation id); y grows upward (north)
SYSTEMS = {
    30000142: ("Jita", 0.440, 0.640, 0.946, 20000020),
    30000144: ("Perimeter", 0.452, 0.652, 0.955, 20000020),
    30000145: ("New Caldari", 0.431, 0.655, 1.0, 20000020),
    30000143: ("Niyabainen", 0.455, 0.633, 0.953, 20000020),
    30000140: ("Maurasi", 0.427, 0.632, 0.931, 20000020),
    30000141: ("Muvolailen", 0.441, 0.620, 0.746, 20000020),
    30000137: ("Sobaseki", 0.428, 0.603, 0.789, 20000019),
    30000135: ("Inaro", 0.410, 0.594, 0.683, 20000019),
    30002187: ("Amarr", 0.640, 0.380, 1.0, 20000322),
    30003491: ("Ashab", 0.626, 0.392, 0.593, 20000322),
    30003489: ("Madirmilire", 0.611, 0.405, 0.524, 20000330),
    30003488: ("Bahromab", 0.602, 0.389, 0.478, 20000330),
    30002659: ("Dodixie", 0.300, 0.480, 0.871, 20000389),
    30002661: ("Botane", 0.311, 0.493, 0.762, 20000389),
    30002660: ("Ourapheh", 0.321, 0.478, 0.681, 20000389),
    30002648: ("Aufay", 0.335, 0.497, 0.403, 20000385),
    30002650: ("Hevrice", 0.345, 0.512, 0.334, 20000385),
    30002510: ("Rens", 0.620, 0.650, 0.900, 20000367),
    30002509: ("Frarn", 0.632, 0.661, 0.622, 20000367),
    30002506: ("Lustrevik", 0.610, 0.664, 0.802, 20000367),
    30002537: ("Amamake", 0.640, 0.679, 0.403, 20000372),
    30002539: ("Auga", 0.652, 0.671, 0.263, 20000372),
    30002053: ("Hek", 0.660, 0.740, 0.507, 20000302),
    30002055: ("Nakugard", 0.648, 0.732, 0.452, 20000302),
    30002048: ("Dal", 0.655, 0.716, 0.382, 20000302),
    30045305: ("Kedama", 0.392, 0.600, 0.321, 20000779),
    30045306: ("Nennamaila", 0.378, 0.589, 0.285, 20000779),
    30045308: ("Hikkoken", 0.381, 0.606, 0.194, 20000779),
    30045313: ("Ishkad", 0.362, 0.574, 0.132, 20000780),
    30045319: ("Onnamon", 0.352, 0.560, 0.261, 20000780),
    30003271: ("Poitot", 0.150, 0.500, -0.023, 20000472),
    30003285: ("X-7OMU", 0.138, 0.489, -0.168, 20000472),
    30004759: ("1DQ1-A", 0.250, 0.150, -0.382, 20000698),
    30004758: ("T5ZI-S", 0.262, 0.161, -0.417, 20000698),
    30004762: ("NOL-M9", 0.238, 0.140, -0.553, 20000698),
    30004755: ("8QT-H4", 0.247, 0.128, -0.708, 20000698),
    30000157: ("Otanuomi", 0.470, 0.590, -1.0, 20000786),
    30002086: ("Harva", 0.690, 0.700, -1.0, 20000787),
    30003504: ("Niarja", 0.590, 0.420, -1.0, 20000788),
    31000005: ("Thera", 0.920, 0.080, -0.99, 21000311),
}

# gate edges: (system a, system b, kind) with kind 0 inside a constellation,
# 1 between constellations of one region, 2 between regions of one faction and
# 3 between regions of different factions
EDGES = [
    (30000142, 30000144, 0), (30000142, 30000145, 0), (30000142, 30000140, 0),
    (30000142, 30000143, 0), (30000142, 30000141, 0), (30000144, 30000145, 0),
    (30000144, 30000143, 0), (30000140, 30000145, 0),
    (30000142, 30000132, 0),  # Jita - Ikuchi; Ikuchi is not in this sample
    (30000141, 30000137, 1), (30000137, 30000135, 0),
    (30002187, 30003491, 0), (30003491, 30003489, 1), (30003489, 30003488, 0),
    (30002659, 30002661, 0), (30002661, 30002660, 0), (30002659, 30002660, 0),
    (30002660, 30002648, 1), (30002648, 30002650, 0),
    (30002510, 30002509, 0), (30002510, 30002506, 0), (30002509, 30002537, 1),
    (30002537, 30002539, 0),
    (30002053, 30002055, 0), (30002055, 30002048, 0),
    (30002539, 30002048, 2),
    (30045305, 30045306, 0), (30045305, 30045308, 0), (30045306, 30045313, 1),
    (30045313, 30045319, 0),
    (30000135, 30045305, 2),
    (30045319, 30002650, 3),
    (30003271, 30003285, 0),
    (30004759, 30004758, 0), (30004759, 30004762, 0), (30004762, 30004755, 0),
    (30003504, 30002086, 1), (30003504, 30000157, 1),
    (30003489, 30003504, 3), (30000137, 30000157, 3), (30002509, 30002086, 3),
]

# system id: stations as (id, name, detail, faction name, service letters)
STATIONS = {
    30000142: [
        (60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant", "Caldari Navy \u00b7 Assembly Plant", "Caldari State", "rics"),
        (60003466, "Jita IV - Moon 10 - Caldari Constructions Production Plant", "Caldari Constructions \u00b7 Production Plant", "Caldari State", "ri"),
        (60002959, "Jita IV - Moon 5 - Spacelane Patrol Logistic Support", "Spacelane Patrol \u00b7 Logistic Support", "Caldari State", "rc"),
        (60000451, "Jita V - Moon 3 - Expert Distribution Warehouse", "Expert Distribution \u00b7 Warehouse", "Caldari State", "r"),
        (60000361, "Jita VII - Moon 1 - Ytiri Storage", "Ytiri \u00b7 Storage", "Caldari State", "ri"),
        (60004423, "Jita V - Moon 4 - Lai Dai Corporation Research Center", "Lai Dai Corporation \u00b7 Research Center", "Caldari State", "rs"),
        (60001867, "Jita VIII - Moon 1 - Sukuuvestaa Corporation Factory", "Sukuuvestaa Corporation \u00b7 Factory", "Caldari State", "ri"),
        (60000463, "Jita IV - Moon 7 - Propel Dynamics Warehouse", "Propel Dynamics \u00b7 Warehouse", "Caldari State", "r"),
    ],
    30000144: [(60003463, "Perimeter II - Moon 1 - Caldari Business Tribunal Accounting", "Caldari Business Tribunal \u00b7 Accounting", "Caldari State", "rsc")],
    30002187: [
        (60008494, "Amarr VIII (Oris) - Emperor Family Academy", "Emperor Family \u00b7 Academy", "Amarr Empire", "rics"),
        (60002569, "Amarr VIII (Oris) - Imperial Armaments Factory", "Imperial Armaments \u00b7 Factory", "Amarr Empire", "ri"),
    ],
    30002659: [(60011866, "Dodixie IX - Moon 20 - Federation Navy Assembly Plant", "Federation Navy \u00b7 Assembly Plant", "Gallente Federation", "rics")],
    30002661: [(60011755, "Botane IX - Moon 6 - Roden Shipyards Warehouse", "Roden Shipyards \u00b7 Warehouse", "Gallente Federation", "ri")],
    30002510: [(60004588, "Rens VI - Moon 8 - Brutor Tribe Treasury", "Brutor Tribe \u00b7 Treasury", "Minmatar Republic", "ric")],
    30002053: [(60005686, "Hek VIII - Moon 12 - Boundless Creation Factory", "Boundless Creation \u00b7 Factory", "Minmatar Republic", "rics")],
    30002537: [(60004378, "Amamake VI - Moon 2 - Republic Justice Department Tribunal", "Republic Justice Department \u00b7 Tribunal", "Minmatar Republic", "sc")],
    30045305: [(60015061, "Kedama V - State Protectorate Logistic Support", "State Protectorate \u00b7 Logistic Support", "Caldari State", "rc")],
    30003271: [(60012700, "Poitot V - Moon 1 - Intaki Syndicate Bureau", "Intaki Syndicate \u00b7 Bureau", "The Syndicate", "rsc")],
    31000005: [(60015002, "Thera I - Sisters of EVE Bureau", "Sisters of EVE \u00b7 Bureau", "Servant Sisters of EVE", "rc")],
    30004759: [],
}

REGION_DESC = {
    10000002: "The heart of the Caldari State and of trade in New Eden. Jita, its capital of commerce, draws traders from every empire.",
    10000043: "The core of the Amarr Empire, home of the Throne Worlds and of the Emperor's own system, Amarr.",
    10000032: "A Gallente region of old colonies and busy trade lanes, with Dodixie as its market.",
    10000030: "The heart of the Minmatar Republic, where Rens keeps the Republic's largest market.",
    10000042: "A wide Minmatar region of industry and frontier systems around the trade hub of Hek.",
    10000069: "A Caldari region of low-security systems, fought over by the State and Federation militias.",
    10000041: "The Syndicate: stations of the Intaki Syndicate where no one asks questions.",
    10000060: "A null-security region held by capsuleer alliances, far from the empires.",
    10000070: "The systems the Triglavian Collective tore from New Eden and bound together by its conduits.",
}

CON_DESC = {
    20000020: "The constellation of Jita, where the Caldari Navy keeps its assembly plant.",
    20000322: "The seat of the Amarr throne.",
    20000389: "Dodixie and its neighbours.",
    20000779: "The eastern systems of Black Rise, close to The Forge.",
}

# regions and constellations labelled at a point of their own; the others are
# labelled at the centre of their outline
REGION_LABEL_AT = {
    10000002: (0.440, 0.676), 10000043: (0.624, 0.360), 10000032: (0.318, 0.455),
    10000030: (0.630, 0.632), 10000042: (0.675, 0.755), 10000069: (0.360, 0.622),
    10000060: (0.250, 0.103), 10000070: (0.590, 0.448),
}
CON_LABEL_AT = {20000020: (0.441, 0.666), 20000322: (0.633, 0.372), 20000389: (0.310, 0.470)}

REGION_PAD = 0.018
CON_PAD = 0.008
STAR_COUNT = 160
STAR_SEED = 1127


def rnd(v):
    return round(v, 4)


def convex_hull(points):
    pts = sorted(set(points))
    if len(pts) <= 2:
        return pts

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def outline(points, pad):
    """A counter-clockwise outline around the points: the convex hull of a small
    octagon around every point, so one or two systems still give an area."""
    ring = []
    for x, y in points:
        for k in range(8):
            a = math.pi / 8 + k * math.pi / 4
            ring.append((x + pad * math.cos(a), y + pad * math.sin(a)))
    return [[rnd(x), rnd(y)] for x, y in convex_hull(ring)]


def fan(poly):
    return [[poly[0], poly[i], poly[i + 1]] for i in range(1, len(poly) - 1)]


def members(key, wanted):
    return [(s[1], s[2]) for s in SYSTEMS.values() if key(s) == wanted]


def build_map():
    region_of = {cid: c[1] for cid, c in CONSTELLATIONS.items()}
    systems = {str(sid): [s[0], s[1], s[2], s[3], s[4], region_of[s[4]]] for sid, s in SYSTEMS.items()}

    con_polys, con_tris, region_polys, region_tris = {}, {}, {}, {}
    for cid in CONSTELLATIONS:
        poly = outline(members(lambda s: s[4], cid), CON_PAD)
        con_polys[str(cid)] = [poly]
        con_tris[str(cid)] = fan(poly)
    for rid in REGIONS:
        if rid == 10000070:
            # Pochven is three separate pieces of space, one per krai
            polys = [outline(members(lambda s: s[4], cid), REGION_PAD)
                     for cid, c in CONSTELLATIONS.items() if c[1] == rid]
        else:
            polys = [outline(members(lambda s: region_of[s[4]], rid), REGION_PAD)]
        if rid == 10000043:
            polys = [list(reversed(p)) for p in polys]  # one outline given clockwise
        region_polys[str(rid)] = polys
        if rid != 11000031:  # the wormhole region is outlined but not filled
            region_tris[str(rid)] = [t for p in polys for t in fan(p)]

    rng = random.Random(STAR_SEED)
    starfield = []
    for i in range(STAR_COUNT):
        alpha = 0 if i == 0 else rng.randint(40, 200)
        starfield.append([rnd(rng.random()), rnd(rng.random()), round(rng.uniform(0.4, 1.6), 2), alpha])

    return {
        "systems": systems,
        "edges": [list(e) for e in EDGES],
        "regions": {str(rid): [r[0], r[1]] for rid, r in REGIONS.items()},
        "constellations": {str(cid): [c[0], c[1]] for cid, c in CONSTELLATIONS.items()},
        "region_polys": region_polys,
        "con_polys": con_polys,
        "region_tris": region_tris,
        "con_tris": con_tris,
        "region_label": {str(k): [v[0], v[1]] for k, v in REGION_LABEL_AT.items()},
        "con_label": {str(k): [v[0], v[1]] for k, v in CON_LABEL_AT.items()},
        "starfield": starfield,
        "region_faction": {str(rid): r[2] for rid, r in REGIONS.items() if r[2] is not None},
        "region_desc": {str(k): v for k, v in REGION_DESC.items()},
        "con_desc": {str(k): v for k, v in CON_DESC.items()},
        "stations": {str(sid): [list(st) for st in sts] for sid, sts in STATIONS.items()},
    }


def no_duplicates(pairs):
    seen = set()
    for key, _ in pairs:
        if key in seen:
            raise ValueError("duplicate key " + json.dumps(key))
        seen.add(key)
    return dict(pairs)


def reject_constant(name):
    raise ValueError("not a JSON number: " + name)


def load(text):
    if text.startswith("\ufeff"):
        raise ValueError("byte-order mark")
    return json.loads(text, object_pairs_hook=no_duplicates, parse_constant=reject_constant)


WIDTH = 110


def dump(value, indent=0):
    """JSON with short arrays and objects kept on one line."""
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if not isinstance(value, (dict, list)) or not value or indent + len(flat) <= WIDTH:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        rows = [pad + json.dumps(k, ensure_ascii=False) + ": " + dump(v, indent + 2) for k, v in value.items()]
        return "{\n" + ",\n".join(rows) + "\n" + " " * indent + "}"
    rows = [pad + dump(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(rows) + "\n" + " " * indent + "]"


def main(argv):
    check = "--check" in argv
    text = DB_PATH.read_text(encoding="utf-8")
    db = load(text)
    db["map"] = build_map()
    out = dump(db) + "\n"
    load(out)
    if check:
        if out != text:
            print(f"{DB_PATH} is not up to date: run {Path(__file__).name}", file=sys.stderr)
            return 1
        return 0
    DB_PATH.write_text(out, encoding="utf-8")
    print(f"wrote {DB_PATH} ({len(out.encode('utf-8'))} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
