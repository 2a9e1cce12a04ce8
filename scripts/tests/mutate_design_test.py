#!/usr/bin/env python3
"""Tests of scripts/mutate_design.py without building: where a change is
found, that the list survives edits elsewhere, and that entries of the
earlier format convert and fold into the list.

    python3 -m unittest discover -s scripts/tests -p '*_test.py'
"""

from __future__ import annotations

import os
import re
import tempfile
import unittest

from script_module import ROOT, load_script

md = load_script("mutate_design")

PATH = "calc/etag/fixture.cpp"
FIXTURE = """// The fixture's sources.
namespace calc {

struct Limits {
  double low = 0, high = 0;
};

double Cone(double hef) {
  if (hef < 40.0) return 0.0;  // too shallow
  return 7.7 * hef - 1;
}

double Edge(double c, double hef) {
  double f = c / (1.5 * hef);
  if (f > 1) f = 1;
  if (f > 1) f = 1;
  return -f;
}

}  // namespace calc
"""

# Entries of the earlier format for FIXTURE: the ids are those the script of
# the tree before the keyed list gave (made from the line's text with its
# comment and the place among equal changes of equal lines of the file).
OLD_ENTRIES = {
    "d094872879 calc/etag/fixture.cpp:5 0 -> 1": "Limits::low,high `double low = 0, high = 0;` 0 -> 1",
    "bb1ef39d40 calc/etag/fixture.cpp:5 0 -> 1": "Limits::low,high `double low = 0, high = 0;` 0 -> 1 #2",
    "9357a847a4 calc/etag/fixture.cpp:9 0.0 -> 1.0": "Cone `if (hef < 40.0) return 0.0;` 0.0 -> 1.0",
    "f5fa86b475 calc/etag/fixture.cpp:10 - -> +": "Cone `return 7.7 * hef - 1;` - -> +",
    "cd9d653871 calc/etag/fixture.cpp:15 > -> >=": "Edge `if (f > 1) f = 1;` > -> >=",
    "8d06a400e4 calc/etag/fixture.cpp:16 > -> >=": "Edge `if (f > 1) f = 1;` > -> >= #2",
    "029ad376bc calc/etag/fixture.cpp:15 1 -> 2": "Edge `if (f > 1) f = 1;` 1 -> 2 #2",
    "4210547e17 calc/etag/fixture.cpp:16 1 -> 2": "Edge `if (f > 1) f = 1;` 1 -> 2 #3",
    "8de0d60775 calc/etag/fixture.cpp:17 - -> (dropped)": "Edge `return -f;` - -> (dropped)",
}


def without_hash(key: str) -> str:
    """A line of the list without its path and function hash."""
    return re.sub(r"@[0-9a-f]{8} ", " ", key.split(" ", 1)[1], count=1)


def write(dir_: str, name: str, text: str) -> str:
    path = os.path.join(dir_, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def listed_for(mutants, reason="the reason") -> str:
    return "".join(f"{m.key()} {reason}\n" for m in mutants)


def held(list_text: str, src: str, path: str = PATH):
    with tempfile.TemporaryDirectory() as d:
        entries = md.read_equivalent(write(d, "list.txt", list_text))
    return md.hold_list(entries, md.mutants_of(path, src), [path])


class ConvertOld(unittest.TestCase):
    def test_each_old_entry_becomes_its_keyed_line(self):
        mutants = md.mutants_of(PATH, FIXTURE)
        with tempfile.TemporaryDirectory() as d:
            old = write(d, "old.txt", "# a comment stays\n" +
                        "".join(f"{k} reason {n}\n" for n, k in enumerate(OLD_ENTRIES)))
            text, problems = md.convert_old(old, mutants)
        self.assertEqual(problems, [])
        lines = text.rstrip("\n").split("\n")
        self.assertEqual(lines[0], "# a comment stays")
        self.assertEqual(len(lines), 1 + len(OLD_ENTRIES))
        for n, (line, want) in enumerate(zip(lines[1:], OLD_ENTRIES.values())):
            with self.subTest(want=want):
                self.assertTrue(line.startswith(PATH + " "), line)
                self.assertEqual(without_hash(line), f"{want} reason {n}")
        # The converted list holds against the source it came from.
        state = held(text, FIXTURE)
        self.assertEqual((len(state.valid), len(state.changed), len(state.missing), len(state.twice)),
                         (len(OLD_ENTRIES), 0, 0, 0))

    def test_an_entry_that_finds_no_single_change_is_refused(self):
        edited = FIXTURE.replace("return 7.7 * hef - 1;", "return 7.7 * hef - 2;")
        cases = [
            ("an unknown id", FIXTURE, "0123456789 calc/etag/fixture.cpp:10 - -> + r", "matches 0 changes"),
            ("the id of another file", FIXTURE, "f5fa86b475 calc/etag/other.cpp:10 - -> + r", "matches 0 changes"),
            ("another change than the id's", FIXTURE, "f5fa86b475 calc/etag/fixture.cpp:10 - -> (dropped) r",
             "is - -> +"),
            ("its line changed since", edited, "f5fa86b475 calc/etag/fixture.cpp:10 - -> + r", "matches 0 changes"),
            ("listed twice", FIXTURE,
             "f5fa86b475 calc/etag/fixture.cpp:10 - -> + r\nf5fa86b475 calc/etag/fixture.cpp:10 - -> + r",
             "a second entry"),
            ("not an entry", FIXTURE, "f5fa86b475 calc/etag/fixture.cpp:10 - to +", "not an entry"),
            ("a keyed line", FIXTURE, "calc/etag/fixture.cpp Cone@01234567 `return -f;` - -> + r", "not an entry"),
        ]
        for name, src, old_text, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                old = write(d, "old.txt", old_text + "\n")
                _, problems = md.convert_old(old, md.mutants_of(PATH, src))
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(message, problems[0])


class ReadList(unittest.TestCase):
    def test_a_line_that_is_no_entry_stops_the_reading_and_says_why(self):
        cases = [
            ("an entry of the earlier format", "f5fa86b475 calc/etag/fixture.cpp:10 - -> + r", "--fold-old"),
            ("no reason", "calc/etag/fixture.cpp Cone@01234567 `return -f;` - -> +", "expected"),
            ("a short hash", "calc/etag/fixture.cpp Cone@0123 `return -f;` - -> + r", "expected"),
        ]
        for name, line, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                path = write(d, "list.txt", "# The list.\n" + line + "\n")
                with self.assertRaises(SystemExit) as caught:
                    md.read_equivalent(path)
                self.assertIn("list.txt:2:", str(caught.exception))
                self.assertIn(message, str(caught.exception))


class FoldOld(unittest.TestCase):
    HEADER = "# The list.\n\n# ---- calc/etag/fixture.cpp\n"

    def test_new_entries_join_their_file_and_listed_ones_stay(self):
        mutants = md.mutants_of(PATH, FIXTURE)
        first = next(m for m in mutants if m.scope == "Limits::low,high")
        listed = self.HEADER + f"{first.key()} set by every design\n\n# ---- calc/etag/later.cpp\n"
        old_text = ("d094872879 calc/etag/fixture.cpp:5 0 -> 1 set by every design\n"  # listed already
                    "bb1ef39d40 calc/etag/fixture.cpp:5 0 -> 1 high is set by every design\n"
                    "8de0d60775 calc/etag/fixture.cpp:17 - -> (dropped) f is 0 there, see line 16\n")
        with tempfile.TemporaryDirectory() as d:
            list_path = write(d, "list.txt", listed)
            old = write(d, "old.txt", old_text)
            report, problems = md.fold_old(list_path, old, mutants)
            self.assertEqual(problems, [])
            with open(list_path, encoding="utf-8") as f:
                lines = f.read().split("\n")
            again, _ = md.fold_old(list_path, old, mutants)
            with open(list_path, encoding="utf-8") as f:
                self.assertEqual(f.read().split("\n"), lines)
        self.assertIn("2 entries added", report)
        self.assertIn("1 already listed", report)
        self.assertIn("names a line number", report)
        self.assertEqual(report.count("names a line number"), 1)
        self.assertIn("0 entries added", again)
        self.assertIn("3 already listed", again)
        # Right after the file's last entry, before the next section.
        self.assertEqual([without_hash(l) for l in lines[3:6]], [
            "Limits::low,high `double low = 0, high = 0;` 0 -> 1 set by every design",
            "Limits::low,high `double low = 0, high = 0;` 0 -> 1 #2 high is set by every design",
            "Edge `return -f;` - -> (dropped) f is 0 there, see line 16",
        ])
        self.assertEqual(lines[7], "# ---- calc/etag/later.cpp")

    def test_a_file_without_entries_gets_a_section_at_the_end(self):
        mutants = md.mutants_of(PATH, FIXTURE)
        with tempfile.TemporaryDirectory() as d:
            list_path = write(d, "list.txt", "# The list.\n\n")
            old = write(d, "old.txt", "cd9d653871 calc/etag/fixture.cpp:15 > -> >= r\n")
            _, problems = md.fold_old(list_path, old, mutants)
            with open(list_path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        self.assertEqual(problems, [])
        self.assertEqual(lines[:3], ["# The list.", "", "# ---- calc/etag/fixture.cpp"])
        self.assertEqual(without_hash(lines[3]), "Edge `if (f > 1) f = 1;` > -> >= r")

    def test_one_entry_that_finds_no_change_writes_nothing(self):
        mutants = md.mutants_of(PATH, FIXTURE)
        with tempfile.TemporaryDirectory() as d:
            list_path = write(d, "list.txt", self.HEADER)
            old = write(d, "old.txt", "cd9d653871 calc/etag/fixture.cpp:15 > -> >= r\n"
                                      "0123456789 calc/etag/fixture.cpp:15 > -> >= r\n")
            report, problems = md.fold_old(list_path, old, mutants)
            with open(list_path, encoding="utf-8") as f:
                self.assertEqual(f.read(), self.HEADER)
        self.assertEqual(report, "")
        self.assertEqual(len(problems), 1)


class EditsKeepTheList(unittest.TestCase):
    def test_an_edit_elsewhere_leaves_every_entry_valid_and_one_in_a_function_marks_it(self):
        listed = listed_for(md.mutants_of(PATH, FIXTURE))
        n = listed.count("\n")
        counts = {"Limits::low,high": 2, "Cone": 6, "Edge": 8}
        self.assertEqual(sum(counts.values()), n)
        cases = [
            # (edit, the functions whose entries are to be rerun, entries no longer found)
            ("a comment line at the top", lambda s: "// A note.\n" + s, set(), 0),
            ("a function added above", lambda s: s.replace("namespace calc {\n",
                                                           "namespace calc {\n\nint Extra() { return 3 + 4; }\n"),
             set(), 0),
            ("a function's comments and blanks", lambda s: s.replace(
                "  if (hef < 40.0) return 0.0;  // too shallow\n",
                "  // Below the least depth.\n\n  if (hef  <  40.0)   return 0.0; /* none */\n"), set(), 0),
            ("a statement added to Cone", lambda s: s.replace("  return 7.7", "  hef = hef * 1;\n  return 7.7"),
             {"Cone"}, 0),
            ("a variable added to Edge", lambda s: s.replace("  return -f;", "  double g = f;\n  return -f;"),
             {"Edge"}, 0),
            # The line of an entry changed: that entry is stale, the others of
            # its function are to be rerun.
            ("the line of an entry of Edge changed", lambda s: s.replace("return -f;", "return -f * 2;"),
             {"Edge"}, 1),
        ]
        for name, edit, rerun, gone in cases:
            with self.subTest(name):
                src = edit(FIXTURE)
                self.assertNotEqual(src, FIXTURE)
                state = held(listed, src)
                self.assertEqual(len(state.missing), gone)
                self.assertEqual(state.twice, [])
                self.assertEqual({e.scope for e, _ in state.changed}, rerun)
                self.assertEqual(len(state.changed), sum(counts[f] for f in rerun) - gone)
                self.assertEqual(len(state.valid), n - len(state.changed) - gone)

    def test_the_etag_list_survives_a_comment_at_the_top_and_an_edit_marks_only_its_function(self):
        path = "calc/etag/etag_design.cpp"
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            src = f.read()
        entries = [e for e in md.read_equivalent(md.EQUIVALENT_FILE) if e.path == path]
        valid = md.hold_list(entries, md.mutants_of(path, src), [path]).valid
        self.assertGreater(len(valid), 10)
        edited = md.hold_list(entries, md.mutants_of(path, "// A note on the file.\n\n" + src), [path])
        self.assertEqual({e.id for e in edited.valid} >= {e.id for e in valid}, True)
        self.assertEqual([e for e, _ in edited.changed if e in valid], [])
        # A statement put before the line of one entry changes that function's
        # hash alone.
        target = valid[len(valid) // 2]
        lines = src.split("\n")
        plain = md.code_lines(src)
        at = plain.index(target.code_line)
        lines.insert(at, "(void)0;")
        inside = md.hold_list(entries, md.mutants_of(path, "\n".join(lines)), [path])
        self.assertEqual(inside.missing, [])
        self.assertEqual({e.scope for e, _ in inside.changed}, {target.scope})
        self.assertEqual(len(inside.changed), sum(1 for e in valid if e.scope == target.scope))


if __name__ == "__main__":
    unittest.main()
