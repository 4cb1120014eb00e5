#!/usr/bin/python3
"""Which chapters the course builder installs and which it packs: the builder's shell rule and the
generators' Python rule agree on a table of ids.

    /usr/bin/python3 tests/course/chapteridscheck.py
"""

import os
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "course", "tools"))

import coursedata   # noqa: E402

# id: packed (counted as downloaded and not the installed simulations' chapter)
CASES = {"00": False, "05": False, "50": False, "51": False, "59": True, "60": False, "A1": True, "5A": True}


class ChapterIds(unittest.TestCase):
    def test_installed_or_packed(self):
        for chapter, packed in CASES.items():
            with self.subTest(chapter):
                shell = subprocess.run(["bash", "-c", 'source "$0"; downloaded "$1"',
                                        os.path.join(ROOT, "course", "tools", "chapters.sh"), chapter])
                self.assertEqual(shell.returncode == 0, packed)
                self.assertEqual(coursedata.is_downloaded(chapter), packed)


if __name__ == "__main__":
    unittest.main()
