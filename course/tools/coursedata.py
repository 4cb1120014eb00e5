"""Reading the course's data sources and writing the import files of `plv import`.

A source table (course/src/global/LIST.tsv, course/src/chapters/NN/LIST.tsv) is tab-separated
text in UTF-8: lines starting with "#" are comments, the first other line names the columns,
every further line is one record. The columns are the list's import fields in import order
(one per letter of the list's field descriptor), followed by extra columns whose names start
with "@": those are read by the course builder only (what a sound says, which picture to draw).

The import file handed to `plv import` keeps the import fields only, without the header line,
in code page 1252, the basic simulations' lists (chapter 51) in code page 437.

The builder also needs the resource names the import builds, to make those resources: they are
computed here with the same rule (kind, prefix, letter and the record id in four digits).
"""

import os
import re

# Field descriptors of the lists (one letter per import field).
DESCRIPTORS = {
    "Info": "ISSI",
    "Courses": "ISISSSSB",
    "CourseItems": "IISISISB",
    "CulturalNotes": "ISSS",
    "CulturalMovies": "ISS",
    "CulturalMovieNotes": "IISSSSSS",
    "Crossword": "ISSS",
    "LearningTips": "ISSS",
    "GlobalTableOfContents": "ISSSSSIII",
    "GenericNotes": "ISS",
    "ForeignAlphabet": "IS",
    "NativeAlphabet": "IS",
    "Dictionary": "ISSSSBBS",
    "DictionaryTopics": "ISS",
    "DictionaryManager": "IIII",
    "Grammar": "IISSSSSI",
    "GrammarCategories": "IS",
    "GlobalSounds": "ISB",
    "Talents": "IS",
    "ChapterActivitiesImplementations": "ISSS",
    "ChapterActivitiesCategories": "ISSSS",
    "AllChaptersActivities": "IIISSSII",
    "Introduction": "ISISSSBSSB",
    "DialogManager": "IIIIIBBBSSIISSB",
    "VocabWordByWord": "IISSSBBSSB",
    "MatchItExersizes": "IIBSSBSISSIBSSBSSSSSB",
    "ChapterActivitiesManager": "IIISSII",
    "ChapterGrammarManager": "III",
    "Headings": "ISIS",
    "Vocabulary": "IIIISSSSSBBBBBBBSIIS",
    "HearInContext": "III",
    "Characters": "ISIBI",
    "StoryAndAction": "IISSSSII",
    "WordByWord": "IISSS",
    "HowDoYouSay": "ISSBBSSSB",
    "Feedbacks": "ISS",
    "Blanks": "IIISI",
    "GrammarAction": "IIISBBSBBSSBSBSSB",
    "FillInTheBlankQuestions": "IIBSSSSB",
    "ReadingActivities": "ISSI",
    "DragAndMatch": "IIBS",
    "StaticPrompts": "IISBBS",
    "DraggablePrompts": "IISBS",
    "DragManager": "IIIISB",
    "SimAOAct": "IIIIIII",
    "SimAOSrc": "IIIIIIS",
    "State": "IIIIIIIIIIISIIIIIIIIIIISSI",
    "Trans": "IIISIIIIIIIIIIIIIIIIIIII",
    "Utter": "IIIIIIIISISSSSSSIIIIISSSSS",
}

GLOBAL_LISTS = ["Info", "Courses", "CourseItems", "CulturalNotes", "CulturalMovies", "CulturalMovieNotes",
                "Crossword", "LearningTips", "GlobalTableOfContents", "GenericNotes", "ForeignAlphabet",
                "NativeAlphabet", "Dictionary", "DictionaryTopics", "DictionaryManager", "Grammar",
                "GrammarCategories", "GlobalSounds", "Talents", "ChapterActivitiesImplementations",
                "ChapterActivitiesCategories", "AllChaptersActivities"]

# Import fields that build a resource name from a flag: list -> [(field index, kind, prefix)],
# kind "S" a sound, "P" a picture; prefix "first" (m_strPrefix) or "second" (m_strExtra).
NAME_FIELDS = {
    "GlobalSounds": [(2, "S", "first")],
    "Dictionary": [(5, "S", "first")],
    "Introduction": [(6, "S", "first")],
    "DialogManager": [(6, "S", "first"), (7, "P", "first")],
    "VocabWordByWord": [(5, "S", "first"), (6, "S", "second")],
    "MatchItExersizes": [(2, "S", "first"), (5, "P", "first"), (11, "S", "second"), (14, "P", "second")],
    "Vocabulary": [(10, "S", "first"), (11, "P", "first")],
    "Characters": [(3, "P", "first")],
    "HowDoYouSay": [(3, "P", "first"), (4, "S", "first"), (8, "S", "second")],
    "FillInTheBlankQuestions": [(2, "S", "first"), (7, "S", "second")],
    "DragAndMatch": [(2, "S", "first")],
    "StaticPrompts": [(3, "S", "first"), (4, "P", "first")],
    "DraggablePrompts": [(3, "P", "first")],
    "DragManager": [(5, "S", "first")],
}


SIMULATION_LISTS = {"State", "Trans", "Utter", "SimAOSrc", "SimAOAct"}

# The basic simulations read their chapter's lists as text in the OEM code page and convert it, so
# those lists are written in code page 437; every other text of the course is in code page 1252.
BASIC_SIMULATION_CHAPTER = "51"


def code_page(path, name):
    """The code page a source table's texts are written in."""
    chapter = os.path.basename(os.path.dirname(os.path.abspath(path)))
    if name in SIMULATION_LISTS and chapter == BASIC_SIMULATION_CHAPTER:
        return "cp437"
    return "cp1252"


class SourceError(Exception):
    pass


class Table:
    """One source table: its list name, column names and records (dicts by column name)."""

    def __init__(self, path, name):
        self.path = path
        self.name = name
        self.columns = []
        self.rows = []        # list of (line number, {column: text})
        desc = DESCRIPTORS.get(name)
        if desc is None:
            raise SourceError(f"{path}: no data list is named {name}")
        self.encoding = code_page(path, name)
        page = self.encoding[2:]
        lines = read_source(path).split("\n")
        header_seen = False
        for n, line in enumerate(lines, 1):
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if not header_seen:
                self.columns = cells
                header_seen = True
                fields = [c for c in cells if not c.startswith("@")]
                if len(fields) != len(desc):
                    raise SourceError(f"{path}:{n}: {len(fields)} import columns, the list {name} has "
                                      f"{len(desc)} ({desc})")
                if any(c.startswith("@") for c in cells[:len(fields)]):
                    raise SourceError(f"{path}:{n}: extra columns (@...) must follow the import columns")
                continue
            if len(cells) != len(self.columns):
                raise SourceError(f"{path}:{n}: {len(cells)} cells, the header has {len(self.columns)}")
            for i, letter in enumerate(desc):
                problem = number_problem(letter, cells[i])
                if problem:
                    raise SourceError(f"{path}:{n}: column {self.columns[i]}: {problem}")
            for col, c in zip(self.columns, cells):
                if col.startswith("@"):
                    continue
                try:
                    c.encode(self.encoding)
                except UnicodeEncodeError as e:
                    raise SourceError(f"{path}:{n}: column {col}: {c[e.start:e.end]!r} in {c!r} is not in "
                                      f"code page {page}")
            record = dict(zip(self.columns, cells))
            if name == "FillInTheBlankQuestions":
                problem = gap_problem(record[self.columns[3]])
                if problem:
                    raise SourceError(f"{path}:{n}: column {self.columns[3]}: {problem}")
            self.rows.append((n, record))
        if not header_seen:
            raise SourceError(f"{path}: no header line")
        # The simulations' lists start with the simulation's number, which their records share.
        if name not in SIMULATION_LISTS:
            first_line = {}
            for n, r in self.rows:
                # The import reads the id as a number: "07" is record 7, and an empty cell record 0.
                record_id = int(r[self.columns[0]].strip(" \t\n\v\f\r") or "0")
                if record_id in first_line:
                    raise SourceError(f"{path}:{n}: the id {record_id} repeats the record at line "
                                      f"{first_line[record_id]}")
                first_line[record_id] = n

    @property
    def import_columns(self):
        return [c for c in self.columns if not c.startswith("@")]

    def records(self):
        return [r for _, r in self.rows]

    def write_import(self, out_path, extra_rows=()):
        """The import file: the import fields of every record, tab-separated, in the table's code page."""
        cols = self.import_columns
        with open(out_path, "w", encoding=self.encoding, newline="") as f:
            for _, r in self.rows:
                f.write("\t".join(r[c].strip() for c in cols) + "\n")
            for r in extra_rows:
                f.write("\t".join(str(v) for v in r) + "\n")


def read_source(path, universal_newlines=False):
    """The text of a UTF-8 source file (with its line ends made "\\n" when asked, as a text-mode
    read makes them); a byte that is not UTF-8 stops with the file and line."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8")
        return text.replace("\r\n", "\n").replace("\r", "\n") if universal_newlines else text
    except UnicodeDecodeError as e:
        line = data.count(b"\n", 0, e.start) + 1
        raise SourceError(f"{path}:{line}: byte 0x{data[e.start]:02X} is not UTF-8 text") from None


# The ranges `plv import` reads a number field in: "I" as %u or %d, "B" a yes/no flag.
NUMBER_RANGES = {"I": (-2**31, 2**32 - 1), "B": (0, 1)}


def number_problem(letter, cell):
    """What is wrong with a cell of a number column of that letter, or None (an empty cell is 0)."""
    if letter not in NUMBER_RANGES:
        return None
    text = cell.strip(" \t\n\v\f\r")
    if not text:
        return None
    if not re.fullmatch(r"[+-]?[0-9]+", text):
        return f"needs a number, not {text!r}"
    low, high = NUMBER_RANGES[letter]
    if not low <= int(text) <= high:
        return f"{text} is out of range ({low} to {high})"
    return None


def gap_problem(text):
    """What is wrong with the gaps of a fill-in-the-blank sentence, or None: each gap in brackets
    holds alternatives separated by ";", and none may be empty (a gap starting with ";" would take
    its whole text, ";" included, as the right answer). The exercise opens a box at every "[" and
    closes it at every "]", so brackets must pair and never nest: an unclosed gap would show its
    answers as text, a nested or stray "]" would make a box of the words before it."""
    start = None
    for at, c in enumerate(text):
        if c == "[":
            if start is not None:
                return f"the gap starting {text[start:at + 1]!r} opens another inside it"
            start = at
        elif c == "]":
            if start is None:
                return f"{text[:at + 1]!r} closes a gap that was not opened"
            gap = text[start + 1:at]
            if any(not alternative.strip() for alternative in gap.split(";")):
                return f"the gap [{gap}] has an empty alternative"
            start = None
    if start is not None:
        return f"the gap {text[start:]!r} is not closed with \"]\""
    return None


def load_dir(path):
    """Every source table of a folder, by list name."""
    tables = {}
    for fn in sorted(os.listdir(path)):
        if fn.endswith(".tsv"):
            tables[fn[:-4]] = Table(os.path.join(path, fn), fn[:-4])
    return tables


def chapter_prefixes(chapter):
    """The two name prefixes a chapter's data is imported with: ENnnVS, and ENnnVSN for the
    translations, so a word's sound is SND_VS_ENnnVSS and its id, its translation SND_VS_ENnnVSNS
    and the id, its picture ANI_VS_ENnnVSP and the id."""
    return f"EN{chapter}VS", f"EN{chapter}VSN"


def is_downloaded(chapter):
    """Whether the program counts a chapter id as downloaded (a letter first, or 5 then not 0); the
    builder makes such a chapter a package, except 51, which it installs."""
    if chapter == "51":
        return False
    return not chapter[:1].isdigit() or (chapter[:1] == "5" and chapter[1:2] != "0")


def translation_name(sound_name):
    """The sound of a word's translation, named as the word screens look it up."""
    return sound_name.replace("VSS", "VSNS", 1)


def resource_name(kind, prefix, record_id, first_prefix=None):
    """The name the import builds: SND_ or ANI_, the first prefix's last two characters, _, the
    name's prefix, letter, id."""
    head = "SND_" if kind == "S" else "ANI_"
    first = first_prefix or prefix
    return f"{head}{first[-2:]}_{prefix}{kind}{int(record_id):04d}"


def corrected_picture(name, vocab_kind):
    """The vocabulary import's correction of picture names of kinds 2 and 4."""
    if not name or vocab_kind not in (2, 4):
        return name
    two = name[9:11]
    if not two[:1].isdigit() or _atoi(two) > 30:
        name = name[:13] + "P" + name[14:]
    return name


def _atoi(s):
    digits = ""
    for ch in s:
        if ch.isdigit():
            digits += ch
        else:
            break
    return int(digits) if digits else 0


def built_names(table, prefix, extra):
    """The resource names a table's import builds: [(record, column, kind, name)]."""
    out = []
    spec = NAME_FIELDS.get(table.name, [])
    cols = table.import_columns
    for r in table.records():
        rid = r[cols[0]].strip()
        for idx, kind, which in spec:
            flag = r[cols[idx]].strip()
            if not flag or int(flag) == 0:
                continue
            if table.name == "Dictionary" and r[cols[6]].strip() not in ("", "0"):
                continue      # an explicit sound text replaces the built name
            name = resource_name(kind, prefix if which == "first" else extra, rid, prefix)
            if table.name == "Vocabulary" and kind == "P":
                name = corrected_picture(name, int(r[cols[1]]))
            out.append((r, cols[idx], kind, name))
    if table.name == "Dictionary":
        for r in table.records():
            if r[cols[6]].strip() not in ("", "0") and r[cols[7]].strip():
                out.append((r, cols[7], "S", r[cols[7]].strip()))
    return out
