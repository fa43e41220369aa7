#!/usr/bin/python3
"""Build step: the UI's own font.

Machines without a CJK font draw Chinese (and Japanese and Korean) text as nothing, so the
export carries the glyphs it shows: subsets of Debian's Noto Sans CJK SC (fonts-noto-cjk),
regular and bold, as WOFF2 in public/fonts/, made with fontTools (python3-fonttools,
python3-brotli). They hold printable ASCII and every other character found in the UI's sources
(the language tables and any fixed text in code), so a new label is covered by the next build.
The few Latin Extended letters Noto Sans CJK lacks (Polish ones) come from DejaVu Sans
(fonts-dejavu-core) in a second face per weight, which app/globals.css limits to that range.
A character of a language table that neither font has fails the build. The same inputs give
the same bytes, and unchanged inputs skip the work.
"""
import hashlib
import json
import os
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

UI_ROOT = Path(__file__).resolve().parent.parent
FONT_DIR = UI_ROOT / "public" / "fonts"  # public/ is copied into the export, and into the asset table
STAMP = Path(__file__).resolve().parent / ".built"  # not in public/: the export copies it whole
LOCALES = UI_ROOT / "locales"

CJK_FAMILY = "Noto Sans CJK SC"
LATIN_EXTENDED = range(0x100, 0x250)  # the range the DejaVu faces serve; keep in step with globals.css

FACES = [
    {
        "weight": 400,
        "cjk": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "latin": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    },
    {
        "weight": 700,
        "cjk": "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
        "latin": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    },
]

# Folders and files whose text the UI never shows.
SKIPPED_DIRS = {"node_modules", ".next", "out", "public", "assets-src", "test", "e2e", "font"}
SCANNED_SUFFIXES = {".ts", ".tsx", ".css"}


def source_files(root: Path):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("."))
        for name in sorted(files):
            path = Path(folder) / name
            if path.suffix in SCANNED_SUFFIXES and ".test." not in name and not name.endswith(".d.ts"):
                yield path


def characters(paths) -> set:
    """Every character from U+00A0 up in the files."""
    found = set()
    for path in paths:
        found.update(c for c in path.read_text(encoding="utf-8") if ord(c) >= 0xA0)
    return found


def cjk_face(collection_path: str) -> TTFont:
    for font in TTCollection(collection_path, recalcTimestamp=False).fonts:
        if font["name"].getDebugName(1) == CJK_FAMILY:
            return font
    sys.exit(f"font/subset.py: no face {CJK_FAMILY!r} in {collection_path}")


def cut(font: TTFont, text: str, out: Path):
    # The subsetter's default layout features: the page never writes vertically and its
    # languages are only "zh" and "en", so vertical and other locale forms would be dead weight.
    options = subset.Options()
    options.flavor = "woff2"
    options.desubroutinize = True
    # Copyright, names, and the licence's text and address (the OFL asks the notice to travel
    # with the font; the metadata fields are its machine-readable place).
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.drop_tables += ["FFTM"]  # a font editor's time stamps
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    subset.save_font(font, str(out), options)


def main():
    for face in FACES:
        for source in (face["cjk"], face["latin"]):
            if not os.path.exists(source):
                sys.exit(f"font/subset.py: {source} is missing: ./dev setup installs fonts-noto-cjk and fonts-dejavu-core")

    required = characters(LOCALES.rglob("*.ts"))
    shown = characters(source_files(UI_ROOT)) | required | {chr(c) for c in range(0x20, 0x7F)}
    text = "".join(sorted(shown))

    key = hashlib.sha256(text.encode())
    key.update(Path(__file__).read_bytes())
    for face in FACES:
        for source in (face["cjk"], face["latin"]):
            stat = os.stat(source)
            key.update(f"{source} {stat.st_size} {stat.st_mtime_ns}".encode())
    key = key.hexdigest()
    outputs = [FONT_DIR / f"{kind}-{face['weight']}.woff2" for face in FACES for kind in ("noto-sans-cjk-sc", "dejavu-sans-latin-ext")]
    if STAMP.exists() and STAMP.read_text() == key and all(p.exists() for p in outputs):
        return

    FONT_DIR.mkdir(parents=True, exist_ok=True)
    for old in FONT_DIR.iterdir():
        old.unlink()
    report = {}
    for face in FACES:
        weight = face["weight"]
        cjk = cjk_face(face["cjk"])
        cjk_has = set(cjk.getBestCmap())
        latin_text = "".join(c for c in text if ord(c) in LATIN_EXTENDED)
        latin = TTFont(face["latin"], recalcTimestamp=False)
        latin_has = set(latin.getBestCmap())
        covered = {c for c in shown if (ord(c) in latin_has if ord(c) in LATIN_EXTENDED else ord(c) in cjk_has)}
        missing_required = sorted(required - covered)
        if missing_required:
            sys.exit(f"font/subset.py: no glyph at weight {weight} for characters of the language tables: {''.join(missing_required)!r}")
        cut(cjk, text, FONT_DIR / f"noto-sans-cjk-sc-{weight}.woff2")
        cut(latin, latin_text, FONT_DIR / f"dejavu-sans-latin-ext-{weight}.woff2")
        report[weight] = {"glyphs for": len(covered), "not covered (code only)": "".join(sorted(shown - covered))}
    STAMP.write_text(key)
    print("font/subset.py:", json.dumps(report, ensure_ascii=False), file=sys.stderr)


if __name__ == "__main__":
    main()
