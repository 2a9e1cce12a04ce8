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

    # The platform layer and a report engine that uses it: the engine's
    # header put into the platform layer in any form the compiler resolves
    # closes a circle.
    BASE = {
        "platform/files.h": "",
        "report/picture.h": "",
        "report/picture.cpp": '#include "platform/files.h"\n',
    }

    def test_every_form_the_compiler_resolves_is_a_use(self):
        outside_and_back = "../../" + "{root}" + "/report/picture.h"
        cases = {
            "brackets": "#include <report/picture.h>\n",
            "from the including folder up": '#include "../report/picture.h"\n',
            "from the including folder, then the root": '#include "./report/picture.h"\n',
            "a doubled separator": '#include "report//picture.h"\n',
            "down and up again": '#include "platform/../report/picture.h"\n',
            "out of the tree and back in": f'#include "{outside_and_back}"\n',
            "a macro of the tree": '#define PICTURE "report/picture.h"\n#include PICTURE\n',
            "a macro in brackets in another file": "#include REPORT_PICTURE\n",
            "a line joined by a backslash": '#include \\\n  "report/picture.h"\n',
            "a comment between the sign and the name": '# /* the engine */ include "report/picture.h"\n',
            "a comment over lines before it": '/* one\n two */ #include "report/picture.h"\n',
            "the digraph": '%:include "report/picture.h"\n',
            "the trigraph": '??=include "report/picture.h"\n',
            "include_next": "#include_next <report/picture.h>\n",
            "import": '#import "report/picture.h"\n',
        }
        for what, text in cases.items():
            with self.subTest(what):
                files = dict(self.BASE)
                files["platform/files.cpp"] = "// The files.\n" + text
                files["platform/macros.h"] = "#define REPORT_PICTURE <report/picture.h>\n"
                layers = self.tree(files)
                if "{root}" in text:
                    root_name = os.path.basename(self.dir.name)
                    with open(os.path.join(self.dir.name, "platform/files.cpp"), "w", encoding="utf-8") as f:
                        f.write(files["platform/files.cpp"].replace("{root}", root_name))
                self.assertEqual(layers.circles(), [["platform", "report"]])
                out = io.StringIO()
                self.assertFalse(layers.report(out))
                self.assertIn("platform -> report: platform/files.cpp:", out.getvalue())
        # The line named is the directive's own, after joined lines and comments.
        files = dict(self.BASE)
        files["platform/files.cpp"] = '/* a\n b\n c */\n#define X \\\n 1\n\n#include "../report/picture.h"\n'
        out = io.StringIO()
        self.tree(files).report(out)
        self.assertIn('platform/files.cpp:7: #include "../report/picture.h" (report/picture.h)', out.getvalue())

    def test_what_the_compiler_does_not_resolve_into_another_folder_is_no_use(self):
        cases = {
            # Found in the including folder first, as the compiler finds it.
            "a file of its own folder by the same path": (
                '#include "report/picture.h"\n', {"platform/report/picture.h": ""}),
            "a folder on the way that is not there": ('#include "nothere/../report/picture.h"\n', {}),
            "brackets, relative to the including folder": ("#include <../report/picture.h>\n", {}),
            "a line comment": ('// #include "report/picture.h"\n', {}),
            "a line comment joined to the next line": ('// see below \\\n#include "report/picture.h"\n', {}),
            "a comment over lines": ('/*\n#include "report/picture.h"\n*/\n', {}),
            "a string": ('const char* s = "\\\n#include \\"report/picture.h\\"";\n', {}),
            "a raw string": ('const char* s = R"x(\n#include "report/picture.h"\n)x";\n', {}),
            "a macro from outside the tree": ("#include FT_FREETYPE_H\n", {}),
        }
        for what, (text, more) in cases.items():
            with self.subTest(what):
                files = dict(self.BASE)
                files.update(more)
                files["platform/files.cpp"] = text
                layers = self.tree(files)
                self.assertEqual(layers.circles(), [])
                self.assertNotIn(("platform", "report"), layers.uses())


if __name__ == "__main__":
    unittest.main()
