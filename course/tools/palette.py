"""The course's 256-colour palettes and the mapping of true-colour art onto them.

Every screen shows one palette. All palettes share their entries except ten (236-245) that carry
the screen's own colour ramp, so the shared artwork (buttons, bars, word pictures), which uses
only shared entries, looks the same on every screen, while each backdrop gets a smooth ramp.

Layout of a palette:
  0-9      the ten low system colours
  10-32    the first 23 colours of a 6x6x6 colour cube (levels 0, 51, ..., 255), but for 15
  15       the panel ground: a pale colour no artwork uses
  33-48    the credits ramp, from the credits' background to their text colour
  49-225   the rest of the cube
  226-235  the course's theme colours (tan, navy, title strip, ...)
  236-245  the screen ramp, dark to light
  246-255  the ten high system colours

The credits screen renders its lines over index 33 and blurs them by averaging palette indices,
so every index between 33 and the text's must be a step between the two colours, or the blurred
edges turn into unrelated colours. The text filter of every screen reduces to one palette, so the
ramp is shared like the rest. It takes the place of the cube's copies of system colours (which
the program's palette builder would change anyway), of the cube's copy of the text colour, and
of bright greens no artwork uses. Text is reduced to the palette through a table of 5-bit
colours, so the ramp is fine enough, and its ground far enough from the media screen's own ramp,
that every blend of ground and text falls on it.

The program's palette builder changes entries 10-245 that repeat an earlier one, so no colour in
that range may repeat; pure black and white are taken from the system entries 0 and 255.

A screen may fill a panel with a fixed palette entry whatever palette it shows (the communication
lesson fills its rows with entry 15, from its group picture's palette or the one shown before it),
so that entry holds the same pale ground, which black text reads on, in every palette, and no art
uses it: art drawn with it would change with the panel's colour.
"""

import numpy as np

LOW_SYSTEM = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
              (0, 128, 128), (192, 192, 192), (192, 220, 192), (166, 202, 240)]
HIGH_SYSTEM = [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
LEVELS = [0, 51, 102, 153, 204, 255]

# Theme colours by name; the App.plv colours that are not cube colours are among them.
THEME = {
    "tan": (222, 206, 170),
    "title": (45, 62, 79),
    "navy": (24, 48, 96),
    "cream": (240, 230, 205),
    "darkteal": (0, 70, 75),
    "lightteal": (160, 210, 205),
    "gold": (230, 180, 60),
    "darktan": (170, 150, 110),
    "slate": (90, 100, 115),
    "skin": (245, 205, 170),
}
THEME_ORDER = list(THEME)

# CREDITS_TEXT of App.plv, the colour of the credits' text styles; over the media backdrop's
# wash, which the blurred edges fade into.
CREDITS_BACK = (112, 120, 148)
CREDITS_TEXT = (204, 0, 0)
CREDITS_FIRST = 33
CREDITS_SIZE = 16
# Cube colours left out to make room for the credits ramp (see above).
CUBE_LEFT_OUT = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
                 (255, 0, 255), (0, 255, 255), CREDITS_TEXT, (0, 255, 51), (0, 255, 102), (0, 255, 153),
                 (0, 255, 204), (51, 255, 0), (102, 255, 0), (153, 255, 0)]

# The program's text pictures and credit strips are filled with this index and laid over the
# screen with it transparent, so artwork never uses it for a colour.
TEXT_KEY_INDEX = CREDITS_FIRST

PANEL_INDEX = 15
PANEL_GROUND = (232, 240, 226)

RAMP_FIRST = 236
RAMP_SIZE = 10
KEY_INDEX = 253          # magenta: the transparent colour of artwork
BLACK_INDEX = 0
WHITE_INDEX = 255

# Ramps of the screens: dark and light end colours; entries in between are interpolated.
RAMPS = {
    "common": ((20, 40, 70), (200, 215, 235)),
    "home": ((16, 52, 88), (170, 210, 235)),
    "basic": ((22, 70, 60), (190, 230, 200)),
    "extend": ((60, 40, 20), (245, 225, 185)),
    # Light enough at its end, the cultural movies' menu's ground, for its black titles and their dark
    # red hover look (4.5:1).
    "media": ((20, 20, 40), (140, 152, 200)),
    "pronun": ((70, 30, 60), (235, 200, 225)),
    "keys": ((30, 50, 50), (190, 220, 215)),
    "tan": ((120, 95, 60), (250, 238, 210)),
    "game": ((5, 5, 10), (80, 80, 90)),
}


def _cube():
    return [(r, g, b) for r in LEVELS for g in LEVELS for b in LEVELS if (r, g, b) not in CUBE_LEFT_OUT]


def credits_ramp():
    return [tuple(round(CREDITS_BACK[c] + (CREDITS_TEXT[c] - CREDITS_BACK[c]) * i / (CREDITS_SIZE - 1))
                  for c in range(3)) for i in range(CREDITS_SIZE)]


def theme_index(name):
    return 226 + THEME_ORDER.index(name)


def _ramp(name):
    dark, light = RAMPS[name]
    out = []
    for i in range(RAMP_SIZE):
        t = i / (RAMP_SIZE - 1)
        out.append(tuple(round(dark[c] + (light[c] - dark[c]) * t) for c in range(3)))
    return out


def palette(ramp="common"):
    """The 256 (r, g, b) entries of the palette of a screen with the given ramp."""
    cube = _cube()
    before = CREDITS_FIRST - len(LOW_SYSTEM)
    entries = list(LOW_SYSTEM) + cube[:before] + credits_ramp() + cube[before:]
    entries[PANEL_INDEX] = PANEL_GROUND
    entries += [THEME[n] for n in THEME_ORDER]
    entries += _ramp(ramp)
    entries += HIGH_SYSTEM
    # Nudge any ramp colour that repeats an earlier entry by one step of blue.
    seen = set(entries[10:RAMP_FIRST])
    for i in range(RAMP_FIRST, RAMP_FIRST + RAMP_SIZE):
        r, g, b = entries[i]
        while (r, g, b) in seen:
            b = b + 1 if b < 255 else b - 1
        entries[i] = (r, g, b)
        seen.add(entries[i])
    assert len(entries) == 256
    assert PANEL_GROUND not in entries[:PANEL_INDEX] + entries[PANEL_INDEX + 1:]
    return entries


def flat(entries):
    return [c for rgb in entries for c in rgb]


def _shared_candidates():
    """Indices art may use on every screen: all but the screen ramp, the two keys and the panel
    ground."""
    skip = set(range(RAMP_FIRST, RAMP_FIRST + RAMP_SIZE)) | {KEY_INDEX, TEXT_KEY_INDEX, PANEL_INDEX}
    return [i for i in range(256) if i not in skip]


def to_indices(rgb, ramp=None, alpha=None, background=None):
    """Map an (h, w, 3) uint8 array to palette indices by nearest colour.

    With a ramp name the ramp entries may be used too (for art that belongs to one screen).
    Pixels whose alpha is below 128 become the key colour, or `background` when given.
    """
    entries = np.array(palette(ramp or "common"), dtype=np.int32)
    cand = _shared_candidates()
    if ramp:
        cand += list(range(RAMP_FIRST, RAMP_FIRST + RAMP_SIZE))
    cand = np.array(sorted(cand))
    cols = entries[cand]
    h, w, _ = rgb.shape
    # Drawn art repeats few colours: each distinct colour is looked up once.
    flat_rgb = rgb.reshape(-1, 3).astype(np.int32)
    keys, where = np.unique((flat_rgb[:, 0] << 16) | (flat_rgb[:, 1] << 8) | flat_rgb[:, 2], return_inverse=True)
    px = np.stack([keys >> 16, (keys >> 8) & 255, keys & 255], axis=1).astype(np.float64)
    out = np.empty(px.shape[0], dtype=np.uint8)
    # Weighted distance (the eye is most sensitive to green): sum w (p - c)^2 differs from
    # sum w c^2 - 2 sum (w c) p by a term of the pixel alone, so both pick the same entry. Every
    # value is a whole number far below 2^53, so the float64 matrix product is exact and ties fall
    # to the same (first) entry. In chunks to bound memory.
    wts = np.array([3, 4, 2], dtype=np.float64)
    wc = cols.astype(np.float64) * wts
    norms = (wc * cols).sum(axis=1)
    for s in range(0, px.shape[0], 65536):
        d = norms[None, :] - 2.0 * (px[s:s + 65536] @ wc.T)
        out[s:s + 65536] = cand[np.argmin(d, axis=1)]
    out = out[where.reshape(-1)].reshape(h, w)
    if alpha is not None:
        out[alpha < 128] = KEY_INDEX if background is None else background
    return out
