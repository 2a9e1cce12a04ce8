#!/usr/bin/env python3
"""Every test that starts a process has a time limit of its own: a wait
that never ends then costs minutes, not the test command's limit for all
tests (600 s, 900 sanitized). Reads the tests as CTest lists them
(`ctest --show-only=json-v1`, the cases of the window tests included) and
names every one that starts a process without a TIMEOUT of its own:

  - one labelled "display", "threads" or "late" (its cases start programs,
    servers, windows or threads: velta_add_test's DISPLAY and labels), and
  - one run through a wrapper or a tool rather than a program of the build
    (scripts/with_display.sh, cmake, python3, a shell).

    scripts/check_test_limits.py [build folder]    default: build
    scripts/check_test_limits.py --json FILE BUILD  a listing made before

Exit code 1 when one lacks its limit, 2 when the tests cannot be listed.
"""

from __future__ import annotations

import json
import os
import subprocess
import sys
from typing import Any

PROCESS_LABELS = frozenset({"display", "threads", "late"})


def properties(test: dict[str, Any]) -> dict[str, Any]:
    return {p.get("name"): p.get("value") for p in test.get("properties", [])}


def why_it_starts_processes(test: dict[str, Any], build: str) -> str | None:
    """Why the test counts as one that starts a process; None when it does
    not."""
    labels = properties(test).get("LABELS") or []
    if isinstance(labels, str):
        labels = [labels]
    marked = sorted(PROCESS_LABELS.intersection(labels))
    if marked:
        return "labelled " + ", ".join(marked)
    command = test.get("command") or []
    if command:
        program = os.path.realpath(command[0])
        inside = os.path.realpath(build) + os.sep
        if not program.startswith(inside):
            return "run through " + command[0]
    return None


def without_limit(listing: dict[str, Any], build: str) -> list[str]:
    """The tests that start a process and have no time limit of their own,
    each with the reason it counts."""
    found = []
    for test in listing.get("tests", []):
        why = why_it_starts_processes(test, build)
        if why is None:
            continue
        limit = properties(test).get("TIMEOUT")
        try:
            has_limit = limit is not None and float(limit) > 0
        except (TypeError, ValueError):
            has_limit = False
        if not has_limit:
            found.append(f"{test.get('name', '?')} ({why})")
    return found


def listing_of(build: str) -> dict[str, Any]:
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True, capture_output=True,
                         text=True).stdout
    return json.loads(out)


def main(argv: list[str]) -> int:
    if argv[:1] == ["--json"] and len(argv) == 3:
        with open(argv[1], encoding="utf-8") as f:
            listing, build = json.load(f), argv[2]
    elif len(argv) <= 1 and not (argv and argv[0].startswith("-")):
        build = argv[0] if argv else "build"
        try:
            listing = listing_of(build)
        except (OSError, subprocess.CalledProcessError, json.JSONDecodeError) as e:
            print(f"check_test_limits.py: the tests of {build} cannot be listed: {e}", file=sys.stderr)
            return 2
    else:
        print(__doc__, file=sys.stderr)
        return 2
    missing = without_limit(listing, build)
    count = len(listing.get("tests", []))
    if missing:
        print(f"These tests start processes but have no time limit of their own (velta_add_test(... TIMEOUT "
              f"<s> [<s sanitized>]), or the test's TIMEOUT property):", file=sys.stderr)
        for m in missing:
            print("  " + m, file=sys.stderr)
        return 1
    print(f"Time limits: every test of the {count} that starts a process has its own.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
