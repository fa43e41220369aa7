#!/usr/bin/python3
"""Compares the text of the page's accent button in two saved frames of the window.

Usage: frame-text.py FRAME.png REFERENCE.png
Finds the accent-coloured button (rgb 255, 80, 25) in the middle third of REFERENCE, a frame
taken once the page has long settled, and counts the light pixels inside it (its label and icon,
white on the accent) in both frames. Prints one JSON line: the button's box, the light pixels of
each frame there, and how many are light in both. A label drawn before its font arrived is
missing from FRAME (blank) or drawn with other glyphs (few pixels in common). The same glyphs a
few pixels away (the button laid out a little apart while the page settles) still count as the
same: "both" is the best overlap over shifts of up to SHIFT pixels, and "shift" says which.
"""
import json
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

ACCENT = (255, 80, 25)
SHIFT = 3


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
    left, top, right, bottom = box
    wider = (max(left - SHIFT, 0), max(top - SHIFT, 0), min(right + SHIFT, frame[1] - 1), min(bottom + SHIFT, frame[2] - 1))
    shown, settled = light_pixels(frame, wider), light_pixels(reference, box)
    # The smallest shift wins a tie, so an unmoved label reports (0, 0).
    both, _, shift = max(
        (len({(x + dx, y + dy) for x, y in settled} & shown), -abs(dx) - abs(dy), (dx, dy))
        for dx in range(-SHIFT, SHIFT + 1)
        for dy in range(-SHIFT, SHIFT + 1)
    )
    in_box = sum(1 for x, y in shown if left + shift[0] <= x <= right + shift[0] and top + shift[1] <= y <= bottom + shift[1])
    print(json.dumps({"box": box, "frame": in_box, "reference": len(settled), "both": both, "shift": shift}))


if __name__ == "__main__":
    main()
