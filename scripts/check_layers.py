#!/usr/bin/env python3
"""The folders of the product depend one way: no folder uses a folder that
uses it back, however long the way round. A folder uses another when one of
its C or C++ files includes a file of the other ("objectstore/list.h" from
the tree's root).

    scripts/check_layers.py     the tree's files (tracked and new, not
                                ignored); lists every circle of folders
                                with an include that makes each of its steps
                                and fails if there is one

Two kinds of folder are held to it: each folder at the top with all it
holds (the platform layer, the object store, the report engine), and each
library's folder inside them: a folder with source files (.c, .cpp) of its
own, where a folder that holds headers only belongs to the nearest folder
above it that has sources. Tests, test support, fuzz targets, tools and benchmarks see the whole
tree and are left out (a folder named tests, testing, fuzz, tools or bench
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
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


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

    def folder(self, path: str, top: bool = False) -> str:
        """The library folder a file belongs to, or with `top` its folder at
        the top."""
        d = os.path.dirname(path)
        if top:
            return d.split("/")[0]
        while "/" in d and d not in self.with_sources:
            d = os.path.dirname(d)
        return d

    def uses(self, top: bool = False) -> dict[tuple[str, str], str]:
        """(user, used) -> the first include that makes the use."""
        found: dict[tuple[str, str], str] = {}
        for f in self.files:
            if not product_file(f):
                continue
            try:
                with open(os.path.join(self.root, f), encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
            except FileNotFoundError:
                continue
            user = self.folder(f, top)
            for m in INCLUDE.finditer(text):
                inc = m.group(1)
                if inc not in self.known or not product_file(inc):
                    continue
                used = self.folder(inc, top)
                if used != user:
                    line = text.count("\n", 0, m.start()) + 1
                    found.setdefault((user, used), f"{f}:{line}: #include \"{inc}\"")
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
