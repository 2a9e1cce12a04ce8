#!/usr/bin/env python3
"""Tests of scripts/check_naming.sh: a commit message as the commit-msg hook
sees it, and files and file names of a tree.

    python3 -m unittest discover -s scripts/tests -p '*_test.py'
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(ROOT, "scripts", "check_naming.sh")
HOOK = os.path.join(ROOT, "scripts", "commit-msg")


def run(cmd, cwd, env_extra=None):
    env = dict(os.environ)
    env.pop("GIT_EDITOR", None)
    env.update(env_extra or {})
    return subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True)


class Message(unittest.TestCase):
    def test_the_hook_refuses_a_message_that_points_outside_and_takes_one_that_does_not(self):
        cases = [
            # (message, written with -m or -F (git sets GIT_EDITOR=:), refused)
            ("Plate: the cone as the spec says\n", False, True),
            ("Plate: the cone\n\nThe second line fixes issue 70.\n", False, True),
            ("Plate: the part of the plate under compression\n", False, False),
            # git drops its comment lines and what follows the scissors line
            ("Plate: the cone\n# see issue 70\n", False, False),
            ("Plate: the cone\n# ------------------------ >8 ------------------------\n+ // the Part\n", False,
             False),
            # with -m the lines starting with # stay in the message
            ("Plate: the cone\n# see issue 70\n", True, True),
        ]
        with tempfile.TemporaryDirectory() as d:
            for text, given, refused in cases:
                with self.subTest(text=text, given=given):
                    path = os.path.join(d, "COMMIT_EDITMSG")
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text)
                    r = run([HOOK, path], ROOT, {"GIT_EDITOR": ":"} if given else None)
                    self.assertEqual(r.returncode, 1 if refused else 0, r.stderr)
                    self.assertEqual("speaks of the planning documents" in r.stderr, refused, r.stderr)


class Tree(unittest.TestCase):
    def test_contents_and_names_of_tracked_and_new_files_are_checked_ignored_ones_not(self):
        cases = [
            # (file, its text, refused)
            ("calc/cone.cpp", "// the part of the plate under compression\n", False),
            ("calc/cone.cpp", "// taken from piece-02\n", True),
            ("calc/spec_notes.txt", "the cone\n", True),
            ("calc/specular_notes.txt", "the cone\n", False),
            ("build/cone.cpp", "// as the spec says\n", False),  # ignored
        ]
        for name, text, refused in cases:
            with self.subTest(name=name, text=text), tempfile.TemporaryDirectory() as d:
                os.makedirs(os.path.join(d, "scripts"))
                shutil.copy(CHECK, os.path.join(d, "scripts", "check_naming.sh"))
                with open(os.path.join(d, ".gitignore"), "w", encoding="utf-8") as f:
                    f.write("/build/\n")
                git = ["git", "-c", "user.name=t", "-c", "user.email=t@t", "-c", "init.defaultBranch=main"]
                run(git + ["init", "-q"], d)
                run(git + ["add", "."], d)
                run(git + ["commit", "-q", "-m", "Base"], d)
                path = os.path.join(d, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                # The tree is checked before the history, which this clone
                # lacks (its first checked commit is not in it).
                r = run([os.path.join(d, "scripts", "check_naming.sh")], d)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("is not in this clone", r.stderr)
                self.assertEqual("speak of the planning documents or the tracker" in r.stderr, refused, r.stderr)
                self.assertEqual("speaks of the system alone" in r.stdout, not refused, r.stdout)


if __name__ == "__main__":
    unittest.main()
