#!/usr/bin/python3
"""The course's hand-written speech grammars: checked, then copied where the program reads them.

    /usr/bin/python3 course/tools/grammars.py --src course/src --checker asr-probe
                                              --installed COURSE/Speech --packages NETSTAGE

Course-wide grammars (course/src/grammars/*.bnf, such as "Command") go to the installed course's
speech folder; a chapter's (course/src/chapters/NN/grammars/*.bnf) go there too, or into its
package's grammars (NETSTAGE/NN/grammars) when the chapter is downloaded. Before anything is
copied:
- each file is read by the program's own grammar reader (the checker's --check-grammar mode): it
  parses, its "!grammar" name is its file name, it holds at most 5000 phrases;
- no two files share a name, and none takes the name of a grammar the authoring path wrote
  (the chapters' VCBN and HSBN grammars, already in the destinations);
- every State of a chapter names a grammar that the chapter can open (its own, the course-wide
  ones or the authored ones), and a chapter with a State list has the course-wide "Command",
  which the simulations listen on besides.
A fault stops the build with the file and line. Sources are UTF-8; the grammars are written in
code page 1252, as the authoring path writes them.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import coursedata   # noqa: E402

COMMAND = "Command"


class GrammarError(Exception):
    pass


def sources(src):
    """[(chapter or None, path)] of every hand-written grammar, in a fixed order."""
    found = []
    course_wide = os.path.join(src, "grammars")
    if os.path.isdir(course_wide):
        found += [(None, os.path.join(course_wide, f)) for f in sorted(os.listdir(course_wide)) if f.endswith(".bnf")]
    chapters = os.path.join(src, "chapters")
    for ch in sorted(os.listdir(chapters)):
        folder = os.path.join(chapters, ch, "grammars")
        if os.path.isdir(folder):
            found += [(ch, os.path.join(folder, f)) for f in sorted(os.listdir(folder)) if f.endswith(".bnf")]
    return found


def encoded(path):
    """The grammar's bytes in code page 1252, or a GrammarError naming the line."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for n, line in enumerate(text.split("\n"), 1):
        try:
            line.encode("cp1252")
        except UnicodeEncodeError:
            raise GrammarError(f"{path}:{n}: characters outside code page 1252")
    return text.encode("cp1252")


def parse_check(checker, sources_of):
    """{staged file: (name, phrases)} from the checker; a GrammarError with its lines, naming the
    source files, on a fault. sources_of: {staged file: source file}."""
    files = list(sources_of)
    if not files:
        return {}
    run = subprocess.run([checker, "--check-grammar"] + files, capture_output=True, text=True, encoding="cp1252")
    if run.returncode != 0:
        faults = []
        for ln in run.stdout.splitlines():
            if "\t" in ln:
                continue
            for staged, source in sources_of.items():
                if ln.startswith(staged + ":"):
                    ln = source + ln[len(staged):]
                    break
            faults.append(ln)
        raise GrammarError("\n".join(faults + run.stderr.splitlines()) or f"{checker} failed ({run.returncode})")
    out = {}
    for ln in run.stdout.splitlines():
        path, name, phrases = ln.split("\t")
        out[path] = (name, int(phrases))
    return out


def authored_names(folders):
    names = {}
    for folder in folders:
        if os.path.isdir(folder):
            for f in sorted(os.listdir(folder)):
                if f.lower().endswith(".bnf"):
                    names[f[:-4].lower()] = os.path.join(folder, f)
    return names


def state_rows(src, chapter):
    """[(line, context)] of the chapter's State list, None when it has none."""
    path = os.path.join(src, "chapters", chapter, "State.tsv")
    if not os.path.exists(path):
        return None, path
    table = coursedata.Table(path, "State")
    return [(n, r["m_strContext"].strip()) for n, r in table.rows], path


def check_and_copy(src, checker, installed, packages, stage):
    """Checks every hand-written grammar and copies it to its destination; returns the copies."""
    found = sources(src)
    # The sources are staged in code page 1252; the checker reads exactly what is copied.
    staged = []
    for chapter, path in found:
        dest = os.path.join(stage, chapter or "course", os.path.basename(path))
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        with open(dest, "wb") as f:
            f.write(encoded(path))
        staged.append((chapter, path, dest))
    if checker:
        parsed = parse_check(checker, {d: p for _, p, d in staged})
        names = {d: parsed[d][0] for _, _, d in staged}
    else:
        names = {d: os.path.basename(d)[:-4] for _, _, d in staged}

    problems = []
    chapters = sorted(os.listdir(os.path.join(src, "chapters")))
    destinations = {ch: os.path.join(packages, ch, "grammars") if coursedata.is_downloaded(ch) else installed
                    for ch in chapters}
    authored = authored_names(sorted(set(destinations.values())))
    seen = {}
    for chapter, path, dest in staged:
        name = names[dest]
        key = name.lower()
        if key in seen:
            problems.append(f"{path}:1: the grammar {name} is also {seen[key]}")
        elif key in authored:
            problems.append(f"{path}:1: the grammar {name} takes the name of the authored {authored[key]}")
        seen[key] = path

    course_wide = {names[d].lower() for ch, _, d in staged if ch is None}
    for ch in chapters:
        rows, state_path = state_rows(src, ch)
        if rows is None:
            continue
        if COMMAND.lower() not in course_wide:
            problems.append(f"{state_path}:1: chapter {ch} has simulations, but the course has no grammar "
                            f"{COMMAND} (course/src/grammars/{COMMAND}.bnf)")
        own = {names[d].lower() for c, _, d in staged if c == ch}
        for n, context in rows:
            if context and context.lower() not in own | course_wide | set(authored):
                problems.append(f"{state_path}:{n}: the state listens with the grammar {context}, which "
                                f"neither the chapter nor the course has")
    if problems:
        raise GrammarError("\n".join(problems))

    copies = []
    for chapter, path, dest in staged:
        target = installed if chapter is None else destinations[chapter]
        os.makedirs(target, exist_ok=True)
        out = os.path.join(target, os.path.basename(path))
        with open(dest, "rb") as f, open(out, "wb") as o:
            o.write(f.read())
        copies.append(out)
    return copies


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--src", required=True)
    ap.add_argument("--checker", help="the built asr-probe; without it the grammars are not parsed")
    ap.add_argument("--installed", required=True, help="the installed course's speech folder")
    ap.add_argument("--packages", required=True, help="the folder of the downloaded chapters' packages")
    ap.add_argument("--stage", required=True, help="a folder for the grammars in code page 1252")
    args = ap.parse_args()
    try:
        copies = check_and_copy(os.path.abspath(args.src), args.checker, args.installed, args.packages, args.stage)
    except (GrammarError, coursedata.SourceError) as e:
        print(str(e), file=sys.stderr)
        sys.exit(1)
    print(f"grammars: {len(copies)} hand-written")


if __name__ == "__main__":
    main()
