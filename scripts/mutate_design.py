#!/usr/bin/env python3
"""Mutation check of the design numbers.

Changes, one at a time, every numeric constant, every comparison and every
sign in the sources of the design libraries and the plate model (calc/frame,
calc/etag, calc/tr029, calc/plate, calc/platecalc), rebuilds what the change
touches, runs the tests of those libraries and lists the changes that no test
notices. Every change that alters a design result needs a test; a change that
is shown not to alter any result is listed, with the reason, in
scripts/mutate_design_equivalent.txt.

Usage:
    scripts/mutate_design.py [-j 2] [--files REGEX ...]    run every change (hours)
    scripts/mutate_design.py --check                       the list against the sources (seconds, no build)
    scripts/mutate_design.py --changed                     run the changes whose function changed
    scripts/mutate_design.py --survivors [--skip-listed]   run what the last run left
    scripts/mutate_design.py --report                      the figures of the results kept so far
    scripts/mutate_design.py --rehash                      after rereading their reasons: the listed
                                                           changes a rerun found still unnoticed take
                                                           their function's new hash
    scripts/mutate_design.py --list                        the changes, each as a line of the list
    scripts/mutate_design.py --convert-old FILE            entries of the earlier list format
                                                           (<id> <file>:<line> <from> -> <to> <reason>)
                                                           as lines of the list
    scripts/mutate_design.py --fold-old FILE               the same, added to the list in place
--files narrows every mode to the files it matches, --ids to changes; -n with
a mode that runs prints what it would run.

After an edit of calc/: --check says which listed changes stand in a function
whose code changed since their reason was written (and which are no longer
found at all); --changed runs every change of the functions whose code
changed since a kept result or a listed reason (not those already run on the
present code; new functions: --survivors); read the reasons of the listed
ones again, then --rehash records the new hashes. A change is found by its
place, not its line number, so an edit elsewhere in the file (or a comment
anywhere) leaves the list valid.

Entries of the earlier format (an id, the file and line, the change, the
reason), written by the script of a tree from before the keyed list: their id
is made from the text of the change's line, so they convert on any tree where
that line stands as it stood when they were written (after the merge of the
branch that wrote them). --fold-old FILE converts every entry of FILE and adds
those not yet listed after the last entry of their file; an entry that finds
no change (its line changed since) or a second entry of one change stops it
before anything is written, and reasons that name a line number are pointed
out. Entries of a branch's old-format list:
    git diff BASE BRANCH -- scripts/mutate_design_equivalent.txt |
        grep -E '^[+][0-9a-f]{10} ' | cut -c2- > /tmp/entries.txt
    scripts/mutate_design.py --fold-old /tmp/entries.txt && scripts/mutate_design.py --check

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

Where a change stands: its file; its function, the declaration around it as
written (Class::Method, Struct::field, a constant by its name, an operator as
operator<; namespaces left out; a second declaration of the same name that
has changes in it gets ~2, a third ~3); its line, as the code reads without
comments and with each run of blanks as one blank; the change; and, when the
same change stands more than once on equal lines of one function, which of
them (#2, #3, counted from the top). The function's hash is the start of the
SHA-1 of its tokens (comments and layout left out), so it changes when the
function's code does. A change's id (for --ids and results.json) is made from
its place.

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

The results go to build-mutate/results.json (each with the hash of its
function at the time of the run: a result of a function that changed since is
out of date) and build-mutate/report.txt; the report ends with the figures
(changes made, noticed, equivalent, left) and the changes left, each as a
line to add to the list with its reason. --survivors runs the changes that
have no result of their function's present text or that the last run left
(not noticed, equivalent ones included; --skip-listed leaves out the listed
ones whose reason still stands). Run by hand: a whole run takes hours.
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


# --------------------------------------------------------------------------------------------------
# Scopes: the declaration each change stands in. A function's body, a field
# of a struct, a constant, an enumeration: named as written (Class::Method,
# Struct::field, kName; an operator as operator<), inside namespaces without
# their names. The hash of a scope's tokens (comments and layout left out)
# tells whether its text changed.

CLASS_KEYS = {"class", "struct", "union", "enum"}
PAREN_NAMES = {"decltype", "alignas", "noexcept", "__attribute__", "alignof", "sizeof"}


@dataclass
class Scope:
    name: str
    tokens: list[int] = field(default_factory=list)  # the tokens of its text
    digest: str = ""


class ScopeParser:
    def __init__(self, tokens: list[Token], templates: set[int]) -> None:
        self.t = tokens
        self.templates = templates
        self.match: dict[int, int] = {}
        stack: list[int] = []
        pairs = {")": "(", "]": "[", "}": "{"}
        for i, tok in enumerate(tokens):
            if tok.pp:
                continue
            if tok.text in ("(", "[", "{"):
                stack.append(i)
            elif tok.text in pairs:
                # An unbalanced close (from a preprocessor branch) ends nothing.
                if stack and tokens[stack[-1]].text == pairs[tok.text]:
                    j = stack.pop()
                    self.match[j] = i
                    self.match[i] = j
        self.owner = [-1] * len(tokens)
        self.scopes: list[Scope] = []
        self.level(0, len(tokens), "")
        for s in self.scopes:
            s.digest = hashlib.sha1(" ".join(tokens[k].text for k in s.tokens).encode()).hexdigest()[:8]

    def close_of(self, i: int) -> int:
        return self.match.get(i, len(self.t) - 1)

    def add(self, name: str, indexes) -> None:
        # A preprocessor line inside a declaration is part of its text.
        s = Scope(name)
        for k in indexes:
            s.tokens.append(k)
            self.owner[k] = len(self.scopes)
        self.scopes.append(s)

    def level(self, i: int, end: int, prefix: str) -> None:
        """The declarations of a namespace or class body, tokens [i, end)."""
        t = self.t
        while i < end:
            x = t[i].text
            if t[i].pp or x == ";":
                i += 1
                continue
            if x in ("public", "private", "protected") and i + 1 < end and t[i + 1].text == ":":
                i += 2
                continue
            if x == "namespace" or (x == "extern" and i + 2 < end and t[i + 1].kind == "string" and
                                    t[i + 2].text == "{"):
                j = i
                while j < end and t[j].text not in ("{", ";", "="):
                    j += 1
                if j < end and t[j].text == "{":
                    close = self.close_of(j)
                    self.level(j + 1, close, prefix)
                    i = close + 1
                    continue
            i = self.declaration(i, end, prefix)

    def skip_template_header(self, j: int) -> int:
        """The index after `template <...>` starting at j."""
        depth = 0
        k = j + 1
        while k < len(self.t):
            x = self.t[k].text
            if x in ("(", "[", "{"):
                k = self.close_of(k) + 1
                continue
            if x == "<":
                depth += 1
            elif x == ">":
                depth -= 1
            elif x == ">>":
                depth -= 2
            k += 1
            if depth <= 0:
                break
        return k

    def declaration(self, start: int, end: int, prefix: str) -> int:
        """One declaration from start; returns the index after it."""
        t = self.t
        j = start
        seen_paren = False
        in_init = False
        head_start = start
        commas: list[int] = []  # between declarators
        angles = 0
        assigned = False
        while j < end:
            tok = t[j]
            x = tok.text
            if tok.pp:
                j += 1
                continue
            if x == "template" and j + 1 < end and t[j + 1].text == "<":
                j = self.skip_template_header(j + 1)
                head_start = j
                continue
            if x == "[" or (x == "(" and j > start and t[j - 1].text in PAREN_NAMES):
                j = self.close_of(j) + 1
                continue
            if x == "(":
                seen_paren = True
                j = self.close_of(j) + 1
                continue
            if x == ":" and seen_paren:
                in_init = True
            # Angle brackets: before a declarator's `=` there is no
            # comparison, after it only the template brackets the lexer found.
            if x == "=" and not (j > start and t[j - 1].text == "operator"):
                assigned = True
            elif not assigned or j in self.templates:
                angles = max(0, angles + {"<": 1, ">": -1, ">>": -2}.get(x, 0))
            if x == "," and angles == 0 and not in_init:
                commas.append(j)
                assigned = False
            if x == ";":
                # Each declarator's name: `double a = 0, b = 0;` is a,b.
                bounds = [head_start] + [c + 1 for c in commas]
                ends = commas + [j]
                names = [self.name_of(b, e) for b, e in zip(bounds, ends)]
                self.add(prefix + ",".join(names), range(start, j + 1))
                return j + 1
            if x == "{":
                close = self.close_of(j)
                key = self.class_key(head_start, j)
                if key is not None:
                    name = self.class_name(key, j)
                    k = close + 1
                    while k < end and t[k].text != ";":
                        k = self.close_of(k) + 1 if t[k].text in ("(", "[", "{") else k + 1
                    if t[key].text == "enum":
                        self.add(prefix + name, range(start, min(k, end - 1) + 1))
                    else:
                        self.add(prefix + name, list(range(start, j + 1)) + list(range(close, min(k, end - 1) + 1)))
                        self.level(j + 1, close, prefix + name + "::")
                    return k + 1
                initializer = self.has_assignment(head_start, j) or not seen_paren
                member_init = in_init and (t[j - 1].kind == "ident" or t[j - 1].text == ">")
                if initializer or member_init:
                    j = close + 1
                    continue
                # A function's body.
                self.add(prefix + self.name_of(head_start, j), range(start, close + 1))
                return close + 1
            j += 1
        if start < end:
            self.add(prefix + self.name_of(head_start, end), range(start, end))
        return end

    def has_assignment(self, lo: int, hi: int) -> bool:
        for k in range(lo, hi):
            if self.t[k].text == "=" and not (k > lo and self.t[k - 1].text == "operator"):
                return True
        return False

    def class_key(self, lo: int, hi: int) -> int | None:
        """The index of class/struct/union/enum that opens a body at hi, if any."""
        for k in range(lo, hi):
            x = self.t[k].text
            if x in ("(", "="):
                return None
            if x in CLASS_KEYS:
                return k
        return None

    def class_name(self, key: int, brace: int) -> str:
        k = key + 1
        while k < brace:
            tok = self.t[k]
            if tok.text in ("class", "struct"):  # enum class
                k += 1
                continue
            if tok.text == "[":
                k = self.close_of(k) + 1
                continue
            if tok.kind == "ident" and tok.text not in ("alignas", "final"):
                return tok.text
            break
        return "(anonymous)"

    def name_of(self, lo: int, hi: int) -> str:
        """The declared name of the head [lo, hi)."""
        t = self.t
        k = lo
        stop = hi
        while k < hi:
            x = t[k].text
            if t[k].pp:
                k += 1
                continue
            if x == "operator":
                m = k + 1
                if m + 1 < hi and t[m].text == "(" and t[m + 1].text == ")":
                    m += 2
                while m < hi and t[m].text != "(":
                    m += 1
                return self.qualifier(k) + "operator" + "".join(t[q].text for q in range(k + 1, m))
            if x in ("(", "[") and k > lo and t[k - 1].text in PAREN_NAMES:
                k = self.close_of(k) + 1
                continue
            if x in ("=", "{", "(", "[", ";", ":"):
                stop = k
                break
            k += 1
        q = stop - 1
        while q >= lo and t[q].pp:
            q -= 1
        if q < lo or t[q].kind != "ident":
            return "(unnamed)"
        return self.qualifier(q) + t[q].text

    def qualifier(self, k: int) -> str:
        """The `A::B::` (and `~`) written before the name at k."""
        t = self.t
        parts: list[str] = []
        q = k - 1
        if q >= 0 and t[q].text == "~":
            parts.append("~")
            q -= 1
        while q >= 1 and t[q].text == "::":
            r = q - 1
            if t[r].text == ">":
                depth = 0
                while r >= 0:
                    if t[r].text == ">":
                        depth += 1
                    elif t[r].text == "<":
                        depth -= 1
                        if depth == 0:
                            break
                    r -= 1
                r -= 1
            if r < 0 or t[r].kind != "ident":
                break
            parts.insert(0, t[r].text + "::")
            q = r - 1
        return "".join(parts)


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
    line_text: str  # the source line as it stands (stripped)
    code_line: str = ""  # the line without comments, blanks folded
    scope: str = ""
    digest: str = ""  # the hash of the scope's text
    nth: int = 1  # among equal changes on equal lines of the scope
    id: str = ""
    old_id: str = ""  # the id of the earlier list format

    def repl_text(self) -> str:
        return self.repl if self.repl else "(dropped)"

    def describe(self) -> str:
        return f"{self.path}:{self.line} {self.orig} -> {self.repl_text()}"

    def change_text(self) -> str:
        return f"{self.orig} -> {self.repl_text()}"

    def key(self) -> str:
        """The change as a line of the list, without the reason."""
        nth = f" #{self.nth}" if self.nth > 1 else ""
        return f"{self.path} {self.scope}@{self.digest} `{self.code_line}` {self.change_text()}{nth}"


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


def code_lines(src: str) -> list[str]:
    """The lines of the source without comments, each run of blanks one blank."""
    chars = list(src)
    pos = 0
    while pos < len(src):
        m = TOKEN_RE.match(src, pos)
        if not m:
            break
        if m.lastgroup == "comment":
            for k in range(m.start(), m.end()):
                if chars[k] != "\n":
                    chars[k] = " "
        pos = m.end()
    return [" ".join(line.split()) for line in "".join(chars).split("\n")]


def mutants_of(path: str, src: str) -> list[Mutant]:
    tokens = tokenize(src)
    templates = template_brackets(tokens)
    throws = throw_spans(tokens)
    lines = src.split("\n")
    plain = code_lines(src)
    parser = ScopeParser(tokens, templates)
    found: list[Mutant] = []
    owners: list[int] = []

    def add(i: int, t: Token, repl: str, kind: str) -> None:
        col = t.start - (src.rfind("\n", 0, t.start) + 1)
        found.append(Mutant(path, t.line, col, t.start, t.end, t.text, repl, kind, lines[t.line - 1].strip(),
                            plain[t.line - 1]))
        owners.append(parser.owner[i])

    for i, t in enumerate(tokens):
        if t.pp or i in throws:
            continue
        prev = tokens[i - 1] if i > 0 else None
        nxt = tokens[i + 1] if i + 1 < len(tokens) else None
        if t.kind == "number":
            repl = mutate_number(t.text)
            if repl is not None and repl != t.text:
                add(i, t, repl, "number")
        elif t.kind == "punct":
            if t.text in COMPARISON_SWAP:
                if i in templates:
                    continue
                if prev is not None and prev.text == "operator":
                    continue
                add(i, t, COMPARISON_SWAP[t.text], "comparison")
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
                    add(i, t, SIGN_SWAP[t.text], "sign")
                elif binary:
                    add(i, t, SIGN_SWAP[t.text], "sign")
                elif t.text == "-":
                    add(i, t, "", "sign")

    # The scopes' names: a second declaration of a name that holds changes is
    # name~2, a third name~3.
    names: dict[int, str] = {}
    taken: dict[str, int] = {}
    for s in owners:
        if s in names:
            continue
        base = parser.scopes[s].name if s >= 0 else "(outside)"
        taken[base] = taken.get(base, 0) + 1
        names[s] = base if taken[base] == 1 else f"{base}~{taken[base]}"
    seen: dict[tuple, int] = {}
    old_seen: dict[tuple, int] = {}
    for m, s in zip(found, owners):
        m.scope = names[s]
        m.digest = parser.scopes[s].digest if s >= 0 else "00000000"
        key = (m.scope, m.code_line, m.orig, m.repl)
        m.nth = seen.get(key, 0) + 1
        seen[key] = m.nth
        digest = hashlib.sha1(
            f"{m.path}\n{m.scope}\n{m.code_line}\n{m.nth}\n{m.orig}\n{m.repl}".encode()).hexdigest()
        m.id = digest[:10]
        # The earlier ids: the file, the line's text with its comment, the
        # place among the same changes of that line text in the file.
        old_key = (m.line_text, m.orig, m.repl)
        old_nth = old_seen.get(old_key, 0)
        old_seen[old_key] = old_nth + 1
        m.old_id = hashlib.sha1(
            f"{m.path}\n{m.line_text}\n{old_nth}\n{m.orig}\n{m.repl}".encode()).hexdigest()[:10]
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
# The list of equivalent changes (its format is described at its top): one
# change a line,
#   <file> <function>@<hash> `<line>` <from> -> <to> [#<n>] <reason>

ENTRY_RE = re.compile(
    r"(?P<path>\S+) (?P<scope>\S+)@(?P<digest>[0-9a-f]{8}) `(?P<line>.*?)` "
    r"(?P<orig>\S+) -> (?P<repl>\S+)(?: #(?P<nth>[1-9]\d*))? (?P<reason>\S.*)")


# An entry of the earlier format: <id> <file>:<line> <from> -> <to> <reason>.
OLD_ENTRY_RE = re.compile(r"[0-9a-f]{10} \S+:\d+ \S+ -> \S+ ")


@dataclass
class Entry:
    lineno: int  # in the list
    path: str
    scope: str
    digest: str
    code_line: str
    orig: str
    repl: str
    nth: int
    reason: str

    @property
    def id(self) -> str:
        repl = "" if self.repl == "(dropped)" else self.repl
        return hashlib.sha1(
            f"{self.path}\n{self.scope}\n{self.code_line}\n{self.nth}\n{self.orig}\n{repl}".encode()).hexdigest()[:10]

    def key(self) -> str:
        nth = f" #{self.nth}" if self.nth > 1 else ""
        return f"{self.path} {self.scope}@{self.digest} `{self.code_line}` {self.orig} -> {self.repl}{nth}"


def read_equivalent(path: str) -> list[Entry]:
    entries: list[Entry] = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = ENTRY_RE.fullmatch(line.strip())
            if not m and OLD_ENTRY_RE.match(line.strip()):
                raise SystemExit(f"{path}:{n}: an entry of the earlier format; move such entries to a file of "
                                 "their own and add them with --fold-old FILE")
            if not m:
                raise SystemExit(f"{path}:{n}: expected "
                                 "'<file> <function>@<hash> `<line>` <from> -> <to> [#<n>] <reason>'")
            entries.append(Entry(n, m["path"], m["scope"], m["digest"], m["line"], m["orig"], m["repl"],
                                 int(m["nth"] or 1), m["reason"].strip()))
    return entries


@dataclass
class ListState:
    """The list held against the sources of the selected files."""
    valid: list[Entry] = field(default_factory=list)  # found, function unchanged
    changed: list[tuple[Entry, Mutant]] = field(default_factory=list)  # found, the function changed
    missing: list[Entry] = field(default_factory=list)  # no such change
    twice: list[Entry] = field(default_factory=list)  # a second entry of one change
    by_id: dict[str, Entry] = field(default_factory=dict)  # found entries by the change's id


def hold_list(entries: list[Entry], mutants: list[Mutant], files: list[str]) -> ListState:
    current = {m.id: m for m in mutants}
    state = ListState()
    for e in entries:
        if e.path not in files:
            continue
        m = current.get(e.id)
        if m is None:
            state.missing.append(e)
        elif e.id in state.by_id:
            state.twice.append(e)
        else:
            state.by_id[e.id] = e
            if e.digest == m.digest:
                state.valid.append(e)
            else:
                state.changed.append((e, m))
    return state


def check_text(state: ListState, entries_path: str) -> str:
    name = os.path.relpath(entries_path, ROOT)
    out = []
    total = len(state.valid) + len(state.changed) + len(state.missing) + len(state.twice)
    out.append(f"{name}: {total} entries for the selected files")
    out.append(f"  valid (found, their function unchanged): {len(state.valid)}")
    out.append(f"  their function changed since the reason was written: {len(state.changed)}")
    out.append(f"  not found in the sources: {len(state.missing)}")
    out.append(f"  a change listed twice: {len(state.twice)}")
    if state.changed:
        out.append("")
        out.append("Function changed (rerun with --changed, read the reason again, then --rehash):")
        for e, m in state.changed:
            out.append(f"  {name}:{e.lineno}: {e.key()}  (the function is now @{m.digest}; "
                       f"{m.path}:{m.line})")
    if state.missing:
        out.append("")
        out.append("Not found (the line or its function changed, or the change went; --list shows what "
                   "there is now):")
        for e in state.missing:
            out.append(f"  {name}:{e.lineno}: {e.key()}")
    if state.twice:
        out.append("")
        out.append("Listed twice (keep one):")
        for e in state.twice:
            out.append(f"  {name}:{e.lineno}: {e.key()}")
    return "\n".join(out) + "\n"


def rehash(entries_path: str, state: ListState, results: dict) -> str:
    """Gives the listed changes of changed functions that a rerun of the
    present text left unnoticed the new hash; the others stay."""
    with open(entries_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    done, left = [], []
    for e, m in state.changed:
        r = results.get(m.id)
        if r and r.get("digest") == m.digest and r.get("status") == "survived":
            old = lines[e.lineno - 1]
            tag = f"{e.scope}@{e.digest} "
            assert old.count(tag) >= 1
            lines[e.lineno - 1] = old.replace(tag, f"{e.scope}@{m.digest} ", 1)
            done.append(e)
        else:
            why = "not rerun since the function changed" if not r or r.get("digest") != m.digest \
                else f"{r.get('status')} by {r.get('by')}: remove it or give the reason anew"
            left.append(f"  line {e.lineno}: {e.key()} ({why})")
    tmp = entries_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(tmp, entries_path)
    out = [f"{len(done)} entries take their function's new hash."]
    if left:
        out.append(f"{len(left)} stay as they were:")
        out.extend(left)
    return "\n".join(out) + "\n"


def convert_old(path: str, mutants: list[Mutant]) -> tuple[str, list[str]]:
    """The lines of a list in the earlier format (<id> <file>:<line> <from> ->
    <to> <reason>) as lines of the list; the second value lists the entries
    that match no change or more than one."""
    by_old: dict[str, list[Mutant]] = {}
    for m in mutants:
        by_old.setdefault(m.old_id, []).append(m)
    out, problems = [], []
    used: set[str] = set()
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                out.append(line)
                continue
            parts = line.split(None, 5)
            if len(parts) < 6 or parts[3] != "->" or not re.fullmatch(r"[0-9a-f]{10}", parts[0]):
                problems.append(f"{path}:{n}: not an entry of the earlier format")
                continue
            found = [m for m in by_old.get(parts[0], []) if m.path == parts[1].rsplit(":", 1)[0]]
            if len(found) != 1:
                problems.append(f"{path}:{n}: {parts[0]} matches {len(found)} changes")
                continue
            m = found[0]
            if m.orig != parts[2] or m.repl_text() != parts[4]:
                problems.append(f"{path}:{n}: {parts[0]} is {m.change_text()}, the entry says "
                                f"{parts[2]} -> {parts[4]}")
                continue
            if m.id in used:
                problems.append(f"{path}:{n}: a second entry of {m.describe()}")
                continue
            used.add(m.id)
            out.append(f"{m.key()} {parts[5].strip()}")
    return "\n".join(out) + "\n", problems


# A reason that points at a place by its line number goes stale with the next
# edit: "line 120", "lines 12 and 14", "etag_design.cpp:311".
LINE_NUMBER_RE = re.compile(r"\blines? \d+|\.(?:cpp|h):\d+")


def fold_old(list_path: str, old_path: str, mutants: list[Mutant]) -> tuple[str, list[str]]:
    """Adds the entries of a list in the earlier format to the list: each
    after the last entry of its file (a file without one gets a section at
    the end), a change already listed is left as listed. With any entry that
    finds no change, nothing is written. Returns the account and the
    problems."""
    text, problems = convert_old(old_path, mutants)
    if problems:
        return "", problems
    with open(list_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    listed = {e.id: e for e in read_equivalent(list_path)}
    added, kept, notes = 0, 0, []
    for line in text.split("\n"):
        m = ENTRY_RE.fullmatch(line.strip())
        if not m or line.lstrip().startswith("#"):
            continue
        e = Entry(0, m["path"], m["scope"], m["digest"], m["line"], m["orig"], m["repl"], int(m["nth"] or 1),
                  m["reason"].strip())
        if e.id in listed:
            kept += 1
            if listed[e.id].reason != e.reason:
                notes.append(f"  already listed with another reason (the list's kept): {e.key()}")
            continue
        if LINE_NUMBER_RE.search(e.reason):
            notes.append(f"  its reason names a line number, say the function or bound instead: {e.key()}")
        last = max((k for k, l in enumerate(lines) if l.startswith(e.path + " ")), default=None)
        if last is None:
            while lines and not lines[-1].strip():
                lines.pop()
            lines += ["", f"# ---- {e.path}", line.strip(), ""]
        else:
            lines.insert(last + 1, line.strip())
        listed[e.id] = e
        added += 1
    tmp = list_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    os.replace(tmp, list_path)
    out = [f"{added} entries added to {os.path.relpath(list_path, ROOT)}, {kept} already listed."]
    out.extend(notes)
    return "\n".join(out) + "\n", []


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
    modes = ap.add_mutually_exclusive_group()
    modes.add_argument("--list", action="store_true", help="print the changes, each as a line of the list, and stop")
    modes.add_argument("--check", action="store_true",
                       help="hold the list against the sources without building; fails unless every entry is valid")
    modes.add_argument("--report", action="store_true",
                       help="print the figures of the results kept so far for the selected files, without running")
    modes.add_argument("--rehash", action="store_true",
                       help="listed changes whose function changed and that a rerun left unnoticed take the new hash")
    modes.add_argument("--convert-old", metavar="FILE",
                       help="print the entries of a list in the earlier format as lines of the list")
    modes.add_argument("--fold-old", metavar="FILE",
                       help="add the entries of a list in the earlier format to the list (those not yet listed)")
    modes.add_argument("--survivors", action="store_true",
                       help="run the changes without a result of their function's present text, and those the "
                            "last run left")
    modes.add_argument("--changed", action="store_true",
                       help="run the changes of the functions that changed since a kept result or a listed reason")
    ap.add_argument("--skip-listed", action="store_true",
                    help="leave out the listed changes whose reason still stands and that the last run did not "
                         "notice")
    ap.add_argument("--ids", nargs="*", default=[], help="run only the changes with these ids")
    ap.add_argument("-n", "--dry-run", action="store_true", help="print the changes a run would make and stop")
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

    if args.convert_old:
        text, problems = convert_old(args.convert_old, mutants)
        if problems:
            print("\n".join(problems), file=sys.stderr)
            return 1
        sys.stdout.write(text)
        return 0

    if args.fold_old:
        text, problems = fold_old(args.equivalent, args.fold_old, mutants)
        if problems:
            print("\n".join(problems) + "\nNothing added.", file=sys.stderr)
            return 1
        sys.stdout.write(text)
        return 0

    entries = read_equivalent(args.equivalent)
    state = hold_list(entries, mutants, files)
    results_path = os.path.join(args.workdir, "results.json")
    previous = {}
    if os.path.exists(results_path):
        with open(results_path, encoding="utf-8") as f:
            previous = json.load(f).get("mutants", {})

    if args.list:
        for m in mutants:
            e = state.by_id.get(m.id)
            mark = "" if e is None else "  (listed)" if e.digest == m.digest else "  (listed, function changed)"
            print(f"{m.key()}  [{m.kind}, {m.path}:{m.line}, id {m.id}]{mark}")
        by_kind = {}
        for m in mutants:
            by_kind[m.kind] = by_kind.get(m.kind, 0) + 1
        print(f"{len(mutants)} changes in {len(files)} files: " +
              ", ".join(f"{v} {k}" for k, v in sorted(by_kind.items())))
        return 0

    if args.check:
        print(check_text(state, args.equivalent), end="")
        return 0 if not (state.changed or state.missing or state.twice) else 1

    if args.report:
        print(summary(mutants, previous, state, files), end="")
        return 0

    if args.rehash:
        print(rehash(args.equivalent, state, previous), end="")
        return 0

    def current(m: Mutant) -> dict | None:
        """The kept result of the change, if it was made on the function's present text."""
        r = previous.get(m.id)
        return r if r and r.get("digest") == m.digest else None

    todo = mutants
    if args.survivors:
        todo = [m for m in mutants if current(m) is None or current(m)["status"] == "survived"]
    if args.changed:
        # Every change, new ones included, of a function that a kept result
        # or a listed reason knew with another text, unless already run on
        # the present one.
        known: dict[tuple[str, str], set[str]] = {}
        for r in previous.values():
            if "scope" in r:
                known.setdefault((r["path"], r["scope"]), set()).add(r.get("digest", ""))
        for e in entries:
            known.setdefault((e.path, e.scope), set()).add(e.digest)
        todo = [m for m in mutants
                if current(m) is None and known.get((m.path, m.scope), {m.digest}) - {m.digest}]
    if args.skip_listed:
        valid = {e.id for e in state.valid}
        todo = [m for m in todo if not (m.id in valid and (current(m) or {}).get("status") == "survived")]
    if args.ids:
        todo = [m for m in todo if m.id in set(args.ids)]
    if not todo:
        print("nothing to run")
        return 0
    if args.dry_run:
        for m in todo:
            print(f"{m.id} {m.describe()}: {m.key()}")
        print(f"{len(todo)} changes to run")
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
                results[m.id] = {"path": m.path, "line": m.line, "scope": m.scope, "digest": m.digest,
                                 "code_line": m.code_line, "change": m.change_text(), "kind": m.kind,
                                 "status": o.status, "by": o.by}
                elapsed = time.monotonic() - started
                left = elapsed / done[0] * (len(todo) - done[0])
                note = " (listed equivalent)" if m.id in state.by_id and o.status == "survived" else ""
                print(f"[{done[0]}/{len(todo)} {elapsed / 60:.0f} min, ~{left / 60:.0f} min left] "
                      f"{m.id} {m.describe()}: {o.status} {o.by}{note} ({o.seconds:.0f} s)", flush=True)
                if done[0] % 20 == 0:
                    save(results_path, results)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(loop, workers))
    save(results_path, results)
    report = summary(mutants, results, state, files)
    with open(os.path.join(args.workdir, "report.txt"), "w", encoding="utf-8") as f:
        f.write(report)
    print(report)
    return 0


def save(path: str, results: dict) -> None:
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump({"mutants": results}, f, indent=1, sort_keys=True)
    os.replace(tmp, path)


def summary(mutants: list[Mutant], results: dict, state: ListState, files: list[str]) -> str:
    lines = []
    count = {"killed": 0, "timeout": 0, "compile-error": 0, "survived": 0, "not run": 0}
    out_of_date = 0
    left, equiv, wrongly_listed, reread = [], [], [], []
    changed_ids = {m.id for _, m in state.changed}
    per_file: dict[str, list[int]] = {}
    for m in mutants:
        r = results.get(m.id)
        if r and r.get("digest") != m.digest:
            out_of_date += 1
            r = None
        status = r["status"] if r else "not run"
        count[status] += 1
        pf = per_file.setdefault(m.path, [0, 0, 0, 0])  # made, noticed, equivalent, left
        if status != "compile-error" and status != "not run":
            pf[0] += 1
        listed = m.id in state.by_id
        if status in ("killed", "timeout"):
            pf[1] += 1
            if listed:
                wrongly_listed.append(m)
        elif status == "survived":
            if listed and m.id not in changed_ids:
                pf[2] += 1
                equiv.append(m)
            elif listed:
                reread.append(m)
            else:
                pf[3] += 1
                left.append(m)
    made = count["killed"] + count["timeout"] + count["survived"]
    lines.append(f"Files: {len(files)}; changes found: {len(mutants)}")
    lines.append(f"Changes made (compiled and tested): {made}")
    lines.append(f"  noticed by a test: {count['killed'] + count['timeout']} "
                 f"({count['timeout']} of them by a time-out)")
    lines.append(f"  not noticed, listed as equivalent: {len(equiv)}")
    lines.append(f"  not noticed, listed, but the function changed since the reason was written: {len(reread)}")
    lines.append(f"  not noticed, not listed (need a test or a reason): {len(left)}")
    lines.append(f"Changes that did not compile: {count['compile-error']}; not run: {count['not run']} "
                 f"({out_of_date} of them with a result of an earlier text of their function)")
    lines.append(f"List: {len(state.valid)} entries valid, {len(state.changed)} of changed functions, "
                 f"{len(state.missing)} not found")
    lines.append("")
    lines.append(f"{'file':40} {'made':>6} {'noticed':>8} {'equiv.':>7} {'left':>5}")
    for path, (mm, k, e, lft) in sorted(per_file.items()):
        lines.append(f"{path:40} {mm:6} {k:8} {e:7} {lft:5}")
    if wrongly_listed:
        lines.append("")
        lines.append("Listed as equivalent, but a test notices them (remove them from the list):")
        for m in wrongly_listed:
            lines.append(f"  {m.describe()}: {m.key()}")
    if reread:
        lines.append("")
        lines.append("Listed, still not noticed, in a function that changed (read the reason again, then "
                     "--rehash):")
        for m in reread:
            lines.append(f"  {m.describe()}: {m.key()}")
    if state.changed:
        waiting = [m for _, m in state.changed if not results.get(m.id) or results[m.id].get("digest") != m.digest]
        if waiting:
            lines.append("")
            lines.append("Listed, in a function that changed, not rerun since (--changed):")
            for m in waiting:
                lines.append(f"  {m.describe()}: {m.key()}")
    if state.missing:
        lines.append("")
        lines.append("Listed as equivalent, but no longer found in the sources:")
        for e in state.missing:
            lines.append(f"  line {e.lineno}: {e.key()}")
    if left:
        lines.append("")
        lines.append("Changes no test notices (add a test, or list them with the reason):")
        for m in left:
            lines.append(f"# {m.describe()}: {m.line_text}")
            lines.append(m.key())
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.exit(main())
