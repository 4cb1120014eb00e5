"""The course's art generator: backdrops, pictures and control artwork as 8-bit frames.

Each recipe draws true-colour frames with Pillow and maps them onto the course palette of the
screen the art belongs to (palette.py). A recipe returns the frames as arrays of palette indices
and the descriptor values it needs (the key pixel of artwork with transparent parts). Everything
is drawn from fixed parameters, so the same sources always give the same bytes.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import palette as pal

FONT_DIR = "/usr/share/fonts/truetype/liberation2/"
EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
EMOJI_SIZE = 109   # the one size of the colour emoji font's bitmaps

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
KEY = pal.HIGH_SYSTEM[pal.KEY_INDEX - 246]


def font(size, bold=False):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    return ImageFont.truetype(FONT_DIR + name, size)


def theme(name):
    return pal.THEME[name]


def ramp_colours(ramp):
    return pal.palette(ramp)[pal.RAMP_FIRST:pal.RAMP_FIRST + pal.RAMP_SIZE]


def has_emoji(char):
    """Whether the emoji font draws `char`."""
    f = ImageFont.truetype(EMOJI_FONT, EMOJI_SIZE)
    im = Image.new("RGBA", (160, 160), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((8, 8), char, font=f, embedded_color=True)
    return im.getbbox() is not None


def emoji_image(char, size):
    """The colour emoji `char` as an RGBA image of size x size (transparent around it)."""
    f = ImageFont.truetype(EMOJI_FONT, EMOJI_SIZE)
    im = Image.new("RGBA", (160, 160), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((8, 8), char, font=f, embedded_color=True)
    box = im.getbbox() or (0, 0, 1, 1)
    im = im.crop(box)
    scale = size / max(im.size)
    im = im.resize((max(1, round(im.width * scale)), max(1, round(im.height * scale))), Image.LANCZOS)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    out.paste(im, ((size - im.width) // 2, (size - im.height) // 2), im)
    return out


def fit_text(draw, text, box_w, size, bold=False, min_size=9):
    """The largest font up to `size` in which `text` fits `box_w` pixels."""
    while size > min_size:
        f = font(size, bold)
        if draw.textlength(text, font=f) <= box_w:
            return f
        size -= 1
    return font(min_size, bold)


def centred_text(draw, box, text, colour, size, bold=False):
    x0, y0, x1, y1 = box
    f = fit_text(draw, text, x1 - x0 - 4, size, bold)
    l, t, r, b = draw.textbbox((0, 0), text, font=f)
    draw.text((x0 + (x1 - x0 - (r - l)) / 2 - l, y0 + (y1 - y0 - (b - t)) / 2 - t), text, font=f, fill=colour)


def indices(im, ramp=None, key=True, transparent=None):
    """Palette indices of an RGB or RGBA image; transparent pixels become the key colour, or the
    index `transparent` when given."""
    arr = np.asarray(im.convert("RGBA"))
    alpha = arr[:, :, 3] if key else None
    return pal.to_indices(arr[:, :, :3], ramp=ramp, alpha=alpha, background=transparent)


# --------------------------------------------------------------------------------------------
# Backdrops: a smooth vertical wash over the screen's ramp, with a quiet motif. The wash is the
# same at the top and the bottom edge and the motif repeats across the width, so the backdrop
# tiles without a seam on screens larger than itself.

BAYER4 = np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]) / 16.0


# Pale grounds, from the shared entries, for a backdrop under text that reads on no colour of its
# screen's ramp: the ground and the deeper shade its motif is drawn in.
PALE_GROUNDS = {"ivory": (pal.HIGH_SYSTEM[0], pal.THEME["cream"])}


def _motif(motif, x, y, w, h):
    """How many ramp steps the motif raises the wash at each pixel (0 off its marks)."""
    raised = np.zeros((h, w))
    if motif == "circles":
        for i in range(7):
            cx, cy, r = (i * 151 + 60) % w, (i * 97 + 80) % h, 40 + (i * 37) % 90
            d = np.sqrt((x - cx) ** 2 + (y - cy) ** 2)
            raised = raised + 0.6 * (np.abs(d - r) < 3)
    elif motif == "stripes":
        raised = raised + 0.5 * (((x + y) // 24) % 2 == 0)
    elif motif == "grid":
        raised = raised + 0.5 * (((x % 40) < 2) | ((y % 40) < 2))
    return raised


def backdrop(ramp, motif="circles", size="800x600", lift="0", ground=""):
    """`lift` raises the wash by that many ramp steps (the lightest entry caps it): a backdrop under
    dark text keeps to the light end of its ramp. `ground` (a name of PALE_GROUNDS) takes the place
    of the wash: the pale ground flat, its motif in the deeper shade."""
    w, h = (int(v) for v in size.split("x"))
    y = np.arange(h)[:, None]
    x = np.arange(w)[None, :]
    raised = _motif(motif, x, y, w, h)
    if ground:
        light, deeper = PALE_GROUNDS[ground]
        rgb = np.where((raised > 0)[:, :, None], np.array(deeper), np.array(light)).astype(np.uint8)
        return [pal.to_indices(rgb)], {}
    if motif == "dark":
        level = np.full((h, w), 0.8)
    else:
        # light in the middle, one shade darker towards both edges
        level = 6.5 + 2.3 * (1 - np.abs(2 * (y + 0.5) / h - 1)) + 0 * x
    level = level + raised
    level = np.clip(level + float(lift), 0, pal.RAMP_SIZE - 1)
    # ordered dither between neighbouring ramp entries
    base = np.floor(level)
    frac = level - base
    thr = BAYER4[y % 4, x % 4]
    idx = base + (frac > thr)
    idx = np.clip(idx, 0, pal.RAMP_SIZE - 1).astype(np.uint8) + pal.RAMP_FIRST
    return [idx], {}


def scene(ramp, emojis="🏙️", size="640x480", motif="grid"):
    """A scene behind a simulation or conversation: one frame per variant (the comma-separated
    emojis), each the screen's wash with its emoji large in the middle, all in the screen's ramp so
    the screen takes its palette from the scene."""
    w, h = (int(v) for v in size.split("x"))
    [wash], _ = backdrop(ramp, motif, size)
    frames = []
    for char in (c.strip() for c in emojis.split(",")):
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        e = emoji_image(char, min(w, h) // 2)
        im.paste(e, ((w - e.width) // 2, (h - e.height) // 2), e)
        alpha = np.asarray(im)[:, :, 3] > 127
        idx = indices(im, ramp, key=False)
        frames.append(np.where(alpha, idx, wash).astype(np.uint8))
    return frames, {}


# --------------------------------------------------------------------------------------------
# Pictures

def card_image(w, h, fill, border, radius=14):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=radius, fill=fill, outline=border, width=3)
    return im, d


def picture_word(emoji="❓", size="180x150", ramp=None):
    """A word picture: the emoji on a white card with a teal border."""
    w, h = (int(v) for v in size.split("x"))
    im, d = card_image(w, h, WHITE, (0, 102, 102))
    e = emoji_image(emoji, min(w, h) - 26)
    im.paste(e, ((w - e.width) // 2, (h - e.height) // 2), e)
    return [indices(im, ramp)], {"values": {6: 0, 7: 0}}


def picture_menu(emoji="❓", caption="", size="188x188", ramp=None, bg="cream", radius="18"):
    """A menu picture: the emoji above a caption on a card (square with radius 0, for a button whose
    outline cuts the picture itself and so leaves no corner to be keyed). A tilted outline starts
    at the card's top and left edges, so the square card is edged right and bottom only: a border
    there would show as a stub where the outline's corner meets it."""
    w, h = (int(v) for v in size.split("x"))
    im, d = card_image(w, h, theme(bg), theme("navy"), radius=int(radius))
    if int(radius) == 0:
        d.rectangle((0, 0, w - 4, 2), fill=theme(bg))
        d.rectangle((0, 0, 2, h - 4), fill=theme(bg))
    cap_h = 34 if caption else 0
    e = emoji_image(emoji, min(w - 30, h - 30 - cap_h))
    im.paste(e, ((w - e.width) // 2, 14 + (h - 28 - cap_h - e.height) // 2), e)
    if caption:
        d.rectangle((3, h - cap_h - 6, w - 4, h - 12), fill=theme("navy"))
        centred_text(d, (6, h - cap_h - 6, w - 6, h - 12), caption, WHITE, 18, bold=True)
    return [indices(im, ramp)], {"values": {6: 0, 7: 0}}


def picture_title(text, size="400x114", ramp=None, subtitle=""):
    """The program's title art: the name over a navy band with a gold rule."""
    w, h = (int(v) for v in size.split("x"))
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=h // 6, fill=theme("navy"))
    d.rectangle((h // 6, h * 2 // 3, w - h // 6, h * 2 // 3 + max(2, h // 40)), fill=theme("gold"))
    centred_text(d, (10, 4, w - 10, h * 2 // 3 - 2), text, WHITE, h // 2, bold=True)
    if subtitle:
        centred_text(d, (10, h * 2 // 3 + 4, w - 10, h - 4), subtitle, theme("gold"), h // 6)
    return [indices(im, ramp)], {"values": {6: 0, 7: 0}}


def picture_error(size="64x64", ramp=None):
    w, h = (int(v) for v in size.split("x"))
    im, d = card_image(w, h, WHITE, (204, 0, 0), radius=6)
    m = min(w, h) // 4
    d.line((m, m, w - m, h - m), fill=(204, 0, 0), width=max(3, w // 10))
    d.line((w - m, m, m, h - m), fill=(204, 0, 0), width=max(3, w // 10))
    return [indices(im, ramp)], {}


def picture_label(text, size="112x24", ramp=None, bg="navy", fg="white"):
    w, h = (int(v) for v in size.split("x"))
    im, d = card_image(w, h, theme(bg) if bg in pal.THEME else WHITE, theme(bg) if bg in pal.THEME else WHITE, radius=6)
    centred_text(d, (2, 1, w - 2, h - 1), text, WHITE if fg == "white" else BLACK, h * 2 // 3, bold=True)
    return [indices(im, ramp)], {"values": {6: 0, 7: 0}}


def panel(size="320x400", ramp=None, title="", bg="cream", texts=""):
    """A dialog face: a framed panel with an optional title bar, and texts centred in boxes
    ("LEFT,TOP,RIGHT,BOTTOM=text" separated by "|")."""
    w, h = (int(v) for v in size.split("x"))
    im = Image.new("RGBA", (w, h), theme(bg) + (255,))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, w - 1, h - 1), outline=theme("navy"), width=3)
    if title:
        d.rectangle((3, 3, w - 4, 20), fill=theme("navy"))
        centred_text(d, (6, 3, w - 30, 20), title, WHITE, 13, bold=True)
    for item in filter(None, texts.split("|")):
        box, text = item.split("=", 1)
        centred_text(d, tuple(int(v) for v in box.split(",")), text, theme("navy"), 12)
    return [indices(im, ramp, key=False)], {}


# --------------------------------------------------------------------------------------------
# Control artwork. State frames follow the framework's conventions:
#  push buttons 0 normal, 1 pressed, 2 hover, 3 disabled;
#  toggles 0-3 as push buttons while unselected, 4-7 while selected, 8 on the select animation;
#  text-button artwork 0 normal, 1 hover, 2 pressed, and for toggles 3-5 the same looks selected;
#  lamps of toggles 0 off, 1 on; bar items 0 normal, 1 selected, 2 hover.
# Pixel (0, 0) of frame 0 is the transparent key colour wherever the art has transparent parts.

# A hovered label is a pale yellow: the theme's gold reads only 3.5:1 on the hover teal.
HOVER_LABEL = (255, 255, 102)
STATE_FILL = {"normal": theme("navy"), "hover": (0, 102, 102), "pressed": theme("darkteal"),
              "disabled": (153, 153, 153), "selected": (204, 0, 0)}


def _button_frame(w, h, state, label, radius):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    fill = STATE_FILL[state]
    off = 1 if state == "pressed" else 0
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=radius, fill=(20, 30, 50))
    d.rounded_rectangle((1 + off, 1 + off, w - 2, h - 2), radius=radius - 1, fill=fill)
    d.line((radius, 2 + off, w - radius, 2 + off), fill=(255, 255, 255) if state != "disabled" else (204, 204, 204))
    if label:
        centred_text(d, (4 + off, 2 + off, w - 4 + off, h - 2 + off), label,
                     HOVER_LABEL if state == "hover" else WHITE, h // 2, bold=True)
    return im


def push_button(label="", size="120x32", ramp=None, radius=None):
    """A push button's four looks. Its round corners are the key colour: the program's buttons leave
    those pixels to whatever lies behind them, on every ground."""
    w, h = (int(v) for v in size.split("x"))
    radius = radius or max(3, h // 4)
    frames = [indices(_button_frame(w, h, s, label, radius), ramp) for s in ("normal", "pressed", "hover", "disabled")]
    return frames, {"values": {6: 0, 7: 0}}


def toggle_button(label="", size="120x32", ramp=None, radius=None, steps="2"):
    """A labelled toggle: 0-3 the push button's looks while unselected, 4-7 the same in the selected
    colour, then `steps` frames of the select animation (the selected look)."""
    w, h = (int(v) for v in size.split("x"))
    radius = radius or max(3, h // 4)
    frames = [indices(_button_frame(w, h, s, label, radius), ramp) for s in ("normal", "pressed", "hover", "disabled")]
    selected = [_button_frame(w, h, "selected", label, radius) for _ in range(3)]
    selected.append(_button_frame(w, h, "disabled", label, radius))
    frames += [indices(im, ramp) for im in selected]
    frames += [indices(_button_frame(w, h, "selected", label, radius), ramp) for _ in range(int(steps))]
    return frames, {"values": {6: 0, 7: 0}}


def icon_close(size="16x16", ramp=None):
    w, h = (int(v) for v in size.split("x"))
    frames = []
    for s in ("normal", "pressed", "hover", "disabled"):
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        d.ellipse((0, 0, w - 1, h - 1), fill=(204, 0, 0) if s != "disabled" else (153, 153, 153))
        m = max(2, w // 4)
        d.line((m, m, w - 1 - m, h - 1 - m), fill=WHITE, width=max(1, w // 8))
        d.line((w - 1 - m, m, m, h - 1 - m), fill=WHITE, width=max(1, w // 8))
        frames.append(indices(im, ramp))
    return frames, {"values": {6: 0, 7: 0}}


def icon_speaker(size="24x24", ramp=None, muted="no"):
    """A speaker button's four looks; a muted speaker (no sound to play) is crossed out in red."""
    w, h = (int(v) for v in size.split("x"))
    frames = []
    for s in ("normal", "pressed", "hover", "disabled"):
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        c = STATE_FILL[s]
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=4, fill=c)
        d.polygon([(w * 0.2, h * 0.38), (w * 0.38, h * 0.38), (w * 0.58, h * 0.18), (w * 0.58, h * 0.82),
                   (w * 0.38, h * 0.62), (w * 0.2, h * 0.62)], fill=WHITE)
        if muted == "yes":
            d.line((w * 0.62, h * 0.35, w * 0.88, h * 0.65), fill=(204, 0, 0), width=2)
            d.line((w * 0.62, h * 0.65, w * 0.88, h * 0.35), fill=(204, 0, 0), width=2)
        else:
            d.arc((w * 0.5, h * 0.3, w * 0.85, h * 0.7), -60, 60, fill=WHITE, width=2)
        frames.append(indices(im, ramp))
    return frames, {"values": {6: 0, 7: 0}}


def _mark(w, h, kind, state, on):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    ring = {"normal": theme("navy"), "hover": (0, 102, 102), "pressed": theme("darkteal"),
            "disabled": (153, 153, 153)}[state]
    if kind == "radio":
        d.ellipse((1, 1, w - 2, h - 2), fill=WHITE, outline=ring, width=2)
        if on:
            d.ellipse((w * 0.3, h * 0.3, w * 0.7 - 1, h * 0.7 - 1), fill=(204, 0, 0))
    elif kind == "bullet":
        d.polygon([(w * 0.2, h * 0.15), (w * 0.85, h * 0.5), (w * 0.2, h * 0.85)],
                  fill=theme("gold") if state == "hover" or on else ring)
    elif kind == "text":
        d.ellipse((w * 0.25, h * 0.25, w * 0.75, h * 0.75), fill=theme("gold") if state == "hover" or on else ring)
    elif kind in ("check", "checkbox"):
        if kind == "checkbox":
            d.rectangle((1, 1, w - 2, h - 2), fill=WHITE, outline=ring, width=2)
        if on:
            d.line([(w * 0.2, h * 0.55), (w * 0.42, h * 0.78), (w * 0.82, h * 0.22)], fill=(0, 153, 0),
                   width=max(2, w // 6))
    elif kind == "blank":
        d.rectangle((1, 1, w - 2, h - 2), fill=WHITE, outline=ring, width=2)
    return im


def text_art(kind="text", size="16x16", ramp=None, selected="yes"):
    """Small artwork in front of a text button: normal, hover, pressed, then (selected=yes) the same
    three looks selected, which a toggling text button shows at 3-5. A disabled text button shows its
    pressed look, so there is no disabled frame."""
    w, h = (int(v) for v in size.split("x"))
    states = ["normal", "hover", "pressed"]
    on_default = kind in ("check",)
    # A text button lays its artwork over pictures filled with the text key and then keys the
    # artwork's own transparent colour out: the two must be one index, or the key shows.
    key = pal.TEXT_KEY_INDEX
    frames = [indices(_mark(w, h, kind, s, on_default), ramp, transparent=key) for s in states]
    if selected == "yes":
        frames += [indices(_mark(w, h, kind, s, True), ramp, transparent=key) for s in states]
    return frames, {"values": {6: 0, 7: 0}}


def flex(style="navy", size="30x30", ramp=None, frames_n="2"):
    """Flex and tab artwork: a frame cut into 10x10 pieces; frame 0 normal (front), 1 pressed (back).

    The fill colour of a flex button is the pixel at (10, 10). Flex buttons copy their pieces whole,
    so their artwork has no transparent pixels; tabs are drawn keyed over the screen, with round
    top corners.
    """
    w, h = (int(v) for v in size.split("x"))
    looks = {"navy": [(theme("navy"), WHITE), (theme("darkteal"), theme("gold"))],
             "panel": [(theme("cream"), theme("navy")), (theme("tan"), theme("navy"))],
             "header": [(theme("darkteal"), theme("navy")), (theme("navy"), theme("navy"))],
             "tab": [(theme("navy"), WHITE), (theme("slate"), (204, 204, 204))]}[style]
    frames = []
    for fill, edge in looks[:int(frames_n)]:
        if style == "tab":
            im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            d = ImageDraw.Draw(im)
            d.rounded_rectangle((0, 0, w - 1, h + 8), radius=8, fill=fill, outline=edge, width=2)
        else:
            im = Image.new("RGBA", (w, h), fill + (255,))
            d = ImageDraw.Draw(im)
            d.rectangle((0, 0, w - 1, h - 1), outline=edge, width=2)
            # Flex buttons lay their text opaque on the fill colour, so a line inside the edge
            # would be cut wherever a text reaches it; the low headers and panels go without.
            if style == "navy":
                d.line((3, 3, w - 4, 3), fill=theme("lightteal"))
        frames.append(indices(im, ramp))
    return frames, ({"values": {6: 0, 7: 0}} if style == "tab" else {})


def lamp(shape="dot", size="14x14", ramp=None):
    """Lamp artwork of flex buttons, four pictures. A dot is a toggle's lamp: 0 off, 1 on (the lamp
    of a selected toggle), 2 on as pressed, 3 disabled. An arrow: 0 normal, 1 hover, 2 pressed,
    3 disabled."""
    w, h = (int(v) for v in size.split("x"))
    frames = []
    looks = (("off", (102, 102, 102)), ("hover", theme("gold")), ("on", (0, 204, 0)), ("disabled", (204, 204, 204)))
    if shape == "dot":
        looks = (("off", (102, 102, 102)), ("on", (0, 204, 0)), ("pressed", (0, 153, 0)), ("disabled", (204, 204, 204)))
    for s, c in looks:
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        if shape == "dot":
            d.ellipse((1, 1, w - 2, h - 2), fill=c, outline=BLACK)
        elif shape in ("up", "down", "left", "right"):
            col = WHITE if s in ("off", "on") else c
            points = {"up": [(w / 2, 1), (w - 2, h - 2), (1, h - 2)],
                      "down": [(1, 1), (w - 2, 1), (w / 2, h - 2)],
                      "left": [(1, h / 2), (w - 2, 1), (w - 2, h - 2)],
                      "right": [(1, 1), (w - 2, h / 2), (1, h - 2)]}[shape]
            d.polygon(points, fill=col)
        frames.append(indices(im, ramp))
    return frames, {"values": {6: 0, 7: 0}}


def toolbar(style="global", size="24x24", ramp=None):
    """Bar artwork cut into 8x8 border pieces around a flat fill (the centre pixel)."""
    w, h = (int(v) for v in size.split("x"))
    # The lesson bar is tan: its text styles draw dark text on tan.
    fill, edge, light = {"global": (theme("title"), BLACK, theme("slate")),
                         "lesson": (theme("tan"), theme("darktan"), theme("cream"))}[style]
    im = Image.new("RGBA", (w, h), fill + (255,))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, w - 1, h - 1), outline=edge, width=2)
    d.line((2, 2, w - 3, 2), fill=light)
    d.line((2, h - 3, w - 3, h - 3), fill=light)
    return [indices(im, ramp, key=False)], {}


def bar_item(kind="bar", size="24x24", ramp=None):
    """Bar item artwork on the tan lesson bar: 0 normal, 1 selected, 2 hover."""
    w, h = (int(v) for v in size.split("x"))
    frames = []
    for c in (theme("navy"), (204, 0, 0), (0, 102, 102)):
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        if kind == "bar":
            d.rectangle((w // 2 - 1, 2, w // 2, h - 3), fill=c)
        elif kind == "left":
            d.polygon([(w - 4, 3), (w - 4, h - 4), (3, h / 2)], fill=c)
        elif kind == "right":
            d.polygon([(3, 3), (3, h - 4), (w - 4, h / 2)], fill=c)
        frames.append(indices(im, ramp))
    return frames, {"values": {6: 0, 7: 0}}


def gauge(count="11", size="120x16", ramp=None):
    """A level meter: frame i lights i tenths of the bar. Its ground is black, a colour of its own:
    the meter takes the top-left colour of its first frame as transparent."""
    w, h = (int(v) for v in size.split("x"))
    n = int(count)
    frames = []
    for i in range(n):
        im = Image.new("RGBA", (w, h), BLACK + (255,))
        d = ImageDraw.Draw(im)
        segs = 10
        for s in range(segs):
            x0 = 2 + s * (w - 4) // segs
            x1 = 2 + (s + 1) * (w - 4) // segs - 2
            lit = s < round(i * segs / (n - 1))
            c = ((0, 204, 0) if s < 6 else theme("gold") if s < 8 else (204, 0, 0)) if lit else (51, 51, 51)
            d.rectangle((x0, 2, x1, h - 3), fill=c)
        frames.append(indices(im, ramp, key=False))
    return frames, {}


def dial(count="6", size="179x242", ramp=None, caption=""):
    """A gauge dial: frame i turns the needle i steps from the left (red) end of the arc to the right
    (green) end; the caption sits under the dial."""
    w, h = (int(v) for v in size.split("x"))
    n = int(count)
    cx, cy, r = w / 2, h * 0.55, min(w, h) * 0.42
    frames = []
    for i in range(n):
        im = Image.new("RGBA", (w, h), theme("cream") + (255,))
        d = ImageDraw.Draw(im)
        d.rectangle((0, 0, w - 1, h - 1), outline=theme("navy"), width=3)
        for k in range(n - 1):
            # the arc from 210 to 330 degrees (screen angles), one coloured band a step
            a0, a1 = 210 + k * 120 / (n - 1), 210 + (k + 1) * 120 / (n - 1)
            colour = (204, 0, 0) if k < (n - 1) / 3 else theme("gold") if k < 2 * (n - 1) / 3 else (0, 153, 0)
            d.arc((cx - r, cy - r, cx + r, cy + r), a0, a1, fill=colour, width=max(4, int(r / 5)))
        angle = math.radians(210 + i * 120 / (n - 1))
        d.line((cx, cy, cx + 0.9 * r * math.cos(angle), cy + 0.9 * r * math.sin(angle)), fill=BLACK, width=4)
        d.ellipse((cx - 7, cy - 7, cx + 7, cy + 7), fill=theme("navy"))
        if caption:
            centred_text(d, (6, int(cy + r * 0.25), w - 6, int(cy + r * 0.25) + 24), caption, theme("navy"), 16, bold=True)
        frames.append(indices(im, ramp, key=False))
    return frames, {}


def actor(emoji="🙂", frames="4", size="120x160", ramp=None, ground=""):
    """An animated person or object of a simulation: frame i shows the emoji raised by a little and
    leaning in turn, so that a range of frames plays as a movement and the whole as a loop; the
    rest is the key colour. Every frame has the same outline, the union of the poses, with a soft
    glow where a pose leaves it bare: the program shapes the object's window by its first frame,
    so a key pixel inside that outline would show as key colour. `ground` ("RAMP:WxH+X+Y": the
    scene's ramp and size, the object's place on it) puts the scene's own wash there instead, so
    that round the pose the window shows the ground it stands on."""
    w, h = (int(v) for v in size.split("x"))
    n = int(frames)
    side = min(w, h) - 12
    base = emoji_image(emoji, side)
    poses = []
    for i in range(n):
        phase = 2 * math.pi * i / n
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        turned = base.rotate(6 * math.sin(phase), resample=Image.BICUBIC)
        lift = round(4 * (1 - math.cos(phase)))
        im.paste(turned, ((w - side) // 2, h - side - 4 - lift), turned)
        poses.append(im)
    outline = np.any([np.asarray(im)[:, :, 3] >= 128 for im in poses], axis=0)
    out = []
    if ground:
        scene_ramp, place = ground.split(":")
        dims, gx, gy = place.split("+")
        [wash], _ = backdrop(scene_ramp, "grid", dims)
        under = wash[int(gy):int(gy) + h, int(gx):int(gx) + w]
        if under.shape != (h, w):
            raise SystemExit(f"actor {emoji}: {w}x{h} at {gx},{gy} runs off its scene of {dims}")
        for im in poses:
            shown = np.asarray(im)[:, :, 3] >= 128
            drawn = indices(im, ramp, key=False)
            out.append(np.where(shown, drawn, np.where(outline, under, pal.KEY_INDEX)).astype(np.uint8))
        return out, {"values": {6: 0, 7: 0}}
    for im in poses:
        glow = Image.new("RGBA", (w, h), theme("cream") + (255,))
        glow.putalpha(Image.fromarray((outline * 255).astype(np.uint8)))
        out.append(indices(Image.alpha_composite(glow, im), ramp))
    return out, {"values": {6: 0, 7: 0}}


def sided_panel(size="220x120", ramp=None, title="", text="", first="left", tipy=""):
    """A speech-bubble panel, frame 0 pointing left (shown right of what it belongs to), frame 1
    pointing right; `first=right` swaps them. The bubble fills the whole width, so that what the
    screen puts in it near either edge stays inside it; its pointer is an arrow inside the edge it
    points from, centred at `tipy` (default the middle), where the screen puts nothing. The corners
    are the key colour."""
    w, h = (int(v) for v in size.split("x"))
    tip = max(10, w // 12)
    y = int(tipy) if tipy else h // 2
    out = []
    for side in ("left", "right") if first == "left" else ("right", "left"):
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=12, fill=theme("cream"), outline=theme("navy"), width=3)
        if side == "left":
            d.polygon([(5, y), (5 + tip * 2 // 3, y - tip // 2), (5 + tip * 2 // 3, y + tip // 2)], fill=theme("navy"))
        else:
            d.polygon([(w - 6, y), (w - 6 - tip * 2 // 3, y - tip // 2), (w - 6 - tip * 2 // 3, y + tip // 2)],
                      fill=theme("navy"))
        if title:
            centred_text(d, (8, 6, w - 8, 28), title, theme("navy"), 16, bold=True)
        if text:
            centred_text(d, (8, 30, w - 8, h - 8), text, BLACK, 14)
        out.append(indices(im, ramp))
    return out, {"values": {6: 0, 7: 0}}


def card(emoji="❓", text="", size="120x90", ramp=None, radius="10"):
    """A card of a game: frame 0 normal, 1 highlighted (gold border and a lighter face); `radius` 0
    gives square corners, for a card drawn as a whole rectangle."""
    w, h = (int(v) for v in size.split("x"))
    out = []
    for lit in (False, True):
        im, d = card_image(w, h, (255, 250, 220) if lit else WHITE, theme("gold") if lit else theme("navy"),
                           radius=int(radius))
        if lit:
            d.rounded_rectangle((3, 3, w - 4, h - 4), radius=8, outline=theme("gold"), width=3)
        text_h = 22 if text else 0
        e = emoji_image(emoji, min(w, h - text_h) - 20)
        im.paste(e, ((w - e.width) // 2, 8 + (h - 16 - text_h - e.height) // 2), e)
        if text:
            centred_text(d, (6, h - text_h - 6, w - 6, h - 6), text, theme("navy"), 14, bold=True)
        out.append(indices(im, ramp))
    return out, {"values": {6: 0, 7: 0}}


def puzzle_panel(size="632x430", ramp=None, cells="4x3"):
    """The board behind a puzzle: a framed panel ruled into cells (columns x rows)."""
    w, h = (int(v) for v in size.split("x"))
    cols, rows = (int(v) for v in cells.split("x"))
    im = Image.new("RGBA", (w, h), theme("cream") + (255,))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, w - 1, h - 1), outline=theme("navy"), width=4)
    for c in range(1, cols):
        x = c * w // cols
        d.line((x, 4, x, h - 5), fill=(0, 102, 102), width=2)
    for r in range(1, rows):
        y = r * h // rows
        d.line((4, y, w - 5, y), fill=(0, 102, 102), width=2)
    return [indices(im, ramp, key=False)], {}


def palette_carrier(ramp, size="16x16"):
    """A picture that only carries a palette (a movie's, a screen's): the ramp's colours in bands,
    in the ramp the manifest names."""
    w, h = (int(v) for v in size.split("x"))
    x = np.arange(w)[None, :] + 0 * np.arange(h)[:, None]
    idx = pal.RAMP_FIRST + (x * pal.RAMP_SIZE // max(1, w))
    return [idx.astype(np.uint8)], {}


def toggle_switch(size="48x24", ramp=None, steps="6"):
    """A switch: 0-3 off (normal, pressed, hover, disabled), 4-7 on, then the knob sliding from off
    to on in `steps` frames, the select animation (played backwards to deselect)."""
    w, h = (int(v) for v in size.split("x"))
    n = int(steps)
    track = {"normal": (102, 102, 102), "pressed": (51, 51, 51), "hover": (153, 153, 153), "disabled": (204, 204, 204)}
    lit = {"normal": (0, 153, 0), "pressed": (0, 102, 0), "hover": (0, 204, 0), "disabled": (204, 204, 204)}

    def frame(t, colour):
        im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=h // 2, fill=colour, outline=BLACK)
        x = 2 + round(t * (w - h))
        d.ellipse((x, 2, x + h - 5, h - 3), fill=WHITE, outline=BLACK)
        return indices(im, ramp)

    frames = [frame(0, track[s]) for s in ("normal", "pressed", "hover", "disabled")]
    frames += [frame(1, lit[s]) for s in ("normal", "pressed", "hover", "disabled")]
    for i in range(n):
        t = (i + 1) / (n + 1)
        frames.append(frame(t, tuple(round(a + (b - a) * t) for a, b in zip(track["hover"], lit["hover"]))))
    return frames, {"values": {6: 0, 7: 0}}


def toggle_slider(size="10x10", ramp=None):
    """A two-way toggle: frames 0-3 unselected, 4-7 selected."""
    w, h = (int(v) for v in size.split("x"))
    frames = []
    for on in (False, True):
        for s in ("normal", "pressed", "hover", "disabled"):
            im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            d = ImageDraw.Draw(im)
            d.rectangle((0, 0, w - 1, h - 1), fill=STATE_FILL[s])
            if on:
                d.polygon([(1, 1), (w - 2, h / 2), (1, h - 2)], fill=WHITE)
            else:
                d.polygon([(w - 2, 1), (1, h / 2), (w - 2, h - 2)], fill=WHITE)
            frames.append(indices(im, ramp, key=False))
    return frames, {}


# --------------------------------------------------------------------------------------------
# The record control: a panel with the record and play toggles, the level gauge and, along its
# bottom, the slot of the bar meter the program draws (34,116)-(121,120) in the full panel and
# (8,37)-(114,43) in the compact one.

def _slot(d, box):
    x0, y0, x1, y1 = box
    d.rectangle((x0 - 2, y0 - 2, x1 + 1, y1 + 1), fill=BLACK, outline=theme("slate"))


def record_panel(kind="full", size="156x128", ramp=None):
    """The record control's background. `full`: rounded all round (the top-left pixel is the key),
    with the gauge's well; `nometer`: a square top edge and rounded bottom corners (the bottom-left
    pixel is the key); `compact`: the exercises' short strip, rounded."""
    w, h = (int(v) for v in size.split("x"))
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    edge, fill = theme("darkteal"), theme("navy")
    if kind == "nometer":
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=12, fill=fill, outline=edge, width=2)
        d.rectangle((0, 0, w - 1, 14), fill=fill)
        d.line((0, 0, w - 1, 0), fill=edge, width=2)
        d.line((0, 0, 0, 14), fill=edge, width=2)
        d.line((w - 2, 0, w - 2, 14), fill=edge, width=2)
    else:
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=12, fill=fill, outline=edge, width=2)
    if kind == "compact":
        _slot(d, (8, 37, 114, 43))
        values = {6: 0, 7: 0}
    else:
        top = 62 if kind == "full" else 76
        for x, text in ((46, "Grabar"), (110, "Escuchar")):
            centred_text(d, (x - 32, top, x + 32, top + 14), text, theme("gold"), 12, bold=True)
        if kind == "full":
            d.rectangle((9, 83, 146, 104), fill=BLACK)
        _slot(d, (34, 116, 121, 120))
        values = {6: 0, 7: 0} if kind == "full" else {6: 0, 7: h - 1}
    return [indices(im, ramp)], {"values": values}


def _record_face(w, h, icon, state, t):
    """One look of a record-control toggle: a round face with its icon; `t` from 0 (the idle icon:
    a red dot to record, a triangle to play) to 1 (the square that stops). The control draws its
    buttons as rectangles, so the face lies on the panel's colour."""
    im = Image.new("RGBA", (w, h), theme("navy") + (255,))
    d = ImageDraw.Draw(im)
    face = {"normal": (230, 230, 230), "pressed": (180, 180, 180), "hover": (255, 255, 255),
            "disabled": (120, 120, 120)}[state]
    off = 1 if state == "pressed" else 0
    d.ellipse((0, 0, w - 1, h - 1), fill=(20, 30, 50))
    d.ellipse((1 + off, 1 + off, w - 2, h - 2), fill=face)
    cx, cy, r = w / 2 + off, h / 2 + off, min(w, h) * 0.24
    ink = {"record": (204, 0, 0), "play": (0, 120, 60)}[icon]
    if state == "disabled":
        ink = (153, 153, 153)
    if t >= 1:
        d.rectangle((cx - r * 0.85, cy - r * 0.85, cx + r * 0.85, cy + r * 0.85), fill=BLACK if state != "disabled" else ink)
    elif icon == "record":
        rr = r * (1 - 0.3 * t)
        d.ellipse((cx - rr, cy - rr, cx + rr, cy + rr), fill=ink)
    else:
        k = 1 - 0.4 * t
        d.polygon([(cx - r * 0.8 * k, cy - r * k), (cx + r * k, cy), (cx - r * 0.8 * k, cy + r * k)], fill=ink)
    return indices(im, ramp=None, key=False)


def record_toggle(icon="record", size="44x44", steps="3", ramp=None):
    """A record-control toggle: 0-3 idle (normal, pressed, hover, disabled), 4-7 running (the stop
    square), then the select animation from the idle icon to the square."""
    w, h = (int(v) for v in size.split("x"))
    states = ("normal", "pressed", "hover", "disabled")
    frames = [_record_face(w, h, icon, s, 0) for s in states]
    frames += [_record_face(w, h, icon, s, 1) for s in states]
    n = int(steps)
    frames += [_record_face(w, h, icon, "hover", (i + 1) / (n + 1)) for i in range(n)]
    return frames, {}


def feedback(size="32x35", ramp=None):
    """The exercise dialogs' feedback picture, eleven frames on a white card: 0 right (a green tick),
    1 wrong (a red cross), then three sets of three praises the activities pick one of at random:
    stars (2-4), smiles (5-7) and hearts (8-10), each set in three colours."""
    w, h = (int(v) for v in size.split("x"))
    m = max(3, w // 6)
    line = max(3, w // 8)

    # Square corners: the picture is drawn whole, with no key colour.
    def card():
        im = Image.new("RGBA", (w, h), WHITE + (255,))
        d = ImageDraw.Draw(im)
        d.rectangle((0, 0, w - 1, h - 1), outline=theme("navy"), width=2)
        return im, d

    frames = []
    im, d = card()
    d.line([(m, h * 0.55), (w * 0.42, h - m - 2), (w - m, m + 2)], fill=(0, 153, 0), width=line)
    frames.append(indices(im, ramp))
    im, d = card()
    d.line((m, m + 2, w - m, h - m - 2), fill=(204, 0, 0), width=line)
    d.line((w - m, m + 2, m, h - m - 2), fill=(204, 0, 0), width=line)
    frames.append(indices(im, ramp))
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - m / 2
    for kind in ("star", "smile", "heart"):
        for colour in (theme("gold"), (204, 0, 0), (0, 102, 204)):
            im, d = card()
            if kind == "star":
                points = []
                for i in range(10):
                    a = -np.pi / 2 + i * np.pi / 5
                    rr = r if i % 2 == 0 else r * 0.45
                    points.append((cx + rr * np.cos(a), cy + rr * np.sin(a)))
                d.polygon(points, fill=colour)
            elif kind == "smile":
                d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour)
                e = r * 0.35
                d.ellipse((cx - e - 2, cy - e - 2, cx - e + 1, cy - e + 1), fill=BLACK)
                d.ellipse((cx + e - 1, cy - e - 2, cx + e + 2, cy - e + 1), fill=BLACK)
                d.arc((cx - r * 0.6, cy - r * 0.5, cx + r * 0.6, cy + r * 0.6), 20, 160, fill=BLACK, width=2)
            else:
                q = r * 0.55
                d.ellipse((cx - 2 * q, cy - q * 1.4, cx, cy + q * 0.6), fill=colour)
                d.ellipse((cx, cy - q * 1.4, cx + 2 * q, cy + q * 0.6), fill=colour)
                d.polygon([(cx - 2 * q + 1, cy - q * 0.2), (cx + 2 * q - 1, cy - q * 0.2), (cx, cy + r)], fill=colour)
            frames.append(indices(im, ramp))
    return frames, {"values": {6: 0, 7: 0}}


RECIPES = {
    "backdrop": backdrop,
    "scene": scene,
    "actor": actor,
    "sidedpanel": sided_panel,
    "dial": dial,
    "card": card,
    "puzzle": puzzle_panel,
    "palettecarrier": palette_carrier,
    "word": picture_word,
    "menu": picture_menu,
    "title": picture_title,
    "error": picture_error,
    "label": picture_label,
    "panel": panel,
    "button": push_button,
    "togglebutton": toggle_button,
    "close": icon_close,
    "speaker": icon_speaker,
    "textart": text_art,
    "flex": flex,
    "lamp": lamp,
    "toolbar": toolbar,
    "baritem": bar_item,
    "gauge": gauge,
    "slider": toggle_slider,
    "switch": toggle_switch,
    "recordpanel": record_panel,
    "recordtoggle": record_toggle,
    "feedback": feedback,
}


def draw(recipe, params, ramp):
    """Run a recipe; returns (frames, extra) where frames are uint8 index arrays."""
    fn = RECIPES[recipe]
    kwargs = dict(params)
    # Only backdrops use their screen's ramp; every other piece of art keeps to the shared
    # entries, because it is drawn on other screens too. Its files still carry the screen's
    # palette, which the screen takes as its own.
    kwargs["ramp"] = ramp if recipe in ("backdrop", "scene", "palettecarrier") else None
    frames, extra = fn(**kwargs)
    if any((f == pal.PANEL_INDEX).any() for f in frames):
        raise SystemExit(f"{recipe} {params}: the art uses the panel ground, palette entry {pal.PANEL_INDEX}")
    return frames, extra


def save_bmp(frame, ramp, path):
    """One frame as an uncompressed 8-bit BMP with the full palette of its screen."""
    im = Image.fromarray(frame, mode="P")
    im.putpalette(pal.flat(pal.palette(ramp)))
    im.save(path, format="BMP")
