#!/usr/bin/python3
"""Prints, as one JSON list, the title and push-button labels of every dialog on the desktop
whose title matches the regular expression given, as a screen reader reads them (AT-SPI)."""
import json
import re
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

WINDOW_ROLES = (Atspi.Role.DIALOG, Atspi.Role.FRAME, Atspi.Role.WINDOW)


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def button_labels(node, found):
    for child in children(node):
        if child.get_role() == Atspi.Role.PUSH_BUTTON:
            found.append(child.get_name())
        button_labels(child, found)
    return found


def main():
    pattern = re.compile(sys.argv[1])
    dialogs = []
    for app in children(Atspi.get_desktop(0)):
        try:
            windows = list(children(app))
        except gi.repository.GLib.Error:
            continue  # an application that went away meanwhile
        for window in windows:
            title = window.get_name() or ""
            if window.get_role() in WINDOW_ROLES and pattern.search(title):
                dialogs.append({"title": title, "buttons": button_labels(window, [])})
    print(json.dumps(dialogs, ensure_ascii=False))


if __name__ == "__main__":
    main()
