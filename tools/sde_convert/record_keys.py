"""The keys of the database's mission records by position. A record may stand in its
array form, which the program reads as well as the object form; the tools read either
as a dict with these keys, in this order."""

MISSION_KEYS = ("id", "name", "level", "part", "enemy_faction", "chain", "attributes", "tags", "blitz",
                "pockets", "warnings", "description", "notes", "notes_default", "subnet_report", "source")
CHAIN_KEYS = ("total_parts", "next_id", "variant_of")
POCKET_KEYS = ("index", "label", "warp_in_km", "notes", "notes_default", "faction", "tags", "ore", "groups")
GROUP_KEYS = ("label", "class", "count_mode", "unit_kind", "count", "count_max", "hull_class", "faction",
              "bounty_isk", "units", "modifiers", "tags")
UNIT_KEYS = ("name", "qty", "bounty_isk", "type_id", "hull_class")
