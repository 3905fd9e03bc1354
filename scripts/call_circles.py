#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Circles of calls between the game's source files.

    scripts/call_circles.py [--check] [FOLDER]      (FOLDER: src by default)

A unit is a .cpp file with the header of the same name beside it (a header alone is a
unit of its own). Unit A calls unit B when a .cpp file of A uses a name, followed by
"(", that B alone defines as a function for others (not static, not in an unnamed
namespace, not qualified like vm::text). A circle is a group of units that reach each
other through such calls: A calls B calls ... calls A. The includes point down already;
this is the same rule for the calls, which no compiler checks. A name defined by two
units is no one's, so a helper that shares its name with a POSIX or standard function
(close, read) reads as a call to it from every file that calls the system's: give such
a helper a name of its own.

Prints every circle with the names that tie it; with --check the exit status is 1 when
there is one. The reader is scripts/platform_state.py's.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import platform_state  # noqa: E402


def units_of(folder):
    """{unit name: [files]}: foo.cpp and foo.h beside it are the unit foo."""
    units = {}
    for d, _, files in os.walk(folder):
        for f in sorted(files):
            if f.endswith((".cpp", ".h")):
                path = os.path.join(d, f)
                units.setdefault(os.path.splitext(os.path.relpath(path, folder))[0], []).append(path)
    return units


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    folder = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    owners, calls = {}, {}
    for name, files in units_of(folder).items():
        calls[name] = set()
        for path in files:
            u = platform_state.Unit(path)
            for fn in u.exported:
                owners.setdefault(fn, set()).add(name)
            if path.endswith(".cpp"):   # a header's declarations are no calls
                calls[name] |= u.calls
    uses = {a: {} for a in calls}
    for a, names in calls.items():
        for fn in sorted(names):
            own = owners.get(fn, set())
            if len(own) == 1 and a not in own:
                uses[a].setdefault(next(iter(own)), []).append(fn)
    circles = platform_state.circles_of({a: set(uses[a]) for a in uses})
    print(f"circles of calls between units: {len(circles)}")
    for group in circles:
        print("  " + ", ".join(group))
        for a in group:
            for b in group:
                if b in uses[a]:
                    print(f"    {a} -> {b}: {', '.join(uses[a][b])}")
    return 1 if check and circles else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
