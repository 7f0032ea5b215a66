"""Item sections: types, races and factions, mining, industry and planetary industry."""
import re

from sde_tables import as_float, as_int

REACTION_GROUPS = {427, 428, 429, 712, 974, 4096}   # moon and reaction materials
PI_CATEGORIES = {42, 43}                            # planetary resources and commodities
GRADE_SUFFIX = {"": 1, " II-Grade": 2, " III-Grade": 3, " IV-Grade": 4}


def slugify(name):
    return re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")


class Types:
    """The 2018 type dump, with the newer ore names filling the ids it lacks."""

    def __init__(self, sde):
        self.rows = {as_int(r["TYPEID"]): r for r in sde.table("invTypes-2018.csv")}
        self.groups = {as_int(g["groupID"]): g for g in sde.table("invGroups.csv")}
        self.ore_names = {o["typeID"]: o["name"] for o in sde.table("ores.json")["ores"]}
        self.ore_groups = {o["typeID"]: o["groupID"] for o in sde.table("ores.json")["ores"]}

    def name(self, type_id):
        if type_id in self.ore_names:
            return self.ore_names[type_id]
        row = self.rows.get(type_id)
        return row["TYPENAME"].replace("\u00a0", " ").strip() if row else ""

    def group(self, type_id):
        row = self.rows.get(type_id)
        return as_int(row["GROUPID"]) if row else self.ore_groups.get(type_id, 0)

    def category(self, type_id):
        group = self.groups.get(self.group(type_id))
        return as_int(group["categoryID"]) if group else 0

    def field(self, type_id, key):
        row = self.rows.get(type_id)
        return row[key] if row else ""


def named_descs(sde):
    races = {as_int(r["raceID"]): r for r in sde.table("chrRaces.csv")}
    race_name = {rid: r["raceName"] for rid, r in races.items()}
    out_races = {str(rid): {"n": r["raceName"], "d": r["description"], "race": r["raceName"]}
                 for rid, r in sorted(races.items())}
    bloodlines = {str(as_int(b["bloodlineID"])): {"n": b["bloodlineName"], "d": b["description"],
                                                  "race": race_name.get(as_int(b["raceID"]), "")}
                  for b in sorted(sde.table("chrBloodlines.csv"), key=lambda b: as_int(b["bloodlineID"]))}
    factions = {str(as_int(f["factionID"])): {"n": f["factionName"], "d": f["description"],
                                              "race": race_name.get(as_int(f["raceIDs"]), "")}
                for f in sorted(sde.table("chrFactions.csv"), key=lambda f: as_int(f["factionID"]))}
    return out_races, bloodlines, factions


# ---- mining -------------------------------------------------------------------------

def ore_grades(family, ores):
    """The places of a family's grades: listed ids for families that name them (ice),
    else the ores named after the family (base 1, II-Grade 2 ...) or, for moon ores, the
    family name with one of its two richer prefixes (2 and 3)."""
    by_name = {o["name"]: o for o in ores}
    if "grade_ids" in family:
        by_id = {o["typeID"]: o for o in ores}
        return [by_id.get(i) for i in family["grade_ids"]]
    places = [None] * 5
    for suffix, place in GRADE_SUFFIX.items():
        places[place] = by_name.get(family["name"] + suffix)
    for place, prefix in enumerate(family.get("grade_prefixes", []), start=2):
        places[place] = by_name.get(prefix + " " + family["name"])
    return places


def build_mining(sde, types, source):
    ores = [o for o in sde.table("ores.json")["ores"] if not o["compressed"]]
    minerals_by_id = {m["typeID"]: m["name"] for m in sde.table("ores.json")["minerals"]}
    refine = {}
    for row in sde.table("invTypeMaterials.csv"):
        refine.setdefault(str(as_int(row["typeID"])), []).append(
            {"mineralID": as_int(row["materialTypeID"]), "quantity": as_int(row["quantity"])})
    for type_id, outs in sde.table("ores.json")["reprocessing"].items():
        refine.setdefault(type_id, outs)
    order = source["minerals"]
    families = []
    for fam in source["families"]:
        grades = []
        for ore in ore_grades(fam, ores):
            if ore is None:
                grades.append(None)
                continue
            tid = ore["typeID"]
            yields = {}
            for out in refine.get(str(tid), []):
                name = minerals_by_id.get(out["mineralID"]) or types.name(out["mineralID"])
                if name:
                    yields[name] = yields.get(name, 0) + out["quantity"]
            grade = {"name": ore["name"], "type_id": tid, "yield": dict(sorted(yields.items()))}
            desc = fam.get("grade_desc", {}).get(str(tid))
            if desc:
                grade["desc"] = desc
            grades.append(grade)
        present = [g for g in grades if g]
        if not present:
            raise ValueError(f"ore family {fam['name']} has no grade in ores.json")
        first = next(o for o in ores if o["typeID"] == present[0]["type_id"])
        found = {m for g in present for m in g["yield"]}
        portion = as_int(types.field(present[0]["type_id"], "PORTIONSIZE")) or fam.get("portion", 100)
        families.append({
            "name": fam["name"], "slug": fam.get("slug") or slugify(fam["name"]), "kind": fam["kind"],
            "border": fam.get("border"), "desc": fam["desc"], "space": fam["space"],
            "sec_ceiling": fam["sec_ceiling"], "volume": first["volume"], "portion": portion,
            "minerals": [m for m in order if m in found] + sorted(found - set(order)),
            "grades": grades,
        })
    return {"minerals": order, "families": families, "regions": source["regions"]}


# ---- industry -----------------------------------------------------------------------

def market_path(groups, group_id):
    path = []
    while group_id and group_id in groups and len(path) < 12:
        row = groups[group_id]
        path.append(row["marketGroupName"])
        group_id = as_int(row["parentGroupID"])
    return list(reversed(path))


def classify(path):
    """(class, type, subtype) of a product from its market-group path, or None."""
    if len(path) < 2:
        return None
    root, second = path[0], path[1]
    leaf = path[-1]
    third = path[2] if len(path) > 2 else second
    if root == "Ships":
        return ("Ships", second, leaf)
    if root == "Ship Equipment":
        return ("Modules", second, third)
    if root == "Ammunition & Charges":
        return ("Charges", second, third)
    if root == "Drones":
        return ("Drones", second, third)
    if root == "Manufacture & Research" and second == "Components" and len(path) > 2:
        if path[2] == "Fuel Blocks":
            return ("Fuel", "Fuel Blocks", leaf)
        return ("Components", path[2], path[3] if len(path) > 3 else path[2])
    if root == "Structures":
        return ("Structures", second, third)
    return None


def material_kind(types, type_id):
    if types.category(type_id) in PI_CATEGORIES:
        return "pi"
    if types.group(type_id) in REACTION_GROUPS:
        return "reaction"
    return "standard"


def module_rank(name):
    """Modules are many: the plain tech-one modules of each subtype come first."""
    return (0 if name.endswith(" I") else 1, name)


def build_industry(sde, types, source):
    groups = {as_int(g["marketGroupID"]): g for g in sde.table("invMarketGroups.csv")}
    products = {}
    for row in sde.table("industryActivityProducts.csv"):
        if row["activityID"] == "1":
            products.setdefault(as_int(row["typeID"]), as_int(row["productTypeID"]))
    materials = {}
    for row in sde.table("industryActivityMaterials.csv"):
        if row["activityID"] == "1":
            materials.setdefault(as_int(row["typeID"]), []).append((as_int(row["materialTypeID"]), as_int(row["quantity"])))
    published_bps = {as_int(r["typeID"]) for r in sde.table("industryBlueprints.csv")}

    items = []
    for bp, product in sorted(products.items()):
        if bp not in published_bps or types.field(product, "PUBLISHED") != "1" or types.field(bp, "PUBLISHED") != "1":
            continue
        cls = classify(market_path(groups, as_int(types.field(product, "MARKETGROUPID"))))
        mats = materials.get(bp, [])
        if cls is None or not mats or not types.name(product):
            continue
        items.append({"bp": types.name(bp), "class": cls[0], "type": cls[1], "subtype": cls[2], "bp_id": bp,
                      "product_id": product,
                      "materials": [{"type_id": m, "qty": q, "kind": material_kind(types, m)} for m, q in mats]})

    cap = source["modules_per_subtype"]
    kept, seen = [], {}
    for item in sorted(items, key=lambda i: (i["class"], i["type"], i["subtype"], module_rank(types.name(i["product_id"])))):
        if item["class"] == "Modules":
            key = (item["type"], item["subtype"])
            seen[key] = seen.get(key, 0) + 1
            if seen[key] > cap:
                continue
        kept.append(item)
    order = {c: n for n, c in enumerate(source["classes"])}
    kept.sort(key=lambda i: (order.get(i["class"], len(order)), i["type"], i["subtype"], types.name(i["product_id"]), i["bp_id"]))
    return {"classes": source["classes"], "items": kept}


# ---- planetary industry -------------------------------------------------------------

def build_pi(sde, types, planet_resources):
    schematics = {as_int(s["schematicID"]): s for s in sde.table("planetSchematics.csv")}
    ins, outs = {}, {}
    for row in sde.table("planetSchematicsTypeMap.csv"):
        sid = as_int(row["schematicID"])
        entry = (as_int(row["typeID"]), as_int(row["quantity"]))
        (ins if row["isInput"] == "1" else outs).setdefault(sid, []).append(entry)
    made = {}
    for sid, out in outs.items():
        for type_id, qty in out:
            made[type_id] = (sid, qty)
    raw = sorted({t for sid in ins for t, _ in ins[sid] if t not in made})

    tiers = {t: 0 for t in raw}

    def tier(type_id, depth=0):
        if type_id not in tiers:
            if depth > 10:
                raise ValueError(f"planetary schematics loop at {type_id}")
            sid = made[type_id][0]
            tiers[type_id] = 1 + max(tier(t, depth + 1) for t, _ in ins[sid])
        return tiers[type_id]

    commodities = {t: {"tier": 0} for t in raw}
    for type_id in sorted(made):
        sid, qty = made[type_id]
        commodities[type_id] = {"tier": tier(type_id), "cycle": as_int(schematics[sid]["cycleTime"]), "out_qty": qty,
                                "inputs": [{"type_id": t, "qty": q} for t, q in sorted(ins[sid])]}
    def key(name):  # the table writes "Micro Organisms" where the type is "Microorganisms"
        return re.sub(r"[^a-z]", "", name.lower())

    raw_by_name = {key(types.name(t)): t for t in raw}
    planets = {}
    for planet, names in sorted(planet_resources.items()):
        missing = [n for n in names if key(n) not in raw_by_name]
        if missing:
            raise ValueError(f"planet type {planet}: unknown raw resources {missing}")
        planets[planet] = [raw_by_name[key(n)] for n in names]
    return {"commodities": {str(k): v for k, v in sorted(commodities.items())}, "planets": planets}
