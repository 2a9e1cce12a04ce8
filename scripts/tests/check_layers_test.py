#!/usr/bin/env python3
"""Tests of scripts/check_layers.py on small trees of its own.

    python3 -m unittest discover -s scripts/tests -p '*_test.py'
"""

from __future__ import annotations

import io
import os
import tempfile
import unittest

from script_module import load_script

cl = load_script("check_layers")


class Layers(unittest.TestCase):
    def tree(self, files: dict[str, str]) -> "cl.Layers":
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        for path, text in files.items():
            full = os.path.join(self.dir.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return cl.Layers(self.dir.name, files.keys())

    def test_one_way_passes_and_a_circle_is_named_with_its_includes(self):
        files = {
            "base/files.h": "",
            "base/files.cpp": '#include "base/files.h"\n',
            "pictures/decoder.h": "",
            "pictures/decoder.cpp": '#include "base/files.h"\n#include "pictures/decoder.h"\n',
            "engine/painter.cpp": '#include "pictures/decoder.h"\n#include "base/files.h"\n',
        }
        self.assertEqual(self.tree(files).circles(), [])
        # The engine moved inside the base folder: base uses pictures, which uses base.
        files["base/engine/painter.h"] = '#include "pictures/decoder.h"\n'
        files["base/files.cpp"] += '#include "base/engine/painter.h"\n'
        layers = self.tree(files)
        self.assertEqual(layers.circles(), [["base", "pictures"]])
        out = io.StringIO()
        self.assertFalse(layers.report(out))
        self.assertIn('base -> pictures: base/engine/painter.h:1: #include "pictures/decoder.h"', out.getvalue())
        self.assertIn('pictures -> base: pictures/decoder.cpp:1: #include "base/files.h"', out.getvalue())

    def test_a_folder_at_the_top_is_held_with_all_it_holds(self):
        # The engine has sources of its own inside the base folder: as
        # libraries the folders run one way (pictures -> base, base/engine ->
        # pictures), but the base folder as a whole and pictures use each other.
        files = {
            "base/files.h": "",
            "base/files.cpp": '#include "base/files.h"\n',
            "pictures/decoder.h": "",
            "pictures/decoder.cpp": '#include "base/files.h"\n',
            "base/engine/painter.cpp": '#include "pictures/decoder.h"\n',
        }
        layers = self.tree(files)
        self.assertEqual(layers.circles(), [])
        self.assertEqual(layers.circles(top=True), [["base", "pictures"]])
        out = io.StringIO()
        self.assertFalse(layers.report(out))
        self.assertIn("  base/, pictures/", out.getvalue())
        self.assertIn('base -> pictures: base/engine/painter.cpp:1: #include "pictures/decoder.h"', out.getvalue())

    def test_a_longer_circle_and_a_folder_of_headers_alone(self):
        layers = self.tree({
            "a/a.cpp": '#include "b/b.h"\n',
            "b/b.h": "",
            "b/b.cpp": '#include "c/detail/c.h"\n',
            "c/c.cpp": "",
            # Headers only: they belong to c, so this closes the circle a -> b -> c -> a.
            "c/detail/c.h": '#include "a/a.h"\n',
            "a/a.h": "",
            "d/d.cpp": '#include "a/a.h"\n',
        })
        self.assertEqual(layers.circles(), [["a", "b", "c"]])

    def test_a_sub_folder_with_sources_is_a_folder_of_its_own(self):
        layers = self.tree({
            "r/engine.cpp": '#include "r/format/archive.h"\n',
            "r/format/archive.h": "",
            "r/format/archive.cpp": '#include "r/engine.h"\n',
            "r/engine.h": "",
        })
        self.assertEqual(layers.circles(), [["r", "r/format"]])

    def test_tests_tools_and_unknown_headers_are_no_use(self):
        layers = self.tree({
            "a/a.cpp": '#include "b/b.h"\n#include <vector>\n#include "generated/version.h"\n',
            "b/b.h": "",
            "b/b.cpp": "",
            "b/tests/b_test.cpp": '#include "a/a.h"\n',
            "b/fuzz/b_fuzz.cpp": '#include "a/a.h"\n',
            "b/testing/helper.h": '#include "a/a.h"\n',
            "tests/integration/all_test.cpp": '#include "a/a.h"\n#include "b/b.h"\n',
            "a/a.h": "",
        })
        self.assertEqual(layers.circles(), [])
        self.assertEqual(set(layers.uses()), {("a", "b")})


if __name__ == "__main__":
    unittest.main()
