#!/usr/bin/env python3
"""The naming rule: code, comments, tests, data, file names and commit
messages speak of the system alone, as its own developer would. They never
point into the documents the work is planned from, nor at the tracker's
tickets.

    scripts/check_naming.py                 every file of the tree (tracked and
                                            new, not ignored) by content and
                                            name, then the messages of the
                                            commits since FIRST_CHECKED_COMMIT
    scripts/check_naming.py --message FILE  one commit message (the commit-msg
                                            hook: scripts/commit-msg)
    scripts/check_naming.py --digest FORM WORDS
                                            the list line for one word or word
                                            pair (to add a phrase to the list;
                                            for "before": the word and a
                                            number after it, "okapi 1.101")

Lists every offending line with its place and fails if there is one.

The phrases the rule refuses are kept as digests (scripts/naming_digests.txt),
so that neither this file nor the list spells them and both pass their own
check. A text is cut into words (letters) and numbers (digits, with inner
dots); every word and every pair of neighbouring words is looked up in the
list in the forms below. A number stands as "#" per group of digits ("3.102"
becomes "#.#"), so a digest covers every number of its shape. Two words form a
pair when only blanks stand between them (the pair's key joins them with one
space), nothing ("abc12" joins them directly) or one of - _ . # ' with or
without blanks around it (the key joins them with that sign).

    lower   the key in lower case: "Word" and "WORD" are the same
    tail    the first word in lower case, the second as written: a capital
            that changes the meaning of the second word counts
    exact   as written
    name    a file name or path: cut at / _ - . and between letters and
            digits, every word and pair in lower case, joined by one space
    before  the word in lower case that stands before a number shaped like
            the documents' section numbers (one or two digits, a dot, three
            digits, no letter after it: "1.101", "10.157"), joined to it as
            a pair is; a possessive "'s" after the word is passed over, and
            a section sign before the number is the word "\N{SECTION SIGN}". The
            shape alone is no key: it is as often a tolerance, a coordinate
            or a German thousand ("0.001", "2.000"), so only a word that
            cites a document's section refuses it; a number of that shape
            with further groups of one or two digits counts as one of it
    shape   a number that stands as only a citation of a section does,
            whatever word stands before it: one of the section numbers'
            shape alone in parentheses that are not a call's or an index's
            (key "(#.###)"), or one with further groups of one or two digits
            (key "#.###.#"); the first group does not begin with 0, so that
            a tolerance in parentheses ("(0.001)") is no citation
"""

from __future__ import annotations

import argparse
import hashlib
import os
import re
import subprocess
import sys
from typing import Iterable, Iterator

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DIGESTS = os.path.join(ROOT, "scripts", "naming_digests.txt")

# The messages of the commits before this one stay as they were written (some
# name a branch in their merge line); every later commit is checked.
FIRST_CHECKED_COMMIT = "9ef4d55988da68b8cb4080d0dc796ae107d03605"

FORMS = ("lower", "tail", "exact", "name", "before", "shape")
TOKEN = re.compile(r"[A-Za-z]+|[0-9]+(?:\.[0-9]+)*")
NAME_TOKEN = re.compile(r"[A-Za-z]+|[0-9]+")
JOINERS = frozenset("-_.#'")
SECTION_NUMBER = re.compile(r"[0-9]{1,2}\.[0-9]{3}")
# A section number with sub-numbers: the shape, then groups of one or two digits.
SUBSECTION_NUMBER = re.compile(r"[0-9]{1,2}\.[0-9]{3}(?:\.[0-9]{1,2})+")
# The shape keys of a number that cites a section on its own.
PARENTHESISED_SHAPE = "(#.###)"
SUBSECTION_SHAPE = "#.###.#"
APOSTROPHES = ("'", "\N{RIGHT SINGLE QUOTATION MARK}")
SECTION_SIGN = "\N{SECTION SIGN}"


def digest(form: str, key: str) -> str:
    return hashlib.sha256(f"{form}:{key}".encode("utf-8")).hexdigest()[:24]


def _word(tok: str) -> str:
    if tok[0].isdigit():
        return ".".join("#" for _ in tok.split("."))
    return tok


def _joiner(between: str) -> str | None:
    """How two neighbouring words join in a key, or None if they do not
    form a pair."""
    if not between:
        return ""
    rest = between.strip()
    if not rest:
        return " "
    if len(rest) == 1 and rest in JOINERS:
        return rest
    return None


def _section_shaped(line: str, m: re.Match) -> bool:
    """Whether the number token has the section numbers' shape (with or
    without sub-numbers) and no letter right after it."""
    if re.match(r"[A-Za-z]", line[m.end():m.end() + 1]):
        return False
    return bool(SECTION_NUMBER.fullmatch(m.group()) or SUBSECTION_NUMBER.fullmatch(m.group()))


def _citing_shape(line: str, m: re.Match) -> str | None:
    """The key of the "shape" form for a number token that cites a section
    by its shape alone, else None."""
    if not _section_shaped(line, m) or m.group()[0] == "0":
        return None
    if SUBSECTION_NUMBER.fullmatch(m.group()):
        return SUBSECTION_SHAPE
    before = line[:m.start()].rstrip()
    if before.endswith("(") and line[m.end():].lstrip().startswith(")"):
        # Not the argument of a call or an index ("f(12.345)", "a[i](1.125)").
        opener = before[:-1].rstrip(" ")
        if before[:-1] == opener and opener and (opener[-1].isalnum() or opener[-1] in "_)]>"):
            return None
        return PARENTHESISED_SHAPE
    return None


def _citing_word(line: str, tokens: list[re.Match], i: int) -> str | None:
    """The key of the "before" form for tokens[i]: the word before it in
    lower case when it is a number of the section numbers' shape, else None."""
    m = tokens[i]
    if not _section_shaped(line, m):
        return None
    start = tokens[i - 1].end() if i else 0
    between = line[start:m.start()]
    if between.rstrip().endswith(SECTION_SIGN):
        return SECTION_SIGN
    if not i or _joiner(between.replace(APOSTROPHES[1], APOSTROPHES[0])) is None:
        return None
    j = i - 1
    if tokens[j].group() in ("s", "S") and j and line[tokens[j - 1].end():tokens[j].start()] in APOSTROPHES:
        j -= 1  # "the okapi's 1.101": the word before the possessive
    w = tokens[j].group()
    return None if w[0].isdigit() else w.lower()


def text_keys(line: str) -> Iterator[tuple[str, str]]:
    """(form, key) for every word and pair of neighbouring words of a line,
    and the word before every number of the section numbers' shape."""
    prev = None  # (word, end)
    tokens = list(TOKEN.finditer(line))
    for i, m in enumerate(tokens):
        cited = _citing_word(line, tokens, i)
        if cited is not None:
            yield "before", cited
        shape = _citing_shape(line, m)
        if shape is not None:
            yield "shape", shape
        w = _word(m.group())
        lw = w.lower()
        yield "lower", lw
        if lw != w:
            yield "exact", w
        if prev is not None:
            join = _joiner(line[prev[1]:m.start()])
            if join is not None:
                p = prev[0]
                lp = p.lower()
                yield "lower", lp + join + lw
                yield "tail", lp + join + w
                yield "exact", p + join + w
        prev = (w, m.end())


def name_keys(path: str) -> Iterator[tuple[str, str]]:
    words = [_word(t).lower() for t in NAME_TOKEN.findall(path)]
    for i, w in enumerate(words):
        yield "name", w
        if i:
            yield "name", words[i - 1] + " " + w


def load_digests(path: str = DIGESTS) -> set[tuple[str, str]]:
    found = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            if len(parts) < 2 or parts[1] not in FORMS or not re.fullmatch(r"[0-9a-f]{24}", parts[0]):
                raise ValueError(f"{path}:{number}: expected '<24 hex digits> <{'|'.join(FORMS)}> [what it is]'")
            found.add((parts[1], parts[0]))
    return found


class Checker:
    def __init__(self, digests: set[tuple[str, str]]):
        self.digests = digests
        self.memo: dict[tuple[str, str], bool] = {}

    def _listed(self, form: str, key: str) -> bool:
        k = (form, key)
        hit = self.memo.get(k)
        if hit is None:
            hit = (form, digest(form, key)) in self.digests
            self.memo[k] = hit
        return hit

    def line_offends(self, line: str) -> bool:
        return any(self._listed(f, k) for f, k in text_keys(line))

    def name_offends(self, path: str) -> bool:
        return any(self._listed(f, k) for f, k in name_keys(path))

    def offending_lines(self, text: str) -> list[tuple[int, str]]:
        return [(n, line) for n, line in enumerate(text.splitlines(), 1) if self.line_offends(line)]


def _git(*args: str) -> str:
    return subprocess.run(["git", *args], cwd=ROOT, check=True, capture_output=True, text=True).stdout


def tree_files() -> list[str]:
    out = _git("ls-files", "-z", "--cached", "--others", "--exclude-standard")
    return sorted({p for p in out.split("\0") if p})


def read_text(path: str) -> str | None:
    """The file's text, or None for a binary file (or one that is gone)."""
    try:
        with open(os.path.join(ROOT, path), "rb") as f:
            data = f.read()
    except (FileNotFoundError, IsADirectoryError):
        return None
    if b"\0" in data[:8192]:
        return None
    return data.decode("utf-8", errors="replace")


def check_tree(checker: Checker, out=sys.stderr) -> bool:
    bad = []
    files = tree_files()
    for path in files:
        if checker.name_offends(path):
            bad.append(f"{path}: the file name")
        text = read_text(path)
        if text is None:
            continue
        for n, line in checker.offending_lines(text):
            bad.append(f"{path}:{n}: {line.strip()[:160]}")
    if bad:
        print("These lines or file names speak of the planning documents or the tracker:", file=out)
        for b in bad:
            print(b, file=out)
        return False
    print(f"Naming rule: the {len(files)} files and their names speak of the system alone.")
    return True


def commit_range() -> list[str] | None:
    try:
        _git("cat-file", "-e", FIRST_CHECKED_COMMIT + "^{commit}")
        return ["HEAD", "^" + FIRST_CHECKED_COMMIT]
    except subprocess.CalledProcessError:
        if _git("rev-parse", "--is-shallow-repository").strip() == "true":
            return ["HEAD"]  # a shallow clone that ends after that commit
        return None


def check_history(checker: Checker, out=sys.stderr) -> bool:
    rng = commit_range()
    if rng is None:
        print(f"naming rule: the first checked commit {FIRST_CHECKED_COMMIT} is not in this clone", file=out)
        return False
    # One git call for every message: hash, then the message, then a NUL.
    log = _git("log", "-z", "--format=%h %s%n%B", *rng)
    ok = True
    count = 0
    for entry in filter(None, log.split("\0")):
        count += 1
        head, _, body = entry.partition("\n")
        found = checker.offending_lines(body)
        if found:
            ok = False
            print(f"Commit {head[:100]} speaks of the planning documents or the tracker:", file=out)
            for n, line in found:
                print(f"{n}: {line}", file=out)
    if ok:
        print(f"Naming rule: the messages of the {count} commits since {FIRST_CHECKED_COMMIT[:10]} speak of the system alone.")
    return ok


def message_text(path: str) -> str:
    """A commit message as git stores it: written in the editor, without the
    comment lines and what follows the scissors line of `commit -v`; given
    with -m or -F (git runs the hook with GIT_EDITOR=: then), as it stands."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if os.environ.get("GIT_EDITOR") == ":":
        return text
    try:
        comment = _git("config", "core.commentChar").strip() or "#"
    except subprocess.CalledProcessError:
        comment = "#"
    if comment == "auto":
        comment = "#"
    kept = []
    for line in text.splitlines():
        if line.startswith(comment):
            if re.fullmatch(r". -+ >8 -+", line):
                break
            continue
        kept.append(line)
    return "\n".join(kept)


def main(argv: Iterable[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    g = ap.add_mutually_exclusive_group()
    g.add_argument("--message", metavar="FILE")
    g.add_argument("--digest", nargs=2, metavar=("FORM", "WORDS"))
    args = ap.parse_args(list(argv))

    if args.digest:
        form, words = args.digest
        if form not in FORMS:
            ap.error(f"FORM is one of {', '.join(FORMS)}")
        keys = list(name_keys(words) if form == "name" else ((f, k) for f, k in text_keys(words) if f == form))
        longest = max(keys, key=lambda fk: len(fk[1]), default=None)
        if longest is None:
            ap.error("WORDS holds no word")
        print(f"{digest(form, longest[1])} {form}")
        return 0

    checker = Checker(load_digests())
    if args.message:
        found = checker.offending_lines(message_text(args.message))
        if found:
            print("The commit message speaks of the planning documents or the tracker; say what the change does to the system:",
                  file=sys.stderr)
            for n, line in found:
                print(f"{n}: {line}", file=sys.stderr)
            return 1
        return 0
    ok = check_tree(checker)
    ok = check_history(checker) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
