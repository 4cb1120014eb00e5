#!/usr/bin/python3
"""Checks the course sources for what the program will look up, without generating anything.

    /usr/bin/python3 course/tools/check.py [course/src]

- App.plv reads as the program reads it (no repeated names, no semicolon in a text, cp1252);
- every data table matches its list's field descriptor (coursedata.Table);
- every resource name that the data's import builds is made by the chapter's or the global
  library, and no library repeats a name or an id;
- the names the program builds from App.plv texts exist: the screens' introduction prompts,
  the control layouts of the screens named by variables, the home screen's cultural-movie picture;
- every picture that gives a screen its palette carries the ramp of that screen's backdrop;
- the course screen's picture of each course reads the course's name, as its radio does;
- the credits ramp of the palettes ends in the credits' text colour.
Exits with status 1 and one line per problem when something is wrong.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import coursedata   # noqa: E402
import generate     # noqa: E402
import manifest     # noqa: E402
import palette      # noqa: E402

# Screens whose palette comes from a picture: (palette picture, backdrop).
PALETTE_PICTURES = [
    ("ANI_HOMEMENU_BASICS", "BCK_HOME"), ("ANI_HOMEMENU_TRAVEL", "BCK_EXTEND"),
    ("ANI_CHAPMENU_01", "BCK_EXTEND"), ("ANI_BASICMAIN_ORIENT", "BCK_BASIC"),
    ("ANI_BASICSMENU_UNIT1", "BCK_BASIC"), ("ANI_PRONMENU_ABC", "BCK_PRONUN"),
    ("ANI_CULTMENU_1", "BCK_MEDIA"), ("ANI_GOALS_PIC", "BCK_EXTEND"),
    ("ANI_NETPACKPAL", "BCK_EXTEND"),
    ("ANI_MOVIE_PALETTE_EN01ST", "BCK_EXTEND"), ("ANI_MOVIE_PALETTE_EN01AC", "BCK_EXTEND"),
    ("ANI_MOVIE_PALETTE_EN02ST", "BCK_EXTEND"), ("ANI_MOVIE_PALETTE_EN02AC", "BCK_EXTEND"),
]
PROMPT_KEYS = ["HomeSound", "Custom", "BasicSound", "BasLessonMenu", "ExtCourseSound", "TravelSnd",
               "BusinessSnd", "ShoppingSnd", "EverydaySnd", "CultMenu", "PronMenuSound", "GoalSound",
               "DrillSound", "StorySound", "ActionSound"]
SCREEN_NAME_KEYS = ["CCanvasSignIn", "CCanvasExtCourseMain", "TRAVEL", "BUSINESS", "EVERYDAY"]
# The course screen's radios (App.plv texts) and the picture shown under each.
COURSE_PICTURES = [("TRAVEL", "ANI_HOMEMENU_TRAVEL"), ("BUSINESS", "ANI_HOMEMENU_BUSINESS"),
                   ("SHOPPING", "ANI_HOMEMENU_SHOPPING"), ("EVERYDAY", "ANI_HOMEMENU_EVERYDAY")]
REGISTERED_WITH_LAYOUT = ["CCanvasHome", "CCanvasCustom", "CCanvasProgress", "CCanvasCredits",
                          "CCanvasBasicMain", "CCanvasBasicLessonsMenu", "CCanvasCultMenu",
                          "CCanvasPronunc", "CCanvasIntro"]


def app_colour(path, name):
    """The RGB(r, g, b) value of App.plv variable `name`, or None."""
    for line in generate.check_app_plv(path):
        key, eq, value = line.partition("=")
        if eq and key.strip() == name and value.strip().startswith("RGB("):
            inside = value.strip()[4:value.strip().find(")")]
            return tuple(int(v) for v in inside.split(","))
    return None


def app_texts(path):
    texts = {}
    for line in generate.check_app_plv(path):
        eq = line.find("=")
        if eq <= 0:
            continue
        value = line[eq + 1:].strip()
        semi = value.find(";")
        if semi > 0:
            value = value[:semi]
        if value.startswith('"'):
            end = value.find('"', 1)
            texts[line[:eq].strip()] = value[1:end] if end > 0 else value[1:]
    return texts


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    problems = []
    texts = app_texts(os.path.join(src, "data", "App.plv"))
    red = app_colour(os.path.join(src, "data", "App.plv"), "CREDITS_TEXT")
    if red != palette.CREDITS_TEXT:
        problems.append(f"App.plv CREDITS_TEXT {red} is not the end of the palettes' credits ramp "
                        f"{palette.CREDITS_TEXT}")

    libraries = {}
    libdir = os.path.join(src, "libraries")
    for fn in sorted(os.listdir(libdir)):
        if fn.endswith(".lib"):
            try:
                m, entries = generate.resolve_library(src, os.path.join(libdir, fn))
            except SystemExit as e:
                problems.append(str(e))
                continue
            libraries[m.library["file"]] = (m, {e.name: e for e in entries})

    def find(name, libs):
        name = name.upper()       # the resource manager upper-cases every name it looks up
        for lib in libs:
            if lib in libraries and name in libraries[lib][1]:
                return libraries[lib][1][name]
        return None

    shared = ["interface.trl", "global.trl"]
    for rel, path in generate.data_folders(src):
        try:
            tables = coursedata.load_dir(path)
        except coursedata.SourceError as e:
            problems.append(str(e))
            continue
        if rel == "global":
            prefix, extra, libs = "EN00", "SP00", shared
        else:
            ch = rel.split("/")[1]
            prefix, extra = coursedata.chapter_prefixes(ch)
            libs = [f"Chap{ch}.trl"] + shared
            if f"Chap{ch}.trl" not in libraries:
                problems.append(f"chapter {ch} has no library manifest chap{ch}.lib")
            # A lesson's goals screen shows its picture; the simulations' chapter has no goals.
            if "State" not in tables and find("ANI_GOALS_PIC", [f"Chap{ch}.trl"]) is None:
                problems.append(f"Chap{ch}.trl has no ANI_GOALS_PIC")
        for table in tables.values():
            for rec, col, kind, name in coursedata.built_names(table, prefix, extra):
                if find(name, libs) is None:
                    problems.append(f"{table.path}: record {rec[table.columns[0]]} names {name}, "
                                    f"which no library makes")
                if rel == "global" or table.name != "Vocabulary" or kind != "S":
                    continue
                # A word's sound and its translation: once in interface.trl for an installed
                # chapter (found whichever library is current), in the chapter's own library for a
                # downloaded one.
                home = f"Chap{ch}.trl" if coursedata.is_downloaded(ch) else "interface.trl"
                for sound in (name, coursedata.translation_name(name)):
                    places = [lib for lib in libraries if find(sound, [lib]) is not None]
                    if places != [home]:
                        problems.append(f"{table.path}: the word sound {sound} must be in {home} only, "
                                        f"not in {places or 'no library'}")

    for key in PROMPT_KEYS:
        name = "SND_PROMPT_SCRINTRO" + texts.get(key, "")
        if key not in texts or find(name, shared) is None:
            problems.append(f"App.plv {key}: no sound {name}")
    for key in SCREEN_NAME_KEYS:
        if " " in texts.get(key, " "):
            problems.append(f"App.plv {key}: a screen name must be one word")
        elif find("CTL_" + texts[key], shared) is None:
            problems.append(f"App.plv {key}: no control layout CTL_{texts[key]}")
    for screen in REGISTERED_WITH_LAYOUT:
        if find("CTL_" + screen, shared) is None:
            problems.append(f"no control layout CTL_{screen}")
    lang = texts.get("Language", "").upper()
    if find("ANI_HOMEMENU_CULTMOV_" + lang, shared) is None:
        problems.append(f"no picture ANI_HOMEMENU_CULTMOV_{lang} for the Language text")
    if "HOME_CULTMOV_DESC_" + lang not in texts:
        problems.append(f"App.plv has no HOME_CULTMOV_DESC_{lang}")

    for key, picture in COURSE_PICTURES:
        p = find(picture, shared)
        caption = manifest.parse_art(p.art)[1].get("caption") if p is not None and p.art else None
        if caption != texts.get(key):
            problems.append(f"{picture} reads {caption!r}, its course's name App.plv {key} is {texts.get(key)!r}")

    for picture, backdrop in PALETTE_PICTURES:
        libs = shared + [f for f in libraries if f.startswith("Chap")]
        for lib in libs:
            p = find(picture, [lib])
            b = find(backdrop, shared)
            if p is not None and b is not None and p.palette != b.palette:
                problems.append(f"{lib} {picture} carries palette {p.palette}, its screen's backdrop "
                                f"{backdrop} has {b.palette}")

    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print("course sources: ok")


if __name__ == "__main__":
    main()
