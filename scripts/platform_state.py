#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The platform layer's state and its calls, measured from its sources.

    scripts/platform_state.py [--check] [FOLDER]      (FOLDER: src/platform by default)

Prints two lists:
  * mutable variables of static storage that are not a state record: every variable
    defined at file level (in a namespace or not) or declared `static` inside a function,
    that is not const. A record is a variable of a type named `..._state` that its file
    resets by assigning a fresh one (`gname = name_state{}`): one definition, one reset.
  * pairs of files that call each other both ways: file A uses a function that file B
    defines (not `static`, not in an unnamed namespace) and B uses one that A defines;
    and, wider, every circle of such calls (A calls B calls C calls A).
With --check the exit status is 1 when any list is not empty.

A reader of C++ by hand, not a compiler: comments, strings and preprocessor lines are
dropped, braces are followed, and a declaration is split at its top-level commas. It is
made for this folder's own style; a new construct it reads wrongly shows in its list.
"""
import os
import re
import sys

WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def strip(text):
    """The code alone: comments, string and character literals and preprocessor lines
    become spaces, so positions and line numbers stay."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            while i < n and text[i] != "\n":   # a directive, with its continued lines
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
            continue
        if c == "R" and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
                i = end
                continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
            continue
        if c == "\n":
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        out.append(c)
        i += 1
    return "".join(out)


def split_top(s, sep=","):
    """s split at sep where no bracket of any kind is open."""
    parts, depth, cur = [], 0, []
    for ch in s:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    return parts


def matching(code, i):
    """The index just past the brace that closes the one at i."""
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return j + 1
    return len(code)


FUNCTION_HEAD = re.compile(r"\)\s*(const|override|noexcept|final|\s)*(->\s*[\w:<>,\s\*&]+)?$")
NOT_VARIABLES = ("typedef", "using", "template", "struct", "class", "enum", "union", "friend",
                 "extern", "static_assert", "namespace", "return")


def declarators(decl):
    """The names a variable declaration defines, and whether they can be written; None
    when decl declares no variable (a function, a type, an alias...)."""
    decl = " ".join(decl.split())
    words = decl.split(" ")
    if not decl or words[0] in NOT_VARIABLES or decl.startswith("[[") and "extern" in words:
        return None
    head = split_top(decl)[0]
    before_init = re.split(r"=|\{", head, maxsplit=1)[0]
    first_paren = before_init.find("(")
    if first_paren >= 0 and not re.match(r"\(\s*\*\s*\w+\s*\)", before_init[first_paren:]):
        return None                                # a function, not a pointer to one
    if "operator" in before_init:
        return None
    names = []
    for part in split_top(decl):
        target = re.split(r"=|\{", part, maxsplit=1)[0]
        target = re.sub(r"\[[^\]]*\]", "", target)
        fp = re.search(r"\(\s*\*\s*(\w+)\s*\)", target)
        found = [fp.group(1)] if fp else WORD.findall(target)
        if found:
            names.append(found[-1])
    type_words = WORD.findall(re.split(r"=|\{", head, maxsplit=1)[0])
    if not names or len(type_words) < 2 and not re.search(r"\(\s*\*", head):
        return None
    if "constexpr" in type_words:
        return names, False
    # const makes the variable constant unless a '*' follows it (a pointer to constant
    # things is itself a variable), or another const follows that '*'.
    base = re.sub(r"\[[^\]]*\]", "", re.split(r"=|\{", head, maxsplit=1)[0])
    last_const = max(base.rfind(" const"), base.rfind("const ") if base.startswith("const ") else -1)
    if last_const < 0:
        return names, True
    after = base[last_const + 5:]
    return names, ("*" in after and not re.search(r"\*\s*const\b", after))


class Unit:
    """One file: its mutable statics, the functions it defines for others, the names it calls."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="replace") as f:
            self.code = strip(f.read())
        self.statics = []        # (line, name, where)
        self.records = []        # (line, name, type)
        self.exported = set()    # functions others may call
        self.externs = set()     # names declared extern here (headers: the records)
        self.calls = set(re.findall(r"([A-Za-z_]\w*)\s*\(", self.code))
        self.walk(0, len(self.code), [])

    def line(self, i):
        return self.code.count("\n", 0, i) + 1

    def walk(self, start, end, spaces):
        """Reads the file-level declarations of code[start:end]; spaces holds, for each
        namespace around them, whether it is unnamed."""
        i, stmt_start = start, start
        while i < end:
            c = self.code[i]
            if c == ";":
                at = stmt_start + len(self.code[stmt_start:i]) - len(self.code[stmt_start:i].lstrip())
                self.declaration(self.code[stmt_start:i], at, spaces)
                stmt_start = i + 1
            elif c == "{":
                text = " ".join(self.code[stmt_start:i].split())
                close = matching(self.code, i)
                ns = re.match(r"(inline\s+)?namespace\b\s*([\w:]*)", text)
                if ns:
                    self.walk(i + 1, close - 1, spaces + [ns.group(2) == ""])
                    i = stmt_start = close
                    continue
                if text.startswith('extern "') or text == "extern":
                    self.walk(i + 1, close - 1, spaces)
                    i = stmt_start = close
                    continue
                if FUNCTION_HEAD.search(text) and "=" not in split_top(text)[0].split("(")[0]:
                    self.function(text, i, close, spaces)
                    i = stmt_start = close
                    continue
                i = close                         # a type's body or an initialiser: the
                continue                          # declaration goes on to its ';'
            i += 1

    def declaration(self, text, at, spaces):
        text = " ".join(text.split())
        if text.startswith("extern ") and not text.startswith('extern "'):
            for w in WORD.findall(text.split("=")[0])[-1:]:
                self.externs.add(w)
            return
        m = re.match(r"(?:struct|class)\s+\w+\s*(\{.*\})\s*(.*)", text)
        if m:
            text = m.group(2)                     # struct X {...} g; defines g
        found = declarators(text)
        if not found:
            return
        names, mutable = found
        type_m = re.match(r"((?:static|inline|thread_local|volatile)\s+)*([\w:]+)", text)
        type_name = type_m.group(2) if type_m else ""
        for name in names:
            if not mutable:
                continue
            if type_name.endswith("_state"):
                self.records.append((self.line(at), name, type_name))
            else:
                where = "file level" if not spaces else "namespace"
                self.statics.append((self.line(at), name, where))

    def function(self, head, body_start, body_end, spaces):
        name_m = re.search(r"([\w:~]+)\s*\([^()]*(\([^()]*\)[^()]*)*\)\s*(const|override|noexcept|final|\s)*(->.*)?$",
                           head)
        if name_m:
            name = name_m.group(1).split("::")[-1]
            words = head.split()
            if "static" not in words and not any(spaces) and "::" not in name_m.group(1):
                self.exported.add(name)
        body = self.code[body_start + 1:body_end - 1]
        for m in re.finditer(r"(?:^|[;{}])\s*static\s+([^;{}]*?)(?:;|=[^;]*;|\{)", body):
            decl = "static " + m.group(1)
            found = declarators(decl)
            if found and found[1]:
                for nm in found[0]:
                    self.statics.append((self.line(body_start + 1 + m.start(1)), nm, "function " + (
                        name_m.group(1) if name_m else "?")))


def circles_of(graph):
    """The strongly connected groups of more than one file (Tarjan's walk)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    folder = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src", "platform")
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith((".cpp", ".h")))
    units = [Unit(p) for p in files]

    loose = []
    for u in units:
        for line, name, where in u.statics:
            loose.append(f"{os.path.basename(u.path)}:{line}: {name} ({where})")
        for line, name, type_name in u.records:
            if not re.search(r"\b" + name + r"\s*=\s*" + type_name + r"\s*\{\s*\}", u.code):
                loose.append(f"{os.path.basename(u.path)}:{line}: {name} ({type_name}, never reset)")

    # Who uses which file's functions: a name defined by several files is no one's.
    owners = {}
    for u in units:
        for name in u.exported:
            owners.setdefault(name, set()).add(u.path)
    uses = {u.path: set() for u in units}
    for u in units:
        for name in u.calls:
            own = owners.get(name, set())
            if len(own) == 1 and u.path not in own:
                uses[u.path].add((next(iter(own)), name))
    both = []
    for a in sorted(uses):
        for b in sorted({t for t, _ in uses[a]}):
            if a < b and any(t == a for t, _ in uses.get(b, ())):
                ab = sorted(n for t, n in uses[a] if t == b)
                ba = sorted(n for t, n in uses[b] if t == a)
                both.append(f"{os.path.basename(a)} <-> {os.path.basename(b)}: "
                            f"{', '.join(ab)} / {', '.join(ba)}")

    circles = [" -> ".join(os.path.basename(f) for f in c) for c in circles_of(
        {a: {t for t, _ in uses[a]} for a in uses})]

    print(f"mutable statics outside a record: {len(loose)}")
    for s in loose:
        print("  " + s)
    records = [(os.path.basename(u.path), name) for u in units for _, name, _ in u.records]
    print(f"state records: {len(records)}: " + ", ".join(f"{n} ({f})" for f, n in records))
    print(f"files calling each other both ways: {len(both)}")
    for s in both:
        print("  " + s)
    print(f"circles of calls: {len(circles)}")
    for s in circles:
        print("  " + s)
    return 1 if check and (loose or both or circles) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
