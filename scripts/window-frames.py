#!/usr/bin/python3
"""Reads an X window's pixels as often as it can, for tests of what a window shows first.

Usage: window-frames.py SECONDS   then write the window's id (decimal) as one line on stdin.
For every frame it prints one JSON line: the time (epoch ms), the size, the share of light pixels
(every colour channel at least 200 of 255), the share of dark ones (luminance under 64) and
the mean colour, each measured over a grid of every 8th pixel.
"""
import json
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

STEP = 8


def measure(pixbuf):
    data = pixbuf.get_pixels()
    width, height = pixbuf.get_width(), pixbuf.get_height()
    stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
    light = dark = count = 0
    totals = [0, 0, 0]
    for y in range(0, height, STEP):
        row = y * stride
        for x in range(0, width, STEP):
            i = row + x * channels
            r, g, b = data[i], data[i + 1], data[i + 2]
            count += 1
            totals[0] += r
            totals[1] += g
            totals[2] += b
            if r >= 200 and g >= 200 and b >= 200:
                light += 1
            elif 0.299 * r + 0.587 * g + 0.114 * b < 64:
                dark += 1
    count = max(count, 1)
    return {
        "width": width,
        "height": height,
        "light": light / count,
        "dark": dark / count,
        "mean": [round(t / count) for t in totals],
    }


def main():
    seconds = float(sys.argv[1])
    Gdk.init([])
    display = Gdk.Display.get_default()
    xid = int(sys.stdin.readline())
    window = GdkX11.X11Window.foreign_new_for_display(display, xid)
    end = time.time() + seconds
    while time.time() < end:
        at = time.time() * 1000
        width, height = window.get_width(), window.get_height()
        pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, width, height) if width > 1 and height > 1 else None
        if pixbuf is not None:
            frame = measure(pixbuf)
            frame["at"] = round(at)
            print(json.dumps(frame), flush=True)
        else:
            time.sleep(0.005)


if __name__ == "__main__":
    main()
