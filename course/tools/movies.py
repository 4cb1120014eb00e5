"""The course's movies: simple illustrated slides with spoken sentences, made with ffmpeg.

A story or action movie shows, for each segment of the chapter's StoryAndAction list, a slide
with the speaker and the sentence, and speaks the sentence at the segment's start time; the
segment times in the data are therefore exact. A cultural movie does the same with its notes.

Movies are QuickTime files: "Animation" (qtrle) video at 320x240, 15 frames per second and 15-bit colour, with one key
frame,
IMA ADPCM sound at 11025 Hz, written without time stamps or encoder names so that a rebuild gives
the same bytes.
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

from PIL import Image, ImageDraw

import art
import coursedata
import stagecache

W, H, FPS = 320, 240, 15
# Movies are made on threads side by side; their slides are drawn one at a time, as FreeType's
# font loading is not safe from several threads at once.
DRAWING = threading.Lock()
SPEAKERS = {"Ana": ("👩", "es"), "Mike": ("👨", "en")}


def timecode(tc):
    """Seconds of a minutes:seconds:frames time code (30 frames per second)."""
    if len(tc) < 8:
        return 0.0
    return int(tc[0:2]) * 60 + int(tc[3:5]) + int(tc[6:8]) / 30.0


def slide(path, title, text, emoji_char, bg=(24, 48, 96)):
    im = Image.new("RGB", (W, H), bg)
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, W, 28), fill=(45, 62, 79))
    art.centred_text(d, (4, 2, W - 4, 26), title, (255, 204, 0), 16, bold=True)
    if emoji_char:
        e = art.emoji_image(emoji_char, 96)
        im.paste(e, ((W - 96) // 2, 40), e)
    # the sentence, wrapped over up to three lines
    f = art.font(17, bold=True)
    words, lines, cur = text.split(), [], ""
    for w in words:
        t = (cur + " " + w).strip()
        if d.textlength(t, font=f) > W - 24 and cur:
            lines.append(cur)
            cur = w
        else:
            cur = t
    if cur:
        lines.append(cur)
    y = 150
    for ln in lines[:3]:
        art.centred_text(d, (8, y, W - 8, y + 24), ln, (255, 255, 255), 17, bold=True)
        y += 26
    im.save(path)


def build_movie(out_path, segments, title, cache, speak):
    """segments: [(start s, end s, speaker or None, text, voice, emoji)] in time order."""
    with tempfile.TemporaryDirectory() as tmp:
        length = max(end for (_, end, *_rest) in segments)
        # sound track: silence of the movie's length with each sentence mixed in at its start
        parts = []
        for i, (start, end, speaker, text, voice, emo) in enumerate(segments):
            parts.append((start, os.path.join(tmp, f"s{i}.wav")))
        side_by_side([lambda s=s, wav=wav: speak(s[3], s[4], wav, cache) for s, (_, wav) in zip(segments, parts)])
        track = os.path.join(tmp, "track.wav")
        cmd = ["sox", "-D", "-m"]
        for start, wav in parts:
            cmd += ["-v", "1", "|sox -D %s -p pad %.3f 0" % (shlex.quote(wav), start)]
        cmd += [track, "pad", "0", "%.3f" % length, "trim", "0", "%.3f" % length]
        if len(parts) == 1:
            cmd = ["sox", "-D", parts[0][1], track, "pad", "%.3f" % parts[0][0], "0", "trim", "0", "%.3f" % length]
        subprocess.run(cmd, check=True)
        # pictures: one slide per segment, listed for the concat demuxer with its duration
        listing = os.path.join(tmp, "slides.txt")
        with open(listing, "w") as f:
            t = 0.0
            for i, (start, end, speaker, text, voice, emo) in enumerate(segments):
                png = os.path.join(tmp, f"p{i}.png")
                with DRAWING:
                    slide(png, speaker or title, text, emo)
                f.write(f"file '{png}'\nduration {end - t:.3f}\n")
                t = end
            f.write(f"file '{png}'\n")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", listing, "-i", track,
                        "-r", str(FPS), "-c:v", "qtrle", "-pix_fmt", "rgb555be", "-g", "100000",
                        "-c:a", "adpcm_ima_qt", "-ar", "11025", "-ac", "1",
                        "-t", "%.3f" % length, "-map_metadata", "-1", "-fflags", "+bitexact",
                        "-flags:v", "+bitexact", "-flags:a", "+bitexact", out_path], check=True)


# ---------------------------------------------------------------------------------------------
# Segment movies: a movie cut into segments that the screens play one at a time, by their start
# and length in movie time (1/600 s). Each segment shows its picture and caption from its first
# frame to its last and speaks its text inside it; between segments the movie shows its title.

TIME_SCALE = 600
SPEECH_LEAD = 60      # the speech starts 0.1 s into its segment
SPEECH_TAIL = 120     # and ends at least 0.2 s before the segment does
VOICE_NAMES = ("en", "es")


class Segment:
    """One segment of a movie: start and length in 1/600 s, what it shows and says, and the source
    line it comes from (for messages)."""

    def __init__(self, start, length, emoji, say, voice, caption, where):
        self.start, self.length = start, length
        self.emoji, self.say, self.voice, self.caption = emoji, say, voice, caption
        self.where = where

    @property
    def end(self):
        return self.start + self.length


def frame_time(fps, where):
    if fps <= 0 or TIME_SCALE % fps:
        raise coursedata.SourceError(f"{where}: {fps} frames a second do not divide the movie time of "
                                     f"{TIME_SCALE} units a second")
    return TIME_SCALE // fps


def check_segments(segments, fps, where):
    """The segments of one movie that make a segment (length 0 makes none), in time order; a
    SourceError naming the row on a fault."""
    step = frame_time(fps, where)
    kept = []
    for seg in segments:
        if seg.start < 0 or seg.length < 0:
            raise coursedata.SourceError(f"{seg.where}: start and length are not negative")
        if seg.length == 0:
            continue
        for label, value in (("start", seg.start), ("length", seg.length)):
            if value % step:
                raise coursedata.SourceError(f"{seg.where}: the {label} {value} is not a whole number of frames "
                                             f"({step} units a frame at {fps} frames a second)")
        if seg.say and seg.voice not in VOICE_NAMES:
            raise coursedata.SourceError(f"{seg.where}: the voice {seg.voice!r} is not one of {', '.join(VOICE_NAMES)}")
        if seg.emoji and not art.has_emoji(seg.emoji):
            raise coursedata.SourceError(f"{seg.where}: the emoji font has no picture for {seg.emoji!r}")
        kept.append(seg)
    kept.sort(key=lambda s: s.start)
    for a, b in zip(kept, kept[1:]):
        if b.start < a.end:
            raise coursedata.SourceError(f"{b.where}: the segment at {b.start} overlaps the one at {a.start} "
                                         f"({a.where}), which lasts until {a.end}")
    return kept


def wav_units(path):
    """The length of a wave file in 1/600 s, rounded up."""
    import wave
    with wave.open(path) as w:
        return -(-w.getnframes() * TIME_SCALE // w.getframerate())


def segment_slide(size, title, seg):
    w, h = size
    im = Image.new("RGB", (w, h), (24, 48, 96))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, w, h // 9), fill=(45, 62, 79))
    art.centred_text(d, (4, 2, w - 4, h // 9 - 2), title, (255, 204, 0), max(10, h // 15), bold=True)
    if seg is not None and seg.emoji:
        side = h * 2 // 5
        e = art.emoji_image(seg.emoji, side)
        im.paste(e, ((w - side) // 2, h // 6), e)
    if seg is not None and seg.caption:
        art.centred_text(d, (8, h * 5 // 8, w - 8, h * 5 // 8 + h // 9), seg.caption, (255, 255, 255),
                         max(10, h // 14), bold=True)
    return im


def build_segment_movie(out_path, segments, title, size, fps, cache, speak):
    """A QuickTime movie of checked segments (see check_segments): frame k shows the segment that
    holds time k x frame time, or the title between segments; each segment's speech starts
    SPEECH_LEAD into it and must end SPEECH_TAIL before its end. Same codecs and flags as the
    story movies, so a rebuild gives the same bytes."""
    step = TIME_SCALE // fps
    total = max(s.end for s in segments)
    with tempfile.TemporaryDirectory() as tmp:
        spoken = [(s, os.path.join(tmp, f"s{i}.wav")) for i, s in enumerate(segments) if s.say]
        side_by_side([lambda s=s, wav=wav: speak(s.say, s.voice, wav, cache) for s, wav in spoken])
        for s, wav in spoken:
            if SPEECH_LEAD + wav_units(wav) > s.length - SPEECH_TAIL:
                raise coursedata.SourceError(
                    f"{s.where}: the speech lasts {wav_units(wav)} units; with {SPEECH_LEAD} before and "
                    f"{SPEECH_TAIL} after it the segment needs {SPEECH_LEAD + wav_units(wav) + SPEECH_TAIL}, "
                    f"not {s.length}")
        track = os.path.join(tmp, "track.wav")
        seconds = "%.6f" % (total / TIME_SCALE)
        if spoken:
            cmd = ["sox", "-D"] + (["-m"] if len(spoken) > 1 else [])
            for s, wav in spoken:
                cmd += ["-v", "1", "|sox -D %s -p pad %.6f 0" % (shlex.quote(wav), (s.start + SPEECH_LEAD) / TIME_SCALE)]
            cmd += [track, "pad", "0", seconds, "trim", "0", seconds]
        else:
            cmd = ["sox", "-n", "-r", "11025", "-c", "1", "-b", "16", track, "trim", "0", seconds]
        subprocess.run(cmd, check=True)
        # One slide drawn per segment and one for the gaps; the frames go to the encoder as they
        # are, so each segment's first frame lies exactly at its start.
        with DRAWING:
            blank = segment_slide(size, title, None).tobytes()
            slides = {id(s): segment_slide(size, title, s).tobytes() for s in segments}
        enc = subprocess.Popen(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                "-s", "%dx%d" % size, "-framerate", str(fps), "-i", "-", "-i", track,
                                "-c:v", "qtrle", "-pix_fmt", "rgb555be", "-g", "100000",
                                "-c:a", "adpcm_ima_qt", "-ar", "11025", "-ac", "1",
                                "-t", seconds, "-map_metadata", "-1", "-fflags", "+bitexact",
                                "-flags:v", "+bitexact", "-flags:a", "+bitexact", out_path], stdin=subprocess.PIPE)
        i = 0
        for k in range(total // step):
            t = k * step
            while i < len(segments) and segments[i].end <= t:
                i += 1
            inside = i < len(segments) and segments[i].start <= t
            enc.stdin.write(slides[id(segments[i])] if inside else blank)
        enc.stdin.close()
        if enc.wait() != 0:
            raise RuntimeError(f"ffmpeg could not make {out_path}")


def table_rows(path, columns, setting):
    """The rows of a movie or slide table, as (where, {column: text}): lines starting with "#" are
    comments, each "!" line goes to setting(words, where), the first other line must name the
    columns."""
    header = None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f.read().split("\n"), 1):
            where = f"{path}:{n}"
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("!"):
                setting(line[1:].split(), where)
                continue
            cells = line.split("\t")
            if header is None:
                if cells != columns:
                    raise coursedata.SourceError(f"{where}: the columns are {' '.join(columns)}")
                header = cells
                continue
            cells += [""] * (len(header) - len(cells))
            yield where, dict(zip(header, (c.strip() for c in cells)))


def kept_movie(out_path, segments, title, cache, speak):
    """build_movie, or the movie it made before from the same segments."""
    stagecache.file(cache, stagecache.key("story", segments, title), out_path,
                    lambda path: build_movie(path, segments, title, cache, speak))


def kept_segment_movie(out_path, segments, title, size, fps, cache, speak):
    """build_segment_movie, or the movie it made before from the same segments."""
    rows = [(s.start, s.length, s.emoji, s.say, s.voice, s.caption) for s in segments]
    try:
        stagecache.file(cache, stagecache.key("segments", rows, title, size, fps), out_path,
                        lambda path: build_segment_movie(path, segments, title, size, fps, cache, speak))
    except coursedata.SourceError as e:
        # The fault names the table's line, not the private name the movie was being made under.
        raise coursedata.SourceError(str(e)) from None


def read_movie_table(path):
    """A movie table (course/src/movies/NAME.tsv): lines "!size WxH", "!fps N" and "!title TEXT"
    (optional; 320x240 at 15 frames a second by default), then a header and one segment per row
    with the columns start, length, emoji, say, voice and caption. Returns (title, size, fps,
    segments)."""
    found = {"size": (320, 240), "fps": 15, "title": ""}

    def setting(words, where):
        try:
            if words[0] == "size" and len(words) == 2:
                found["size"] = tuple(int(v) for v in words[1].split("x"))
            elif words[0] == "fps" and len(words) == 2:
                found["fps"] = int(words[1])
            elif words[0] == "title":
                found["title"] = " ".join(words[1:])
            else:
                raise ValueError
        except (ValueError, IndexError):
            raise coursedata.SourceError(f"{where}: expected !size WxH, !fps N or !title TEXT")

    segments = []
    for where, row in table_rows(path, ["start", "length", "emoji", "say", "voice", "caption"], setting):
        try:
            start, length = int(row["start"]), int(row["length"])
        except ValueError:
            raise coursedata.SourceError(f"{where}: start and length are whole numbers of 1/600 s")
        segments.append(Segment(start, length, row["emoji"], row["say"], row["voice"], row["caption"], where))
    return found["title"], found["size"], found["fps"], check_segments(segments, found["fps"], path)


def simulation_movies(chapter_dir, chapter, prefix):
    """{movie file name: [Segment]} of a chapter's simulations: each utterance's segment
    (m_nMovieStart, m_nMovieLength) of the movie that the states speaking it name, as the screens
    open them: the basic simulations' chapter 51 as the language prefix's first letter, the chapter
    and the state's movie; a conversation's movie as the state names it."""
    tables = coursedata.load_dir(chapter_dir)
    if "Utter" not in tables or "State" not in tables:
        return {}
    movie_of = {}
    for n, st in tables["State"].rows:
        movie = st["m_strMovie"].strip()
        if movie:
            name = prefix[:1] + chapter + movie if chapter == "51" else movie
            if not name.upper().endswith(".MOV"):
                name += ".MOV"
            movie_of.setdefault(st["m_nUtteranceID"].strip(), set()).add(name)
    movies = {}
    for n, u in tables["Utter"].rows:
        where = f"{tables['Utter'].path}:{n}"
        names = movie_of.get(u["m_nUtteranceID"].strip(), set())
        if len(names) > 1:
            raise coursedata.SourceError(f"{where}: the states speaking utterance {u['m_nUtteranceID']} name "
                                         f"different movies {sorted(names)}")
        if not names:
            continue
        seg = Segment(int(u["m_nMovieStart"] or 0), int(u["m_nMovieLength"] or 0), u.get("@emoji", ""),
                      u.get("@say", ""), u.get("@voice", ""), u["m_strLine"].strip(), where)
        if seg.say and not seg.voice:
            raise coursedata.SourceError(f"{where}: @say needs an @voice (en or es)")
        movies.setdefault(names.pop(), []).append(seg)
    return movies


# ---------------------------------------------------------------------------------------------
# Smacker movies from slide tables: slides of a picture, a title and a text, each shown for a number
# of frames while its narration plays, as 8-bit frames in one screen ramp for `smkwrite`.

NARRATION_RATE = 8000


class Slide:
    def __init__(self, emoji, title, text, length, say, voice, where):
        self.emoji, self.title, self.text = emoji, title, text
        self.length = length          # ("s", seconds), ("f", frames) or None: as long as its narration
        self.say, self.voice, self.where = say, voice, where


class SlideTable:
    """A slide table (course/src/movies/NAME.smk.tsv): lines "!fps N", "!ramp NAME",
    "!min-seconds N" and one "!size MOVIE WxH" per movie made from it, then the header
    `emoji title text length say voice` and one slide per row. `length` is "Ns" seconds, "Nf" frames,
    or empty: the narration's length and 0.6 s, rounded up to whole seconds and at least
    min-seconds."""

    COLUMNS = ["emoji", "title", "text", "length", "say", "voice"]

    def __init__(self, path):
        self.path = path
        self.fps, self.ramp, self.min_seconds = 15, "basic", 1
        self.sizes = []        # [(movie name, (w, h))]
        self.slides = []
        for where, row in table_rows(path, self.COLUMNS, self._setting):
            self.slides.append(Slide(row["emoji"], row["title"], row["text"], self._length(row["length"], where),
                                     row["say"], row["voice"], where))
        if not self.sizes:
            raise coursedata.SourceError(f"{path}: no !size line names a movie")
        import palette as pal
        if self.ramp not in pal.RAMPS:
            raise coursedata.SourceError(f"{path}: no palette ramp {self.ramp!r}")
        for slide in self.slides:
            if slide.say and slide.voice not in VOICE_NAMES:
                raise coursedata.SourceError(f"{slide.where}: the voice {slide.voice!r} is not one of "
                                             f"{', '.join(VOICE_NAMES)}")
            if slide.length is None and not slide.say:
                raise coursedata.SourceError(f"{slide.where}: a slide without narration needs a length")
            if slide.emoji and not art.has_emoji(slide.emoji):
                raise coursedata.SourceError(f"{slide.where}: the emoji font has no picture for {slide.emoji!r}")

    def _setting(self, words, where):
        try:
            if words[0] == "fps" and len(words) == 2:
                self.fps = int(words[1])
                if self.fps <= 0:
                    raise ValueError
            elif words[0] == "ramp" and len(words) == 2:
                self.ramp = words[1]
            elif words[0] == "min-seconds" and len(words) == 2:
                self.min_seconds = int(words[1])
            elif words[0] == "size" and len(words) == 3:
                self.sizes.append((words[1], tuple(int(v) for v in words[2].split("x"))))
            else:
                raise ValueError
        except (ValueError, IndexError):
            raise coursedata.SourceError(f"{where}: expected !fps N, !ramp NAME, !min-seconds N or !size MOVIE WxH")

    @staticmethod
    def _length(text, where):
        if not text:
            return None
        try:
            value = int(text[:-1])
            if text[-1] in "sf" and value > 0:
                return (text[-1], value)
        except ValueError:
            pass
        raise coursedata.SourceError(f"{where}: a length is Ns (seconds) or Nf (frames), not {text!r}")


def slide_frames(table, slide, seconds):
    """How many frames a slide lasts, given its narration's length in seconds (or None)."""
    import math
    if slide.length is None:
        return table.fps * max(table.min_seconds, math.ceil(seconds + 0.6))
    frames = slide.length[1] * (table.fps if slide.length[0] == "s" else 1)
    if seconds is not None and seconds > frames / table.fps:
        raise coursedata.SourceError(f"{slide.where}: the narration lasts {seconds:.2f} s, the slide "
                                     f"{frames / table.fps:.2f} s")
    return frames


def seconds_text(value):
    return str(int(value)) if float(value).is_integer() else "%.6f" % value


def make_slides(table, dest, cache, speak):
    """For each movie of the table, dest/NAME/frameNNNN.bmp (8-bit, the table's ramp), `fps` and
    narration.wav (16-bit mono at 8000 Hz, each slide's narration at its first frame)."""
    import numpy as np
    import palette as pal
    with tempfile.TemporaryDirectory() as tmp:
        spoken = [(s, os.path.join(tmp, f"t{i}.wav")) for i, s in enumerate(table.slides) if s.say]
        side_by_side([lambda s=s, wav=wav: speak(s.say, s.voice, wav, cache) for s, wav in spoken])
        wav_of = {id(s): wav for s, wav in spoken}
        frames = []
        for s in table.slides:
            length = None
            if id(s) in wav_of:
                length = float(subprocess.run(["soxi", "-D", wav_of[id(s)]], check=True, capture_output=True,
                                              text=True).stdout)
            frames.append(slide_frames(table, s, length))
        total = sum(frames) / table.fps
        rows = [(sl.emoji, sl.title, sl.text, sl.say, sl.voice, n) for sl, n in zip(table.slides, frames)]
        for name, size in table.sizes:
            folder = os.path.join(dest, name)
            if os.path.isdir(folder):
                shutil.rmtree(folder)

            def draw(out, size=size):
                n = 0
                for s, count in zip(table.slides, frames):
                    with DRAWING:
                        picture = np.asarray(tour_slide(size, s.emoji, s.title, s.text))
                    idx = pal.to_indices(picture, ramp=table.ramp)
                    for _ in range(count):
                        art.save_bmp(idx, table.ramp, os.path.join(out, f"frame{n:04d}.bmp"))
                        n += 1
                parts, start = [], 0
                for s, count in zip(table.slides, frames):
                    if id(s) in wav_of:
                        parts.append("|sox -D %s -p pad %s 0" % (shlex.quote(wav_of[id(s)]), seconds_text(start / table.fps)))
                    start += count
                with open(os.path.join(out, "fps"), "w") as f:
                    f.write(f"{table.fps}\n")
                span = seconds_text(total)
                if parts:
                    cmd = ["sox", "-D"] + (["-m"] if len(parts) > 1 else []) + parts
                else:
                    cmd = ["sox", "-n", "-c", "1"]
                subprocess.run(cmd + ["-b", "16", "-r", str(NARRATION_RATE), os.path.join(out, "narration.wav"),
                                      "pad", "0", span, "trim", "0", span], check=True)

            # Drawn and spoken once for what it is made from; a rebuild takes what was made before.
            stagecache.folder(cache, stagecache.key("slides", rows, size, table.fps, table.ramp), folder, draw)


def tour_slide(size, emoji_char, title, text):
    w, h = size
    im = Image.new("RGB", (w, h), (22, 70, 60))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((8, 8, w - 9, h - 9), radius=16, fill=(240, 230, 205), outline=(24, 48, 96), width=4)
    if emoji_char:
        e = art.emoji_image(emoji_char, h // 3)
        im.paste(e, ((w - e.width) // 2, 24), e)
    art.centred_text(d, (20, 24 + h // 3 + 8, w - 20, 24 + h // 3 + 8 + h // 8), title, (24, 48, 96), h // 10, bold=True)
    f = art.font(max(12, h // 16))
    words, lines, cur = text.split(), [], ""
    for w_ in words:
        t = (cur + " " + w_).strip()
        if d.textlength(t, font=f) > w - 60 and cur:
            lines.append(cur)
            cur = w_
        else:
            cur = t
    lines.append(cur)
    y = 24 + h // 3 + 12 + h // 8
    for ln in lines:
        art.centred_text(d, (30, y, w - 30, y + h // 14), ln, (0, 0, 0), max(12, h // 16))
        y += h // 12
    return im


def side_by_side(calls):
    """Runs the calls on threads (they wait on espeak-ng, sox and ffmpeg); raises the first failure."""
    with ThreadPoolExecutor(max_workers=max(1, len(os.sched_getaffinity(0)))) as pool:
        futures = [pool.submit(c) for c in calls]
    for f in futures:
        f.result()


def cultural_segments(notes, title):
    """A cultural movie's segments from its notes, in the order the screen shows them (by start,
    equal starts in file order): each note speaks its English line, and a note that starts with
    the one before it shows when that one ends, so it is spoken then."""
    ordered = sorted(notes, key=lambda n: timecode(n["time1"]))
    segs, previous_end = [], None
    for n in ordered:
        start, end = timecode(n["time1"]), timecode(n["time2"])
        if previous_end is not None and segs and start == segs[-1][4]:
            start = previous_end
        segs.append((start, end, title, n["m_strText1"].strip(), timecode(n["time1"]), "🎬"))
        previous_end = end
    return [(start, end, who, text, "en", emo) for (start, end, who, text, _, emo) in segs]


def make_all(src, dest, cache, speak):
    # Every movie is made apart from the others, so they are made side by side.
    movies = []
    prefix = "EN"
    glob = coursedata.load_dir(os.path.join(src, "global"))
    # A story or action movie is headed by the name of its activity's category ("Historia",
    # "Acción"); a simulation's or conversation's movie has no heading of its own.
    categories = {r["m_nID"].strip(): r["m_strText2"].strip() for r in glob["ChapterActivitiesCategories"].records()}
    chapters = os.path.join(src, "chapters")
    for ch in sorted(os.listdir(chapters)):
        tables = coursedata.load_dir(os.path.join(chapters, ch))
        acts = {r["m_nID"]: r for r in tables["ChapterActivitiesManager"].records()} \
            if "ChapterActivitiesManager" in tables else {}
        # A chapter without a story (the simulations' chapter) may still have simulation movies.
        for activity, suffix in (("6", "ST"), ("7", "AC")) if "StoryAndAction" in tables else ():
            segs = []
            for r in tables["StoryAndAction"].records():
                if r["m_nActivityID"].strip() != activity:
                    continue
                # A row without text, or one marked "A::" (no movie sound), is not in the movie.
                if not r["m_strText"].strip() or "::" in r["m_strText"]:
                    continue
                speaker = r.get("@speaker") or ""
                emo, voice = SPEAKERS.get(speaker, ("", "en"))
                segs.append((timecode(r["m_strStartTime"]), timecode(r["m_strEndTime"]), speaker,
                             r["m_strText"].strip(), "en", emo))
            if segs:
                segs.sort(key=lambda s: s[0])
                title = categories.get(acts.get(activity, {}).get("m_nCategory", "").strip(), "")
                movies.append(lambda path=os.path.join(dest, f"{prefix}{ch}{suffix}.MOV"), segs=segs, title=title:
                              kept_movie(path, segs, title, cache, speak))
        for name, segs in sorted(simulation_movies(os.path.join(chapters, ch), ch, prefix).items()):
            segs = check_segments(segs, 15, os.path.join(chapters, ch, "Utter.tsv"))
            if segs:
                movies.append(lambda path=os.path.join(dest, name), segs=segs:
                              kept_segment_movie(path, segs, "", (W, H), FPS, cache, speak))
    tables_dir = os.path.join(src, "movies")
    if os.path.isdir(tables_dir):
        for fn in sorted(os.listdir(tables_dir)):
            if fn.endswith(".smk.tsv"):
                table = SlideTable(os.path.join(tables_dir, fn))
                movies.append(lambda table=table: make_slides(table, os.path.join(dest, "smk"), cache, speak))
            elif fn.endswith(".tsv"):
                title, size, fps, segs = read_movie_table(os.path.join(tables_dir, fn))
                if segs:
                    movies.append(lambda path=os.path.join(dest, fn[:-4] + ".MOV"), segs=segs, title=title,
                                  size=size, fps=fps: kept_segment_movie(path, segs, title, size, fps, cache, speak))
    for movie in glob["CulturalMovies"].records():
        notes = [r for r in glob["CulturalMovieNotes"].records() if r["m_nMovie"].strip() == movie["m_nID"].strip()]
        segs = cultural_segments(notes, movie["m_strTitle"])
        if segs:
            movies.append(lambda path=os.path.join(dest, movie["m_strText1"].strip() + ".MOV"), segs=segs,
                          title=movie["m_strTitle"]: kept_movie(path, segs, title, cache, speak))
    side_by_side(movies)


def main():
    """Makes the movies of one movie table or of one chapter's simulations, for trying a table out
    (the builder makes every movie through make_all):

        movies.py --table MOVIE.tsv --out OUT.MOV [--cache DIR]
        movies.py --chapter DIR --id NN --out FOLDER [--cache DIR]
        movies.py --slides NAME.smk.tsv --out FOLDER [--cache DIR]   (frames and narration for smkwrite)
    """
    import argparse
    import sys
    import generate
    ap = argparse.ArgumentParser(description=main.__doc__.split("\n")[0])
    ap.add_argument("--table")
    ap.add_argument("--slides")
    ap.add_argument("--chapter")
    ap.add_argument("--id")
    ap.add_argument("--out", required=True)
    ap.add_argument("--cache")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        cache = args.cache or tmp
        os.makedirs(cache, exist_ok=True)
        try:
            if args.slides:
                table = SlideTable(args.slides)
                make_slides(table, args.out, cache, generate.speak)
                for name, _ in table.sizes:
                    count = len([f for f in os.listdir(os.path.join(args.out, name)) if f.endswith(".bmp")])
                    print(f"{name}: {count} frames at {table.fps} fps in the {table.ramp} ramp")
            elif args.table:
                title, size, fps, segs = read_movie_table(args.table)
                if segs:
                    build_segment_movie(args.out, segs, title, size, fps, cache, generate.speak)
                print(f"{args.out}: {len(segs)} segments")
            else:
                os.makedirs(args.out, exist_ok=True)
                for name, segs in sorted(simulation_movies(args.chapter, args.id, "EN").items()):
                    segs = check_segments(segs, FPS, os.path.join(args.chapter, "Utter.tsv"))
                    if segs:
                        build_segment_movie(os.path.join(args.out, name), segs, "", (W, H), FPS, cache,
                                            generate.speak)
                    print(f"{name}: {len(segs)} segments")
        except coursedata.SourceError as e:
            print(str(e), file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
