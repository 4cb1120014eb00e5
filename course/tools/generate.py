#!/usr/bin/python3
"""Generates every intermediate file of the sample course from course/src into a staging folder.

    /usr/bin/python3 course/tools/generate.py [--src course/src] [--out DIR] [--only PART ...]
                                              [--speaker course_speak]

The staging folder holds:
  data/App.plv                      the variables file in code page 1252
  data/global/LIST.tsv              import files of global.plv (for `plv import`)
  data/chapters/NN/LIST.tsv, TXT/   import files and authoring texts of CHAPTERNN.PLV
  libraries/NAME/resources.txt      every resource of a library, resolved (see write_resources)
  libraries/NAME/media/RES/...      its frames (8-bit BMP, one file per frame) and sounds (WAVE)
  html/                             the pages (grammar, local catalog), their style and picture
  movies/                           movies (QuickTime .MOV)

Nothing depends on the time, the machine or the order of a directory listing, so a rebuild
gives the same bytes. Parts: app, data, libraries, movies, html (all by default).
"""

import argparse
import hashlib
import json
import os
import shutil
import sys
import threading
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import art            # noqa: E402
import espeak         # noqa: E402
import soxlib         # noqa: E402
import coursedata     # noqa: E402
import manifest       # noqa: E402
import stagecache     # noqa: E402

VOICES = {"en": "en-us", "es": "es-419"}
SOUND_RATE = 11025
SPEECH_RATE = 145     # words per minute


def log(msg):
    print(msg, flush=True)


def workers():
    return max(1, len(os.sched_getaffinity(0)))


def run_all(calls):
    """Runs the calls side by side on threads (they mostly wait on espeak-ng, sox and ffmpeg, or on
    NumPy); raises the first failure after all have ended."""
    with ThreadPoolExecutor(max_workers=workers()) as pool:
        futures = [pool.submit(c) for c in calls]
    for f in futures:
        f.result()


# ---------------------------------------------------------------------------------------------
# App.plv

def check_app_plv(path):
    """Checks the variables file as the program's reader will read it; returns its lines."""
    names = {}
    errors = []
    try:
        lines = coursedata.read_source(path, universal_newlines=True).split("\n")
    except coursedata.SourceError as e:
        raise SystemExit(str(e))
    for n, line in enumerate(lines, 1):
        eq = line.find("=")
        if eq <= 0:
            continue
        name = line[:eq].strip()
        if name in names:
            errors.append(f"{path}:{n}: {name} is defined twice (first on line {names[name]})")
        names[name] = n
        value = line[eq + 1:].strip()
        if value.startswith('"'):
            end = value.find('"', 1)
            if end < 0:
                errors.append(f"{path}:{n}: the text of {name} has no closing quote")
            elif ";" in value[:end]:
                errors.append(f"{path}:{n}: the text of {name} holds a semicolon, which ends a value")
        try:
            line.encode("cp1252")
        except UnicodeEncodeError:
            errors.append(f"{path}:{n}: characters outside code page 1252")
    if errors:
        raise SystemExit("\n".join(errors))
    return lines


def make_app(src, out):
    lines = check_app_plv(os.path.join(src, "data", "App.plv"))
    os.makedirs(os.path.join(out, "data"), exist_ok=True)
    with open(os.path.join(out, "data", "App.plv"), "w", encoding="cp1252", newline="\r\n") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")
    log("app: App.plv")


# ---------------------------------------------------------------------------------------------
# Data import files

def data_folders(src):
    yield "global", os.path.join(src, "global")
    chapters = os.path.join(src, "chapters")
    for ch in sorted(os.listdir(chapters)):
        yield f"chapters/{ch}", os.path.join(chapters, ch)


def make_data(src, out):
    for rel, path in data_folders(src):
        tables = coursedata.load_dir(path)
        dest = os.path.join(out, "data", rel)
        if os.path.isdir(dest):
            shutil.rmtree(dest)
        os.makedirs(dest)
        for name, table in tables.items():
            extra = []
            if name == "DictionaryManager":
                extra = dictionary_links(tables)
            table.write_import(os.path.join(dest, name + ".tsv"), extra)
        txt = os.path.join(path, "TXT")
        if os.path.isdir(txt):
            os.makedirs(os.path.join(dest, "TXT"))
            for fn in sorted(os.listdir(txt)):
                text = coursedata.read_source(os.path.join(txt, fn), universal_newlines=True)
                with open(os.path.join(dest, "TXT", fn), "w", encoding="cp1252", newline="\r\n") as f:
                    f.write(text)
        log(f"data: {rel} ({len(tables)} lists)")


def dictionary_links(tables):
    """One DictionaryManager link (id from 1001) per topic in the Dictionary's @topics column."""
    rows = []
    nid = 1001
    for r in tables["Dictionary"].records():
        for t in (r.get("@topics") or "").split(","):
            if t.strip():
                rows.append((nid, int(r["m_nID"]), int(t), 0))
                nid += 1
    return rows


# ---------------------------------------------------------------------------------------------
# Sounds

def speak(text, voice, out_wav, cache):
    """The text spoken by espeak-ng, as 16-bit mono PCM at 11025 Hz with a little silence around it."""
    key = hashlib.sha1(f"3|{voice}|{text}".encode()).hexdigest()   # 3: version of the processing below
    cached = os.path.join(cache, key + ".wav")
    if not os.path.exists(cached):
        # Sounds are made side by side: each maker writes a file of its own and moves it in whole.
        # Both steps run in process (a process start costs more than the work) and give the bytes
        # of `espeak-ng -v VOICE -s 145 -w RAW TEXT` and then `sox -D RAW -r 11025 -c 1 -b 16
        # -e signed-integer OUT gain -n -1 pad 0.05 0.15`.
        partial = f"{cached}.{os.getpid()}.{threading.get_ident()}.tmp.wav"
        soxlib.convert_speech(espeak.speak_wav(text, VOICES[voice], SPEECH_RATE), partial, SOUND_RATE)
        os.replace(partial, cached)
    shutil.copyfile(cached, out_wav)


def encode_sound(pcm_wav, encoding, out_wav):
    if encoding == "ima":
        # The bytes of `sox -D PCM -e ima-adpcm OUT`.
        soxlib.encode_ima(pcm_wav, out_wav)
    else:
        # PCM, and the source of "ac24" sounds, which the library builder encodes itself.
        shutil.copyfile(pcm_wav, out_wav)


# ---------------------------------------------------------------------------------------------
# Libraries

class Entry:
    """One resolved resource of a library."""

    def __init__(self, kind, rid, name, folder, where):
        self.kind = kind
        self.id = rid
        self.name = name
        self.folder = folder
        self.where = where     # "manifest:line" of the resource, or of the set that makes it
        self.frames = []
        self.values = {}
        self.sequences = []
        self.compress = "lzw"
        self.wave = None
        self.encoding = None
        self.pan = 0
        self.controls = []
        self.text = None


def record_say(list_name, rec, which):
    """What a sound of a data record speaks, and in which voice (None: the set's voice)."""
    if rec.get("@say"):
        return rec["@say"], rec.get("@voice") or None
    if list_name == "Vocabulary":
        return " ".join(p for p in (rec["m_strText1"].strip(), rec["m_strText2"].split(", -")[0].strip()) if p), None
    if list_name == "Dictionary":
        return " ".join(p for p in (rec["m_strText1"].strip(), rec["m_strWord1"].strip()) if p), None
    if list_name == "HowDoYouSay":
        return (rec["m_strPhrase1"] if which == "first" else rec["m_strPhrase2"]).strip(), None
    raise SystemExit(f"no text to speak for a {list_name} record {rec}; give it an @say column")


def resolve_library(src, lib_path):
    m = manifest.Manifest(lib_path)
    entries = []
    for r in m.resources:
        kind = r.get("type")
        e = Entry(kind, int(r.get("id")), r.name, r.get("folder", r.name), r.where)
        e.values = manifest.parse_values(r.get("values"))
        e.sequences = r.sequences
        e.controls = r.controls
        e.palette = r.get("palette", "common")
        e.art = r.get("art")
        e.compress = r.get("compress", "lzw")
        if kind == "sound":
            voice, _, text = r.get("say", "").partition(":")
            if not text:
                raise SystemExit(f"{r.where}: a sound needs say = en: or es: and its text")
            e.say = (text.strip(), voice.strip())
            e.encoding = r.get("encoding", "pcm")
            e.pan = int(r.get("pan", "0"))
        if kind == "text":
            e.text = r.get("text", "")
        entries.append(e)
    loaded = {}
    for list_name, keys, where in m.sets:
        # A set reads the library's data folder and prefixes unless it names its own (the global
        # library holds the word sounds of every installed chapter).
        folder = keys.get("data") or m.library.get("data")
        prefix = keys.get("prefix") or m.library.get("prefix")
        extra = keys.get("extra") or m.library.get("extra")
        if not (folder and prefix and extra):
            raise SystemExit(f"{where}: a set needs data, prefix and extra (in the set or in [library])")
        data = os.path.join(src, folder)
        if data not in loaded:
            loaded[data] = coursedata.load_dir(data)
        tables = loaded[data]
        if list_name not in tables:
            raise SystemExit(f"{where}: {data} has no {list_name}.tsv")
        next_id = int(keys.get("ids", "1000"))
        translations = keys.get("translations")
        if translations and list_name != "Vocabulary":
            raise SystemExit(f"{where}: only the Vocabulary has translation sounds")
        for rec, col, kind, name in coursedata.built_names(tables[list_name], prefix, extra):
            which = "second" if name[7:].startswith(extra) else "first"
            made = []
            if kind == "P":
                spec = keys.get("pictures")
                if not spec:
                    continue
                e = Entry("animation", next_id, name, name, where)
                recipe, params = manifest.parse_art(spec)
                params["emoji"] = rec.get("@emoji") or "❓"
                e.art = (recipe, params)
                e.palette = "common"
                made.append(e)
            else:
                spec = keys.get("sounds2" if which == "second" else "sounds")
                if spec:
                    voice, encoding = spec.split()
                    text, rec_voice = record_say(list_name, rec, which)
                    e = Entry("sound", next_id, name, name, where)
                    e.say = (text, rec_voice or voice)
                    e.encoding = encoding
                    made.append(e)
                if translations and which == "first" and "VSS" in name:
                    # The word's translation: the Spanish article and word.
                    voice, encoding = translations.split()
                    e = Entry("sound", next_id + len(made), coursedata.translation_name(name),
                              coursedata.translation_name(name), where)
                    e.say = (" ".join(p for p in (rec["m_strText3"].strip(), rec["m_strText4"].strip()) if p),
                             voice)
                    e.encoding = encoding
                    made.append(e)
            for e in made:
                e.values, e.sequences, e.controls, e.compress = {}, [], [], "lzw"
                entries.append(e)
                next_id += 1
    for e in entries:
        # A compound file's element names hold at most 31 characters, and the media file is the
        # folder's name and ".taf" or ".wav".
        if len(e.folder) > 27:
            raise SystemExit(f"{lib_path}: the folder of {e.name} is longer than 27 characters; "
                             f"give it a shorter folder")
    for label, key in (("name", lambda e: e.name), ("id", lambda e: e.id)):
        first = {}
        for e in entries:
            if key(e) in first:
                raise SystemExit(f"{e.where}: the resource {label} {key(e)} repeats the one made at "
                                 f"{first[key(e)].where}")
            first[key(e)] = e
    return m, entries


def make_library(src, out, lib_path, cache):
    m, entries = resolve_library(src, lib_path)
    name = m.library["file"]
    dest = os.path.join(out, "libraries", name)
    if os.path.isdir(dest):
        shutil.rmtree(dest)
    os.makedirs(os.path.join(dest, "media"))
    sounds = []
    for e in entries:
        media = os.path.join(dest, "media", e.folder)
        if e.kind in ("animation", "backdrop", "cursor"):
            recipe, params = e.art if isinstance(e.art, tuple) else manifest.parse_art(e.art)

            def draw(folder, e=e, recipe=recipe, params=params):
                frames, extra = art.draw(recipe, params, e.palette)
                for i, fr in enumerate(frames):
                    art.save_bmp(fr, e.palette, os.path.join(folder, f"{e.folder}{i:04d}.bmp"))
                with open(os.path.join(folder, "values.json"), "w") as f:
                    json.dump(extra.get("values", {}), f, sort_keys=True)

            # Drawn once for what it is drawn from; a rebuild takes the frames drawn before.
            stagecache.folder(cache, stagecache.key("art", recipe, sorted(params.items()), e.palette, e.folder),
                              media, draw)
            with open(os.path.join(media, "values.json")) as f:
                vals = {int(k): v for k, v in json.load(f).items()}
            os.remove(os.path.join(media, "values.json"))
            vals.update(e.values)
            e.values = vals
            e.frames = sorted(fn for fn in os.listdir(media) if fn.endswith(".bmp"))
        elif e.kind == "sound":
            os.makedirs(media)
            e.wave = e.folder + ".wav"
            sounds.append(lambda e=e, media=media: make_sound(e, media, cache))
    run_all(sounds)
    write_resources(os.path.join(dest, "resources.txt"), m, entries)
    log(f"libraries: {name} ({len(entries)} resources)")


def make_sound(e, media, cache):
    def encode(path):
        pcm = path + ".source.wav"
        speak(e.say[0], e.say[1], pcm, cache)
        encode_sound(pcm, e.encoding, path)
        os.remove(pcm)

    # Encoded once for its text, voice and encoding, in this build (another library may say the
    # same) and the next.
    stagecache.file(cache, stagecache.key("sound", e.say, e.encoding), os.path.join(media, e.wave), encode)


def write_resources(path, m, entries):
    """The resolved library, one resource per block, for the library builder.

    A block starts with "TYPE ID NAME FOLDER" at the left margin; indented lines follow:
      frames FILE...                       frames in order (8-bit BMP under media/FOLDER/)
      compress none|rle|lzw                how the frames are stored in the TAF file
      value N V                            a descriptor value (0-15) other than 0
      sequence NAME VALUE F:X:Y:A:B ...    a sequence with its points
      wave FILE ENCODING                   the sound (pcm, ima as made by sox, or ac24 to encode)
      pan P                                the sound's pan
      control NAME VALUE L T R B V2 V3     a record of a control layout
      text TEXT                            a text resource
    """
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(f"library {m.library['file']}\n")
        for e in sorted(entries, key=lambda e: e.id):
            f.write(f"{e.kind} {e.id} {e.name} {e.folder}\n")
            if e.frames:
                f.write("  frames " + " ".join(e.frames) + "\n")
                f.write(f"  compress {e.compress}\n")
            for k in sorted(e.values):
                f.write(f"  value {k} {e.values[k]}\n")
            for (sname, sval, points) in e.sequences:
                f.write(f"  sequence {sname} {sval} " + " ".join(":".join(str(v) for v in p) for p in points) + "\n")
            if e.wave:
                f.write(f"  wave {e.wave} {e.encoding}\n")
                f.write(f"  pan {e.pan}\n")
            for c in e.controls:
                f.write("  control " + " ".join(str(v) for v in c) + "\n")
            if e.text is not None:
                f.write(f"  text {e.text}\n")


# ---------------------------------------------------------------------------------------------
# Movies and pages

def make_movies(src, out, cache):
    import movies
    dest = os.path.join(out, "movies")
    os.makedirs(dest, exist_ok=True)
    movies.make_all(src, dest, cache, speak)
    log("movies: done")


def draw_grammar_picture(path):
    """Two people greeting each other in speech bubbles: a GIF of a few exact colours."""
    from PIL import Image, ImageDraw
    colours = [(255, 255, 204), (46, 139, 87), (64, 40, 24), (255, 255, 255), (204, 0, 0), (230, 180, 60)]
    img = Image.new("P", (160, 100), 0)
    flat = [c for rgb in colours for c in rgb]
    img.putpalette(flat + [0] * (768 - len(flat)))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 76, 159, 99], fill=1)
    d.ellipse([6, 4, 78, 44], fill=3, outline=2)
    d.polygon([(28, 40), (40, 42), (26, 56)], fill=3, outline=2)
    d.text((24, 17), "Hello!", fill=2)
    d.ellipse([82, 10, 154, 50], fill=5, outline=2)
    d.polygon([(120, 46), (132, 46), (130, 60)], fill=5, outline=2)
    d.text((104, 23), "Hola!", fill=2)
    d.ellipse([18, 56, 34, 72], fill=2)
    d.rectangle([20, 72, 32, 96], fill=2)
    d.ellipse([124, 56, 140, 72], fill=4)
    d.rectangle([126, 72, 138, 96], fill=4)
    img.save(path, "GIF")


def make_html(src, out):
    """The pages in code page 1252 (the course's encoding; the sources are UTF-8), their style sheet
    and their picture."""
    dest = os.path.join(out, "html")
    if os.path.isdir(dest):
        shutil.rmtree(dest)
    os.makedirs(dest)
    folder = os.path.join(src, "html")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".html"):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if "charset" in text.lower():
                raise SystemExit(f"{path}: the pages are built in code page 1252 and declare no charset")
            try:
                data = text.encode("cp1252")
            except UnicodeEncodeError as e:
                raise SystemExit(f"{path}: {e}")
            with open(os.path.join(dest, name), "wb") as f:
                f.write(data)
        else:
            shutil.copyfile(path, os.path.join(dest, name))
    draw_grammar_picture(os.path.join(dest, "grammar.gif"))
    log("html: done")


def make_promotion(src, out):
    """The sibling product's promotion page (code page 1252) and its picture, which the builder packs
    into the archive that the course's settings name."""
    from PIL import Image, ImageDraw
    dest = os.path.join(out, "promotion")
    if os.path.isdir(dest):
        shutil.rmtree(dest)
    os.makedirs(dest)
    with open(os.path.join(src, "promotion", "Index.html"), encoding="utf-8") as f:
        text = f.read()
    with open(os.path.join(dest, "Index.html"), "wb") as f:
        f.write(text.encode("cp1252"))
    colours = [(255, 255, 204), (0, 51, 153), (255, 255, 255), (204, 0, 0)]
    img = Image.new("P", (80, 60), 0)
    flat = [c for rgb in colours for c in rgb]
    img.putpalette(flat + [0] * (768 - len(flat)))
    d = ImageDraw.Draw(img)
    # A flag of three bands in a frame.
    d.rectangle([8, 8, 29, 51], fill=1)
    d.rectangle([30, 8, 50, 51], fill=2)
    d.rectangle([51, 8, 71, 51], fill=3)
    d.rectangle([8, 8, 71, 51], outline=1)
    img.save(os.path.join(dest, "promo.gif"), "GIF")
    log("promotion: done")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--src", default=os.path.join(here, "..", "src"))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "build", "course-stage"))
    ap.add_argument("--only", nargs="*", default=["app", "data", "libraries", "movies", "html", "promotion"])
    ap.add_argument("--speaker", help="the built course_speak tool (speaks the same, with less work)")
    args = ap.parse_args()
    if args.speaker:
        espeak.use_helper(args.speaker)
    src, out = os.path.abspath(args.src), os.path.abspath(args.out)
    cache = os.path.join(out, "cache")
    os.makedirs(cache, exist_ok=True)
    # The parts write apart from one another, so they are made side by side in their own processes
    # (the pictures are Python work); the sound cache is shared safely (see speak).
    jobs = []
    if "app" in args.only:
        jobs.append((make_app, (src, out)))
    if "data" in args.only:
        jobs.append((make_data, (src, out)))
    if "libraries" in args.only:
        libs = os.path.join(src, "libraries")
        for fn in sorted(os.listdir(libs)):
            if fn.endswith(".lib"):
                jobs.append((make_library, (src, out, os.path.join(libs, fn), cache)))
    if "movies" in args.only:
        jobs.append((make_movies, (src, out, cache)))
    if "html" in args.only:
        jobs.append((make_html, (src, out)))
    if "promotion" in args.only:
        jobs.append((make_promotion, (src, out)))
    try:
        with ProcessPoolExecutor(max_workers=min(workers(), len(jobs) or 1)) as pool:
            futures = [pool.submit(fn, *fn_args) for fn, fn_args in jobs]
        for f in futures:
            f.result()
    except (coursedata.SourceError, manifest.ManifestError) as err:
        raise SystemExit(str(err))


if __name__ == "__main__":
    main()
