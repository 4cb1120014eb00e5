#!/usr/bin/python3
"""Rebuilds the sample course into a scratch folder and compares it with the committed course.

    /usr/bin/python3 course/tools/rebuildcheck.py [--tools DIR]... [--work DIR] [--built DIR]

--tools  a folder holding the project's built tools (plv, trl, cfb, smkwrite, course_trlbuild, asr-probe);
         may be given more than once (default: build/release)
--work   the scratch folder; emptied first and kept afterwards for inspection
         (default: build/course-rebuild)
--built  the course to compare with (default: course/built)

The rebuild runs course/build from a fresh stage, so every picture, sound and movie is made again.
Then, for every file of either course:
- a file that only one of them has is a difference;
- a resource library is compared by its listing (`trl list`: names, ids, types, folders) and, when
  its bytes differ, element by element of the compound file, naming the resources that changed;
- a data file is compared by its records (`plv dump`) and then by its bytes;
- any other file by its bytes.
Every library and data file of the rebuild has passed `trl check` or `plv check` (course/build runs
them and fails otherwise).
The builder is deterministic, so any difference means the sources and the committed course
disagree: commit a fresh `course/build`, or find what made the build differ.
Exit status 0 when the two courses are the same, 1 otherwise.
"""

import argparse
import difflib
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def find_tool(name, dirs):
    for d in dirs:
        if not os.path.isdir(d):
            continue
        hits = []
        for base, subdirs, files in os.walk(d):
            subdirs.sort()
            # The tools lie a few levels down; the tests' scratch folders hold none.
            if base[len(d):].count(os.sep) > 4 or os.path.basename(base) in ("test-tmp", "Testing"):
                subdirs[:] = []
                continue
            if name in files and os.access(os.path.join(base, name), os.X_OK):
                hits.append(os.path.join(base, name))
        if hits:
            return sorted(hits)[0]
    raise SystemExit(f"rebuildcheck: the tool {name} is not built under {' or '.join(dirs)}")


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", **kw)


def files_of(folder):
    out = set()
    for base, subdirs, files in os.walk(folder):
        for fn in files:
            out.add(os.path.relpath(os.path.join(base, fn), folder))
    return out


def text_diff(a, b, label, limit=40):
    lines = list(difflib.unified_diff(a.splitlines(), b.splitlines(), f"committed/{label}", f"rebuilt/{label}",
                                      lineterm="", n=1))
    if len(lines) > limit:
        lines = lines[:limit] + [f"... {len(lines) - limit} more lines"]
    return lines


def listing(tool, verb, path):
    r = run([tool, verb, path])
    # The first line of a dump names the file, which differs between the two folders.
    return "\n".join(r.stdout.splitlines()[1:] if verb == "dump" else r.stdout.splitlines())


def compare_library(rel, old, new, tools, scratch):
    problems = text_diff(listing(tools["trl"], "list", old), listing(tools["trl"], "list", new), rel)
    trees = []
    for side, path in (("committed", old), ("rebuilt", new)):
        tree = os.path.join(scratch, side, rel.replace(os.sep, "_"))
        shutil.rmtree(tree, ignore_errors=True)
        r = run([tools["cfb"], "unpack", path, tree])
        if r.returncode != 0:
            return problems + [f"{side} {rel}: cfb unpack failed: {r.stdout.strip()}"]
        trees.append(tree)
    a, b = files_of(trees[0]), files_of(trees[1])
    changed = sorted(p for p in a & b if not filecmp.cmp(os.path.join(trees[0], p), os.path.join(trees[1], p),
                                                          shallow=False))
    for label, names in (("elements only in the committed library", sorted(a - b)),
                         ("elements only in the rebuilt library", sorted(b - a)),
                         ("elements whose bytes differ", changed)):
        if names:
            problems.append(f"{label}: " + ", ".join(names[:30]) + (" ..." if len(names) > 30 else ""))
    if not problems:
        problems.append("same resources and elements, but the compound files' bytes differ (layout or times)")
    return problems


def compare_data(rel, old, new, tools):
    problems = text_diff(listing(tools["plv"], "dump", old), listing(tools["plv"], "dump", new), rel)
    return problems or ["same records, but the bytes differ (layout or times)"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tools", action="append", default=[])
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "course-rebuild"))
    ap.add_argument("--built", default=os.path.join(ROOT, "course", "built"))
    args = ap.parse_args()
    tool_dirs = [os.path.abspath(d) for d in args.tools] or [os.path.join(ROOT, "build", "release")]
    tools = {name: find_tool(name, tool_dirs) for name in ("plv", "trl", "cfb", "smkwrite", "course_trlbuild")}
    work = os.path.abspath(args.work)
    committed = os.path.abspath(args.built)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rebuilt = os.path.join(work, "built")

    cmd = [os.path.join(ROOT, "course", "build"), "--stage", os.path.join(work, "stage"), "--out", rebuilt]
    for d in tool_dirs:
        cmd += ["--tools", d]
    print("== rebuilding: " + " ".join(cmd), flush=True)
    with open(os.path.join(work, "build.log"), "w") as log:
        r = subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        with open(os.path.join(work, "build.log"), errors="replace") as log:
            tail = log.read().splitlines()[-30:]
        print("\n".join(tail))
        print(f"rebuildcheck: course/build failed with status {r.returncode} (log: {work}/build.log)")
        return 1

    problems = {}
    old_files, new_files = files_of(committed), files_of(rebuilt)
    for rel in sorted(old_files - new_files):
        problems[rel] = ["only in the committed course"]
    for rel in sorted(new_files - old_files):
        problems[rel] = ["only in the rebuilt course"]

    with tempfile.TemporaryDirectory(dir=work) as scratch:
        for rel in sorted(old_files | new_files):
            new = os.path.join(rebuilt, rel)
            lower = rel.lower()
            if rel not in old_files or rel not in new_files:
                continue
            old = os.path.join(committed, rel)
            if filecmp.cmp(old, new, shallow=False):
                continue
            if lower.endswith(".trl"):
                problems.setdefault(rel, []).extend(compare_library(rel, old, new, tools, scratch))
            elif lower.endswith(".plv") and os.path.basename(lower) != "app.plv":
                problems.setdefault(rel, []).extend(compare_data(rel, old, new, tools))
            else:
                problems.setdefault(rel, []).append("bytes differ")

    print(f"== compared {len(old_files | new_files)} files")
    if not problems:
        print("rebuildcheck: the rebuilt course is the committed course, byte for byte")
        return 0
    for rel, lines in problems.items():
        print(f"-- {rel}")
        for line in lines:
            print("   " + line)
    print(f"rebuildcheck: {len(problems)} file(s) differ; the rebuild is in {rebuilt}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
