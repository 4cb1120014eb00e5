#!/usr/bin/python3
"""The course builder on faulty sources: a copy of course/src with one fault each (a grammar that
does not parse, overlapping segments, an unknown emoji, a segment without a voice, a basic
simulation's text with a character that code page 437 lacks) must stop the build with the file and
line, and leave the course folder as it was.

    /usr/bin/python3 tests/course/buildfaults.py --tools BUILD_DIR --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ARGS = None

MOVIE_HEADER = "!title Faults\nstart\tlength\temoji\tsay\tvoice\tcaption\n"


def simulation_text_with(old, new):
    """The basic simulations' utterances with `new` in place of `old`, and the line of the change."""
    with open(os.path.join(ROOT, "course", "src", "chapters", "51", "Utter.tsv"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    n = next(i for i, line in enumerate(lines) if old in line)
    lines[n] = lines[n].replace(old, new)
    return "\n".join(lines), f":{n + 1}:"


CAPITAL_TEXT, CAPITAL_LINE = simulation_text_with("¿Tiene reserva?", "Óscar, ¿tiene reserva?")
CASES = [
    ("a grammar that does not parse", "chapters/51/grammars/Lobby.bnf",
     '!grammar Lobby;\n!language "American English GI";\n!start <Lobby>;\n<Lobby>\n: "a room"\n| <Nowhere>\n;\n',
     ":6:"),
    ("overlapping segments", "movies/Faults.tsv",
     MOVIE_HEADER + "0\t1200\t\U0001F3E8\tHello.\ten\tHello\n800\t1200\t\U0001F3E8\t\t\t\n", ":4:"),
    ("an unknown emoji", "movies/Faults.tsv", MOVIE_HEADER + "0\t1200\tq\tHello.\ten\tHello\n", ":3:"),
    ("a segment without a voice", "movies/Faults.tsv", MOVIE_HEADER + "0\t1200\t\U0001F3E8\tHello.\t\tHello\n", ":3:"),
    ("a letter code page 437 lacks", "chapters/51/Utter.tsv", CAPITAL_TEXT, CAPITAL_LINE),
]


def snapshot(folder):
    """{relative path: bytes} of every file under folder."""
    out = {}
    for base, _, files in os.walk(folder):
        for f in files:
            with open(os.path.join(base, f), "rb") as data:
                out[os.path.relpath(os.path.join(base, f), folder)] = data.read()
    return out


class FaultySources(unittest.TestCase):
    def test_each_fault_stops_the_build_and_keeps_the_course(self):
        work = ARGS.work
        shutil.rmtree(work, ignore_errors=True)
        # The course the build would replace: a small folder of its own, compared after each run.
        out = os.path.join(work, "course")
        os.makedirs(os.path.join(out, "DATA"))
        with open(os.path.join(out, "DATA", "App.plv"), "w") as f:
            f.write("TITLE = \"kept\"\n")
        before = snapshot(out)
        for label, rel, text, line in CASES:
            with self.subTest(label):
                src = os.path.join(work, "src")
                shutil.rmtree(src, ignore_errors=True)
                shutil.copytree(os.path.join(ROOT, "course", "src"), src)
                bad = os.path.join(src, rel)
                os.makedirs(os.path.dirname(bad), exist_ok=True)
                with open(bad, "w", encoding="utf-8") as f:
                    f.write(text)
                run = subprocess.run([os.path.join(ROOT, "course", "build"), "--src", src, "--stage",
                                      os.path.join(work, "stage"), "--out", out, "--tools", ARGS.tools],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
                self.assertNotEqual(run.returncode, 0, run.stdout[-2000:])
                self.assertIn(bad + line, run.stdout, run.stdout[-2000:])
                self.assertEqual(snapshot(out), before)


if __name__ == "__main__":
    ap = argparse.ArgumentParser()
    ap.add_argument("--tools", required=True)
    ap.add_argument("--work", required=True)
    ARGS, rest = ap.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
