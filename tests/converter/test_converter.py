"""The static-data converter: its rules as tables of cases, the shapes it derives,
and a full run, which must give the committed pack/db/db.json byte for byte."""
import json
import os
import re
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(os.environ.get("KORVA_SOURCE_DIR", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(ROOT / "tools" / "sde_convert"))

from shapely.geometry import Point, Polygon  # noqa: E402

import convert  # noqa: E402
import map_section  # noqa: E402
from items import (LEFT_OUT_GROUPS, Types, classify, item_rank, left_out_reason, market_path,  # noqa: E402
                   material_kind, mining_text_faults, ore_grades, place_among, plain_text, slugify)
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
            (["Ship and Module Modifications", "Rigs", "Armor Rigs", "Large Armor Rigs"],
             ("Rigs", "Armor Rigs", "Large Armor Rigs")),
            (["Ship and Module Modifications", "Subsystems", "Amarr Subsystems", "Amarr Core Subsystems"],
             ("Subsystems", "Amarr Subsystems", "Amarr Core Subsystems")),
            (["Implants & Boosters", "Booster", "Booster Slot 01", "Blue Pill"], ("Implants & Boosters", "Booster", "Booster Slot 01")),
            (["Implants & Boosters", "Booster", "Booster Slot 14"], ("Implants & Boosters", "Booster", "Booster Slot 14")),
            (["Structure Equipment", "Service Modules", "Citadel Service Modules"],
             ("Structure Modules", "Service Modules", "Citadel Service Modules")),
            (["Structure Modifications", "Structure Combat Rigs", "Large Structure Combat Rigs"],
             ("Structure Rigs", "Structure Combat Rigs", "Large Structure Combat Rigs")),
            # every other root still gets a place the filters can reach
            (["Manufacture & Research", "Materials", "Raw Materials"], ("Other", "Manufacture & Research", "Materials")),
            (["Trade Goods", "Filaments", "Jump Filaments"], ("Other", "Trade Goods", "Filaments")),
            (["Ships"], None),
            ([], None),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                self.assertEqual(classify(path), expected)

    def test_places_of_products_without_a_market_place(self):
        destroyers = [("Catalyst", ("Ships", "Destroyers", "Gallente")), ("Coercer", ("Ships", "Destroyers", "Amarr")),
                      ("Catalyst Navy Issue", ("Ships", "Destroyers", "Navy Faction")),
                      ("Sunesis", ("Ships", "Special Edition Ships", "Special Edition Ships"))]
        bombs = [("Large Graviton Smartbomb I", ("Modules", "Smartbombs", "Large")),
                 ("Small Graviton Smartbomb I", ("Modules", "Smartbombs", "Small")),
                 ("Large Plasma Smartbomb I", ("Modules", "Smartbombs", "Large"))]
        crystals = [("Simple Asteroid Mining Crystal Type A I", ("Charges", "Mining Crystals", "Asteroid Mining Crystals")),
                    ("Simple Moon Mining Crystal Type A I", ("Charges", "Mining Crystals", "Moon Mining Crystals"))]
        sov = [("Tritanium Prospecting Array 2", ("Structures", "Sovereignty Structures", "Infrastructure Upgrades"))]
        modules = [("Damage Control I", ("Modules", "Hull & Armor", "Damage Controls")),
                   ("Gyrostabilizer I", ("Modules", "Turrets & Launchers", "Weapon Upgrades")),
                   ("Large Trimark Armor Pump I", ("Rigs", "Armor Rigs", "Large Armor Rigs"))]
        cases = [  # kin, product name, its group's name, kin of its own group -> place
            (destroyers, "Pioneer", "Destroyer", True, ("Ships", "Destroyers", "Destroyer")),
            # one shared word of three does not make the Navy Issue its kin
            (destroyers, "Pioneer Consortium Issue", "Destroyer", True, ("Ships", "Destroyers", "Destroyer")),
            (bombs, "'Blasting' Large Graviton Smartbomb", "Smart Bomb", True, ("Modules", "Smartbombs", "Large")),
            (bombs, "'Roaring' Small Graviton Smartbomb", "Smart Bomb", True, ("Modules", "Smartbombs", "Small")),
            # the best names split between two places: the group's name
            (crystals, "Erratic Ore Mining Crystal Type A I", "Mining Crystal", True,
             ("Charges", "Mining Crystals", "Mining Crystal")),
            (sov, "Power Monitoring Division 1", "Colony Upgrades", True,
             ("Structures", "Sovereignty Structures", "Infrastructure Upgrades")),
            # kin of the category only: the class, and a type only where all agree on one
            (modules, "Mining Foreman Link - Laser Optimization I", "Gang Coordinator", False,
             ("Modules", "Gang Coordinator", "Gang Coordinator")),
            (sov, "Gamma Stability Generator", "Effect Generators", False,
             ("Structures", "Sovereignty Structures", "Infrastructure Upgrades")),
        ]
        for kin, name, fill, same_group, place in cases:
            with self.subTest(name=name):
                self.assertEqual(place_among(kin, name, fill, same_group), place)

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
            groups = {34: 18, 16670: 429, 16634: 427, 2393: 1042, 2268: 1032, 11478: 1141, 57457: 0}
            categories = {18: 4, 429: 4, 427: 4, 1042: 43, 1032: 42, 1141: 17}

            def group(self, t):
                return self.groups.get(t, 0)

            def category(self, t):
                return self.categories.get(self.group(t), 0)

        reactions = {57457}  # made by a reaction formula, whatever its group says
        cases = [(34, "standard"), (16670, "reaction"), (16634, "reaction"), (2393, "pi"), (2268, "pi"),
                 (11478, "standard"), (999999, "standard"), (57457, "reaction")]
        for type_id, kind in cases:
            with self.subTest(type_id=type_id):
                self.assertEqual(material_kind(FakeTypes(), type_id, reactions), kind)

    def test_order_within_a_subtype(self):
        frigates = ["Ships", "Frigates", "Standard Frigates", "Minmatar"]
        assault = ["Ships", "Frigates", "Advanced Frigates", "Assault Frigates", "Minmatar"]
        covert = ["Ships", "Frigates", "Advanced Frigates", "Covert Ops", "Minmatar"]
        lancer = ["Ships", "Capital Ships", "Dreadnoughts", "Advanced Dreadnoughts", "Lancer Dreadnoughts", "Amarr"]
        dread = ["Ships", "Capital Ships", "Dreadnoughts", "Standard Dreadnoughts", "Amarr"]
        for ships, order in [
                ([(covert, "Hound"), (assault, "Wolf"), (frigates, "Slasher"), (assault, "Jaguar"), (frigates, "Rifter")],
                 ["Rifter", "Slasher", "Jaguar", "Wolf", "Hound"]),
                ([(lancer, "Bane"), (dread, "Revelation")], ["Revelation", "Bane"])]:
            ranked = sorted(ships, key=lambda c: (item_rank("Ships", c[0], c[1]), c[1]))
            self.assertEqual([n for _, n in ranked], order)
        modules = sorted(["Damage Control II", "'Meditation' Damage Control", "Damage Control I", "Corpus C-Type Damage Control"],
                         key=lambda n: (item_rank("Modules", [], n), n))
        self.assertEqual(modules, ["Damage Control I", "Damage Control II", "'Meditation' Damage Control",
                                   "Corpus C-Type Damage Control"])

    def test_station_names(self):
        def row(station, system, corp, name):
            return {"stationID": str(station), "solarSystemID": str(system), "corporationID": str(corp), "stationName": name}
        rows = [row(1, 10, 100, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"),
                row(2, 11, 100, "Op False Station 2"),
                row(3, 12, 101, "Op False Station 3"), row(4, 12, 101, "Op False Station 4"),
                row(5, 12, 102, "Op False Station 5"), row(6, 12, 101, "Op False Station 6"),
                row(7, 13, 999, "Op False Station 7")]
        names = map_section.station_names(rows, {10: "Jita", 11: "Maurasi", 12: "Saila", 13: "Nowhere"},
                                          {100: "Caldari Business Tribunal", 101: "Caldari Navy", 102: "Ishukone"})
        self.assertEqual(names, {
            1: "Jita IV - Moon 4 - Caldari Navy Assembly Plant",
            2: "Maurasi - Caldari Business Tribunal",
            3: "Saila - Caldari Navy (1 of 3)", 4: "Saila - Caldari Navy (2 of 3)", 6: "Saila - Caldari Navy (3 of 3)",
            5: "Saila - Ishukone",
            7: "Nowhere",  # an owner the table lacks: the system alone
        })

    def test_ore_texts_against_yields(self):
        minerals = ["Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium", "Zydrine", "Megacyte", "Morphite",
                    "Atmospheric Gases", "Cadmium", "Scandium"]
        spodumain = {"Tritanium", "Isogen", "Nocxium", "Zydrine", "Megacyte"}
        cases = [
            ("valued for Megacyte and Zydrine.", {"Tritanium", "Megacyte"}, 1),
            ("valued for megacyte; it also gives Tritanium.", {"Tritanium", "Megacyte"}, 0),
            ("holds small amounts of every mineral up to Megacyte.", spodumain, 1),
            ("smaller amounts of Isogen, Nocxium, Zydrine and Megacyte.", spodumain, 0),
            ("refined for Cadmium together with the common minerals.", {"Atmospheric Gases", "Cadmium"}, 1),
            ("refined for Cadmium, with some Atmospheric Gases.", {"Atmospheric Gases", "Cadmium"}, 0),
            ("besides Pyerite and Mexallon, the common minerals.", {"Pyerite", "Mexallon"}, 0),
            ("a Scandiumish word is no mineral.", set(), 0),
        ]
        for text, yielded, count in cases:
            with self.subTest(text=text):
                self.assertEqual(len(mining_text_faults("ore", text, yielded, minerals)), count)

    def test_mission_faults(self):
        class FakeTypes:
            entities = {"Pith Obliterator": 16988, "Dire Pithi Despoiler": 24045}
            groups = {16988: "Deadspace Guristas Battleship", 24045: "Deadspace Guristas Frigate"}

            def ids_by_name(self, category):
                return self.entities

            def group_name(self, type_id):
                return self.groups.get(type_id, "")

        def mission(mid, chain, units, hull="Battleship"):
            group = {"label": "g", "class": "initial", "count_mode": "exact", "unit_kind": "ship", "count": 1,
                     "hull_class": hull, "units": units, "modifiers": {}, "tags": []}
            return {"id": mid, "chain": chain, "pockets": [[1, "p", None, "", None, None, [], [], [group]]]}

        good = mission("a", {"next_id": "b"}, [{"name": "Pith Obliterator"}, {"name": "Made-up Raider"}])
        cases = [
            ([good, mission("b", [None, None, "a"], [])], 0),
            ([good], 1),                                                     # a link to a part not in the set
            ([mission("c", {"variant_of": "c_l3"}, [])], 1),                  # a variant not in the set
            ([mission("d", {}, [{"name": "Dire Pithi Despoiler"}])], 1),      # a frigate recorded as a battleship
            ([mission("e", {}, [["Dire Pithi Despoiler", 1, None, None, "Frigate"]])], 0),  # its own hull class holds
            ([dict(mission("f", {}, []), notes="", notes_default="a tip")], 1),  # a tip kept where start replaces it
            ([dict(mission("g", {}, []), notes_default=None)], 0),
            ([dict(mission("h", {}, []), pockets=[[1, "p", None, "", "a tip", None, [], [], []]])], 1),
        ]
        for missions, count in cases:
            with self.subTest(ids=[m["id"] for m in missions]):
                self.assertEqual(len(convert.mission_faults(missions, FakeTypes())), count)

    def test_plain_text_of_the_game_markup(self):
        cases = [
            ("Available in <color='0xFF33FFFF'>1.0</color> security status.", "Available in 1.0 security status."),
            ("Made of <a href=showinfo:34>Tritanium</a>, <b>mostly</b>.", "Made of Tritanium, mostly."),
            ("One.\r\n\r\nTwo.<br>Three.<BR/>Four.", "One. Two. Three. Four."),
            ("  plain  ", "plain"),
        ]
        for markup, text in cases:
            with self.subTest(markup=markup):
                self.assertEqual(plain_text(markup), text)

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
        names = {i: db["types"].get(str(i), {}).get("n", "") for i in ids}
        self.assertEqual([i for i, n in names.items() if not n or re.fullmatch(r"Item \d+", n)], [])
        self.assertEqual(names[578], "Multispectrum Shield Hardener I")  # renamed since 2018
        self.assertEqual(names[57486], "Life Support Backup Unit")        # newer than the 2018 table

    def test_industry_from_the_export(self):
        db = committed_db()
        types = db["types"]
        items = {types[str(i["product_id"])]["n"]: i for i in db["industry"]["items"]}
        units = {}
        for r in Sde(ROOT / "data" / "sde").table("industryActivityProducts.csv"):
            if r["activityID"] in ("1", "11"):
                units.setdefault(as_int(r["typeID"]), as_int(r["quantity"]))
        for item in db["industry"]["items"]:
            self.assertEqual(item.get("units_per_run", 1), units[item["bp_id"]], item["bp"])
        self.assertEqual(items["Antimatter Charge S"]["units_per_run"], 100)
        self.assertEqual(items["Hydrogen Fuel Block"]["units_per_run"], 40)
        for name in ["Damage Control II", "Warp Disruptor II", "Stasis Webifier II", "Large Shield Extender II",
                     "Drone Damage Amplifier II", "10MN Afterburner II", "Large Trimark Armor Pump I"]:
            self.assertIn(name, items)
        self.assertEqual(items["Large Trimark Armor Pump I"]["class"], "Rigs")
        self.assertNotIn("Arkonor Mining Crystal I", items)  # no longer sold
        self.assertEqual({i["class"] for i in db["industry"]["items"]}, set(db["industry"]["classes"]))
        # the game's own descriptions
        self.assertIn("Rifter", types[str(items["Rifter"]["product_id"])]["d"])
        self.assertIn("critical system damage", types[str(items["Damage Control II"]["product_id"])]["d"])
        kinds = {m["kind"] for i in db["industry"]["items"] for m in i["materials"] if m["type_id"] == 57457}
        self.assertEqual(kinds, {"reaction"})

    def test_every_published_product_is_an_item_or_left_out_by_a_rule(self):
        sde = Sde(ROOT / "data" / "sde")
        types = Types(sde)
        blueprints = {as_int(r["typeID"]) for r in sde.table("industryBlueprints.csv")}
        takes = {}
        for r in sde.table("industryActivityMaterials.csv"):
            takes.setdefault((as_int(r["typeID"]), r["activityID"]), []).append(as_int(r["materialTypeID"]))
        packed = {(i["bp_id"], i["product_id"]) for i in committed_db()["industry"]["items"]}
        reasons = {}
        for r in sde.table("industryActivityProducts.csv"):
            bp, product, activity = as_int(r["typeID"]), as_int(r["productTypeID"]), r["activityID"]
            if activity not in ("1", "11") or bp not in blueprints or not types.published(bp) or not types.published(product):
                continue
            if (bp, product) not in packed:
                reason = left_out_reason(types, product, takes.get((bp, activity), []))
                self.assertIsNotNone(reason, f"{types.name(product)} ({product}) is left out without a rule")
                reasons[reason] = reasons.get(reason, 0) + 1
        self.assertEqual(len(reasons), len(LEFT_OUT_GROUPS))  # the two groups alone
        # blueprints the export lists no materials for are items all the same
        items = {committed_db()["types"][str(i["product_id"])]["n"]: i for i in committed_db()["industry"]["items"]}
        for name in ("Apotheosis", "Taipan"):
            with self.subTest(name=name):
                self.assertIn(name, items)
                self.assertEqual(items[name]["materials"], [])

    def test_products_without_a_market_place_and_reactions(self):
        db = committed_db()
        types = db["types"]
        items = {types[str(i["product_id"])]["n"]: i for i in db["industry"]["items"]}
        cases = [  # product -> class, type, subtype
            ("Pioneer", ("Ships", "Destroyers", "Destroyer")),
            ("Babaroga", ("Ships", "Battleships", "Marauder")),
            ("Metenox Moon Drill", ("Structures", "Upwell Moon Drill", "Upwell Moon Drill")),
            ("Mercenary Den", ("Structures", "Deployable Structures", "Mercenary Den")),
            ("Small Breacher Pod Launcher", ("Modules", "Breacher Pod Launchers", "Breacher Pod Launchers")),
            ("'Blasting' Large Graviton Smartbomb", ("Modules", "Smartbombs", "Large")),
            ("Fullerides", ("Reactions", "Advanced Moon Materials", "Composite")),
            ("Methanofullerene", ("Reactions", "Polymer Materials", "Hybrid Polymers")),
            ("Crystalline Carbonide", ("Reactions", "Advanced Moon Materials", "Composite")),
            ("Fernite Carbide", ("Reactions", "Advanced Moon Materials", "Composite")),
            ("Unrefined Tritanium", ("Reactions", "Unrefined Mineral", "Unrefined Mineral")),
        ]
        for name, place in cases:
            with self.subTest(name=name):
                item = items[name]
                self.assertEqual((item["class"], item["type"], item["subtype"]), place)
                self.assertTrue(item["materials"])
        fullerides = items["Fullerides"]
        self.assertEqual(fullerides["units_per_run"], 3000)
        self.assertEqual(fullerides["bp"], "Fullerides Reaction Formula")
        self.assertEqual({m["kind"] for m in fullerides["materials"]} - {"standard"}, {"reaction"})
        # what reactions make is looked up where other builds take it
        used = {m["type_id"] for i in db["industry"]["items"] if i["class"] != "Reactions" for m in i["materials"]}
        self.assertIn(fullerides["product_id"], used)

    def test_every_item_and_material_has_a_picture_in_the_pack(self):
        db = committed_db()
        assets = ROOT / "pack" / "assets"
        ids = {i["product_id"] for i in db["industry"]["items"]}
        ids |= {m["type_id"] for i in db["industry"]["items"] for m in i["materials"]}
        lacking = [i for i in sorted(ids)
                   if not (assets / "types" / f"{i}.png").exists() and not (assets / "hulls" / f"{i}.png").exists()
                   and not (assets / "types" / f"group_{db['types'][str(i)]['g']}.png").exists()]
        self.assertEqual(lacking, [], "run tools/render_art.py generate")

    def test_every_ice_has_words_of_its_own(self):
        for family in committed_db()["mining"]["families"]:
            if family["kind"] != "ice":
                continue
            texts = [g.get("desc", "") for g in family["grades"] if g]
            with self.subTest(family=family["name"]):
                self.assertTrue(all(texts))
                self.assertEqual(len(set(texts)), len(texts))
                self.assertFalse([t for t in texts if "<" in t])

    def test_ship_subtypes_list_tech_one_first(self):
        sde = Sde(ROOT / "data" / "sde")
        types = Types(sde)
        groups = {as_int(g["marketGroupID"]): g for g in sde.table("invMarketGroups.csv")}
        last = {}
        for item in committed_db()["industry"]["items"]:
            if item["class"] != "Ships":
                continue
            path = market_path(groups, types.market_group(item["product_id"]))
            rank = item_rank("Ships", path, types.name(item["product_id"]))
            key = (item["type"], item["subtype"])
            self.assertGreaterEqual(rank, last.get(key, rank), item["bp"])
            last[key] = rank

    def test_stations_have_names(self):
        stations = committed_db()["map"]["stations"]
        for system, rows in stations.items():
            names = [r[1] for r in rows]
            self.assertEqual(len(names), len(set(names)), system)
            self.assertEqual([n for n in names if map_section.is_placeholder_station_name(n)], [], system)
        maurasi = next(k for k, v in committed_db()["map"]["systems"].items() if v[0] == "Maurasi")
        self.assertIn("Maurasi - Caldari Business Tribunal", [r[1] for r in stations[maurasi]])

    def test_missions_link_inside_the_set(self):
        types = Types(Sde(ROOT / "data" / "sde"))
        self.assertEqual(convert.mission_faults(committed_db()["missions"], types), [])

    def test_hand_written_parts_name_real_things(self):
        db = committed_db()
        sources = convert.load_sources()
        for key in ["missions", "enemies", "factions", "history", "lore", "ticker", "planet_desc", "hull_icons"]:
            self.assertEqual(db[key], sources[key], key)
        self.assertEqual(set(db["pi"]["planets"]), set(db["planet_desc"]))
        con = db["map"]["constellations"]
        self.assertTrue(all(k in con for k in sources["con_desc"]), "constellation descriptions name real constellations")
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
