#!/usr/bin/python3
"""Writes pack/db/db.json from the game's static data export (data/sde: names, groups and
descriptions of the item types from types-2026.csv) and the hand-written sources next to
this script (missions, history, lore, ticker lines, planet descriptions, ore families'
descriptions and security spread).

    /usr/bin/python3 tools/sde_convert/convert.py           # rewrite pack/db/db.json
    /usr/bin/python3 tools/sde_convert/convert.py --check   # fail when it is not up to date
    /usr/bin/python3 tools/sde_convert/convert.py --out FILE

The output depends on nothing but these inputs: the same inputs give the same bytes.
"""
import json
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # no cache folders in the source tree
sys.path.insert(0, str(HERE))

from items import Types, build_industry, build_mining, build_pi, named_descs  # noqa: E402
from map_section import build_map  # noqa: E402
from record_keys import CHAIN_KEYS, GROUP_KEYS, MISSION_KEYS, POCKET_KEYS, UNIT_KEYS  # noqa: E402
from sde_tables import Sde  # noqa: E402

ROOT = HERE.parents[1]
SDE_DIR = ROOT / "data" / "sde"
SOURCES_DIR = HERE / "sources"
DB_PATH = ROOT / "pack" / "db" / "db.json"

SECTIONS = ["missions", "enemies", "factions", "mining", "industry", "history", "pi", "lore", "types", "races",
            "bloodlines", "npc_factions", "map", "hull_icons", "ticker", "planet_desc"]


def no_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError("duplicate key " + json.dumps(key))
        seen[key] = value
    return seen


def load_sources(folder=SOURCES_DIR):
    return {p.stem: json.loads(p.read_text(encoding="utf-8"), object_pairs_hook=no_duplicates)
            for p in sorted(Path(folder).glob("*.json"))}


def walk(value):
    if isinstance(value, dict):
        for v in value.values():
            yield from walk(v)
    elif isinstance(value, list):
        for v in value:
            yield from walk(v)
    yield value


def unit_type_ids(missions):
    for v in walk(missions):
        if isinstance(v, dict) and isinstance(v.get("type_id"), int) and "name" in v:
            yield v["type_id"]


HULL_WORDS = ["battlecruiser", "battleship", "destroyer", "cruiser", "frigate"]
ENTITY_CATEGORY = 11


def record(value, keys):
    """A record in either form as a dict: the array form by position."""
    return value if isinstance(value, dict) else dict(zip(keys, value))


def hull_word(text):
    low = (text or "").lower()
    return next((w for w in HULL_WORDS if w in low), None)


def mission_faults(missions, types):
    """What the hand-written missions get wrong against themselves and the type table: a
    chain link or variant naming a mission outside the set, and a unit that the game
    files under another hull class than the one it stands under here, and a default note
    of its own: the program makes each note's default a copy of the note the document
    ships, so a tip stands as the note itself."""
    ids = {record(m, MISSION_KEYS)["id"] for m in missions}
    entities = types.ids_by_name(ENTITY_CATEGORY)
    faults = []
    for m in missions:
        m = record(m, MISSION_KEYS)
        if m.get("notes_default") is not None:
            faults.append(f"{m['id']}: notes_default would be replaced by its notes; ship the tip as notes")
        for p, pocket in enumerate(m["pockets"]):
            if record(pocket, POCKET_KEYS).get("notes_default") is not None:
                faults.append(f"{m['id']}: pocket {p}'s notes_default would be replaced by its notes")
        chain = record(m["chain"], CHAIN_KEYS)
        for key in ("next_id", "variant_of"):
            target = chain.get(key)
            if target is not None and target not in ids:
                faults.append(f"{m['id']}: {key} {target} is not in the set")
        for pocket in m["pockets"]:
            for group in record(pocket, POCKET_KEYS)["groups"]:
                group = record(group, GROUP_KEYS)
                for unit in group["units"]:
                    unit = record(unit, UNIT_KEYS)
                    hull = hull_word(unit.get("hull_class") or group.get("hull_class") or group["unit_kind"])
                    type_id = unit.get("type_id") or entities.get(unit["name"])
                    game = hull_word(types.group_name(type_id)) if type_id else None
                    if hull and game and hull != game:
                        faults.append(f"{m['id']}: {unit['name']} is a {game} in the game, not a {hull}")
    return faults


def referenced_types(db):
    """Every item type id the document refers to."""
    ids = set()
    for fam in db["mining"]["families"]:
        ids.update(g["type_id"] for g in fam["grades"] if g and g["type_id"])
    for item in db["industry"]["items"]:
        ids.add(item["product_id"])
        ids.update(m["type_id"] for m in item["materials"])
    for key, c in db["pi"]["commodities"].items():
        ids.add(int(key))
        ids.update(i["type_id"] for i in c.get("inputs", []))
    for planet_ids in db["pi"]["planets"].values():
        ids.update(planet_ids)
    ids.update(int(k) for k in db["hull_icons"])
    ids.update(unit_type_ids(db["missions"]))
    ids.discard(0)
    return ids


def build_types(types, ids):
    """Name, the game's description and group of every id; an id the type tables lack
    stops the conversion, so nothing is ever shown by a made-up name."""
    out = {}
    unnamed = sorted(i for i in ids if not types.name(i))
    if unnamed:
        raise ValueError(f"types without a name in the type tables: {unnamed[:20]}")
    for type_id in sorted(ids):
        out[str(type_id)] = {"n": types.name(type_id), "d": types.description(type_id), "g": types.group(type_id)}
    return out


def convert(sde_dir=SDE_DIR, sources_dir=SOURCES_DIR):
    sde = Sde(sde_dir)
    src = load_sources(sources_dir)
    types = Types(sde)
    races, bloodlines, npc_factions = named_descs(sde)
    faults = mission_faults(src["missions"], types)
    if faults:
        raise ValueError("missions: " + "; ".join(faults))
    db = {
        "missions": src["missions"],
        "enemies": src["enemies"],
        "factions": src["factions"],
        "mining": build_mining(sde, types, src["mining"]),
        "industry": build_industry(sde, types, src["industry"]),
        "history": src["history"],
        "pi": build_pi(sde, types, src["planets"]),
        "lore": src["lore"],
        "types": {},
        "races": races,
        "bloodlines": bloodlines,
        "npc_factions": npc_factions,
        "map": build_map(sde, src),
        "hull_icons": src["hull_icons"],
        "ticker": src["ticker"],
        "planet_desc": src["planet_desc"],
    }
    db["types"] = build_types(types, referenced_types(db))
    return {k: db[k] for k in SECTIONS}


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)


def dump(db):
    """One section per block, one map entry or list element per line: small diffs, fast to read."""
    lines = ["{"]
    for n, (key, value) in enumerate(db.items()):
        tail = "," if n + 1 < len(db) else ""
        if key == "map":
            rows = [f" {json.dumps(k)}:{dump_block(v, '  ')}" for k, v in value.items()]
            lines.append(f'"map":{{\n' + ",\n".join(rows) + "\n}" + tail)
        else:
            lines.append(f"{json.dumps(key)}:{dump_block(value, ' ')}{tail}")
    lines.append("}")
    return "\n".join(lines) + "\n"


def dump_block(value, pad):
    if isinstance(value, dict) and value:
        rows = [f"{pad}{json.dumps(k, ensure_ascii=False)}:{compact(v)}" for k, v in value.items()]
        return "{\n" + ",\n".join(rows) + "\n" + pad[:-1] + "}"
    if isinstance(value, list) and value:
        return "[\n" + ",\n".join(pad + compact(v) for v in value) + "\n" + pad[:-1] + "]"
    return compact(value)


def main(argv):
    out_path = DB_PATH
    if "--out" in argv:
        out_path = Path(argv[argv.index("--out") + 1])
    text = dump(convert())
    json.loads(text, object_pairs_hook=no_duplicates)
    if "--check" in argv:
        current = DB_PATH.read_text(encoding="utf-8") if DB_PATH.exists() else ""
        if current != text:
            print(f"{DB_PATH} is not up to date: run {Path(__file__).name}", file=sys.stderr)
            return 1
        return 0
    out_path.write_text(text, encoding="utf-8")
    print(f"wrote {out_path} ({len(text.encode('utf-8'))} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
