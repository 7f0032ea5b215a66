#!/usr/bin/python3
"""The program's artwork: SVG sources under pack/art/, PNGs under pack/assets/.

    tools/render_art.py            # renders every pack/art/**/*.svg to pack/assets/**/*.png
    tools/render_art.py generate   # (re)writes the table-made SVGs from the database, then renders

Each SVG's width and height are the pixel size of its PNG (twice the size the views
draw, for crispness). Rendering uses rsvg-convert (librsvg2-bin), then pngquant
stores each picture with a palette where that stays faithful; the PNGs are
committed, so building the program needs neither this script nor the renderer.
SVGs under pack/art/root/ render to the top of pack/assets/ (expand.png and the like).
Hand-drawn SVGs (pack/art/ui/frame.svg and the like) are never overwritten: the
generator only writes the families it makes from tables, listed in TABLE_FAMILIES.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(TOP, "pack", "art")
ASSETS = os.path.join(TOP, "pack", "assets")
DB = os.path.join(TOP, "pack", "db", "db.json")
sys.dont_write_bytecode = True  # no cache folders in the source tree
sys.path.insert(0, os.path.join(TOP, "tools", "sde_convert"))
from record_keys import GROUP_KEYS, MISSION_KEYS, POCKET_KEYS, UNIT_KEYS  # noqa: E402

# The window icon lives beside the pack, not in it.
EXTRA_OUTPUTS = {"icon/icon.svg": os.path.join(TOP, "src", "shell", "resources", "icon.png")}

GREEN = "#50be69"
BRIGHT = "#96ffa0"
RIM = "#3c9650"
DARK = "#0a140d"
PANEL = "#12221a"


# ---------------------------------------------------------------- helpers

def svg(size, body, height=None):
    w, h = size, height if height is not None else size
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def shade(colour, f):
    """Lighter (f > 0) or darker (f < 0) of an (r, g, b) colour, as #rrggbb."""
    r, g, b = colour
    if f >= 0:
        r, g, b = (c + (255 - c) * f for c in (r, g, b))
    else:
        r, g, b = (c * (1 + f) for c in (r, g, b))
    return "#%02x%02x%02x" % tuple(int(max(0, min(255, round(c)))) for c in (r, g, b))


def hexc(colour):
    return shade(colour, 0)


def hsl(h, s, l):
    h = (h % 360) / 360.0
    def f(n):
        k = (n + h * 12) % 12
        a = s * min(l, 1 - l)
        return l - a * max(-1, min(k - 3, 9 - k, 1))
    return tuple(int(round(f(n) * 255)) for n in (0, 8, 4))


def stable_hue(text):
    return zlib.crc32(text.encode()) % 360


def polygon(points, fill, stroke=None, width=0, extra=""):
    pts = " ".join(f"{x:.2f},{y:.2f}" for x, y in points)
    s = f' stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round"' if stroke else ""
    return f'<polygon points="{pts}" fill="{fill}"{s} {extra}/>'


def regular(cx, cy, r, n, turn=-90.0):
    return [(cx + r * math.cos(math.radians(turn + i * 360.0 / n)),
             cy + r * math.sin(math.radians(turn + i * 360.0 / n))) for i in range(n)]


def gradient(name, top, bottom):
    return (f'<defs><linearGradient id="{name}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient></defs>')


def radial(name, inner, outer):
    return (f'<defs><radialGradient id="{name}" cx="0.38" cy="0.34" r="0.7">'
            f'<stop offset="0" stop-color="{inner}"/><stop offset="1" stop-color="{outer}"/>'
            f'</radialGradient></defs>')


def plate(size, edge=RIM, fill=PANEL):
    """The rounded dark tile most item icons sit on."""
    m = size * 0.04
    return (gradient("plate", fill, DARK) +
            f'<rect x="{m}" y="{m}" width="{size - 2 * m}" height="{size - 2 * m}" rx="{size * 0.12}" '
            f'fill="url(#plate)" stroke="{edge}" stroke-width="{size * 0.025}"/>')


def slugify(text):
    out, kept = "", False
    for c in text.lower():
        if ("a" <= c <= "z") or ("0" <= c <= "9"):
            out += c
            kept = True
        elif kept:
            out += "_"
            kept = False
    return out.rstrip("_")


def slugify_faction(text):
    return text.lower().replace("'", "").replace(" ", "_")


# ---------------------------------------------------------------- shapes

def rock(size, colour, seed, moon=False):
    """An ore chunk: an irregular faceted stone tinted by its family."""
    c = size / 2
    pts = []
    for i in range(9):
        a = math.radians(-90 + i * 40 + ((seed >> i) & 7) * 2.5)
        r = size * (0.33 + 0.07 * (((seed >> (i + 3)) & 3) / 3.0))
        pts.append((c + r * math.cos(a), c + 2 + r * 0.86 * math.sin(a)))
    body = radial("rock", shade(colour, 0.45), shade(colour, -0.55))
    body += polygon(pts, "url(#rock)", shade(colour, -0.7), size * 0.02)
    # facets from a light point to three rim corners
    hx, hy = c - size * 0.06, c - size * 0.05
    for k in (1, 4, 6):
        x, y = pts[k]
        body += (f'<line x1="{hx:.1f}" y1="{hy:.1f}" x2="{x:.1f}" y2="{y:.1f}" '
                 f'stroke="{shade(colour, 0.6)}" stroke-opacity="0.45" stroke-width="{size * 0.015}"/>')
    if moon:
        body += (f'<ellipse cx="{c}" cy="{c + 2}" rx="{size * 0.46}" ry="{size * 0.12}" fill="none" '
                 f'stroke="{shade(colour, 0.7)}" stroke-width="{size * 0.025}" stroke-opacity="0.8" '
                 f'transform="rotate(-18 {c} {c})"/>')
    return body


def crystal(size, colour):
    c = size / 2
    top, mid_l, mid_r, bot = (c, size * 0.12), (size * 0.24, c - 2), (size * 0.76, c - 2), (c, size * 0.9)
    left = polygon([top, mid_l, bot], shade(colour, 0.25))
    right = polygon([top, mid_r, bot], shade(colour, -0.35))
    face = polygon([top, (c - size * 0.08, c), bot, (c + size * 0.08, c)], shade(colour, 0.5))
    edge = polygon([top, mid_l, bot, mid_r], "none", shade(colour, -0.65), size * 0.025)
    return left + right + face + edge


def ice_block(size, colour=(190, 230, 250)):
    s = size
    top = polygon([(s * .5, s * .16), (s * .84, s * .32), (s * .5, s * .48), (s * .16, s * .32)], shade(colour, 0.5))
    left = polygon([(s * .16, s * .32), (s * .5, s * .48), (s * .5, s * .86), (s * .16, s * .68)], shade(colour, -0.1))
    right = polygon([(s * .84, s * .32), (s * .5, s * .48), (s * .5, s * .86), (s * .84, s * .68)], shade(colour, -0.4))
    return top + left + right + (f'<path d="M{s*.3} {s*.4} L{s*.38} {s*.58}" stroke="#ffffff" '
                                 f'stroke-opacity="0.7" stroke-width="{s*.03}"/>')


def hull(size, kind, colour):
    """A ship silhouette seen from above, its length and width by hull class."""
    c = size / 2
    spans = {"frigate": (0.30, 0.16), "destroyer": (0.36, 0.12), "cruiser": (0.38, 0.20),
             "battlecruiser": (0.40, 0.25), "battleship": (0.43, 0.28), "capital": (0.46, 0.34),
             "industrial": (0.40, 0.22), "barge": (0.36, 0.26), "shuttle": (0.22, 0.12),
             "drone": (0.20, 0.20), "structure": (0.30, 0.30)}
    length, width = spans.get(kind, (0.36, 0.2))
    L, W = size * length, size * width
    nose = (c, c - L)
    pts = [nose, (c + W * 0.45, c - L * 0.35), (c + W, c + L * 0.55), (c + W * 0.4, c + L * 0.75),
           (c, c + L * 0.55), (c - W * 0.4, c + L * 0.75), (c - W, c + L * 0.55), (c - W * 0.45, c - L * 0.35)]
    if kind == "industrial":
        pts = [(c - W * 0.5, c - L), (c + W * 0.5, c - L), (c + W, c - L * 0.6), (c + W, c + L * 0.8),
               (c - W, c + L * 0.8), (c - W, c - L * 0.6)]
    body = gradient("hull", shade(colour, 0.35), shade(colour, -0.45))
    body += polygon(pts, "url(#hull)", shade(colour, -0.7), size * 0.02)
    body += (f'<line x1="{c}" y1="{c - L * 0.7}" x2="{c}" y2="{c + L * 0.45}" stroke="{shade(colour, 0.7)}" '
             f'stroke-opacity="0.6" stroke-width="{size * 0.02}"/>')
    # engine glow
    body += f'<circle cx="{c}" cy="{c + L * 0.62}" r="{size * 0.035}" fill="#9ae7ff"/>'
    return body


def item_symbol(size, kind, colour, tier=0):
    """The picture of an item group that is not a hull, ore or mineral."""
    s, c = size, size / 2
    col, hi, lo = hexc(colour), shade(colour, 0.5), shade(colour, -0.5)
    if kind == "module":
        return (f'<rect x="{s*.26}" y="{s*.26}" width="{s*.48}" height="{s*.48}" rx="{s*.05}" fill="{col}" stroke="{lo}" stroke-width="{s*.025}"/>'
                f'<rect x="{s*.38}" y="{s*.38}" width="{s*.24}" height="{s*.24}" fill="{lo}"/>' +
                "".join(f'<rect x="{s*(0.3 + 0.14*i)}" y="{s*.16}" width="{s*.06}" height="{s*.1}" fill="{hi}"/>'
                        f'<rect x="{s*(0.3 + 0.14*i)}" y="{s*.74}" width="{s*.06}" height="{s*.1}" fill="{hi}"/>'
                        for i in range(3)))
    if kind == "charge":
        return "".join(
            f'<path d="M{x} {s*.72} L{x} {s*.4} Q{x + s*.07} {s*.18} {x + s*.14} {s*.4} L{x + s*.14} {s*.72} Z" '
            f'fill="{col}" stroke="{lo}" stroke-width="{s*.02}"/>'
            f'<rect x="{x}" y="{s*.66}" width="{s*.14}" height="{s*.08}" fill="{hi}"/>'
            for x in (s * .22, s * .43, s * .64))
    if kind == "drone":
        out = "".join(f'<circle cx="{x}" cy="{y}" r="{s*.1}" fill="none" stroke="{hi}" stroke-width="{s*.03}"/>'
                      for x, y in regular(c, c, s * .26, 4, -45))
        return out + polygon(regular(c, c, s * .17, 6), col, lo, s * .025) + f'<circle cx="{c}" cy="{c}" r="{s*.05}" fill="#9ae7ff"/>'
    if kind == "component":
        teeth = []
        for i in range(16):
            r = s * (0.32 if i % 2 == 0 else 0.25)
            a = math.radians(i * 22.5)
            teeth.append((c + r * math.cos(a), c + r * math.sin(a)))
        return polygon(teeth, col, lo, s * .02) + f'<circle cx="{c}" cy="{c}" r="{s*.1}" fill="{DARK}" stroke="{hi}" stroke-width="{s*.02}"/>'
    if kind == "fuel":
        return (f'<rect x="{s*.3}" y="{s*.2}" width="{s*.4}" height="{s*.6}" rx="{s*.06}" fill="{col}" stroke="{lo}" stroke-width="{s*.025}"/>'
                f'<path d="M{c} {s*.32} Q{s*.62} {s*.5} {c} {s*.66} Q{s*.38} {s*.5} {c} {s*.32} Z" fill="{hi}"/>')
    if kind == "pi":
        # planetary goods: a canister with one band per tier
        out = (f'<rect x="{s*.28}" y="{s*.2}" width="{s*.44}" height="{s*.6}" rx="{s*.12}" fill="{col}" stroke="{lo}" stroke-width="{s*.025}"/>')
        for i in range(tier + 1):
            y = s * (0.7 - 0.1 * i)
            out += f'<rect x="{s*.3}" y="{y - s*.025}" width="{s*.4}" height="{s*.05}" fill="{hi}"/>'
        return out
    if kind == "structure":
        return (polygon(regular(c, c, s * .32, 8, -22.5), col, lo, s * .025) +
                f'<circle cx="{c}" cy="{c}" r="{s*.14}" fill="{lo}" stroke="{hi}" stroke-width="{s*.025}"/>'
                f'<rect x="{c - s*.02}" y="{s*.1}" width="{s*.04}" height="{s*.12}" fill="{hi}"/>')
    if kind == "rig":
        # a hull plate bolted on, with the conduit it reroutes
        return (f'<rect x="{s*.2}" y="{s*.3}" width="{s*.6}" height="{s*.4}" rx="{s*.04}" fill="{col}" stroke="{lo}" stroke-width="{s*.025}"/>' +
                "".join(f'<circle cx="{x}" cy="{y}" r="{s*.03}" fill="{hi}"/>'
                        for x in (s*.27, s*.73) for y in (s*.37, s*.63)) +
                f'<path d="M{s*.34} {c} H{s*.66}" stroke="{lo}" stroke-width="{s*.05}" stroke-linecap="round"/>')
    if kind == "subsystem":
        # stacked hull segments
        return "".join(f'<rect x="{s*(0.24 + 0.04*i)}" y="{s*(0.24 + 0.18*i)}" width="{s*(0.52 - 0.08*i)}" height="{s*.14}" '
                       f'rx="{s*.03}" fill="{col if i % 2 == 0 else hi}" stroke="{lo}" stroke-width="{s*.02}"/>' for i in range(3))
    if kind == "implant":
        # a capsule of the kind boosters and implants come in
        return (f'<rect x="{s*.22}" y="{s*.4}" width="{s*.56}" height="{s*.2}" rx="{s*.1}" fill="{col}" stroke="{lo}" stroke-width="{s*.025}" transform="rotate(-35 {c} {c})"/>'
                f'<rect x="{c}" y="{s*.4}" width="{s*.28}" height="{s*.2}" rx="{s*.1}" fill="{hi}" transform="rotate(-35 {c} {c})"/>')
    if kind == "blueprint":
        return (f'<rect x="{s*.2}" y="{s*.2}" width="{s*.6}" height="{s*.6}" fill="#1d4f8c" stroke="#8fc3ff" stroke-width="{s*.025}"/>'
                f'<path d="M{s*.3} {s*.65} L{c} {s*.32} L{s*.7} {s*.65} Z" fill="none" stroke="#cfe6ff" stroke-width="{s*.025}"/>')
    # anything else: a crate
    return (f'<rect x="{s*.24}" y="{s*.28}" width="{s*.52}" height="{s*.46}" rx="{s*.04}" fill="{col}" stroke="{lo}" stroke-width="{s*.025}"/>'
            f'<line x1="{s*.24}" y1="{s*.42}" x2="{s*.76}" y2="{s*.42}" stroke="{lo}" stroke-width="{s*.03}"/>'
            f'<rect x="{s*.45}" y="{s*.38}" width="{s*.1}" height="{s*.1}" fill="{hi}"/>')


# ---------------------------------------------------------------- families

ORE_TINTS = {  # by mineral the family yields most of
    "Tritanium": (150, 150, 140), "Pyerite": (190, 110, 70), "Mexallon": (110, 170, 190),
    "Isogen": (90, 120, 210), "Nocxium": (200, 200, 90), "Zydrine": (90, 200, 120),
    "Megacyte": (200, 70, 80), "Morphite": (170, 90, 200),
}
MINERAL_TINTS = dict(ORE_TINTS)
PLANET_COLOURS = {"Barren": (245, 224, 66), "Gas": (252, 134, 167), "Ice": (230, 248, 250),
                  "Lava": (255, 140, 26), "Oceanic": (90, 130, 255), "Plasma": (0, 255, 251),
                  "Storm": (162, 177, 186), "Temperate": (98, 214, 69)}
FACTION_COLOURS = {  # empires and the well-known pirates; the rest take a hue from their name
    "amarr": (201, 162, 39), "caldari": (70, 130, 200), "gallente": (60, 160, 120),
    "minmatar": (180, 70, 50), "jove": (120, 160, 170), "concord": (90, 140, 220),
    "ammatar": (200, 140, 60), "khanid": (180, 120, 50), "angel": (210, 60, 50),
    "guristas": (200, 170, 70), "blood": (170, 20, 30), "sansha": (60, 160, 60),
    "serpentis": (150, 200, 60), "drone": (150, 160, 150), "mordu": (110, 140, 190),
    "ore": (220, 170, 40), "thukker": (200, 110, 60), "trig": (180, 40, 40),
    "edencom": (80, 160, 230), "syndicate": (140, 110, 170), "sisters": (220, 220, 220),
    "merc": (160, 160, 130), "drifter": (60, 110, 130),
}
NODES = {  # star-map faction nodes: name -> colour
    "caldari": (70, 130, 200), "minmatar": (180, 70, 50), "amarr": (201, 162, 39),
    "gallente": (60, 160, 120), "jovian": (120, 160, 170), "concord": (90, 140, 220),
    "ammatar": (200, 140, 60), "khanid": (180, 120, 50), "none": (110, 120, 115),
    "guristas": (200, 170, 70), "angel": (210, 60, 50), "ore": (220, 170, 40),
    "thukker": (200, 110, 60), "sansha": (60, 160, 60), "intaki": (150, 110, 200),
    "mixed": (150, 255, 160),
}
HULL_KINDS = [("frigate", "frigate"), ("destroyer", "destroyer"), ("battlecruiser", "battlecruiser"),
              ("cruiser", "cruiser"), ("battleship", "battleship"), ("capital", "capital"),
              ("carrier", "capital"), ("dreadnought", "capital"), ("titan", "capital"),
              ("hauler", "industrial"), ("industrial", "industrial"), ("barge", "barge"),
              ("shuttle", "shuttle"), ("drone", "drone"), ("structure", "structure"),
              ("sentry", "structure"), ("tower", "structure")]
DAMAGE = {"em": ("#6fb6ff", "em"), "thermal": ("#ff8a3a", "thermal"),
          "kinetic": ("#c8c8c8", "kinetic"), "explosive": ("#ffd23a", "explosive")}
STRUCTURES = ["missile_battery", "sentry_gun", "neut_sentry", "stasis_tower", "control_tower",
              "excavator", "storage", "habitation", "container", "outpost"]
TAG_GLYPHS = {  # tag key -> (colour, glyph): every key of the MISSIONS tag table its own picture
    "web_present": ("#6fb6ff", "web"),
    "scram_present": ("#ff6a5a", "lock"),
    "energy_neut_present": ("#b87cff", "bolt"),
    "ecm_present": ("#ffd23a", "jam"),
    "damp_present": ("#9ad0c0", "wave"),
    "painter_present": ("#ff8a3a", "target"),
    "tracking_disrupt_present": ("#ffb060", "sight_off"),
    "blitz_available": ("#96ffa0", "arrow"),
    "mineable_asteroids": ("#c8a070", "rock"),
    "standing_loss_risk": ("#ff6a5a", "standing_down"),
    "high_bounty": ("#ffd23a", "coin"),
    "salvage_rich": ("#c8c8c8", "gear"),
    "multi_part_chain": ("#96ffa0", "chain"),
    "scram_plus_neut_threat": ("#ff6a5a", "lock_bolt"),
    "empty_pocket": ("#7c8a80", "ring"),
    "aggro_on_warpin": ("#ff6a5a", "bang"),
    "last_pocket_diamond_tag": ("#6fe0ff", "diamond"),
}


def family_kind(text):
    low = text.lower()
    for key, kind in HULL_KINDS:
        if key in low:
            return kind
    return "cruiser"


def faction_colour(slug):
    for key, colour in FACTION_COLOURS.items():
        if key in slug:
            return colour
    return hsl(stable_hue(slug), 0.55, 0.5)


def faction_svg(name):
    slug = slugify_faction(name)
    colour = faction_colour(slug)
    s, c = 64, 32
    sides = 3 + zlib.crc32(slug.encode()) % 4
    body = radial("disc", shade(colour, 0.3), shade(colour, -0.6))
    body += f'<circle cx="{c}" cy="{c}" r="29" fill="url(#disc)" stroke="{shade(colour, 0.55)}" stroke-width="2.5"/>'
    body += polygon(regular(c, c, 17, sides), "none", shade(colour, 0.75), 3)
    body += polygon(regular(c, c, 7, sides, 90), shade(colour, 0.75))
    return svg(s, body)


def node_svg(name, colour):
    s, c = 32, 16
    body = radial("n", shade(colour, 0.5), shade(colour, -0.5))
    if name == "mixed":
        body = (f'<path d="M16 3 A13 13 0 0 1 16 29 Z" fill="#50be69"/><path d="M16 3 A13 13 0 0 0 16 29 Z" fill="#c9a227"/>'
                f'<circle cx="16" cy="16" r="13" fill="none" stroke="#96ffa0" stroke-width="2"/>')
        return svg(s, body)
    body += f'<circle cx="{c}" cy="{c}" r="12.5" fill="url(#n)" stroke="{shade(colour, 0.6)}" stroke-width="2"/>'
    body += f'<circle cx="{c - 3.5}" cy="{c - 3.5}" r="3" fill="#ffffff" fill-opacity="0.35"/>'
    return svg(s, body)


def glyph(kind, colour, s=64):
    c = s / 2
    w = s * 0.07
    line = f'stroke="{colour}" stroke-width="{w}" stroke-linecap="round" stroke-linejoin="round" fill="none"'
    if kind == "web":
        out = "".join(f'<line x1="{c}" y1="{c}" x2="{x:.1f}" y2="{y:.1f}" {line}/>' for x, y in regular(c, c, s * .3, 6))
        return out + polygon(regular(c, c, s * .17, 6), "none", colour, w * .7)
    if kind == "lock":
        return (f'<rect x="{s*.28}" y="{s*.44}" width="{s*.44}" height="{s*.32}" rx="{s*.05}" fill="{colour}"/>'
                f'<path d="M{s*.36} {s*.44} V{s*.34} A{s*.14} {s*.14} 0 0 1 {s*.64} {s*.34} V{s*.44}" {line}/>')
    if kind == "bolt":
        return polygon([(s*.56, s*.16), (s*.3, s*.54), (s*.48, s*.54), (s*.42, s*.84), (s*.7, s*.44), (s*.52, s*.44)], colour)
    if kind == "wave":
        return (f'<path d="M{s*.18} {c} Q{s*.3} {s*.28} {s*.42} {c} T{s*.66} {c} T{s*.86} {c}" {line}/>'
                f'<circle cx="{c}" cy="{c}" r="{s*.34}" {line} stroke-opacity="0.5"/>')
    if kind == "target":
        return (f'<circle cx="{c}" cy="{c}" r="{s*.26}" {line}/><circle cx="{c}" cy="{c}" r="{s*.08}" fill="{colour}"/>'
                f'<path d="M{c} {s*.12} V{s*.28} M{c} {s*.72} V{s*.88} M{s*.12} {c} H{s*.28} M{s*.72} {c} H{s*.88}" {line}/>')
    if kind == "coin":
        return (f'<circle cx="{c}" cy="{c}" r="{s*.28}" fill="{colour}" stroke="{shade((120, 90, 10), 0)}" stroke-width="{w*.6}"/>'
                f'<path d="M{s*.4} {s*.38} H{s*.6} M{c} {s*.32} V{s*.68} M{s*.4} {s*.62} H{s*.6}" stroke="#5a4308" stroke-width="{w*.8}" stroke-linecap="round"/>')
    if kind == "gear":
        return item_symbol(s, "component", (200, 200, 200))
    if kind == "chain":
        return (f'<rect x="{s*.14}" y="{s*.38}" width="{s*.4}" height="{s*.24}" rx="{s*.12}" {line}/>'
                f'<rect x="{s*.46}" y="{s*.38}" width="{s*.4}" height="{s*.24}" rx="{s*.12}" {line}/>')
    if kind == "ring":
        return f'<circle cx="{c}" cy="{c}" r="{s*.26}" {line} stroke-dasharray="{s*.08} {s*.06}"/>'
    if kind == "bang":
        return (polygon([(c, s*.14), (s*.86, s*.82), (s*.14, s*.82)], "none", colour, w) +
                f'<path d="M{c} {s*.38} V{s*.6}" {line}/><circle cx="{c}" cy="{s*.71}" r="{w*.6}" fill="{colour}"/>')
    if kind == "arrow":
        return f'<path d="M{s*.2} {s*.3} L{s*.44} {c} L{s*.2} {s*.7} M{s*.46} {s*.3} L{s*.7} {c} L{s*.46} {s*.7}" {line}/>'
    if kind == "jam":
        # a jagged signal struck through: the sensors jammed
        zig = " ".join(f"{'M' if i == 0 else 'L'}{s*(0.16 + 0.68 * i / 8):.1f} {c + (s*.14 if i % 2 else -s*.14):.1f}"
                       for i in range(9))
        return f'<path d="{zig}" {line}/><path d="M{s*.22} {s*.8} L{s*.78} {s*.2}" {line} stroke-opacity="0.7"/>'
    if kind == "sight_off":
        # a turret's sight with a bar across it: tracking disrupted
        return (f'<circle cx="{c}" cy="{c}" r="{s*.24}" {line}/>'
                f'<path d="M{c} {s*.16} V{s*.36} M{c} {s*.64} V{s*.84} M{s*.16} {c} H{s*.36} M{s*.64} {c} H{s*.84}" {line}/>'
                f'<path d="M{s*.2} {s*.8} L{s*.8} {s*.2}" stroke="#ff6a5a" stroke-width="{w}" stroke-linecap="round"/>')
    if kind == "rock":
        pts = [(s*.5, s*.2), (s*.72, s*.3), (s*.8, s*.55), (s*.64, s*.78), (s*.36, s*.8), (s*.2, s*.6), (s*.26, s*.34)]
        return (polygon(pts, colour, shade((90, 70, 40), 0), w * .5) +
                f'<path d="M{s*.38} {s*.42} L{s*.52} {s*.5} L{s*.62} {s*.4}" stroke="#5a4328" stroke-width="{w*.5}" fill="none"/>')
    if kind == "standing_down":
        # a falling standing: a bar with an arrow pointing down past it
        return (f'<path d="M{s*.22} {s*.3} H{s*.78}" {line}/>'
                f'<path d="M{c} {s*.4} V{s*.8} M{s*.36} {s*.64} L{c} {s*.8} L{s*.64} {s*.64}" {line}/>')
    if kind == "lock_bolt":
        # no way out: the scrambler's lock and the neutraliser's bolt together
        return (f'<rect x="{s*.16}" y="{s*.46}" width="{s*.36}" height="{s*.28}" rx="{s*.04}" fill="{colour}"/>'
                f'<path d="M{s*.23} {s*.46} V{s*.37} A{s*.11} {s*.11} 0 0 1 {s*.45} {s*.37} V{s*.46}" {line}/>' +
                polygon([(s*.7, s*.16), (s*.54, s*.48), (s*.66, s*.48), (s*.6, s*.84), (s*.82, s*.42), (s*.7, s*.42)], "#b87cff"))
    if kind == "diamond":
        return polygon([(c, s*.14), (s*.8, c), (c, s*.86), (s*.2, c)], colour, shade((255, 255, 255), 0), w * .4)
    return f'<circle cx="{c}" cy="{c}" r="{s*.2}" fill="{colour}"/>'


def tag_svg(key):
    """A key the table lacks (the views draw nothing for it) gets a plain dot."""
    colour, kind = TAG_GLYPHS.get(key, ("#96ffa0", "dot"))
    body = (f'<circle cx="32" cy="32" r="29" fill="{PANEL}" stroke="{RIM}" stroke-width="2.5"/>' + glyph(kind, colour))
    return svg(64, body)


def damage_svg(name):
    colour, _ = DAMAGE[name]
    s, c = 48, 24
    body = f'<circle cx="{c}" cy="{c}" r="21" fill="{DARK}" stroke="{colour}" stroke-width="3"/>'
    if name == "em":
        body += polygon([(26, 8), (14, 26), (23, 26), (20, 40), (34, 20), (25, 20)], colour)
    elif name == "thermal":
        body += (f'<path d="M24 8 C34 18 34 24 32 30 C30 38 18 38 16 30 C14 24 20 20 24 8 Z" fill="{colour}"/>'
                 f'<path d="M24 22 C28 27 28 30 26 33 C24 35 21 33 21 30 C21 27 23 26 24 22 Z" fill="#fff2c0"/>')
    elif name == "kinetic":
        body += (f'<path d="M18 34 L18 20 Q24 6 30 20 L30 34 Z" fill="{colour}"/>'
                 f'<rect x="17" y="34" width="14" height="5" fill="#888"/>')
    else:
        body += polygon([(x, y) for i, (x, y) in enumerate(
            [(c + (17 if i % 2 == 0 else 8) * math.cos(math.radians(-90 + i * 30)),
              c + (17 if i % 2 == 0 else 8) * math.sin(math.radians(-90 + i * 30))) for i in range(12)])], colour)
    return svg(s, body)


def combat_svg(name):
    s, c = 48, 24
    if name == "offense":
        body = (f'<circle cx="{c}" cy="{c}" r="15" fill="none" stroke="#ff6a5a" stroke-width="3"/>'
                f'<circle cx="{c}" cy="{c}" r="4" fill="#ff6a5a"/>'
                f'<path d="M24 3 V13 M24 35 V45 M3 24 H13 M35 24 H45" stroke="#ff6a5a" stroke-width="3" stroke-linecap="round"/>')
    else:
        body = (gradient("sh", "#8fd0ff", "#2b5f9a") +
                f'<path d="M24 4 L41 10 V22 C41 33 33 40 24 44 C15 40 7 33 7 22 V10 Z" fill="url(#sh)" stroke="#cfe6ff" stroke-width="2.5"/>')
    return svg(s, body)


def structure_svg(name):
    s = 108
    c = s / 2
    body = plate(s)
    col = (150, 110, 100)
    if name in ("missile_battery", "sentry_gun", "neut_sentry", "stasis_tower"):
        accent = {"missile_battery": "#ff8a3a", "sentry_gun": "#c8c8c8", "neut_sentry": "#b87cff",
                  "stasis_tower": "#6fb6ff"}[name]
        body += polygon(regular(c, c + 10, 28, 6), hexc(col), shade(col, -0.6), 3)
        body += f'<rect x="{c - 6}" y="{c - 36}" width="12" height="38" fill="{accent}" stroke="{shade(col, -0.6)}" stroke-width="2"/>'
        body += f'<circle cx="{c}" cy="{c + 10}" r="12" fill="{accent}"/>'
    elif name == "control_tower":
        body += (f'<rect x="{c - 8}" y="18" width="16" height="70" fill="{hexc(col)}" stroke="{shade(col, -0.6)}" stroke-width="2"/>'
                 f'<ellipse cx="{c}" cy="30" rx="28" ry="9" fill="{shade(col, 0.3)}"/>'
                 f'<circle cx="{c}" cy="30" r="5" fill="#96ffa0"/>')
    elif name == "excavator":
        body += item_symbol(s, "component", (180, 150, 90))
    elif name in ("storage", "container"):
        body += item_symbol(s, "crate", (140, 150, 130) if name == "storage" else (120, 130, 160))
    elif name == "habitation":
        body += (f'<ellipse cx="{c}" cy="{c}" rx="36" ry="22" fill="{hexc(col)}" stroke="{shade(col, -0.6)}" stroke-width="3"/>' +
                 "".join(f'<circle cx="{c + dx}" cy="{c}" r="4" fill="#ffd77a"/>' for dx in (-20, -7, 7, 20)))
    else:
        body += item_symbol(s, "structure", col)
    return svg(s, body)


def build_tables(db):
    """Every table-made SVG: relative path under pack/art -> SVG text."""
    out = {}
    # faction emblems (missions, lore and the database's factions)
    names = set(db.get("factions", {}))
    names.update(v.get("n", "") for v in db.get("npc_factions", {}).values())
    missions = mission_records(db.get("missions", []))
    for rec in missions:
        names.update(rec.get(k) or "" for k in ("enemy_faction", "faction") if isinstance(rec.get(k), str))
    for entry in dict_records(db.get("lore", [])):
        if isinstance(entry.get("faction"), str):
            names.add(entry["faction"])
    for name in sorted(n for n in names if n):
        out[f"factions/{slugify_faction(name)}.svg"] = faction_svg(name)
    # star-map nodes
    for name, colour in NODES.items():
        out[f"ui/{name}node.svg"] = node_svg(name, colour)
    # ores, minerals, grades
    families = db.get("mining", {}).get("families", [])
    families = [f for f in families if isinstance(f, dict) and isinstance(f.get("slug"), str)]
    for f in families:
        tint = ORE_TINTS.get((f.get("minerals") or ["Tritanium"])[0], hsl(stable_hue(f["slug"]), 0.45, 0.55))
        if f.get("kind") == "ice":
            out[f"ores/{f['slug']}.svg"] = svg(192, ice_block(192))
            # ice tiles and details show each grade under its own name
            for k, grade in enumerate(x for x in f.get("grades", []) if isinstance(x, dict)):
                tone = hsl(190 + (zlib.crc32(grade["name"].encode()) % 40), 0.6, 0.78)
                out[f"ores/{slugify(grade['name'])}.svg"] = svg(192, ice_block(192, tone))
        else:
            tint = hsl(stable_hue(f["slug"]), 0.5, 0.55) if f.get("kind") == "moon" else tint
            out[f"ores/{f['slug']}.svg"] = svg(192, rock(192, tint, zlib.crc32(f["slug"].encode()), f.get("kind") == "moon"))
    for i, name in enumerate(db.get("mining", {}).get("minerals", [])):
        tint = MINERAL_TINTS.get(name, hsl(stable_hue(name), 0.5, 0.6))
        out[f"minerals/{slugify(name)}.svg"] = svg(64, crystal(64, tint))
    for i in range(0, 10):
        shine = (150, 255, 160) if i else (120, 120, 120)
        body = crystal(54, shade((150, 150, 140), 0) and (150 + 20 * i, 150 + 15 * i, 140)) if False else crystal(54, (110 + 25 * i, 140 + 20 * i, 120 + 10 * i))
        out[f"grades/grade{i}.svg"] = svg(54, body)
    # planets
    for name, colour in PLANET_COLOURS.items():
        body = radial("p", shade(colour, 0.35), shade(colour, -0.7))
        body += f'<circle cx="64" cy="64" r="56" fill="url(#p)"/>'
        if name in ("Gas", "Storm"):
            body += "".join(f'<path d="M10 {y} Q64 {y + 10} 118 {y}" stroke="{shade(colour, -0.3)}" stroke-width="5" fill="none" stroke-opacity="0.6"/>' for y in (44, 64, 84))
        body += f'<circle cx="64" cy="64" r="56" fill="none" stroke="{shade(colour, 0.5)}" stroke-width="2" stroke-opacity="0.7"/>'
        out[f"planets/{name}.svg"] = svg(128, body)
    # mission icons
    for name in DAMAGE:
        out[f"damage/{name}.svg"] = damage_svg(name)
    for name in ("offense", "defense"):
        out[f"combat/{name}.svg"] = combat_svg(name)
    for name in STRUCTURES:
        out[f"structures/{name}.svg"] = structure_svg(name)
    tags, hulls, units = set(), set(), set()
    for rec in missions:
        tags.update(t for t in rec.get("tags", []) if isinstance(t, str))
        hull_text = rec.get("hull_class") or rec.get("unit_kind")
        if isinstance(hull_text, str):
            hulls.add(hull_text.lower())
            for u in rec.get("units", []):
                if isinstance(u, dict) and isinstance(u.get("name"), str):
                    units.add((u["name"], u.get("hull_class") or hull_text))
                    if isinstance(u.get("hull_class"), str):
                        hulls.add(u["hull_class"].lower())
    hulls.update(HULL_CLASSES)
    tags.update(TAG_KEYS)
    for key in sorted(t for t in tags if t):
        out[f"tags/{key}.svg"] = tag_svg(key)
    for h in sorted(x for x in hulls if x):
        out[f"ships/{h}.svg"] = svg(64, hull(64, family_kind(h), (150, 200, 160)))
    enemy_colour = (190, 110, 100)
    for name, hull_text in sorted(units | {(n, "ship") for n in db.get("hull_icons", {}).values()}):
        if not name:
            continue
        kind = family_kind(hull_text)
        if any(k in name.lower() for k in ("tower", "sentry", "battery", "silo", "depot", "outpost", "habitation", "container", "storage", "warehouse", "excavator", "bunker", "stasis")):
            kind = "structure"
        out[f"enemies/{slugify(name)}.svg"] = svg(108, plate(108) + hull(108, kind, enemy_colour) if kind != "structure" else plate(108) + item_symbol(108, "structure", (150, 110, 100)))
    # item groups
    for g, (kind, detail, colour) in sorted(group_kinds(db).items()):
        s = 108
        if kind == "ore":
            body = rock(s, colour, g)
        elif kind == "moon":
            body = rock(s, colour, g, True)
        elif kind == "mineral":
            body = crystal(s, colour)
        elif kind == "ice":
            body = ice_block(s)
        elif kind == "ship":
            body = hull(s, detail, colour)
        else:
            body = item_symbol(s, kind, colour, detail if isinstance(detail, int) else 0)
        out[f"types/group_{g}.svg"] = svg(s, plate(s) + body)
    types = db.get("types", {})
    # every mineral shows its own tint wherever a view asks for its type's icon
    mineral_names = set(db.get("mining", {}).get("minerals", []))
    for tid, t in sorted(types.items()):
        if t.get("n") in mineral_names:
            tint = MINERAL_TINTS.get(t["n"], hsl(stable_hue(t["n"]), 0.5, 0.6))
            out[f"types/{tid}.svg"] = svg(108, plate(108) + crystal(108, tint))
    # industry products and materials the types map does not group get an icon of their own
    class_kind = CLASS_KINDS
    for item in db.get("industry", {}).get("items", []):
        if not isinstance(item, dict):
            continue
        own = [(item.get("product_id"), item.get("class", ""), item.get("type", ""))]
        own += [(m.get("type_id"), "material", "") for m in item.get("materials", []) if isinstance(m, dict)]
        for tid, cls, sub in own:
            if not tid or (types.get(str(tid)) or {}).get("g"):
                continue
            s = 108
            if cls == "Ships":
                body = hull(s, family_kind(sub), (150, 200, 160))
            else:
                body = item_symbol(s, class_kind.get(cls, "component"), (150, 160, 170))
            out[f"types/{tid}.svg"] = svg(s, plate(s) + body)
    return out


CLASS_KINDS = {  # industry class -> the item symbol of its products
    "Modules": "module", "Rigs": "rig", "Subsystems": "subsystem", "Charges": "charge", "Drones": "drone",
    "Implants & Boosters": "implant", "Components": "component", "Fuel": "fuel", "Structures": "structure",
    "Structure Modules": "module", "Structure Rigs": "rig", "Reactions": "component",
}
HULL_CLASSES = ["frigate", "destroyer", "cruiser", "battlecruiser", "battleship", "carrier", "dreadnought",
                "titan", "industrial", "drone", "sentry", "structure", "ship"]
TAG_KEYS = list(TAG_GLYPHS)  # every key of the tag table, whether a mission uses it yet or not


def as_record(value, keys):
    """A record in its object form, whichever form it stands in."""
    if isinstance(value, dict):
        return value
    if isinstance(value, list):
        return dict(zip(keys, value))
    return {}


def mission_records(missions):
    """Every mission, pocket and group (its units as objects), in object form."""
    out = []
    for m in missions if isinstance(missions, list) else []:
        mission = as_record(m, MISSION_KEYS)
        out.append(mission)
        for p in mission.get("pockets") or []:
            pocket = as_record(p, POCKET_KEYS)
            out.append(pocket)
            for g in pocket.get("groups") or []:
                group = dict(as_record(g, GROUP_KEYS))
                group["units"] = [as_record(u, UNIT_KEYS) for u in group.get("units") or []]
                out.append(group)
    return out


def dict_records(value):
    """Every dict record under a value, whatever its nesting."""
    out = []
    stack = [value]
    while stack:
        v = stack.pop()
        if isinstance(v, dict):
            out.append(v)
            stack.extend(v.values())
        elif isinstance(v, list):
            stack.extend(v)
    return out


# Vote weights: what the mining and planetary tables say a type is outweighs what it is
# built as (3 a product), which outweighs what it is built into (one vote per use as a
# material; a reaction's inputs do not vote: fuel blocks and moon materials go into
# every reaction, and the tables already say what they are).
MADE_OF_DATA = 1_000_000
BUILT_AS = 3


def group_kinds(db):
    """Group id -> (kind, detail, colour), voted by what the database says of its types."""
    types = db.get("types", {})
    votes = {}

    def vote(type_id, kind, detail=None, colour=(140, 170, 150), weight=1):
        t = types.get(str(type_id))
        if not t or not t.get("g"):
            return
        votes.setdefault(t["g"], {}).setdefault((kind, detail, colour), 0)
        votes[t["g"]][(kind, detail, colour)] += weight

    for f in db.get("mining", {}).get("families", []):
        if not isinstance(f, dict) or not isinstance(f.get("slug"), str):
            continue
        kind = {"ore": "ore", "moon": "moon", "ice": "ice"}.get(f.get("kind"), "ore")
        tint = ORE_TINTS.get((f.get("minerals") or ["Tritanium"])[0], hsl(stable_hue(f["slug"]), 0.45, 0.55))
        if kind == "moon":
            tint = hsl(stable_hue(f["slug"]), 0.5, 0.55)
        for grade in f.get("grades", []):
            if isinstance(grade, dict):
                vote(grade.get("type_id"), kind, None, tint, MADE_OF_DATA)
    minerals = {name: MINERAL_TINTS.get(name, hsl(stable_hue(name), 0.5, 0.6))
                for name in db.get("mining", {}).get("minerals", [])}
    for tid, t in types.items():
        if t.get("n") in minerals:
            vote(tid, "mineral", None, minerals[t["n"]], MADE_OF_DATA)
    for tid, c in db.get("pi", {}).get("commodities", {}).items():
        tier = c.get("tier", 0) if isinstance(c, dict) else 0
        vote(tid, "pi", tier, [(120, 200, 140), (110, 170, 220), (200, 170, 90), (200, 120, 200), (230, 90, 80)][min(tier, 4)], MADE_OF_DATA)
    class_kind = CLASS_KINDS
    for item in db.get("industry", {}).get("items", []):
        if not isinstance(item, dict):
            continue
        cls = item.get("class", "")
        # what a group's items are built as says more than what they are built into
        if cls == "Ships":
            vote(item.get("product_id"), "ship", family_kind(item.get("type", "")), (150, 200, 160), BUILT_AS)
        else:
            vote(item.get("product_id"), class_kind.get(cls, "crate"), None, (140, 170, 150), BUILT_AS)
        vote(item.get("bp_id"), "blueprint", None)
        for mat in item.get("materials", []) if cls != "Reactions" else []:
            if isinstance(mat, dict):
                vote(mat.get("type_id"), "component", None, (150, 160, 170))
    result = {}
    for tid, t in types.items():
        g = t.get("g") or 0
        if not g:
            continue
        if g in votes:
            # the kind with the most weight wins (a mineral group's tints split its votes,
            # the materials' generic votes do not); then that kind's strongest look
            by_kind = {}
            for (kind, _, _), weight in votes[g].items():
                by_kind[kind] = by_kind.get(kind, 0) + weight
            kind = max(sorted(by_kind), key=lambda k: by_kind[k])
            result[g] = max(((k, w) for k, w in sorted(votes[g].items(), key=str) if k[0] == kind),
                            key=lambda kv: kv[1])[0]
        else:
            result[g] = ("crate", None, (140, 170, 150))
    return result


# ---------------------------------------------------------------- rendering

def svg_size(text):
    import re
    w = re.search(r'width="([0-9.]+)"', text)
    h = re.search(r'height="([0-9.]+)"', text)
    return int(float(w.group(1))), int(float(h.group(1)))


def shrink(quant, path):
    """Re-encodes a PNG with a palette and alpha when that keeps it faithful (quality 80
    to 100) and smaller; otherwise the renderer's file stays. Halves the packed images."""
    result = subprocess.run([quant, "--quality=80-100", "--speed", "1", "--strip", "--skip-if-larger",
                             "--force", "--output", path, "--", path])
    if result.returncode not in (0, 98, 99):  # 98: not smaller, 99: not faithful enough
        sys.exit(f"pngquant failed on {path}")


def render(only_changed=True):
    tool = shutil.which("rsvg-convert")
    if tool is None:
        sys.exit("rsvg-convert not found: install librsvg2-bin (scripts/packages.txt)")
    quant = shutil.which("pngquant")
    if quant is None:
        sys.exit("pngquant not found: install pngquant (scripts/packages.txt)")
    count = 0
    for root, _, files in os.walk(ART):
        for f in sorted(files):
            if not f.endswith(".svg"):
                continue
            src = os.path.join(root, f)
            rel = os.path.relpath(src, ART)
            out_rel = rel[len("root/"):] if rel.startswith("root/") else rel  # root/: top-level assets
            dst = EXTRA_OUTPUTS.get(rel) or os.path.join(ASSETS, out_rel[:-4] + ".png")
            if only_changed and os.path.exists(dst) and os.path.getmtime(dst) >= os.path.getmtime(src):
                continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(src) as fh:
                w, h = svg_size(fh.read())
            subprocess.run([tool, "-w", str(w), "-h", str(h), "-f", "png", "-o", dst, src], check=True)
            shrink(quant, dst)
            count += 1
    print(f"rendered {count} images")


def generate():
    with open(DB) as fh:
        db = json.load(fh)
    tables = build_tables(db)
    for rel, text in tables.items():
        path = os.path.join(ART, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        old = None
        if os.path.exists(path):
            with open(path) as fh:
                old = fh.read()
        if old != text:
            with open(path, "w") as fh:
                fh.write(text)
    print(f"wrote {len(tables)} table-made SVGs")


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "generate":
        generate()
        render()
    elif len(sys.argv) > 1 and sys.argv[1] == "all":
        render(only_changed=False)
    else:
        render()
