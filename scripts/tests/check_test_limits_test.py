#!/usr/bin/env python3
"""Tests of scripts/check_test_limits.py on listings of its own, in the form
`ctest --show-only=json-v1` gives them.

    python3 -m unittest discover -s scripts/tests -p '*_test.py'
"""

from __future__ import annotations

import io
import json
import os
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

from script_module import load_script

ctl = load_script("check_test_limits")

BUILD = "/home/dev/velta/build"


def entry(name: str, command: list[str], labels: list[str] | None = None, timeout: float | None = None) -> dict:
    props = [{"name": "WORKING_DIRECTORY", "value": BUILD + "/x"}]
    if labels is not None:
        props.append({"name": "LABELS", "value": labels})
    if timeout is not None:
        props.append({"name": "TIMEOUT", "value": timeout})
    return {"name": name, "command": command, "properties": props}


class TimeLimits(unittest.TestCase):
    def test_an_entry_that_starts_processes_needs_its_own_limit(self):
        own = BUILD + "/platform/platform_tests"
        cases = [
            # name, entry, missing its limit
            ("a unit test", entry("unit", [own], ["core"]), False),
            ("a test of threads with a limit", entry("threads", [own], ["core", "threads"], 120), False),
            ("a test of threads without", entry("threads", [own], ["core", "threads"]), True),
            ("a late check without", entry("late", [own], ["late"]), True),
            ("a case of a window test without", entry("Screenshots.Main",
                                                      ["/src/scripts/with_display.sh", BUILD + "/app/shots",
                                                       "--gtest_filter=Screenshots.Main"], ["app", "display"]), True),
            ("a case of a window test with", entry("Screenshots.Main",
                                                   ["/src/scripts/with_display.sh", BUILD + "/app/shots"],
                                                   ["app", "display"], 60), False),
            ("a wrapper without a label", entry("wrapped", ["/src/scripts/with_display.sh", own]), True),
            ("a tool", entry("lib.exports", ["/usr/bin/cmake", "-P", "/src/cmake/CheckExports.cmake"]), True),
            ("a tool with a limit", entry("lib.exports", ["/usr/bin/cmake", "-P", "x.cmake"], None, 60), False),
            ("a limit of nothing", entry("threads", [own], ["threads"], 0), True),
            ("one label alone, as a text", entry("threads", [own], "threads"), True),
        ]
        for what, test, missing in cases:
            with self.subTest(what):
                found = ctl.without_limit({"tests": [test]}, BUILD)
                self.assertEqual(len(found), 1 if missing else 0, found)
                if missing:
                    self.assertTrue(found[0].startswith(test["name"] + " ("), found)

    def test_the_command_reads_a_listing_and_names_what_lacks_its_limit(self):
        listing = {"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": [
            entry("ok", [BUILD + "/t"], ["threads"], 30),
            entry("ViewWidget.Draws", ["/src/scripts/with_display.sh", BUILD + "/cad/w"], ["cad", "display"]),
        ]}
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "listing.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(listing, f)
            out, err = io.StringIO(), io.StringIO()
            with redirect_stdout(out), redirect_stderr(err):
                self.assertEqual(ctl.main(["--json", path, BUILD]), 1)
            self.assertIn("ViewWidget.Draws (labelled display)", err.getvalue())
            self.assertNotIn("ok (", err.getvalue())
            del listing["tests"][1]
            with open(path, "w", encoding="utf-8") as f:
                json.dump(listing, f)
            with redirect_stdout(out), redirect_stderr(err):
                self.assertEqual(ctl.main(["--json", path, BUILD]), 0)


if __name__ == "__main__":
    unittest.main()
