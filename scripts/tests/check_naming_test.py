#!/usr/bin/env python3
"""Tests of scripts/check_naming.py: how a text is cut into the words and
pairs it looks up, the forms of a key, file names, commit messages, and the
list itself against example sentences it must refuse and allow.

    python3 -m unittest discover -s scripts/tests -p '*_test.py'
"""

from __future__ import annotations

import codecs
import contextlib
import io
import os
import tempfile
import unittest

from script_module import load_script

cn = load_script("check_naming")

# Joins the groups of a number in the test texts, so that a number that
# cites a section by its shape alone does not stand in this file.
DOT = "."


def checker_of(*entries: tuple[str, str]) -> "cn.Checker":
    return cn.Checker({(form, cn.digest(form, key)) for form, key in entries})


class Mechanism(unittest.TestCase):
    """Made-up phrases, so that every form and joint is seen on its own."""

    checker = checker_of(
        ("lower", "zebra"),
        ("tail", "the Quagga"),
        ("exact", "ZEB"),
        ("lower", "stanza #.#"),
        ("lower", "ticket#"),
        ("lower", "ticket #"),
        ("lower", "ticket-#"),
        ("lower", "okapi's"),
        ("name", "zebra"),
        ("name", "ticket #"),
        ("before", "canto"),
        ("before", cn.SECTION_SIGN),
        ("shape", cn.PARENTHESISED_SHAPE),
        ("shape", cn.SUBSECTION_SHAPE),
    )

    def test_lines(self):
        cases = [
            ("a zebra here", True),
            ("A ZEBRA, there", True),
            ("zebras and zebrafish", False),  # whole words only
            ("the Quagga ran", True),
            ("THE Quagga ran", True),  # the first word of a tail pair in any case
            ("the quagga ran", False),  # the capital makes the difference
            ("Quagga at the start", False),
            ("the. Quagga", False),  # a full stop between: no pair
            ("the, Quagga", False),
            ("ZEB", True),
            ("zeb or Zeb", False),
            ("Stanza 3.2 says", True),
            ("stanza 12.3.4", False),  # another shape of number
            ("stanza 3", False),
            ("ticket55", True),
            ("ticket 70 and", True),
            ("TICKET-8", True),
            ("ticket #12", False),  # "#" between: a key of its own, not listed here
            ("the okapi's rule", True),
            ("the okapi s rule", False),
            ("", False),
        ]
        for line, refused in cases:
            with self.subTest(line=line):
                self.assertEqual(self.checker.line_offends(line), refused)

    def test_section_numbers_after_a_citing_word(self):
        sign = cn.SECTION_SIGN
        cases = [
            ("canto 1.101 says", True),
            ("(canto 3.104)", True),
            ("Canto 10.157 of the rules", True),
            ("CANTO-13.120", True),
            ("the canto's 8.121", True),  # a possessive between
            ("the canto\N{RIGHT SINGLE QUOTATION MARK}s 8.121", True),
            ("the cantos' 8.121", False),  # another word
            ("cantos 8.121", False),
            ("canto. 2.108 and", True),
            ("canto 0.001", True),  # any number of the shape
            ("ends with canto 4.102.", True),
            (sign + " 3.104", True),
            ("as in " + sign + "3.104", True),
            ("canto 3.10", False),  # not three digits after the dot
            ("canto 3.1040", False),
            ("canto 103.104", False),  # not one or two before it
            (f"canto 3{DOT}104{DOT}2", True),  # a sub-number after the shape
            ("canto 1.101e-3", False),  # a letter after it: a number of code
            ("canto 0.125f", False),
            ("canto, 3.104", False),  # not a pair
            (f"canto (3{DOT}104)", True),  # in parentheses: the shape alone cites it
            ("canto of 3.104", False),  # the word must stand right before it
            ("3.104 canto", False),
            (sign + " 3.1", False),
            ("a tolerance of 0.001", False),  # a number of the shape after another word
            ("1.101", False),
        ]
        for line, refused in cases:
            with self.subTest(line=line):
                self.assertEqual(self.checker.line_offends(line), refused)

    def test_section_numbers_by_their_shape_alone(self):
        cases = [
            (f"as (8{DOT}121) says", True),
            (f"( 8{DOT}121 )", True),
            (f"(10{DOT}157)", True),
            (f"8{DOT}121{DOT}2 says", True),
            (f"in 8{DOT}121{DOT}2{DOT}1", True),
            (f"(8{DOT}121{DOT}2)", True),
            ("(0.001)", False),  # a tolerance: a section number does not begin with 0
            ("0.125.2", False),
            ("(8.121 mm)", False),  # a unit after it
            ("(8.121, 3.104)", False),  # a coordinate pair
            ("(-8.121)", False),
            ("(8.121f)", False),  # a letter after it: a number of code
            ("8.121", False),
            ("8.121.200", False),  # the sub-number has one or two digits
            ("108.121.2", False),  # not one or two before the first dot
            ("version 1.2.3", False),
            ("f.e.SetAnkerplattenDicke(12.345);", False),  # the argument of a call
            ("values[2](12.345)", False),
            (f"Dicke (12{DOT}345) mm", True),
        ]
        for line, refused in cases:
            with self.subTest(line=line):
                self.assertEqual(self.checker.line_offends(line), refused)

    def test_numbers_stand_by_shape(self):
        self.assertEqual(list(cn.text_keys("v1.2.30"))[:2], [("lower", "v"), ("lower", "#.#.#")])

    def test_names(self):
        cases = [
            ("docs/zebra_notes.md", True),
            ("ZEBRA.txt", True),
            ("app/zebras.cpp", False),
            ("tests/ticket70_fix_test.cpp", True),
            ("tests/ticket-7/a.cpp", True),
            ("tickets/open.txt", False),
            ("data/ticket_list.txt", False),
        ]
        for path, refused in cases:
            with self.subTest(path=path):
                self.assertEqual(self.checker.name_offends(path), refused)

    def test_offending_lines_are_numbered_from_one(self):
        self.assertEqual(self.checker.offending_lines("fine\na zebra\nfine"), [(2, "a zebra")])


class List(unittest.TestCase):
    """The list in the tree against sentences written the way the rule is
    meant for. The refused ones are kept in rot13, so that this file passes
    the check it tests."""

    REFUSED = [
        "nf gur fcrp fnlf",
        "frr gur fcrpf",
        "FCRP: gur pbar vf purpxrq svefg",
        "cre fcrp",
        "gur fcrp'f ehyr",
        "fcrp fnlf 0",
        "Gur fcrpvsvpngvba tvirf 0 urer",
        "ernq gur fcrpvsvpngvbaf ntnva",
        "Cneg 12.3 fnlf fb",
        "nf va cneg 13.4",
        "Cnegf 3.102 naq 4.102",
        "jurer gur Cneg chg vg",
        "Gur Cneg tvirf gur beqre",
        "gur zrnavatf gur Cnegf tvir 0 fgnl",
        "rnpu Cneg bs gur ercbeg",
        "va Cneg 7 bs vg",
        "gnxra sebz cvrpr-02",
        "frr cvrpr_1 ntnva",
        "gur ehyr bs cvrpr03",
        "frr bireivrj.zq",
        "svkrf vffhr 70",
        "Vffhr #12: gur ybbc",
        "Zretr oenapu 'vffhr55'",
        "vffhrf 70 naq 71",
        "(fcrp 3.104)",
        "frpgvba 4.102 bs gur erdhverzragf",
        "gur erdhverzragf' 8.121 fnlf",
        "nf gur bireivrj'f 1.101 chgf vg",
        "Frp. 13.120 tvirf gur beqre",
        "haqre pynhfr 2.108",
        "frr puncgre 10.157",
        "erd 4.103 naq zber",
        "\N{SECTION SIGN} 3.118",
        "frr 8.121 sbe gur qrcgu",
        "nf vgrz 8.121 fnlf",
        "cbvag 8.121 tvirf vg",
        "Nofpuavgg 8.121 qre Nasbeqrehatra",
        "jvr Grvy 8.121 rf jvyy",
        "Cneg 8.121" + DOT + "2 fnlf",
        "nf gur ehyr (8" + DOT + "121) fnlf",
        "nf 8" + DOT + "121" + DOT + "2 fnlf",
    ]
    ALLOWED = [
        "the part of the plate under compression",
        "the parts of a chain",
        "Parts a text is not held apart from",
        "a piece of the chain",
        "the pieces of the dimension",
        "the format specifier of printf",
        "a value specified by the user",
        "specular light of the material",
        "std::vector<TTransferFileSpec> specs;",
        "for (const auto& [url, local] : files) specs.push_back({url, local, -1});",
        "_loader = importlib.util.spec_from_file_location(name, path)",
        "timespec of the file",
        "ETAG 001 Part 5 for bonded anchors",
        "Part",
        "an expected value",
        "respects the limit",
        "the perspective view",
        "the overview table of the anchors",
        "the tissue of the plan",
        "an issue with the printer",
        "Merge branch 'i72rest'",
        "two pieces, 0.5 mm apart",
        "a piece 2 mm long",
        "a tolerance of 0.001 kN",
        "the moments 0.001 kNcm",
        "alpha 36.870, V = 460.977",
        "threaded rod (effective 10.863 mm)",
        "anchors at (-1.116, -4.218), (3.180, -6.554)",
        "(0.416) / (0.0801) = 5.19",
        "a member 2000 mm thick reads 2.000 in German",
        'so that "1.000" can never become 1',
        "version 1.2.3, CMake 3.25",
        "12.5 mm, 4.66 and 1.35",
        "1.101e-3",
        "section 5.2.2 of ETAG 001 Annex C",
        "the section 4.2 of the standard",
        "a section 12.5 mm deep",
        "take 0.125 for the factor",
        "a gap of (0.125) mm",
        "the sum (12.500 + 2.5)",
        "a brief 0.250 s wait",
        "std::max(0.001, wake - now)",
    ]
    REFUSED_NAMES = [
        "qbpf/fcrp_abgrf.zq",
        "pnyp/rgnt/fcrpvsvpngvba-purpxf.pcc",
        "FCRP.gkg",
        "grfgf/vffhr70_svk_grfg.pcc",
        "abgrf/cvrpr_2.zq",
        "pnyp/cneg_13_4.pcc",
    ]
    ALLOWED_NAMES = [
        "design/model/fuzz/corpus/multilang/four_parts",
        "tests/structure/probe_library/detail/probe_part.h",
        "app/widgets/specular.cpp",
        "cad/entities/tests/partial_arc_test.cpp",
        "data/issues_open.txt",
    ]

    @classmethod
    def setUpClass(cls):
        cls.checker = cn.Checker(cn.load_digests())

    def check_each(self, offends, refused_rot13, allowed):
        for s in refused_rot13:
            with self.subTest(refused=s):
                self.assertTrue(offends(codecs.decode(s, "rot13")))
        for s in allowed:
            with self.subTest(allowed=s):
                self.assertFalse(offends(s))

    def test_sentences(self):
        self.check_each(self.checker.line_offends, self.REFUSED, self.ALLOWED)

    def test_names(self):
        self.check_each(self.checker.name_offends, self.REFUSED_NAMES, self.ALLOWED_NAMES)

    def test_a_damaged_line_of_the_list_is_named(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# a comment\n\n" + cn.digest("lower", "zebra") + " lower fine\nabc lower broken\n")
        try:
            with self.assertRaisesRegex(ValueError, r":4: expected"):
                cn.load_digests(f.name)
        finally:
            os.unlink(f.name)

    def test_digest_prints_a_line_the_list_takes(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(cn.main(["--digest", "tail", "the Quagga"]), 0)
        digest, form = out.getvalue().split()
        self.assertEqual((form, digest), ("tail", cn.digest("tail", "the Quagga")))


class Messages(unittest.TestCase):
    def message(self, text: str, editor: str | None) -> str:
        with tempfile.NamedTemporaryFile("w", delete=False) as f:
            f.write(text)
        old = os.environ.get("GIT_EDITOR")
        try:
            if editor is None:
                os.environ.pop("GIT_EDITOR", None)
            else:
                os.environ["GIT_EDITOR"] = editor
            return cn.message_text(f.name)
        finally:
            os.unlink(f.name)
            if old is None:
                os.environ.pop("GIT_EDITOR", None)
            else:
                os.environ["GIT_EDITOR"] = old

    def test_an_edited_message_loses_its_comments_and_the_diff_below_the_scissors(self):
        text = "Title\n\nBody\n# a comment\n# ------------------------ >8 ------------------------\ndiff a zebra\n"
        self.assertEqual(self.message(text, None), "Title\n\nBody")

    def test_a_message_given_on_the_command_line_stands_whole(self):
        text = "Title\n# kept: it is part of the message\n"
        self.assertEqual(self.message(text, ":"), text)


if __name__ == "__main__":
    unittest.main()
