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
import shutil
import subprocess
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

from PIL import Image, ImageDraw

import art
import coursedata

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
            cmd += ["-v", "1", "|sox -D %s -p pad %.3f 0" % (wav, start)]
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


TOUR = [
    ("🎓", "Bienvenido", "Así se estudia con Parlavo English."),
    ("🏠", "La pantalla de inicio", "Lleva a cada parte del curso."),
    ("🧭", "Las barras de arriba", "Progreso, preferencias, diccionario y ayuda."),
    ("📚", "Cada capítulo", "Vocabulario, historia, gramática y ejercicios."),
    ("🎤", "Hable en inglés", "El programa escucha su voz."),
    ("🚀", "¡Empecemos!", "Elija el curso básico."),
]
TOUR_SIZES = {"640": (520, 280), "1024": (640, 340)}
TOUR_FPS = 5
TOUR_SECONDS = 3


def tour_slide(size, emoji_char, title, text):
    w, h = size
    im = Image.new("RGB", (w, h), (22, 70, 60))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((8, 8, w - 9, h - 9), radius=16, fill=(240, 230, 205), outline=(24, 48, 96), width=4)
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


def make_tour(dest, cache, speak):
    """Frames (8-bit BMP in the basic course's palette) and narration of the orientation tour, for
    the Smacker writer: dest/OrientNNNN/frameNNNN.bmp and narration.wav. Each slide stays until
    its narration has ended, and at least TOUR_SECONDS."""
    import math
    import numpy as np
    import palette as pal
    with tempfile.TemporaryDirectory() as tmp:
        wavs = [os.path.join(tmp, f"t{i}.wav") for i in range(len(TOUR))]
        side_by_side([lambda t=t, wav=wav: speak(f"{t[1]}. {t[2]}", "es", wav, cache) for t, wav in zip(TOUR, wavs)])
        seconds = []
        for wav in wavs:
            length = float(subprocess.run(["soxi", "-D", wav], check=True, capture_output=True, text=True).stdout)
            seconds.append(max(TOUR_SECONDS, math.ceil(length + 0.6)))
        total = sum(seconds)
        for width_name, size in TOUR_SIZES.items():
            folder = os.path.join(dest, "Orient" + width_name)
            if os.path.isdir(folder):
                shutil.rmtree(folder)
            os.makedirs(folder)
            n = 0
            for (emoji_char, title, text), secs in zip(TOUR, seconds):
                with DRAWING:
                    picture = np.asarray(tour_slide(size, emoji_char, title, text))
                idx = pal.to_indices(picture, ramp="basic")
                for _ in range(TOUR_FPS * secs):
                    art.save_bmp(idx, "basic", os.path.join(folder, f"frame{n:04d}.bmp"))
                    n += 1
            parts, start = [], 0
            for wav, secs in zip(wavs, seconds):
                parts.append("|sox -D %s -p pad %d 0" % (wav, start))
                start += secs
            with open(os.path.join(folder, "fps"), "w") as f:
                f.write(f"{TOUR_FPS}\n")
            subprocess.run(["sox", "-D", "-m"] + parts + ["-b", "16", "-r", "8000", os.path.join(folder, "narration.wav"), "pad", "0",
                            str(total), "trim", "0", str(total)], check=True)


def side_by_side(calls):
    """Runs the calls on threads (they wait on espeak-ng, sox and ffmpeg); raises the first failure."""
    with ThreadPoolExecutor(max_workers=max(1, len(os.sched_getaffinity(0)))) as pool:
        futures = [pool.submit(c) for c in calls]
    for f in futures:
        f.result()


def make_all(src, dest, cache, speak):
    # Every movie is made apart from the others, so they are made side by side.
    movies = [lambda: make_tour(dest, cache, speak)]
    prefix = "EN"
    chapters = os.path.join(src, "chapters")
    for ch in sorted(os.listdir(chapters)):
        tables = coursedata.load_dir(os.path.join(chapters, ch))
        if "StoryAndAction" not in tables:
            continue
        acts = {r["m_nID"]: r for r in tables["ChapterActivitiesManager"].records()}
        for activity, suffix in (("6", "ST"), ("7", "AC")):
            segs = []
            for r in tables["StoryAndAction"].records():
                if r["m_nActivityID"].strip() != activity:
                    continue
                speaker = r.get("@speaker") or ""
                emo, voice = SPEAKERS.get(speaker, ("", "en"))
                segs.append((timecode(r["m_strStartTime"]), timecode(r["m_strEndTime"]), speaker,
                             r["m_strText"].strip(), "en", emo))
            if segs:
                segs.sort(key=lambda s: s[0])
                title = acts.get(activity, {}).get("m_strText1", "")
                movies.append(lambda path=os.path.join(dest, f"{prefix}{ch}{suffix}.MOV"), segs=segs, title=title:
                              build_movie(path, segs, title, cache, speak))
    glob = coursedata.load_dir(os.path.join(src, "global"))
    for movie in glob["CulturalMovies"].records():
        notes = [r for r in glob["CulturalMovieNotes"].records() if r["m_nMovie"].strip() == movie["m_nID"].strip()]
        segs = [(timecode(n["time1"]), timecode(n["time2"]), movie["m_strTitle"],
                 n["m_strText1"].strip(), "es", "🎬") for n in notes]
        if segs:
            movies.append(lambda path=os.path.join(dest, movie["m_strText1"].strip() + ".MOV"), segs=segs,
                          title=movie["m_strTitle"]: build_movie(path, segs, title, cache, speak))
    side_by_side(movies)
