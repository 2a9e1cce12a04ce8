#!/usr/bin/env python3
"""The folders of the product depend one way: no folder uses a folder that
uses it back, however long the way round. A folder uses another when one of
its C or C++ files includes a file of the other, however the include is
written: each is resolved as the compiler resolves it, a name in quotes
against the including file's folder first and then the tree's root (the
one include folder of the tree; a library's sealed include folder mirrors
it), a name in angle brackets against the root, both on the file system,
with every ".", "..", doubled "/" and any way out of the tree and back in.
The directives are read as the compiler reads them: lines joined where a
backslash ends them, comments taken out (also between "#" and the name),
"%:" (and "??=") for "#", "include_next" and "import" for "include", and a
name given by a macro defined in the tree as a quoted or bracketed path. A
macro not defined in the tree names a header from outside it (FreeType's
FT_FREETYPE_H). An include in a block the preprocessor leaves out (#if 0)
counts too: the check is never laxer than the compiler.

    scripts/check_layers.py     the tree's files (tracked and new, not
                                ignored); lists every circle of folders
                                with an include that makes each of its steps
                                and fails if there is one

Two kinds of folder are held to it: each folder at the top with all it
holds (the platform layer, the object store, the report engine), and each
library's folder inside them: a folder with source files (.c, .cpp) of its
own, where a folder that holds headers only belongs to the nearest folder
above it that has sources. Tests, test support, fuzz targets, tools and
benchmarks see the whole tree and are left out (a folder named tests, testing, fuzz, tools or bench
anywhere in the path, and the top folders tests, bench, scripts and cmake):
they use every layer and no layer uses them. An include that names no file
of the tree (a system header, a header the build makes) is no use of a
folder.
"""

from __future__ import annotations

import os
import re
import subprocess
import sys
from typing import Iterable

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SOURCE_SUFFIXES = (".c", ".cpp")
CODE_SUFFIXES = (".h", ".c", ".cpp")
# Folders whose files see the whole tree.
WHOLE_TREE_PARTS = frozenset({"tests", "testing", "fuzz", "tools", "bench"})
WHOLE_TREE_TOPS = frozenset({"tests", "bench", "scripts", "cmake"})
# What the compiler takes out before it reads a directive: lines joined by a
# backslash, comments; string and character literals (raw ones too) are
# read whole, so that nothing in them counts; a line's end is kept.
TOKENS = re.compile(
    r"""(?P<join>\\\n)
      | (?P<block>/\*.*?\*/)
      | (?P<line>//(?:[^\n\\]|\\.)*)
      | (?P<raw>R"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)")
      | (?P<text>"(?:[^"\\\n]|\\.)*")
      | (?P<char>'(?:[^'\\\n]|\\.)*')
      | (?P<end>\n)""", re.S | re.X)
SPACE = r"[ \t\f\v]"
DIRECTIVE = re.compile(
    rf'^{SPACE}*(?:#|%:){SPACE}*(?:include_next|include|import)\b{SPACE}*'
    rf'(?:"(?P<quoted>[^"\n]*)"|<(?P<bracketed>[^>\n]*)>|(?P<macro>[A-Za-z_]\w*))', re.M)
DEFINE = re.compile(
    rf'^{SPACE}*(?:#|%:){SPACE}*define{SPACE}+(?P<name>[A-Za-z_]\w*){SPACE}+'
    rf'(?:"(?P<quoted>[^"\n]*)"|<(?P<bracketed>[^>\n]*)>){SPACE}*$', re.M)


def directives_text(text: str) -> str:
    """The text as the compiler's directives see it: trigraphs read, lines
    joined, comments a space; each line stays on its line's number (the
    line ends taken out with a joined line or a comment follow it)."""
    text = text.replace("??=", "#").replace("??/", "\\")
    owed = 0  # line ends taken out, put back after the next one

    def token(m: re.Match) -> str:
        nonlocal owed
        kind = m.lastgroup
        if kind == "end":
            ends, owed = "\n" * (owed + 1), 0
            return ends
        if kind == "join":
            owed += 1
            return ""
        if kind == "block":
            owed += m.group().count("\n")
            return " "
        if kind == "line":
            owed += m.group().count("\n")
            return " "
        owed += m.group().count("\n")
        return m.group().replace("\n", " ")

    return TOKENS.sub(token, text)


def product_file(path: str) -> bool:
    parts = path.split("/")
    if len(parts) < 2 or parts[0] in WHOLE_TREE_TOPS:
        return False
    return not WHOLE_TREE_PARTS.intersection(parts[:-1])


class Layers:
    def __init__(self, root: str, files: Iterable[str]):
        self.root = root
        self.files = sorted(f for f in files if f.endswith(CODE_SUFFIXES))
        self.known = set(self.files)
        self.with_sources = {os.path.dirname(f) for f in self.files if f.endswith(SOURCE_SUFFIXES)}
        self.real_root = os.path.realpath(root)
        self._macros: dict[str, list[tuple[str, str]]] | None = None
        self._texts: dict[str, str | None] = {}

    def folder(self, path: str, top: bool = False) -> str:
        """The library folder a file belongs to, or with `top` its folder at
        the top."""
        d = os.path.dirname(path)
        if top:
            return d.split("/")[0]
        while "/" in d and d not in self.with_sources:
            d = os.path.dirname(d)
        return d

    def read(self, path: str) -> str | None:
        """The file's text as its directives are read (None when it is gone)."""
        if path not in self._texts:
            try:
                with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as fh:
                    self._texts[path] = directives_text(fh.read())
            except FileNotFoundError:
                self._texts[path] = None
        return self._texts[path]

    def macros(self) -> dict[str, list[tuple[str, str]]]:
        """The tree's macros that name a header: name -> (form, path)."""
        if self._macros is None:
            self._macros = {}
            for f in self.files:
                text = self.read(f)
                for m in DEFINE.finditer(text or ""):
                    form = "quoted" if m.group("quoted") is not None else "bracketed"
                    self._macros.setdefault(m.group("name"), []).append((form, m.group(form)))
        return self._macros

    def resolve(self, including: str, form: str, name: str) -> str | None:
        """The file of the tree the compiler finds for the include, as a path
        from the root; None for one outside the tree (or none at all)."""
        bases = [os.path.dirname(including), ""] if form == "quoted" else [""]
        for base in bases:
            if not name or os.path.isabs(name):
                return None
            candidate = os.path.join(self.real_root, base, name)
            if not os.path.isfile(candidate):
                continue
            found = os.path.relpath(os.path.realpath(candidate), self.real_root)
            if found == os.pardir or found.startswith(os.pardir + os.sep):
                return None
            return found.replace(os.sep, "/")
        return None

    def includes(self, path: str) -> list[tuple[int, str, str]]:
        """(line, the include as written, the tree's file it names) of each
        include of the file that names a file of the tree."""
        text = self.read(path)
        found = []
        for m in DIRECTIVE.finditer(text or ""):
            line = text.count("\n", 0, m.start()) + 1
            if m.group("macro") is not None:
                written = m.group("macro")
                named = self.macros().get(written, [])
            else:
                form = "quoted" if m.group("quoted") is not None else "bracketed"
                written = f'"{m.group(form)}"' if form == "quoted" else f"<{m.group(form)}>"
                named = [(form, m.group(form))]
            for form, name in named:
                inc = self.resolve(path, form, name)
                if inc is not None:
                    found.append((line, written if written.strip('"<>') == inc else f"{written} ({inc})", inc))
        return found

    def uses(self, top: bool = False) -> dict[tuple[str, str], str]:
        """(user, used) -> the first include that makes the use."""
        found: dict[tuple[str, str], str] = {}
        for f in self.files:
            if not product_file(f):
                continue
            user = self.folder(f, top)
            for line, written, inc in self.includes(f):
                if inc not in self.known or not product_file(inc):
                    continue
                used = self.folder(inc, top)
                if used != user:
                    found.setdefault((user, used), f"{f}:{line}: #include {written}")
        return found

    def circles(self, top: bool = False) -> list[list[str]]:
        """The folders that reach each other, each group once (Tarjan's
        strongly connected components, without recursion)."""
        graph: dict[str, list[str]] = {}
        for user, used in self.uses(top):
            graph.setdefault(user, []).append(used)
            graph.setdefault(used, [])
        for v in graph.values():
            v.sort()
        index: dict[str, int] = {}
        low: dict[str, int] = {}
        stack: list[str] = []
        on_stack: set[str] = set()
        groups: list[list[str]] = []
        for start in sorted(graph):
            if start in index:
                continue
            work = [(start, 0)]
            while work:
                v, i = work.pop()
                if i == 0:
                    index[v] = low[v] = len(index)
                    stack.append(v)
                    on_stack.add(v)
                if i < len(graph[v]):
                    work.append((v, i + 1))
                    w = graph[v][i]
                    if w not in index:
                        work.append((w, 0))
                    elif w in on_stack:
                        low[v] = min(low[v], index[w])
                    continue
                if low[v] == index[v]:
                    group = []
                    while True:
                        w = stack.pop()
                        on_stack.discard(w)
                        group.append(w)
                        if w == v:
                            break
                    if len(group) > 1:
                        groups.append(sorted(group))
                if work:
                    parent = work[-1][0]
                    low[parent] = min(low[parent], low[v])
        return sorted(groups)

    def report(self, out=sys.stderr) -> bool:
        found = [(top, group) for top in (True, False) for group in self.circles(top)]
        if not found:
            print(f"Layers: the folders of {len(self.files)} files depend one way.")
            return True
        print("These folders use each other (each step with an include that makes it):", file=out)
        for top, group in found:
            print("  " + ", ".join(g + "/" if top else g for g in group), file=out)
            members = set(group)
            for (user, used), where in sorted(self.uses(top).items()):
                if user in members and used in members:
                    print(f"    {user} -> {used}: {where}", file=out)
        return False


def tree_files() -> list[str]:
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return [p for p in out.split("\0") if p and os.path.isfile(os.path.join(ROOT, p))]


def main(argv: list[str]) -> int:
    if argv:
        print(__doc__, file=sys.stderr)
        return 2
    return 0 if Layers(ROOT, tree_files()).report() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
