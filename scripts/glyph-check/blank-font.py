#!/usr/bin/python3
"""Prints, base64-encoded, a TrueType font that maps every character of its argument to one
empty glyph of zero advance (its .notdef, never reached, has a width only to keep the OS/2
average defined). Text measured in it shows what a label without glyphs measures, and as the
last family of a stack it keeps the engine from falling back to installed fonts."""
import base64
import io
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

def blank_font(text: str) -> bytes:
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder([".notdef", "blank"])
    builder.setupCharacterMap({ord(char): "blank" for char in set(text)})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({".notdef": empty, "blank": empty})
    builder.setupHorizontalMetrics({".notdef": (500, 0), "blank": (0, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "J7 Blank", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    out = io.BytesIO()
    builder.save(out)
    return out.getvalue()

if __name__ == "__main__":
    sys.stdout.write(base64.b64encode(blank_font(sys.argv[1])).decode())
