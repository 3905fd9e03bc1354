#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The call-circle check on small trees of its own: calls running one way pass; two files
calling each other, a circle through three, and one closed by a header's inline function
fail; a header's declarations are no calls; a file's own helper named like another file's
function reads as a call to it, and passes once the other has a name of its own.
Usage: call_circles_test.py PATH_TO_call_circles.py"""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# (the tree's files, whether the check must fail)
CASES = [
    ({"a/one.cpp": "void one() { two(); }", "b/two.cpp": "void two() {}"}, False),
    ({"a/one.cpp": "void one() { two(); }", "b/two.cpp": "void two() { one(); }"}, True),
    ({"a/one.cpp": "void one() { two(); }", "b/two.cpp": "void two() { three(); }",
      "c/three.cpp": "void three() { one(); }"}, True),
    ({"a/one.h": "inline int helper() { return 1; }\nvoid one();", "a/one.cpp": "void one() { two(); }",
      "b/two.cpp": "void two() { helper(); }"}, True),
    ({"a/one.h": "void one();\nvoid two();", "a/one.cpp": "void one() { two(); }",
      "b/two.cpp": "void two() {}"}, False),
    ({"a/one.cpp": "static int mix(int x) { return x; }\nvoid one() { mix(1); }",
      "b/two.cpp": "int mix(int x) { one(); return x; }"}, True),
    ({"a/one.cpp": "namespace {\nint mix(int x) { return x; }\n}\nvoid one() { mix(1); }",
      "b/two.cpp": "int mix_paint(int x) { one(); return x; }"}, False),
    ({"a/one.cpp": "void one() { /* two(); */ const char* s = \"two()\"; (void)s; }",
      "b/two.cpp": "void two() { one(); }"}, False),
]


def main():
    failures = 0
    for files, must_fail in CASES:
        with tempfile.TemporaryDirectory() as root:
            for name, code in files.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(code + "\n")
            r = subprocess.run([sys.executable, CHECK, "--check", root], capture_output=True, text=True)
            if (r.returncode != 0) != must_fail:
                failures += 1
                print(f"FAIL: {sorted(files)} should {'fail' if must_fail else 'pass'}; got {r.returncode}\n{r.stdout}{r.stderr}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
