"""Reading the static data export's tables from data/sde."""
import csv
import io
import json
from pathlib import Path

# The 2018 type dump is in Windows-1252; every other table is UTF-8.
ENCODINGS = {"invTypes-2018.csv": "cp1252"}


def read_csv(folder, name):
    text = (Path(folder) / name).read_bytes().decode(ENCODINGS.get(name, "utf-8"))
    return list(csv.DictReader(io.StringIO(text)))


def read_json(folder, name):
    return json.loads((Path(folder) / name).read_text(encoding="utf-8"))


def as_int(text):
    """An id or count cell: empty gives 0; some dumps write whole numbers as 1.0."""
    return int(float(text)) if text else 0


def as_float(text):
    return float(text) if text else 0.0


class Sde:
    """The export's tables, each read once when first asked for."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self._cache = {}

    def table(self, name):
        if name not in self._cache:
            if name.endswith(".json"):
                self._cache[name] = read_json(self.folder, name)
            else:
                self._cache[name] = read_csv(self.folder, name)
        return self._cache[name]
