"""The course's 256-colour palettes and the mapping of true-colour art onto them.

Every screen shows one palette. All palettes share their entries except ten (236-245) that carry
the screen's own colour ramp, so the shared artwork (buttons, bars, word pictures), which uses
only shared entries, looks the same on every screen, while each backdrop gets a smooth ramp.

Layout of a palette:
  0-9      the ten low system colours
  10-225   a 6x6x6 colour cube (levels 0, 51, ..., 255)
  226-235  the course's theme colours (tan, navy, title strip, ...)
  236-245  the screen ramp, dark to light
  246-255  the ten high system colours

The program's palette builder changes entries 10-245 that repeat an earlier one, so no colour in
that range may repeat; the cube's own black and white are never chosen for art (pure black and
white are taken from the system entries 0 and 255, which it leaves alone).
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
    "media": ((20, 20, 40), (120, 130, 175)),
    "pronun": ((70, 30, 60), (235, 200, 225)),
    "keys": ((30, 50, 50), (190, 220, 215)),
    "tan": ((120, 95, 60), (250, 238, 210)),
    "game": ((5, 5, 10), (80, 80, 90)),
}


def cube_index(r, g, b):
    return 10 + LEVELS.index(r) * 36 + LEVELS.index(g) * 6 + LEVELS.index(b)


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
    entries = list(LOW_SYSTEM)
    entries += [(r, g, b) for r in LEVELS for g in LEVELS for b in LEVELS]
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
    return entries


def flat(entries):
    return [c for rgb in entries for c in rgb]


def _shared_candidates():
    """Indices art may use on every screen: all but the ramp, the key and the cube's black and white."""
    skip = set(range(RAMP_FIRST, RAMP_FIRST + RAMP_SIZE)) | {KEY_INDEX, cube_index(0, 0, 0),
                                                             cube_index(255, 255, 255)}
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
