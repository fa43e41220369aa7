#!/usr/bin/python3
"""Compares the text of the page's accent button in two saved frames of the window.

Usage: frame-text.py FRAME.png REFERENCE.png
Finds the accent-coloured button (rgb 255, 80, 25) in the middle third of REFERENCE, a frame
taken once the page has long settled, and counts the light pixels inside it (its label and icon,
white on the accent) in both frames. Prints one JSON line: the button's box, the light pixels of
each frame there, and how many are light in both. A label drawn before its font arrived is
missing from FRAME (blank) or drawn with other glyphs (few pixels in common).
"""
import json
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

ACCENT = (255, 80, 25)


def pixels(path):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    return pixbuf.get_pixels(), pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride(), pixbuf.get_n_channels()


def accent_box(image):
    data, width, height, stride, channels = image
    xs, ys = [], []
    for y in range(height):
        row = y * stride
        for x in range(width // 3, 2 * width // 3):
            i = row + x * channels
            if all(abs(data[i + c] - ACCENT[c]) <= 12 for c in range(3)):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def light_pixels(image, box):
    data, _, _, stride, channels = image
    left, top, right, bottom = box
    found = set()
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            i = y * stride + x * channels
            if data[i] >= 200 and data[i + 1] >= 200 and data[i + 2] >= 200:
                found.add((x, y))
    return found


def main():
    frame, reference = pixels(sys.argv[1]), pixels(sys.argv[2])
    box = accent_box(reference)
    if box is None:
        print(json.dumps({"box": None}))
        return
    shown, settled = light_pixels(frame, box), light_pixels(reference, box)
    print(json.dumps({"box": box, "frame": len(shown), "reference": len(settled), "both": len(shown & settled)}))


if __name__ == "__main__":
    main()
