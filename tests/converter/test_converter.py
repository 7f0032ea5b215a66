"""The static-data converter: its rules as tables of cases, the shapes it derives,
and a full run, which must give the committed pack/db/db.json byte for byte."""
import json
import os
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(os.environ.get("KORVA_SOURCE_DIR", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(ROOT / "tools" / "sde_convert"))

from shapely.geometry import Point, Polygon  # noqa: E402

import convert  # noqa: E402
import map_section  # noqa: E402
from items import classify, material_kind, ore_grades, slugify  # noqa: E402
from sde_tables import Sde, as_int  # noqa: E402

DB_PATH = ROOT / "pack" / "db" / "db.json"


def committed_db():
    if not hasattr(committed_db, "value"):
        committed_db.value = json.loads(DB_PATH.read_text(encoding="utf-8"))
    return committed_db.value


class Rules(unittest.TestCase):
    def test_edge_kinds(self):
        factions = {1: 500001, 2: 500001, 3: 500003, 4: 0, 5: 0}
        cases = [  # (constellation, region) of both ends -> kind
            (((10, 1), (10, 1)), 0),
            (((10, 1), (11, 1)), 1),
            (((10, 1), (20, 2)), 2),
            (((10, 1), (30, 3)), 3),
            (((40, 4), (50, 5)), 2),   # two regions without a faction
            (((40, 4), (10, 1)), 3),   # no faction against a faction
            (((60, 6), (70, 7)), 2),   # regions the table lacks count as no faction
        ]
        for (a, b), kind in cases:
            with self.subTest(a=a, b=b):
                self.assertEqual(map_section.edge_kind(a, b, factions), kind)
                self.assertEqual(map_section.edge_kind(b, a, factions), kind)

    def test_service_letters(self):
        cases = [
            ([], ""), ([5], "r"), ([6], "r"), ([5, 6], "r"), ([14], "i"), ([15], "s"), ([10], "c"),
            ([10, 15, 14, 5], "risc"), ([24, 10, 13, 7], "c"), ([1, 2, 3, 4, 7, 8, 9], ""), ([15, 6], "rs"),
        ]
        for services, letters in cases:
            with self.subTest(services=services):
                self.assertEqual(map_section.service_letters(services), letters)

    def test_normalise(self):
        cases = [  # points, margin -> normalised points
            ([(0, 0), (10, 10)], 0.0, [(0, 0), (1, 1)]),
            ([(0, 0), (10, 10)], 0.1, [(0.1, 0.1), (0.9, 0.9)]),
            ([(-5, 0), (5, 2)], 0.0, [(0, 0.4), (1, 0.6)]),       # wide: one scale, y centred
            ([(0, 100), (1, 300)], 0.0, [(0.4975, 0), (0.5025, 1)]),  # tall: x centred
            ([(3, 4)], 0.02, [(0.5, 0.5)]),                          # a single point in the middle
        ]
        for points, margin, expected in cases:
            with self.subTest(points=points, margin=margin):
                got = map_section.normalise(points, margin)
                for (gx, gy), (ex, ey) in zip(got, expected):
                    self.assertAlmostEqual(gx, ex, places=9)
                    self.assertAlmostEqual(gy, ey, places=9)

    def test_market_classes(self):
        cases = [
            (["Ships", "Cruisers", "Standard Cruisers", "Amarr"], ("Ships", "Cruisers", "Amarr")),
            (["Ship Equipment", "Turrets & Launchers", "Hybrid Turrets", "Small"], ("Modules", "Turrets & Launchers", "Hybrid Turrets")),
            (["Ammunition & Charges", "Scripts"], ("Charges", "Scripts", "Scripts")),
            (["Drones", "Combat Drones", "Light Scout Drones"], ("Drones", "Combat Drones", "Light Scout Drones")),
            (["Manufacture & Research", "Components", "Fuel Blocks"], ("Fuel", "Fuel Blocks", "Fuel Blocks")),
            (["Manufacture & Research", "Components", "Advanced Components", "Amarr"], ("Components", "Advanced Components", "Amarr")),
            (["Structures", "Citadels", "Standard Citadels"], ("Structures", "Citadels", "Standard Citadels")),
            (["Manufacture & Research", "Materials", "Raw Materials"], None),
            (["Implants & Boosters", "Booster"], None),
            (["Ships"], None),
            ([], None),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                self.assertEqual(classify(path), expected)

    def test_ore_grade_places(self):
        ores = [{"typeID": i, "name": n} for i, n in enumerate(
            ["Veldspar", "Veldspar II-Grade", "Veldspar IV-Grade", "Banidine", "Zeolites", "Brimful Zeolites",
             "Glistening Zeolites", "Clear Icicle"])]
        cases = [
            ({"name": "Veldspar"}, [None, "Veldspar", "Veldspar II-Grade", None, "Veldspar IV-Grade"]),
            ({"name": "Zeolites", "grade_prefixes": ["Brimful", "Glistening"]},
             [None, "Zeolites", "Brimful Zeolites", "Glistening Zeolites", None]),
            ({"name": "Ice", "grade_ids": [7, 99, 0]}, ["Clear Icicle", None, "Veldspar"]),
            ({"name": "Arkonor"}, [None] * 5),
        ]
        for family, names in cases:
            with self.subTest(family=family["name"]):
                self.assertEqual([o and o["name"] for o in ore_grades(family, ores)], names)

    def test_material_kinds(self):
        class FakeTypes:
            groups = {34: 18, 16670: 429, 16634: 427, 2393: 1042, 2268: 1032, 11478: 1141}
            categories = {18: 4, 429: 4, 427: 4, 1042: 43, 1032: 42, 1141: 17}

            def group(self, t):
                return self.groups.get(t, 0)

            def category(self, t):
                return self.categories.get(self.group(t), 0)

        cases = [(34, "standard"), (16670, "reaction"), (16634, "reaction"), (2393, "pi"), (2268, "pi"),
                 (11478, "standard"), (999999, "standard")]
        for type_id, kind in cases:
            with self.subTest(type_id=type_id):
                self.assertEqual(material_kind(FakeTypes(), type_id), kind)

    def test_slugify(self):
        for name, slug in [("Dark Ochre", "dark_ochre"), ("Veldspar", "veldspar"), ("  Mordu's Legion ", "mordu_s_legion")]:
            self.assertEqual(slugify(name), slug)


class Slice(unittest.TestCase):
    """Shapes of a small slice of the real map: The Forge, Lonetrek and The Citadel."""

    @classmethod
    def setUpClass(cls):
        sde = Sde(ROOT / "data" / "sde")
        wanted = {10000002, 10000016, 10000033}
        rows = sorted((r for r in sde.table("mapSolarSystems.csv") if as_int(r["regionID"]) in wanted),
                      key=lambda r: as_int(r["solarSystemID"]))
        cls.points = map_section.normalise([(float(r["x2D"]), float(r["y2D"])) for r in rows])
        groups = {}
        for n, r in enumerate(rows):
            groups.setdefault(as_int(r["regionID"]), []).append(n)
        cells = map_section.voronoi_cells(cls.points, 0.03)
        cls.groups = groups
        cls.shapes = map_section.shapes_of(groups, cells)

    def test_outlines_are_closed_and_not_degenerate(self):
        polys, _, _ = self.shapes
        self.assertEqual(set(polys), {str(k) for k in self.groups})
        for area, outlines in polys.items():
            for outline in outlines:
                with self.subTest(area=area):
                    self.assertGreaterEqual(len(outline), 3)
                    self.assertNotEqual(outline[0], outline[-1], "the first point is not repeated")
                    ring = Polygon(outline)
                    self.assertTrue(ring.is_valid)
                    self.assertGreater(ring.area, 1e-6)

    def test_triangles_lie_inside_and_fill_the_outline(self):
        polys, tris, _ = self.shapes
        for area, outlines in polys.items():
            outer = Polygon(outlines[0])
            for hole in outlines[1:]:
                outer = outer.symmetric_difference(Polygon(hole))
            shape = outer.buffer(1e-5)
            covered = 0.0
            for t in tris[area]:
                self.assertEqual(len(t), 3)
                tri = Polygon(t)
                self.assertGreater(tri.area, 0)
                self.assertTrue(shape.contains(tri), f"triangle {t} of {area} sticks out")
                covered += tri.area
            self.assertAlmostEqual(covered / outer.area, 1.0, delta=0.01, msg=area)

    def test_every_system_lies_in_its_area_and_labels_inside(self):
        polys, _, labels = self.shapes
        for area, members in self.groups.items():
            outlines = [Polygon(o).buffer(1e-4) for o in polys[str(area)]]
            for n in members:
                self.assertTrue(any(o.contains(Point(self.points[n])) for o in outlines), f"system {n} outside area {area}")
            self.assertTrue(Polygon(polys[str(area)][0]).contains(Point(labels[str(area)])), f"label of {area}")

    def test_same_slice_same_shapes(self):
        cells = map_section.voronoi_cells(self.points, 0.03)
        self.assertEqual(map_section.shapes_of(self.groups, cells), self.shapes)


class Output(unittest.TestCase):
    """The committed document: what it must hold of the real data."""

    def test_known_space_only_every_gate_once(self):
        m = committed_db()["map"]
        for key, (name, x, y, sec, con, region) in m["systems"].items():
            self.assertTrue(map_section.is_known_region(region), name)
            self.assertTrue(0 <= x <= 1 and 0 <= y <= 1, name)
            self.assertEqual(m["constellations"][str(con)][1], region, name)
        pairs = [(a, b) for a, b, _ in m["edges"]]
        self.assertEqual(len(pairs), len(set(pairs)))
        self.assertTrue(all(a < b and str(a) in m["systems"] and str(b) in m["systems"] for a, b in pairs))
        self.assertEqual({k for _, _, k in m["edges"]}, {0, 1, 2, 3})
        self.assertEqual(set(m["region_faction"]), set(m["regions"]))
        for warzone in convert.load_sources()["map"]["warzone_regions"]:
            self.assertEqual(m["region_faction"][str(warzone)], 0)
        self.assertEqual(m["region_faction"]["10000002"], 500001)
        self.assertEqual(m["systems"]["30000142"][0], "Jita")
        self.assertEqual(m["regions"]["10000002"][0], "The Forge")

    def test_every_referred_type_is_named(self):
        db = committed_db()
        ids = convert.referenced_types(db)
        self.assertTrue(ids)
        self.assertEqual([i for i in ids if not db["types"].get(str(i), {}).get("n")], [])

    def test_hand_written_parts_name_real_things(self):
        db = committed_db()
        sources = convert.load_sources()
        for key in ["missions", "enemies", "factions", "history", "lore", "ticker", "planet_desc", "hull_icons"]:
            self.assertEqual(db[key], sources[key], key)
        self.assertEqual(set(db["pi"]["planets"]), set(db["planet_desc"]))
        con = db["map"]["constellations"]
        self.assertTrue(all(k in con for k in sources["con_desc"]), "constellation descriptions name real constellations")
        self.assertEqual(set(sources["type_desc"]) - set(db["types"]), set(), "described types that are not in types")
        for key, desc in sources["type_desc"].items():
            self.assertEqual(db["types"][key]["d"], desc)
        # the ore names the pockets give are real ore grades
        grades = {g["name"] for f in db["mining"]["families"] for g in f["grades"] if g}
        for name in unit_and_ore_names(db["missions"]):
            self.assertIn(name.split(" II-Grade")[0], {g.split(" II-Grade")[0] for g in grades} | grades, name)

    def test_full_run_matches_the_committed_file(self):
        text = convert.dump(convert.convert())
        self.assertEqual(text, DB_PATH.read_text(encoding="utf-8"),
                         "pack/db/db.json is not what the converter writes: run tools/sde_convert/convert.py")


def unit_and_ore_names(missions):
    def pockets(m):
        return m["pockets"] if isinstance(m, dict) else m[9]
    for mission in missions:
        for pocket in pockets(mission):
            ores = pocket["ore"] if isinstance(pocket, dict) else pocket[7]
            for ore in ores:
                yield ore["ore"] if isinstance(ore, dict) else ore[0]


if __name__ == "__main__":
    unittest.main()
