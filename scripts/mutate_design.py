#!/usr/bin/env python3
"""Mutation check of the design numbers.

Changes, one at a time, every numeric constant, every comparison and every
sign in the sources of the design libraries and the plate model (calc/frame,
calc/etag, calc/tr029, calc/plate, calc/platecalc), rebuilds what the change
touches, runs the tests of those libraries and lists the changes that no test
notices. Every change that alters a design result needs a test; a change that
is shown not to alter any result is listed, with the reason, in
scripts/mutate_design_equivalent.txt.

    scripts/mutate_design.py [-j 2] [--files REGEX ...] [--list] [--survivors]

The changes:
  - a number: an integer n becomes n + 1 (0 becomes 1), a floating-point
    number x becomes 1.1 x (0.0 becomes 1.0);
  - a comparison: < and <=, > and >= swap; == and != swap;
  - a sign: a unary minus is dropped; a binary + and -, += and -= swap.
Left alone: comments, strings and characters, preprocessor lines (#include),
the angle brackets of templates, the text of a thrown message (the throw
statement), a + or - next to a string (message text), ++ and --, and the
files of result ids (calc/frame/result_ids.h, calc/tr029/tr029_ids.h: the
slots of the parameter list, not design numbers).

How it runs: each worker (-j, default 2) has a copy of the sources and a
build folder of its own under build-mutate/ (configured once, core folders
only, -O0 -g0 with the standard library's checked element access, with the
compiler cache of scripts/deps.sh: the untouched files come from the cache, a
mutant is compiled without being stored). For a
change it builds and runs the tests in stages, the fastest first, and stops at
the first failing test: the library's own tests, then the tests of the
libraries built on it, then the integration tests (the list tests of each
library, the sample catalogue's designs and the backend). A test that crashes
or runs ten times longer than without the change also counts as noticing it.
A change that does not compile is counted apart.

The results go to build-mutate/results.json and build-mutate/report.txt; the
report ends with the figures (changes made, noticed, equivalent, left) and the
changes left, each with its id, place and a line to add to the list of
equivalent changes. --survivors runs only the changes that the last run left
(not noticed, equivalent ones included; --skip-listed leaves out the
equivalent ones that the last run did not notice); --list prints the changes without
running them; --report prints the figures of the results kept so far. Run
by hand: a whole run takes hours.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import hashlib
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The sources under test, relative to the root.
SOURCE_DIRS = ["calc/plate", "calc/platecalc", "calc/frame", "calc/etag", "calc/tr029"]
EXCLUDED_FILES = {
    "calc/frame/result_ids.h": "ids of the parameter list's slots, not design numbers",
    "calc/tr029/tr029_ids.h": "ids of the parameter list's slots, not design numbers",
}

EQUIVALENT_FILE = os.path.join(ROOT, "scripts", "mutate_design_equivalent.txt")

# Test executables, relative to a build folder.
TESTS = {
    "calc_plate_tests": "calc/plate/calc_plate_tests",
    "platecalc_tests": "calc/platecalc/platecalc_tests",
    "calc_frame_tests": "calc/frame/calc_frame_tests",
    "calc_etag_tests": "calc/etag/tests/calc_etag_tests",
    "calc_tr029_tests": "calc/tr029/tests/calc_tr029_tests",
    "integration_tests": "tests/integration/integration_tests",
}

# The stages of each folder: the targets a change there needs rebuilt, in the
# order they are built and run (the fastest, closest tests first).
STAGES = {
    "calc/plate": [["calc_plate_tests"], ["platecalc_tests"], ["calc_frame_tests"],
                   ["calc_etag_tests", "calc_tr029_tests"], ["integration_tests"]],
    "calc/platecalc": [["platecalc_tests"], ["calc_etag_tests"], ["integration_tests"]],
    "calc/frame": [["calc_frame_tests"], ["calc_etag_tests", "calc_tr029_tests"], ["integration_tests"]],
    "calc/etag": [["calc_etag_tests"], ["integration_tests"]],
    "calc/tr029": [["calc_tr029_tests"], ["integration_tests"]],
}
ALL_TARGETS = list(TESTS)

# The build of the mutants: unoptimised, without debug information, and with
# the standard library's checked element access, so that a changed index or
# loop bound that reads past a std::array or std::vector stops the test
# instead of reading whatever lies behind it.
BUILD_FLAGS = "-O0 -g0 -D_GLIBCXX_ASSERTIONS"

# --------------------------------------------------------------------------------------------------
# A small C++ lexer: enough to tell numbers, operators and names from comments,
# strings, characters and preprocessor lines.

TOKEN_RE = re.compile(
    r"""
    (?P<ws>(?:[ \t\r\n]|\\\n)+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>(?:0[xX][0-9a-fA-F']+|(?:\d[\d']*\.?[\d']*|\.\d[\d']*)(?:[eE][+-]?\d+)?)[uUlLfF]*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<punct><=>|<<=|>>=|->\*|\.\.\.|::|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||[-+*/%&|^!=<>]=|[-+*/%&|^~!=<>?:;,.(){}\[\]#])
    """,
    re.VERBOSE | re.DOTALL,
)


@dataclass
class Token:
    kind: str
    text: str
    start: int
    end: int
    line: int
    pp: bool = False  # part of a preprocessor line


def tokenize(src: str) -> list[Token]:
    tokens: list[Token] = []
    pos = 0
    line = 1
    at_line_start = True
    in_pp = False
    while pos < len(src):
        m = TOKEN_RE.match(src, pos)
        if not m:
            raise ValueError(f"cannot read the source at line {line}: {src[pos:pos + 40]!r}")
        kind = m.lastgroup if m.lastgroup != "delim" else "string"
        if m.group("string") is not None:
            kind = "string"
        text = m.group(0)
        if kind == "punct" and text == "#" and at_line_start:
            in_pp = True
        tok = Token(kind, text, m.start(), m.end(), line, in_pp)
        if kind not in ("ws", "comment"):
            tokens.append(tok)
            at_line_start = False
        newlines = text.count("\n")
        if newlines:
            line += newlines
            # A preprocessor line ends at a newline that is not escaped.
            if in_pp and not re.search(r"\\\s*\n[^\n]*$", text[: text.rfind("\n") + 1]):
                in_pp = False
            at_line_start = True
        pos = m.end()
    return tokens


TEMPLATE_NAMES = {
    "static_cast", "dynamic_cast", "reinterpret_cast", "const_cast", "template", "array", "vector", "pair",
    "optional", "numeric_limits", "unique_ptr", "shared_ptr", "span", "initializer_list", "function", "tuple",
    "min", "max", "clamp", "make_unique", "make_shared", "FiniteValue", "is_same_v", "map", "set",
    "unordered_map", "basic_string", "string_view", "variant", "get", "enable_if_t", "conditional_t",
}
TYPE_TOKENS = {"::", ".", ",", "*", "&", "const", "unsigned", "signed", "long", "short", "int", "double", "float",
               "char", "bool", "size_t", "auto", "typename", "class", "struct", "char16_t", "char32_t"}


def template_brackets(tokens: list[Token]) -> set[int]:
    """Indexes of the < and > (and >>) tokens that bracket template arguments."""
    marked: set[int] = set()
    for i, t in enumerate(tokens):
        if t.text != "<" or i == 0:
            continue
        prev = tokens[i - 1]
        if prev.kind != "ident":
            continue
        # Scan to the matching closing bracket over type-like tokens only.
        depth = 1
        j = i + 1
        closing: list[int] = []
        ok = False
        while j < len(tokens):
            u = tokens[j]
            if u.text == "<":
                depth += 1
                closing.append(-j)  # opening marker
            elif u.text in (">", ">>"):
                close = 1 if u.text == ">" else 2
                depth -= close
                closing.append(j)
                if depth <= 0:
                    ok = depth == 0 or (depth == -1 and u.text == ">>")
                    break
            elif u.kind in ("ident", "number") or u.text in TYPE_TOKENS or u.text in ("(", ")", "[", "]", "{", "}"):
                if u.text in ("{", "}") and prev.text not in TEMPLATE_NAMES:
                    break
            else:
                break
            j += 1
        if ok and (prev.text in TEMPLATE_NAMES or j == i + 1 or _looks_like_type_args(tokens, i, j)):
            marked.add(i)
            for c in closing:
                marked.add(abs(c))
    return marked


def _looks_like_type_args(tokens: list[Token], i: int, j: int) -> bool:
    """A name followed by <...> and then ( { :: or a name is a template use."""
    after = tokens[j + 1] if j + 1 < len(tokens) else None
    return after is not None and (after.text in ("(", "{", "::", ">", ")", ",") or after.kind == "ident")


def throw_spans(tokens: list[Token]) -> set[int]:
    """Indexes of the tokens of throw statements (their message text)."""
    inside: set[int] = set()
    for i, t in enumerate(tokens):
        if t.text != "throw":
            continue
        depth = 0
        j = i
        while j < len(tokens):
            u = tokens[j]
            if u.text in ("(", "[", "{"):
                depth += 1
            elif u.text in (")", "]", "}"):
                depth -= 1
                if depth < 0:
                    break
            elif u.text == ";" and depth == 0:
                break
            inside.add(j)
            j += 1
    return inside


BINARY_LEFT_KEYWORDS = {"return", "case", "throw", "else", "do", "co_return", "co_yield", "sizeof"}


@dataclass
class Mutant:
    path: str
    line: int
    col: int
    start: int
    end: int
    orig: str
    repl: str
    kind: str  # number, comparison, sign
    line_text: str
    nth: int = 0
    id: str = ""

    def describe(self) -> str:
        shown = self.repl if self.repl else "(dropped)"
        return f"{self.path}:{self.line} {self.orig} -> {shown}"

    def change_text(self) -> str:
        return f"{self.orig} -> {self.repl if self.repl else '(dropped)'}"


def format_float(x: float) -> str:
    text = repr(x)
    if "e" not in text and "." not in text and "inf" not in text:
        text += ".0"
    return text


def mutate_number(text: str) -> str | None:
    body = text.replace("'", "")
    m = re.fullmatch(r"(0[xX][0-9a-fA-F]+|[\d.]+(?:[eE][+-]?\d+)?)([uUlLfF]*)", body)
    if not m:
        return None
    digits, suffix = m.group(1), m.group(2)
    if digits.lower().startswith("0x"):
        return hex(int(digits, 16) + 1) + suffix
    is_float = ("." in digits or "e" in digits.lower()) and not digits.lower().startswith("0x")
    if "f" in suffix.lower() and not digits.lower().startswith("0x"):
        is_float = True
    if not is_float:
        return str(int(digits) + 1) + suffix
    value = float(digits)
    new = 1.0 if value == 0 else value * 1.1
    return format_float(new) + suffix


COMPARISON_SWAP = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
SIGN_SWAP = {"+": "-", "-": "+", "+=": "-=", "-=": "+="}


def mutants_of(path: str, src: str) -> list[Mutant]:
    tokens = tokenize(src)
    templates = template_brackets(tokens)
    throws = throw_spans(tokens)
    lines = src.split("\n")
    found: list[Mutant] = []

    def add(t: Token, repl: str, kind: str) -> None:
        col = t.start - (src.rfind("\n", 0, t.start) + 1)
        found.append(Mutant(path, t.line, col, t.start, t.end, t.text, repl, kind, lines[t.line - 1].strip()))

    for i, t in enumerate(tokens):
        if t.pp or i in throws:
            continue
        prev = tokens[i - 1] if i > 0 else None
        nxt = tokens[i + 1] if i + 1 < len(tokens) else None
        if t.kind == "number":
            repl = mutate_number(t.text)
            if repl is not None and repl != t.text:
                add(t, repl, "number")
        elif t.kind == "punct":
            if t.text in COMPARISON_SWAP:
                if i in templates:
                    continue
                if prev is not None and prev.text == "operator":
                    continue
                add(t, COMPARISON_SWAP[t.text], "comparison")
            elif t.text in SIGN_SWAP:
                if prev is not None and prev.text == "operator":
                    continue
                if (prev is not None and prev.kind == "string") or (nxt is not None and nxt.kind == "string"):
                    continue  # text of a message
                binary = prev is not None and (
                    (prev.kind in ("ident", "number") and prev.text not in BINARY_LEFT_KEYWORDS)
                    or prev.text in (")", "]")
                    or (prev.text == ">" and (i - 1) in templates))
                if t.text in ("+=", "-="):
                    add(t, SIGN_SWAP[t.text], "sign")
                elif binary:
                    add(t, SIGN_SWAP[t.text], "sign")
                elif t.text == "-":
                    add(t, "", "sign")
    # Stable ids: the file, the line's text, the place among the same changes
    # of that line, and the change.
    seen: dict[tuple, int] = {}
    for m in found:
        key = (m.line_text, m.orig, m.repl)
        m.nth = seen.get(key, 0)
        seen[key] = m.nth + 1
        digest = hashlib.sha1(f"{m.path}\n{m.line_text}\n{m.nth}\n{m.orig}\n{m.repl}".encode()).hexdigest()
        m.id = digest[:10]
    return found


def source_files(filters: list[str]) -> list[str]:
    files = []
    for d in SOURCE_DIRS:
        full = os.path.join(ROOT, d)
        for name in sorted(os.listdir(full)):
            if not name.endswith((".cpp", ".h")):
                continue
            rel = f"{d}/{name}"
            if rel in EXCLUDED_FILES and not any(name in f for f in filters):
                continue  # only when a filter names it
            if filters and not any(re.search(f, rel) for f in filters):
                continue
            files.append(rel)
    return files


def stages_of(path: str) -> list[list[str]]:
    return STAGES[os.path.dirname(path)]


# --------------------------------------------------------------------------------------------------
# The list of equivalent changes: one line per change,
#   <id> <file>:<line> <from> -> <to> <reason>
# (the line number is for the reader; the id finds the change).


def read_equivalent(path: str) -> dict[str, str]:
    known: dict[str, str] = {}
    if not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split(None, 5)
            if len(parts) < 6 or parts[3] != "->" or not re.fullmatch(r"[0-9a-f]{10}", parts[0]):
                raise SystemExit(f"{path}:{n}: expected '<id> <file>:<line> <from> -> <to> <reason>'")
            known[parts[0]] = parts[5].strip()
            EQUIVALENT_PATHS[parts[0]] = parts[1].rsplit(":", 1)[0]
    return known


# The file of each listed change, so that a run over some files reports only
# their stale entries.
EQUIVALENT_PATHS: dict[str, str] = {}


# --------------------------------------------------------------------------------------------------
# Workers.


def run(cmd: list[str], cwd: str, env: dict, timeout: float | None = None) -> tuple[int, str, float]:
    t0 = time.monotonic()
    try:
        p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=timeout, text=True, errors="replace")
        return p.returncode, p.stdout, time.monotonic() - t0
    except subprocess.TimeoutExpired as e:
        out = e.stdout if isinstance(e.stdout, str) else (e.stdout or b"").decode(errors="replace")
        return -999, out, time.monotonic() - t0


def tracked_files() -> list[str]:
    out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z"], cwd=ROOT,
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    return [f for f in out.split("\0") if f and os.path.isfile(os.path.join(ROOT, f))]


def sync_tree(dest: str, files: list[str]) -> int:
    """Copies the files whose content differs; returns how many it copied."""
    copied = 0
    for rel in files:
        src = os.path.join(ROOT, rel)
        dst = os.path.join(dest, rel)
        with open(src, "rb") as f:
            data = f.read()
        try:
            with open(dst, "rb") as f:
                if f.read() == data:
                    continue
        except FileNotFoundError:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)
        shutil.copymode(src, dst)
        copied += 1
    return copied


def ccache_env(src_dir: str) -> dict:
    """The environment of scripts/deps.sh's velta_setup_ccache for src_dir."""
    out = subprocess.run(["bash", "-c", "source scripts/deps.sh && velta_setup_ccache && env -0"], cwd=src_dir,
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    env = {}
    for entry in out.split("\0"):
        if "=" in entry:
            k, v = entry.split("=", 1)
            env[k] = v
    return env


@dataclass
class Outcome:
    status: str  # killed, survived, timeout, compile-error
    by: str = ""
    seconds: float = 0.0


@dataclass
class Worker:
    index: int
    workdir: str
    build_jobs: int
    src: str = ""
    build: str = ""
    env: dict = field(default_factory=dict)
    baseline: dict = field(default_factory=dict)

    def __post_init__(self) -> None:
        self.src = os.path.join(self.workdir, f"w{self.index}", "src")
        self.build = os.path.join(self.workdir, f"w{self.index}", "build")

    def log(self, text: str) -> None:
        print(f"[w{self.index}] {text}", flush=True)

    def prepare(self, files: list[str]) -> None:
        os.makedirs(self.src, exist_ok=True)
        copied = sync_tree(self.src, files)
        self.log(f"{copied} files brought up to date in {self.src}")
        self.env = ccache_env(self.src)
        # Configured once; running it again changes nothing unless the flags
        # below changed.
        cmd = ["cmake", "-S", self.src, "-B", self.build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
               f"-DCMAKE_CXX_FLAGS_DEBUG={BUILD_FLAGS}", f"-DCMAKE_C_FLAGS_DEBUG={BUILD_FLAGS}",
               "-DVELTA_CORE_ONLY=ON", "-DVELTA_BUILD_BENCH=OFF"]
        rc, out, _ = run(cmd, self.src, self.env)
        if rc != 0:
            raise SystemExit(f"configuring {self.build} failed:\n{out[-4000:]}")
        # The unchanged build fills the compiler cache for every later restore.
        rc, out, secs = run(["ninja", "-C", self.build, "-j2", *ALL_TARGETS], self.src, self.env)
        if rc != 0:
            raise SystemExit(f"building the unchanged sources in {self.build} failed:\n{out[-4000:]}")
        self.log(f"unchanged build ready ({secs:.0f} s)")
        for name, exe in TESTS.items():
            rc, out, secs = run(self.test_command(exe), self.build, self.env, timeout=600)
            if rc != 0:
                raise SystemExit(f"{name} fails without any change:\n{out[-4000:]}")
            self.baseline[name] = secs
        self.log("tests pass without changes (" +
                 ", ".join(f"{k} {v:.1f} s" for k, v in self.baseline.items()) + ")")

    def test_command(self, exe: str) -> list[str]:
        return [os.path.join(self.build, exe), "--gtest_brief=1", "--gtest_fail_fast"]

    def try_mutant(self, m: Mutant, original: str) -> Outcome:
        path = os.path.join(self.src, m.path)
        mutated = original[: m.start] + m.repl + original[m.end:]
        # The build reads the change from the copy; the compiler cache does not
        # keep what a mutant compiles (the restore compiles from the cache).
        env = dict(self.env, CCACHE_READONLY="1")
        t0 = time.monotonic()
        with open(path, "w", encoding="utf-8") as f:
            f.write(mutated)
        try:
            for stage in stages_of(m.path):
                rc, out, _ = run(["ninja", "-C", self.build, f"-j{self.build_jobs}", *stage], self.src, env)
                if rc != 0:
                    return Outcome("compile-error", out.strip().splitlines()[-1] if out.strip() else "",
                                   time.monotonic() - t0)
                for name in stage:
                    limit = max(30.0, 10 * self.baseline.get(name, 3.0))
                    rc, out, _ = run(self.test_command(TESTS[name]), self.build, env, timeout=limit)
                    if rc == -999:
                        return Outcome("timeout", name, time.monotonic() - t0)
                    if rc != 0:
                        return Outcome("killed", name + first_failure(out), time.monotonic() - t0)
            return Outcome("survived", "", time.monotonic() - t0)
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)


def first_failure(output: str) -> str:
    for line in output.splitlines():
        m = re.match(r"\[  FAILED  \] (\S+)", line)
        if m:
            return f" ({m.group(1)})"
    if "Segmentation fault" in output or "Aborted" in output:
        return " (crash)"
    return ""


# --------------------------------------------------------------------------------------------------


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("-j", "--jobs", type=int, default=2, help="mutants built and tested side by side (default 2)")
    ap.add_argument("--build-jobs", type=int, default=1, help="compile jobs of each worker (default 1)")
    ap.add_argument("--files", nargs="*", default=[], help="regular expressions of the source files to change")
    ap.add_argument("--list", action="store_true", help="print the changes and stop")
    ap.add_argument("--survivors", action="store_true", help="run only the changes the last run left")
    ap.add_argument("--report", action="store_true",
                    help="print the figures of the results kept so far for the selected files, without running")
    ap.add_argument("--skip-listed", action="store_true",
                    help="leave out the changes listed as equivalent that the last run did not notice")
    ap.add_argument("--ids", nargs="*", default=[], help="run only the changes with these ids")
    ap.add_argument("--workdir", default=os.path.join(ROOT, "build-mutate"))
    ap.add_argument("--equivalent", default=EQUIVALENT_FILE)
    args = ap.parse_args()

    files = source_files(args.files)
    originals = {}
    mutants: list[Mutant] = []
    for rel in files:
        with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
            originals[rel] = f.read()
        mutants.extend(mutants_of(rel, originals[rel]))
    equivalent = read_equivalent(args.equivalent)
    results_path = os.path.join(args.workdir, "results.json")
    previous = {}
    if os.path.exists(results_path):
        with open(results_path, encoding="utf-8") as f:
            previous = json.load(f).get("mutants", {})

    if args.list:
        for m in mutants:
            mark = "  (equivalent)" if m.id in equivalent else ""
            print(f"{m.id} {m.describe()} [{m.kind}]{mark}")
        by_kind = {}
        for m in mutants:
            by_kind[m.kind] = by_kind.get(m.kind, 0) + 1
        print(f"{len(mutants)} changes in {len(files)} files: " +
              ", ".join(f"{v} {k}" for k, v in sorted(by_kind.items())))
        return 0

    if args.report:
        print(summary(mutants, previous, equivalent, files), end="")
        return 0

    todo = mutants
    if args.survivors:
        todo = [m for m in mutants if previous.get(m.id, {}).get("status") in (None, "survived")]
    if args.skip_listed:
        todo = [m for m in todo if not (m.id in equivalent and previous.get(m.id, {}).get("status") == "survived")]
    if args.ids:
        todo = [m for m in todo if m.id in set(args.ids)]
    if not todo:
        print("nothing to run")
        return 0

    os.makedirs(args.workdir, exist_ok=True)
    tree = tracked_files()
    workers = [Worker(n, args.workdir, args.build_jobs) for n in range(max(1, args.jobs))]
    # One after the other: the first fills the compiler cache, the others
    # then find their objects there.
    for w in workers:
        w.prepare(tree)

    # Mutants of one file stay together, so that a worker seldom switches files.
    work: queue.Queue = queue.Queue()
    # Headers last: a change there rebuilds every file that includes them.
    for m in sorted(todo, key=lambda m: (m.path.endswith(".h"), m.path, m.start)):
        work.put(m)
    results: dict[str, dict] = dict(previous)
    lock = threading.Lock()
    done = [0]
    started = time.monotonic()

    def loop(w: Worker) -> None:
        while True:
            try:
                m = work.get_nowait()
            except queue.Empty:
                return
            o = w.try_mutant(m, originals[m.path])
            with lock:
                done[0] += 1
                results[m.id] = {"path": m.path, "line": m.line, "change": m.change_text(), "kind": m.kind,
                                 "status": o.status, "by": o.by, "line_text": m.line_text}
                elapsed = time.monotonic() - started
                left = elapsed / done[0] * (len(todo) - done[0])
                note = " (listed equivalent)" if m.id in equivalent and o.status == "survived" else ""
                print(f"[{done[0]}/{len(todo)} {elapsed / 60:.0f} min, ~{left / 60:.0f} min left] "
                      f"{m.id} {m.describe()}: {o.status} {o.by}{note} ({o.seconds:.0f} s)", flush=True)
                if done[0] % 20 == 0:
                    save(results_path, results)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(loop, workers))
    save(results_path, results)
    report = summary(mutants, results, equivalent, files)
    with open(os.path.join(args.workdir, "report.txt"), "w", encoding="utf-8") as f:
        f.write(report)
    print(report)
    return 0


def save(path: str, results: dict) -> None:
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump({"mutants": results}, f, indent=1, sort_keys=True)
    os.replace(tmp, path)


def summary(mutants: list[Mutant], results: dict, equivalent: dict, files: list[str]) -> str:
    lines = []
    current = {m.id: m for m in mutants}
    count = {"killed": 0, "timeout": 0, "compile-error": 0, "survived": 0, "not run": 0}
    left, equiv, wrongly_listed = [], [], []
    per_file: dict[str, list[int]] = {}
    for m in mutants:
        r = results.get(m.id)
        status = r["status"] if r else "not run"
        count[status] += 1
        pf = per_file.setdefault(m.path, [0, 0, 0, 0])  # made, noticed, equivalent, left
        if status != "compile-error" and status != "not run":
            pf[0] += 1
        if status in ("killed", "timeout"):
            pf[1] += 1
            if m.id in equivalent:
                wrongly_listed.append(m)
        elif status == "survived":
            if m.id in equivalent:
                pf[2] += 1
                equiv.append(m)
            else:
                pf[3] += 1
                left.append(m)
    stale = [i for i in equivalent if i not in current and EQUIVALENT_PATHS.get(i) in files]
    made = count["killed"] + count["timeout"] + count["survived"]
    lines.append(f"Files: {len(files)}; changes found: {len(mutants)}")
    lines.append(f"Changes made (compiled and tested): {made}")
    lines.append(f"  noticed by a test: {count['killed'] + count['timeout']} "
                 f"({count['timeout']} of them by a time-out)")
    lines.append(f"  not noticed, listed as equivalent: {len(equiv)}")
    lines.append(f"  not noticed, not listed (need a test or a reason): {len(left)}")
    lines.append(f"Changes that did not compile: {count['compile-error']}; not run: {count['not run']}")
    lines.append("")
    lines.append(f"{'file':40} {'made':>6} {'noticed':>8} {'equiv.':>7} {'left':>5}")
    for path, (mm, k, e, lft) in sorted(per_file.items()):
        lines.append(f"{path:40} {mm:6} {k:8} {e:7} {lft:5}")
    if wrongly_listed:
        lines.append("")
        lines.append("Listed as equivalent, but a test notices them (remove them from the list):")
        for m in wrongly_listed:
            lines.append(f"  {m.id} {m.describe()}")
    if stale:
        lines.append("")
        lines.append("Listed as equivalent, but no longer found in the sources: " + " ".join(stale))
    if left:
        lines.append("")
        lines.append("Changes no test notices (add a test, or list them with the reason):")
        for m in left:
            lines.append(f"{m.id} {m.path}:{m.line} {m.orig} -> {m.repl if m.repl else '(dropped)'}   | "
                         f"{m.line_text}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())
