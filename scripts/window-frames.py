#!/usr/bin/python3
"""Reads an X window's pixels as often as it can, for tests of what a window shows first.

Usage: window-frames.py SECONDS [SAVE_DIR]   then write the window's id (decimal) as one line on stdin.
For every frame it prints one JSON line: the time (epoch ms), the size, whether the window was on
the screen while it was read ("viewable": a window that is not yet mapped, or whose frame the
window manager has not mapped yet, reads as black, which nobody sees), the share of light pixels
(every colour channel at least 200 of 255), the share of dark ones (luminance under 64) and the
mean colour, each measured over a grid of every 8th pixel.
With SAVE_DIR, the first few distinct frames on the screen are also saved there as PNG files (the
line says where: "saved"), and the last frame on the screen as last.png when the time is up or
SIGTERM ends the reading.
"""
import ctypes
import json
import os
import signal
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

STEP = 8
SAVED_FRAMES = 6
IS_VIEWABLE = 2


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


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


def viewable_check(xid):
    """A function telling whether the window and all its ancestors are mapped right now."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    display = x11.XOpenDisplay(None)

    def viewable():
        attributes = XWindowAttributes()
        return bool(x11.XGetWindowAttributes(display, xid, ctypes.byref(attributes))) and attributes.map_state == IS_VIEWABLE

    return viewable


def main():
    seconds = float(sys.argv[1])
    save_dir = sys.argv[2] if len(sys.argv) > 2 else None
    Gdk.init([])
    display = Gdk.Display.get_default()
    xid = int(sys.stdin.readline())
    viewable = viewable_check(xid)
    window = GdkX11.X11Window.foreign_new_for_display(display, xid)
    saved, last_key, last_shown = 0, None, None
    stopping = []
    # SIGTERM ends the reading, not the program: the last frame is still saved.
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    end = time.time() + seconds
    while time.time() < end and not stopping:
        at = time.time() * 1000
        width, height = window.get_width(), window.get_height()
        shown_before = viewable()
        pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, width, height) if width > 1 and height > 1 else None
        if pixbuf is None:
            time.sleep(0.005)
            continue
        frame = measure(pixbuf)
        frame["at"] = round(at)
        # On the screen for the whole read, or it may be a frame nobody saw.
        frame["viewable"] = shown_before and viewable()
        if frame["viewable"]:
            last_shown = (pixbuf, frame["at"])
            key = (tuple(frame["mean"]), round(frame["light"], 4))
            if save_dir and saved < SAVED_FRAMES and key != last_key:
                frame["saved"] = os.path.join(save_dir, f"{frame['at']}.png")
                pixbuf.savev(frame["saved"], "png", [], [])
                saved += 1
            last_key = key
        print(json.dumps(frame), flush=True)
    if save_dir and last_shown:
        path = os.path.join(save_dir, "last.png")
        last_shown[0].savev(path, "png", [], [])
        print(json.dumps({"last": path, "at": last_shown[1]}), flush=True)


if __name__ == "__main__":
    main()
