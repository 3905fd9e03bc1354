#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The far-write check on small trees of its own: each planted write from outside a
record's folder is found and fails the check; reads, the owner's writes and the program's
top pass. Usage: far_writes_test.py PATH_TO_far_writes.py"""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

STATE_H = """#pragma once
struct table_state { int gmov = 0; int list[4] = {}; };
extern table_state gtable;  // the record
"""

# (what the browser's file holds, whether the check must fail)
CASES = [
    ("void f() { int x = gtable.gmov; (void)x; }", False),                     # a read
    ("bool f() { return gtable.gmov == 0; }", False),                         # a comparison
    ('void f() { const int& r = gtable.gmov; (void)r; }', False),             # a const reference
    ("void f() { gtable.gmov = 0; }", True),                                  # an assignment
    ("void f() { gtable.gmov += 2; }", True),                                 # a compound assignment
    ("void f() { gtable.list[1]++; }", True),                                 # ++ through an index
    ("void f() { --gtable.gmov; }", True),                                    # -- before
    ("void f() { int& r = gtable.gmov; r = 1; }", True),                      # a reference to write through
    ("void f() { int* p = &gtable.gmov; *p = 1; }", True),                    # a pointer to write through
    ("void f(int* a) { std::copy(a, a + 4, gtable.list); }", True),           # a copy into it
    ('void f() { /* gtable.gmov = 0; */ const char* s = "gtable.gmov = 0"; }', False),   # comment, text
]


def run(tree):
    return subprocess.run([sys.executable, CHECK, os.path.join(tree, "src")], capture_output=True, text=True)


def make_tree(root, browser_code):
    for folder in ("table", "browser", "app"):
        os.makedirs(os.path.join(root, "src", folder))
    with open(os.path.join(root, "src", "table", "state.h"), "w") as f:
        f.write(STATE_H)
    with open(os.path.join(root, "src", "table", "table.cpp"), "w") as f:
        f.write("void put_down() { gtable.gmov = 0; gtable.list[2] = 1; }\n")    # the owner writes
    with open(os.path.join(root, "src", "app", "loop.cpp"), "w") as f:
        f.write("void reset_all() { gtable = {}; gtable.gmov = 3; }\n")           # the top fills it
    with open(os.path.join(root, "src", "browser", "choose.cpp"), "w") as f:
        f.write("// browser\n" + browser_code + "\n")


failures = 0
for code, must_fail in CASES:
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, code)
        r = run(root)
        failed = r.returncode == 1 and "src/browser/choose.cpp:2: gtable.gmov" in r.stdout or \
            r.returncode == 1 and "src/browser/choose.cpp:2: gtable.list" in r.stdout
        ok = (failed if must_fail else r.returncode == 0 and r.stdout == "")
        if not ok:
            failures += 1
            print(f"FAIL: {code!r}: expected {'a far write' if must_fail else 'none'}, "
                  f"got rc={r.returncode} {r.stdout.strip()!r}")

# The game's own tree has none.
src = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src")
r = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
if r.returncode != 0:
    failures += 1
    print("FAIL: the game's own sources write records from afar:\n" + r.stdout)

print(f"{len(CASES) + 1 - failures} of {len(CASES) + 1} passed")
sys.exit(1 if failures else 0)
