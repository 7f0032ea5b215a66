"""Item sections: types, races and factions, mining, industry and planetary industry."""
import re
from collections import namedtuple

from sde_tables import as_float, as_int

REACTION_GROUPS = {427, 428, 429, 712, 974, 4096}   # moon and reaction materials
PI_CATEGORIES = {42, 43}                            # planetary resources and commodities
GRADE_SUFFIX = {"": 1, " II-Grade": 2, " III-Grade": 3, " IV-Grade": 4}

TypeRow = namedtuple("TypeRow", "name group description published market_group portion")
NO_ROW = TypeRow("", 0, "", False, 0, 0)


def clean_name(text):
    return text.replace("\u00a0", " ").strip()


def slugify(name):
    return re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")


class Types:
    """Item types from the current type table (types-2026.csv): name, group, description,
    published flag, market group and portion size. The 2018 dump answers only for ids
    the current table lacks."""

    def __init__(self, sde):
        self.rows = {}
        for r in sde.table("invTypes-2018.csv"):
            self.rows[as_int(r["TYPEID"])] = TypeRow(
                clean_name(r["TYPENAME"]), as_int(r["GROUPID"]), "", r["PUBLISHED"] == "1",
                as_int(r["MARKETGROUPID"]), as_int(r["PORTIONSIZE"]))
        for r in sde.table("types-2026.csv"):
            self.rows[as_int(r["typeID"])] = TypeRow(
                clean_name(r["typeName"]), as_int(r["groupID"]), r["description"].strip(), r["published"] == "1",
                as_int(r["marketGroupID"]), as_int(r["portionSize"]))
        self.groups = {as_int(g["groupID"]): g for g in sde.table("invGroups.csv")}

    def _row(self, type_id):
        return self.rows.get(type_id, NO_ROW)

    def name(self, type_id):
        return self._row(type_id).name

    def group(self, type_id):
        return self._row(type_id).group

    def description(self, type_id):
        return self._row(type_id).description

    def published(self, type_id):
        return self._row(type_id).published

    def market_group(self, type_id):
        return self._row(type_id).market_group

    def portion(self, type_id):
        return self._row(type_id).portion

    def category(self, type_id):
        group = self.groups.get(self.group(type_id))
        return as_int(group["categoryID"]) if group else 0

    def group_name(self, type_id):
        group = self.groups.get(self.group(type_id))
        return group["groupName"] if group else ""

    def ids_by_name(self, category):
        """Name -> the lowest id of that name among the types of one category."""
        out = {}
        for type_id in sorted(self.rows):
            if self.category(type_id) == category:
                out.setdefault(self.rows[type_id].name, type_id)
        return out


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


def minerals_named_but_not_yielded(text, yielded, minerals):
    """The names of `minerals` that a hand-written ore text mentions (whole words, any
    case) although the ore does not yield them."""
    return [m for m in minerals
            if m not in yielded and re.search(r"(?<![A-Za-z])" + re.escape(m) + r"(?![A-Za-z])", text, re.I)]


BASIC_MINERALS = ["Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium", "Zydrine", "Megacyte", "Morphite"]


def mining_text_faults(name, text, yielded, minerals):
    """What an ore's hand-written text claims of its yield that the yield does not hold:
    a mineral by name, "the common minerals" or "every mineral up to" one."""
    faults = [f"{name}: names {m}, which it does not yield"
              for m in minerals_named_but_not_yielded(text, yielded, minerals)]
    if re.search(r"common minerals", text, re.I) and not set(yielded) & set(BASIC_MINERALS):
        faults.append(f"{name}: speaks of the common minerals but yields none")
    every = re.search(r"every mineral up to (\w+)", text, re.I)
    if every and every.group(1) in BASIC_MINERALS:
        wanted = BASIC_MINERALS[:BASIC_MINERALS.index(every.group(1)) + 1]
        lacking = [m for m in wanted if m not in yielded]
        if lacking:
            faults.append(f"{name}: speaks of every mineral up to {every.group(1)} but yields no {', '.join(lacking)}")
    return faults


def plain_text(markup):
    """The game's description markup as one plain paragraph: tags dropped, white space
    and line breaks as single spaces (the views break it into lines by sentence)."""
    text = re.sub(r"<br\s*/?>", " ", markup, flags=re.I)
    return " ".join(re.sub(r"<[^>]*>", "", text).split())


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
            if not desc and fam["kind"] == "ice":
                # each ice is an ore of its own: its own words, never another ice's
                desc = plain_text(types.description(tid))
            if desc:
                grade["desc"] = desc
            grades.append(grade)
        present = [g for g in grades if g]
        if not present:
            raise ValueError(f"ore family {fam['name']} has no grade in ores.json")
        first = next(o for o in ores if o["typeID"] == present[0]["type_id"])
        found = {m for g in present for m in g["yield"]}
        faults = mining_text_faults(fam["name"], fam["desc"], found, order)
        for g in present:
            faults += mining_text_faults(g["name"], g.get("desc", ""), g["yield"], order)
        if faults:
            raise ValueError("ore descriptions that contradict the yields: " + "; ".join(faults))
        portion = types.portion(present[0]["type_id"]) or fam.get("portion", 100)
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
    """(class, type, subtype) of a product from its market-group path, or None. Every
    path of two groups or more gets a place: the roots an industrialist builds most
    under their own classes, the rest under "Other" by root and second group."""
    if len(path) < 2:
        return None
    root, second = path[0], path[1]
    leaf = path[-1]
    third = path[2] if len(path) > 2 else second
    if root == "Ships":
        return ("Ships", second, leaf)
    if root == "Ship Equipment":
        return ("Modules", second, third)
    if root == "Ship and Module Modifications" and second in ("Rigs", "Subsystems") and len(path) > 2:
        return (second, third, path[3] if len(path) > 3 else third)
    if root == "Ammunition & Charges":
        return ("Charges", second, third)
    if root == "Drones":
        return ("Drones", second, third)
    if root == "Implants & Boosters":
        return ("Implants & Boosters", second, third)
    if root == "Manufacture & Research" and second == "Components" and len(path) > 2:
        if path[2] == "Fuel Blocks":
            return ("Fuel", "Fuel Blocks", leaf)
        return ("Components", path[2], path[3] if len(path) > 3 else path[2])
    if root == "Structures":
        return ("Structures", second, third)
    if root == "Structure Equipment":
        return ("Structure Modules", second, third)
    if root == "Structure Modifications":
        return ("Structure Rigs", second, third)
    return ("Other", root, second)


def material_kind(types, type_id, reaction_products=frozenset()):
    if types.category(type_id) in PI_CATEGORIES:
        return "pi"
    if types.group(type_id) in REACTION_GROUPS or type_id in reaction_products:
        return "reaction"
    return "standard"


def item_rank(cls, path, name):
    """Order within a subtype: a ship subtype is its race, so tech-one hulls come before
    the advanced ones, each hull class together; other items plain tech one first,
    then tech two, then the named and faction variants."""
    if cls == "Ships":
        return (1 if any(p.startswith("Advanced") for p in path) else 0, tuple(path[2:-1]))
    return (0 if name.endswith(" I") else 1 if name.endswith(" II") else 2, ())


# Published products of published blueprints that are not packed, by product group, and why.
LEFT_OUT_GROUPS = {
    1964: "mutaplasmids: used up to mutate a module, not a product with a market place of its own",
    4072: "expired jump filaments: event filaments the market no longer lists",
}
MANUFACTURING, REACTION = "1", "11"
REACTION_CLASS = "Reactions"


def left_out_reason(types, product, materials):
    """Why the published product of a published blueprint is not an item, or None: every
    such product is packed but these. A blueprint the export lists no materials for
    (Apotheosis, Taipan) is packed too: its item reads that it has none on record."""
    if types.group(product) in LEFT_OUT_GROUPS:
        return LEFT_OUT_GROUPS[types.group(product)]
    return None


def name_words(name):
    return set(name.lower().split())


def place_among(kin, name, fill, same_group=True):
    """(class, type, subtype) for a product without a market place, from the places of its
    classed kin, (name, place) pairs. In its own group, a kin whose name holds more than
    half of the product's words gives its place when the best such kin agree on one.
    Otherwise the class most kin share; the type most kin of that class share in its own
    group, the type all of them share among the kin of its category; the subtype all kin
    of that class and type share. Whatever is not settled so reads the product group's
    own name (`fill`)."""
    if same_group:
        words = name_words(name)
        scored = [(len(words & name_words(n)), p) for n, p in kin]
        best = max((s for s, _ in scored), default=0)
        places = {p for s, p in scored if s == best}
        if best * 2 > len(words) and len(places) == 1:
            return places.pop()

    def most_common(values):
        votes = {}
        for v in values:
            votes[v] = votes.get(v, 0) + 1
        return min(votes, key=lambda v: (-votes[v], v))

    def shared(values):
        values = set(values)
        return values.pop() if len(values) == 1 else fill

    cls = most_common(p[0] for _, p in kin)
    kinds = [p[1] for _, p in kin if p[0] == cls]
    kind = most_common(kinds) if same_group else shared(kinds)
    return (cls, kind, shared(p[2] for _, p in kin if p[:2] == (cls, kind)))


class Places:
    """Where a product stands in the INDUSTRY filters: its market place when it has one,
    else the place of its group's classed types, else of its category's."""

    def __init__(self, sde, types):
        self.types = types
        self.groups = {as_int(g["marketGroupID"]): g for g in sde.table("invMarketGroups.csv")}
        self.by_group, self.by_category = {}, {}
        for type_id, row in sorted(types.rows.items()):
            place = classify(market_path(self.groups, row.market_group)) if row.published else None
            if place:
                self.by_group.setdefault(row.group, []).append((row.name, place))
                self.by_category.setdefault(types.category(type_id), []).append((row.name, place))

    def path(self, product):
        return market_path(self.groups, self.types.market_group(product))

    def of(self, product):
        own = classify(self.path(product))
        if own:
            return own
        name, group = self.types.name(product), self.types.group(product)
        fill = self.types.group_name(product)
        if group in self.by_group:
            return place_among(self.by_group[group], name, fill)
        kin = self.by_category.get(self.types.category(product))
        if not kin:
            raise ValueError(f"{name} ({product}) has no market place and no classed kin to stand with")
        return place_among(kin, name, fill, same_group=False)

    def of_reaction(self, product):
        """Reaction products stand in a class of their own: by the market group the game
        lists them under (Processed Moon Materials, Booster Materials ...), then their
        item group."""
        path = self.path(product)
        group_name = self.types.group_name(product)
        return (REACTION_CLASS, path[-1] if len(path) > 2 else group_name, group_name)


def industry_jobs(sde):
    """Blueprint id -> (activity, product, units per run, materials) for manufacturing and
    reactions, each blueprint's first product."""
    blueprints = {as_int(r["typeID"]) for r in sde.table("industryBlueprints.csv")}
    materials = {}
    for row in sde.table("industryActivityMaterials.csv"):
        materials.setdefault((as_int(row["typeID"]), row["activityID"]), []).append(
            (as_int(row["materialTypeID"]), as_int(row["quantity"])))
    jobs = {}
    for row in sde.table("industryActivityProducts.csv"):
        bp, activity = as_int(row["typeID"]), row["activityID"]
        if activity in (MANUFACTURING, REACTION) and bp in blueprints and bp not in jobs:
            jobs[bp] = (activity, as_int(row["productTypeID"]), as_int(row["quantity"]),
                        materials.get((bp, activity), []))
    return jobs


def build_industry(sde, types, source):
    """Every published product of a published blueprint or reaction formula, but those
    `left_out_reason` names. An item records how many units one run makes when that is
    more than one."""
    jobs = industry_jobs(sde)
    places = Places(sde, types)
    reaction_products = {product for activity, product, _, _ in jobs.values() if activity == REACTION}

    order = {c: n for n, c in enumerate(source["classes"])}
    keyed = []
    for bp, (activity, product, units, mats) in sorted(jobs.items()):
        if not types.published(product) or not types.published(bp) or left_out_reason(types, product, mats):
            continue
        name = types.name(product)
        cls = places.of_reaction(product) if activity == REACTION else places.of(product)
        unnamed = [m for m, _ in mats if not types.name(m)]
        if unnamed:
            raise ValueError(f"blueprint {bp} ({name}) takes materials without a type row: {unnamed}")
        if cls[0] not in order:
            raise ValueError(f"class {cls[0]} of {name} is not in sources/industry.json")
        item = {"bp": types.name(bp), "class": cls[0], "type": cls[1], "subtype": cls[2], "bp_id": bp,
                "product_id": product,
                "materials": [{"type_id": m, "qty": q, "kind": material_kind(types, m, reaction_products)}
                              for m, q in mats]}
        if units > 1:
            item["units_per_run"] = units
        keyed.append(((order[cls[0]], cls[1], cls[2], item_rank(cls[0], places.path(product), name), name, bp), item))
    keyed.sort(key=lambda k: k[0])
    return {"classes": source["classes"], "items": [item for _, item in keyed]}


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
