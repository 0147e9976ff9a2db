#!/usr/bin/python3
"""Checks that the includes of src/ run down its floors only.

    base <- link <- devices <- history <- collect, monitor, viewing, prefs <- publish <- app, cli

A file may include its own folder and any floor below it, never one above. On the floor of collect,
monitor, viewing and prefs a core file includes only the folders before its own in that order (so that
the folders' includes form no circle), a window any of them. src/ui is the windows' layer: a window (a file named *_window, *_dialog or
*_form) may include ui/ from any folder, a core file never does, and ui/ includes only base/ and the
core rules it draws (UI_RULES). Prints every include that breaks this and exits 1; 0 when none does.
"""
import os
import re
import sys

# The folders of one floor stand in this order among themselves: a core file may include those before
# its own; a window may include any folder of its floor.
FLOORS = [["base"], ["link"], ["devices"], ["history"], ["collect", "monitor", "viewing", "prefs"],
          ["publish"], ["app", "cli"]]
FLOOR = {folder: n for n, folders in enumerate(FLOORS) for folder in folders}
ORDER = {folder: i for folders in FLOORS for i, folder in enumerate(folders)}
UI_RULES = {"monitor/chart_rules.h", "monitor/value_panel_layout.h", "viewing/zoom_range.h", "collect/progress.h"}
WINDOW = re.compile(r"_(window|dialog|form)\.(h|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([^"]+)"', re.M)


def faults(top):
    src = os.path.join(top, "src")
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                text = f.read()
            here = f"src/{folder}/{name}"
            # The desktop program's entry point is not core either: it makes the windows.
            window = folder == "ui" or WINDOW.search(name) is not None or here == "src/app/main.cpp"
            for target, rest in INCLUDE.findall(text):
                included = f"{target}/{rest}"
                if target == folder:
                    continue
                if folder == "ui":
                    if target != "base" and included not in UI_RULES:
                        yield f"{here}: ui includes {included}, neither base nor a rule it draws"
                    continue
                if target == "ui":
                    if not window:
                        yield f"{here}: a core file includes {included}"
                    continue
                if folder not in FLOOR or target not in FLOOR:
                    yield f"{here}: includes {included}, a folder of no floor"
                    continue
                if FLOOR[target] > FLOOR[folder]:
                    yield f"{here}: includes {included}, a higher floor"
                elif FLOOR[target] == FLOOR[folder] and not window and ORDER[target] > ORDER[folder]:
                    yield f"{here}: includes {included}, a folder after its own on its floor"


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = list(faults(top))
    for line in found:
        print(line)
    if found:
        print(f"check-layers: {len(found)} include(s) against the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
