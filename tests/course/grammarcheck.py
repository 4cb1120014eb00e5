#!/usr/bin/python3
"""The builder's checks of hand-written speech grammars, on small fixture courses.

    /usr/bin/python3 tests/course/grammarcheck.py ASR_PROBE

Each case writes a fixture course (course-wide grammars, a chapter's grammars and State list, the
grammars the authoring path has already written), runs the builder's grammar step with the
program's own grammar reader, and checks either where the grammars were copied or the fault it
stops with (file and line).
"""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "course", "tools"))

import grammars   # noqa: E402

CHECKER = None
STATE_HEADER = "\t".join(
    ["m_nSimID", "m_nValue2", "m_iSTATE_ID", "m_nUtteranceID", "m_nMaxRetries", "m_nNoResponseState",
     "m_nWrongResponseState", "m_nStateType", "m_nNextState", "m_nBackgroundID", "m_nContextType",
     "m_strContext", "m_nValue12", "m_nValue1", "m_nValue3", "m_nValue4", "m_nValue5", "m_nValue6",
     "m_nValue7", "m_nValue8", "m_nValue9", "m_nValue10", "m_nValue11", "m_strLabel", "m_strMovie",
     "m_nValue13"])


def grammar(name, phrases=("hello",), head=None):
    head = head if head is not None else name
    body = "\n| ".join(f'"{p}"' for p in phrases)
    return f'!grammar {head};\n!language "American English GI";\n!start <{head}>;\n<{head}>\n: {body}\n;\n'


def state(context, number):
    cells = ["1"] * 26
    cells[2] = str(number)
    cells[11] = context
    cells[23] = "label"
    cells[24] = ""
    return "\t".join(cells)


class Fixture:
    def __init__(self, tmp):
        self.src = os.path.join(tmp, "src")
        self.installed = os.path.join(tmp, "course", "Speech")
        self.packages = os.path.join(tmp, "netpacks")
        self.stage = os.path.join(tmp, "stage")
        os.makedirs(os.path.join(self.src, "chapters", "01"))
        os.makedirs(self.installed)

    def write(self, rel, text):
        path = os.path.join(self.src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def authored(self, folder, name):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".bnf"), "w") as f:
            f.write(grammar(name))

    def run(self):
        return grammars.check_and_copy(self.src, CHECKER, self.installed, self.packages, self.stage)


class GrammarChecks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.f = Fixture(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def fails(self, where, words):
        with self.assertRaises(grammars.GrammarError) as caught:
            self.f.run()
        text = str(caught.exception)
        self.assertIn(where, text)
        self.assertIn(words, text)

    def test_good_grammars_are_copied_in_code_page_1252_where_their_chapter_lives(self):
        self.f.write("grammars/Command.bnf", grammar("Command", ["repeat", "qué tal"]))
        self.f.write("chapters/01/grammars/Hotel.bnf", grammar("Hotel", ["a room", "two nights"]))
        self.f.write("chapters/A1/grammars/Station.bnf", grammar("Station"))
        self.f.authored(self.f.installed, "EN01VCBN")
        copies = self.f.run()
        self.assertEqual(sorted(os.path.relpath(c, self.tmp.name) for c in copies),
                         ["course/Speech/Command.bnf", "course/Speech/Hotel.bnf", "netpacks/A1/grammars/Station.bnf"])
        with open(os.path.join(self.f.installed, "Command.bnf"), "rb") as f:
            self.assertIn('"qu\xe9 tal"'.encode("cp1252"), f.read())

    def test_faults_name_the_file_and_line(self):
        cases = [
            ("name not the file's", "grammars/Command.bnf", grammar("Command").replace("!grammar Command", "!grammar Commands"),
             ":1:", "named"),
            ("a fault on line 7", "chapters/01/grammars/Broken.bnf",
             '!grammar Broken;\n!language "x";\n!start <Broken>;\n<Broken>\n: "one"\n| "two"\n| <Missing>\n;\n',
             ":7:", "Missing"),
            ("5001 phrases", "chapters/01/grammars/Many.bnf", grammar("Many", [f"word {i}" for i in range(5001)]),
             ":", "5000"),
            ("a character outside code page 1252", "grammars/Command.bnf", grammar("Command", ["ok", "\u2192"]),
             ":6:", "code page 1252"),
        ]
        for label, rel, text, line, words in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                self.fails(self.f.write(rel, text) + line, words)

    def test_a_name_is_used_once_whatever_its_case(self):
        self.f.write("grammars/Command.bnf", grammar("Command"))
        self.f.write("chapters/01/grammars/command.bnf", grammar("command"))
        self.fails("command.bnf:1:", "also")

    def test_an_authored_grammar_name_is_not_taken(self):
        self.f.authored(self.f.installed, "EN01VCBN")
        self.f.write("chapters/01/grammars/EN01VCBN.bnf", grammar("EN01VCBN"))
        self.fails("EN01VCBN.bnf:1:", "authored")

    def test_a_state_listens_with_a_grammar_its_chapter_has(self):
        self.f.write("grammars/Command.bnf", grammar("Command"))
        self.f.write("chapters/01/grammars/Hotel.bnf", grammar("Hotel"))
        self.f.authored(self.f.installed, "EN01VCBN")
        self.f.write("chapters/01/State.tsv", "# states\n" + STATE_HEADER + "\n" + state("Hotel", 1) + "\n" +
                     state("en01vcbn", 2) + "\n" + state("Lobby", 3) + "\n")
        self.fails("State.tsv:5:", "Lobby")

    def test_simulations_need_the_command_grammar(self):
        self.f.write("chapters/01/grammars/Hotel.bnf", grammar("Hotel"))
        self.f.write("chapters/01/State.tsv", STATE_HEADER + "\n" + state("Hotel", 1) + "\n")
        self.fails("State.tsv:1:", "Command")
        self.f.write("grammars/Command.bnf", grammar("Command"))
        self.assertEqual(len(self.f.run()), 2)


if __name__ == "__main__":
    CHECKER = sys.argv.pop(1)
    unittest.main()
