#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lists the writes to a state record's fields from outside the record's own folder.

Every record of the game (`extern NAME_state gNAME;` in a folder's state.h) is written only
by the code of that folder, and by the program's top (src/app: start-up, the full reset,
the loop), which fills records directly. Everyone else calls the folder's verbs. A write is
an assignment or compound assignment, ++ or --, a mutating call on a field (clear,
push_back, ...), a field inside a call of std::swap, std::copy, std::fill, memcpy and the
like, or a non-const reference or pointer taken to a field (through which it could be
written). A field handed to a function that takes it by non-const reference is not seen:
such helpers stay inside the record's folder.

Usage: far_writes.py [SRC_DIR]   (default: the src folder beside this script's folder)
Prints one line per far write, FILE:LINE: RECORD.FIELD written from FOLDER, and exits 1
when there is any, 0 when there is none.
"""
import os
import re
import sys

ASSIGN_OPS = ("<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "=")
MUTATORS = {"clear", "push_back", "emplace_back", "pop_back", "assign", "resize", "erase",
            "insert", "emplace", "swap", "append", "reserve", "shrink_to_fit", "fill"}
FREE_FOLDERS = {"app"}


def strip_code(text):
    """The text with comments, string and character literals blanked (lines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' and text.startswith('R"', i - 1) and (i < 2 or not text[i - 2].isalnum()):
            m = re.match(r'"([^(\s]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else " " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def records(src):
    """{record global: owning folder} from every folder's state.h."""
    found = {}
    for folder in sorted(os.listdir(src)):
        header = os.path.join(src, folder, "state.h")
        if os.path.isfile(header):
            with open(header, encoding="utf-8") as f:
                for m in re.finditer(r"^\s*extern\s+\w+\s+(g\w+)\s*;", strip_code(f.read()), re.M):
                    found[m.group(1)] = folder
    return found


def skip_brackets(code, i):
    """The index after the bracket group that opens at code[i]."""
    depth = 0
    while i < len(code):
        if code[i] in "[(":
            depth += 1
        elif code[i] in "])":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def write_kind(code, start, end):
    """Why the field access code[start:end] (a whole chain) is a write, or None."""
    after = code[end:].lstrip()
    before = code[:start].rstrip()
    if after.startswith(("++", "--")) or before.endswith(("++", "--")):
        return "++/--"
    for op in ASSIGN_OPS:
        if after.startswith(op) and not (op == "=" and after.startswith("==")):
            return "assigned"
    if re.search(r"\b(std::(swap|copy|copy_n|copy_backward|fill|fill_n|move|iota)|memcpy|memmove|memset)\s*\([^;]*$", before):
        return "given to a function that writes through it"
    if before.endswith("&") and not before.endswith("&&"):
        if not re.search(r"\bconst\b[^;{}=]*=\s*&$|\bconst\s*\w+\s*\*[^;{}]*\{[^;{}]*&$", before[-120:]):
            return "address taken"
    m = re.search(r"(\bconst\s+)?[\w:<>]+\s*&\s*\w+\s*=\s*$", before)
    if m and not m.group(1) and not re.search(r"\bconst\b", before[m.start() - 6:m.start()] if m.start() >= 6 else ""):
        return "bound to a reference"
    return None


def far_writes(src):
    recs = records(src)
    if not recs:
        return [], recs
    pattern = re.compile(r"(?<![\w.>])(" + "|".join(map(re.escape, recs)) + r")\s*\.")
    found = []
    for root, _, files in os.walk(src):
        rel = os.path.relpath(root, src)
        folder = rel.split(os.sep)[0]
        if folder in FREE_FOLDERS:
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                code = strip_code(f.read())
            for m in pattern.finditer(code):
                rec = m.group(1)
                if recs[rec] == folder:
                    continue
                # the whole chain: .field, [index], ->field, and a call at its end
                i, last_name, fields = m.end(), None, []
                while True:
                    fm = re.match(r"\s*(\w+)", code[i:])
                    if not fm:
                        break
                    last_name = fm.group(1)
                    fields.append(last_name)
                    i += fm.end()
                    while True:
                        k = len(code[i:]) - len(code[i:].lstrip())
                        if code[i + k:i + k + 1] == "[":
                            i = skip_brackets(code, i + k)
                        else:
                            break
                    nxt = code[i:].lstrip()
                    if nxt.startswith("->") or (nxt.startswith(".") and not nxt.startswith("..")):
                        i += len(code[i:]) - len(nxt) + (2 if nxt.startswith("->") else 1)
                        continue
                    break
                call = code[i:].lstrip().startswith("(")
                if call:
                    kind = "changed by " + last_name + "()" if last_name in MUTATORS else None
                else:
                    kind = write_kind(code, m.start(), i)
                if kind:
                    line = code.count("\n", 0, m.start()) + 1
                    shown = os.path.relpath(path, os.path.dirname(src))
                    found.append(f"{shown}:{line}: {rec}.{'.'.join(fields[:1])} {kind} from {folder}/ "
                                 f"(the record belongs to {recs[rec]}/)")
    return found, recs


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src = os.path.normpath(src)
    found, recs = far_writes(src)
    if not recs:
        print(f"far_writes: no state records found under {src}", file=sys.stderr)
        return 2
    for line in found:
        print(line)
    if found:
        print(f"far_writes: {len(found)} write(s) to a record from outside its folder; "
              "call the owning folder's verb instead", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
