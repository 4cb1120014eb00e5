#!/usr/bin/python3
"""The course builder's benchmarks, as ratios of two runs of work taken in one session:

1. A rebuild with unchanged sources against the full build from a fresh stage: the stage keeps what
   was drawn, spoken, encoded and made into movies, so the rebuild makes none of it again (and
   gives the same bytes, which is checked).
2. One 60 s segment movie (ten 6 s segments, each with its picture, caption and speech) against the
   same slides encoded without speech or segments (one picture after another, no sound).

    /usr/bin/python3 bench/course/coursebench.py [--tools build/release] [--runs 3] [--work DIR]

Times are wall seconds and processor seconds of the work and every process it starts; each row
gives the median over the runs of ours / peer (below 1: ours is cheaper).
"""

import argparse
import filecmp
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "course", "tools"))

import generate   # noqa: E402
import movies     # noqa: E402


def measured(work):
    """(wall seconds, processor seconds of this process and its children) of work()."""
    before = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    work()
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = sum(a.ru_utime + a.ru_stime - b.ru_utime - b.ru_stime for a, b in zip(after, before))
    return wall, cpu


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    if any(not filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False) for f in cmp.common_files):
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def build(tools, stage, out):
    subprocess.run([os.path.join(ROOT, "course", "build"), "--tools", tools, "--stage", stage, "--out", out],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def rebuild_row(tools, work, runs):
    ratios = []
    for r in range(runs):
        stage, full, again = (os.path.join(work, n) for n in ("stage", "full", "again"))
        for d in (stage, full, again):
            shutil.rmtree(d, ignore_errors=True)
        first = measured(lambda: build(tools, stage, full))
        second = measured(lambda: build(tools, stage, again))
        if not same_tree(full, again):
            raise SystemExit("coursebench: the rebuild differs from the full build")
        ratios.append((second[0] / first[0], second[1] / first[1], first, second))
    return ratios


SECONDS = 60
SEGMENTS = 10
SAY = ["Good morning.", "Welcome to the hotel.", "Your room is on the second floor.", "Here is your key.",
       "Breakfast is at seven.", "The pool is open.", "Do you need a taxi?", "Have a nice day.",
       "Thank you very much.", "See you tomorrow."]
EMOJI = ["\U0001F3E8", "\U0001F6CE", "\U0001F6CF", "\U0001F511", "\U0001F373", "\U0001F3CA", "\U0001F695",
         "\u2600\ufe0f", "\U0001F64F", "\U0001F44B"]


def segment_movie(work):
    step = SECONDS * 600 // SEGMENTS
    segs = [movies.Segment(i * step, step, EMOJI[i], SAY[i], "en", SAY[i], f"bench:{i}") for i in range(SEGMENTS)]
    cache = os.path.join(work, "speech")
    shutil.rmtree(cache, ignore_errors=True)
    os.makedirs(cache)
    movies.build_segment_movie(os.path.join(work, "ours.MOV"), segs, "Hotel", (movies.W, movies.H), movies.FPS,
                               cache, generate.speak)


def plain_slides(work):
    """The same pictures, each for its segment's frames, encoded with the same codec; no sound."""
    step = SECONDS * movies.FPS // SEGMENTS
    segs = [movies.Segment(0, 0, EMOJI[i], "", "", SAY[i], "") for i in range(SEGMENTS)]
    size = (movies.W, movies.H)
    slides = [movies.segment_slide(size, "Hotel", s).tobytes() for s in segs]
    enc = subprocess.Popen(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % size,
                            "-framerate", str(movies.FPS), "-i", "-", "-c:v", "qtrle", "-pix_fmt", "rgb555be",
                            "-g", "100000", "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                            os.path.join(work, "peer.MOV")], stdin=subprocess.PIPE)
    for slide in slides:
        for _ in range(step):
            enc.stdin.write(slide)
    enc.stdin.close()
    enc.wait()


def movie_row(work, runs):
    ratios = []
    for r in range(runs):
        # Alternate which goes first, so neither always meets the caches the other left.
        pair = [("ours", lambda: segment_movie(work)), ("peer", lambda: plain_slides(work))]
        if r % 2:
            pair.reverse()
        times = dict((name, measured(work_)) for name, work_ in pair)
        ratios.append((times["ours"][0] / times["peer"][0], times["ours"][1] / times["peer"][1],
                       times["peer"], times["ours"]))
    return ratios


def report(name, ratios):
    wall = statistics.median(r[0] for r in ratios)
    cpu = statistics.median(r[1] for r in ratios)
    peer = statistics.median(r[2][0] for r in ratios)
    ours = statistics.median(r[3][0] for r in ratios)
    print(f"{name:58} {wall:6.2f} {cpu:6.2f}   {ours:6.2f} s / {peer:6.2f} s")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--tools", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="coursebench-")
    os.makedirs(work, exist_ok=True)
    try:
        print(f"{'course builder (median of ' + str(args.runs) + ' runs)':58} {'wall':>6} {'cpu':>6}   ours / peer (wall)")
        report("rebuild, unchanged sources / full build", rebuild_row(os.path.abspath(args.tools), work, args.runs))
        report("60 s segment movie / same slides without speech", movie_row(work, args.runs))
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
