#!/usr/bin/python3
"""The course generator on malformed source tables: each table of a small course (one global table,
one chapter's fill-in-the-blank questions) is broken in one way, and generating its data must stop
with the source file and line of the fault, never a traceback or a line of the generated stage file;
the whole tables generate. A library manifest that gives two resources one id stops the same way.

    /usr/bin/python3 tests/course/sourcetablescheck.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
GENERATE = os.path.join(ROOT, "course", "tools", "generate.py")

COURSES = ("# the courses\n"
           "m_nID\tm_strTitle\tm_nValue1\tm_strText1\tm_strText2\t-text\t-text\t-number\n"
           "1\tCurso básico\t0\tBasics\t\t\t\t0\n"
           "2\tViajes\t0\tTravel\t\t\t\t0\n")
QUESTIONS = ("m_nID\tm_nGroup\tsound\tm_strText1\tm_strText2\tm_strText3\t-text\tsound2\t@say\n"
             "820\t890\t0\tThe [taxi;train] is outside.\t\t\t\t0\t\n"
             "821\t890\t0\tWhere [is;are] the bank?\t\t\t\t0\t\n")


def replaced(text, line, new):
    """`text` with its line number `line` (from 1) replaced by `new`."""
    lines = text.split("\n")
    lines[line - 1] = new
    return "\n".join(lines)


# (what is wrong, the table's path under the source folder, its bytes, the line named)
CASES = [
    ("a row cut short", "global/Courses.tsv", replaced(COURSES, 4, "2\tViajes\t0\tTravel\t").encode(), 4),
    ("a row with a cell too many", "global/Courses.tsv", replaced(COURSES, 3, "1\tCurso\t0\tB\t\t\t\t0\t9").encode(), 3),
    ("a byte that is not UTF-8", "global/Courses.tsv", COURSES.encode().replace(b"Travel", b"Trav\xffl"), 4),
    ("an id past 32 bits", "global/Courses.tsv", replaced(COURSES, 4, "4294967296\tViajes\t0\tTravel\t\t\t\t0").encode(), 4),
    ("a number below -2^31", "global/Courses.tsv", replaced(COURSES, 4, "2\tViajes\t-2147483649\tTravel\t\t\t\t0").encode(), 4),
    ("a flag of 2", "global/Courses.tsv", replaced(COURSES, 3, "1\tCurso\t0\tBasics\t\t\t\t2").encode(), 3),
    ("a number with a letter", "global/Courses.tsv", replaced(COURSES, 4, "2\tViajes\t1a\tTravel\t\t\t\t0").encode(), 4),
    ("a gap starting with ;", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 3, "821\t890\t0\tOn the [;second] floor.\t\t\t\t0\t").encode(), 3),
    ("a gap with ;;", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 2, "820\t890\t0\tThe [taxi;;train] is outside.\t\t\t\t0\t").encode(), 2),
    ("a gap ending with ;", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 3, "821\t890\t0\tWhere [is;are;] the [bank]?\t\t\t\t0\t").encode(), 3),
    ("an empty gap", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 2, "820\t890\t0\tThe [] is outside.\t\t\t\t0\t").encode(), 2),
    ("an unclosed gap", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 3, "821\t890\t0\tOpen the [floor;window;door\t\t\t\t0\t").encode(), 3),
    ("a gap inside a gap", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 2, "820\t890\t0\tOpen the [[floor];door].\t\t\t\t0\t").encode(), 2),
    ("a gap closed twice", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 3, "821\t890\t0\tOpen the [floor]] now.\t\t\t\t0\t").encode(), 3),
    ("a repeated id", "global/Courses.tsv", replaced(COURSES, 4, "1\tViajes\t0\tTravel\t\t\t\t0").encode(), 4),
    ("a repeated id written another way", "chapters/01/FillInTheBlankQuestions.tsv",
     replaced(QUESTIONS, 3, "0820\t890\t0\tWhere [is;are] the bank?\t\t\t\t0\t").encode(), 3),
]


def generate(src, out):
    return subprocess.run(["/usr/bin/python3", GENERATE, "--src", src, "--out", out, "--only", "data"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")


def write_course(src, broken=None):
    """The small course under `src`, with `broken` = (path, bytes) in place of its table."""
    tables = {"global/Courses.tsv": COURSES.encode(), "chapters/01/FillInTheBlankQuestions.tsv": QUESTIONS.encode()}
    if broken:
        tables[broken[0]] = broken[1]
    for rel, data in tables.items():
        os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
        with open(os.path.join(src, rel), "wb") as f:
            f.write(data)


class SourceTables(unittest.TestCase):
    def test_the_whole_tables_generate(self):
        with tempfile.TemporaryDirectory() as work:
            src = os.path.join(work, "src")
            write_course(src)
            run = generate(src, os.path.join(work, "stage"))
            self.assertEqual(run.returncode, 0, run.stdout)
            with open(os.path.join(work, "stage", "data", "global", "Courses.tsv"), encoding="cp1252") as f:
                self.assertEqual(f.read().split("\n")[0], "1\tCurso básico\t0\tBasics\t\t\t\t0")

    def test_each_malformed_row_is_refused_at_its_source_line(self):
        for label, rel, data, line in CASES:
            with self.subTest(label), tempfile.TemporaryDirectory() as work:
                src = os.path.join(work, "src")
                write_course(src, (rel, data))
                run = generate(src, os.path.join(work, "stage"))
                self.assertNotEqual(run.returncode, 0, run.stdout)
                self.assertIn(f"{os.path.join(src, rel)}:{line}: ", run.stdout)
                self.assertNotIn("Traceback", run.stdout)

    def test_a_repeated_resource_id_is_refused_at_its_manifest_line(self):
        manifest = ("[library]\nfile = Test.trl\n\n"
                    "[FIRST_TEXT]\ntype = text\nid = 5\ntext = uno\n\n"
                    "[SECOND_TEXT]\ntype = text\nid = 5\ntext = dos\n")
        with tempfile.TemporaryDirectory() as work:
            src = os.path.join(work, "src")
            os.makedirs(os.path.join(src, "libraries"))
            lib = os.path.join(src, "libraries", "test.lib")
            with open(lib, "w", encoding="utf-8") as f:
                f.write(manifest)
            run = subprocess.run(["/usr/bin/python3", GENERATE, "--src", src, "--out", os.path.join(work, "stage"),
                                  "--only", "libraries"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
            self.assertNotEqual(run.returncode, 0, run.stdout)
            self.assertIn(f"{lib}:9: the resource id 5 repeats the one made at {lib}:4", run.stdout)
            self.assertNotIn("Traceback", run.stdout)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
