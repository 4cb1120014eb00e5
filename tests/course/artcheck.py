#!/usr/bin/python3
"""The art kinds of the course's later screens, drawn from a fixture manifest as the builder draws
them: frame counts and sizes, what tells the frames apart, the transparent key where the art has
transparent parts, and the screen ramp for art that gives a screen its palette.

    /usr/bin/python3 tests/course/artcheck.py
"""

import os
import sys
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "course", "tools"))

import art        # noqa: E402
import manifest   # noqa: E402
import palette    # noqa: E402

# name: (frames, width, height, keyed); the lamps' normal and pressed looks are alike.
EXPECTED = {
    "ANI_BSIM_BCK_5101": (4, 640, 480, False),
    "ANI_BSIM_AO_1": (6, 120, 160, True),
    "ANI_BSIMS_HELP_5101": (2, 220, 120, True),
    "ANI_CONVERSATION_GUAGE": (6, 179, 242, False),
    "ANI_ARROW_LEFT": (4, 20, 20, True),
    "ANI_ARROW_RIGHT": (4, 20, 20, True),
    "ANI_CARD_1": (2, 120, 90, True),
    "ANI_PUZZLE_640": (1, 632, 430, False),
    "ANI_PUZZLE_800": (1, 794, 550, False),
    "ANI_MOVIE_PALETTE_1": (1, 16, 16, False),
}
RAMP = range(palette.RAMP_FIRST, palette.RAMP_FIRST + palette.RAMP_SIZE)


class ArtKinds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        m = manifest.Manifest(os.path.join(HERE, "fixture", "libraries", "chapFX.lib"))
        cls.drawn = {}
        for r in m.resources:
            recipe, params = manifest.parse_art(r.get("art"))
            cls.drawn[r.name] = art.draw(recipe, params, r.get("palette", "common"))

    def test_frames_and_sizes(self):
        self.assertEqual(set(self.drawn), set(EXPECTED))
        for name, (count, w, h, keyed) in EXPECTED.items():
            with self.subTest(name):
                frames, extra = self.drawn[name]
                self.assertEqual(len(frames), count)
                for f in frames:
                    self.assertEqual(f.shape, (h, w))
                    self.assertEqual(f.dtype, np.uint8)
                # Every frame is a look of its own.
                self.assertEqual(len({f.tobytes() for f in frames}), count - name.startswith("ANI_ARROW_"))
                if keyed:
                    self.assertEqual(frames[0][0, 0], palette.KEY_INDEX, "the corner is the key colour")
                    self.assertEqual(extra.get("values"), {6: 0, 7: 0})

    def test_sided_panels_and_arrows_point_their_way(self):
        # A panel pointing left leaves its top-left corner clear and fills its top-right one.
        key = palette.KEY_INDEX
        left, right = self.drawn["ANI_BSIMS_HELP_5101"][0]
        w = left.shape[1]
        self.assertEqual((left[4, 2] == key, left[4, w - 14] == key), (True, False))
        self.assertEqual((right[4, 13] == key, right[4, w - 3] == key), (False, True))
        # Arrows: the left one is the right one mirrored.
        arrow_left = self.drawn["ANI_ARROW_LEFT"][0][0]
        arrow_right = self.drawn["ANI_ARROW_RIGHT"][0][0]
        self.assertFalse(np.array_equal(arrow_left, arrow_right))
        self.assertTrue(np.array_equal(arrow_left[:, ::-1] != key, arrow_right != key))

    def test_scene_and_palette_carrier_use_their_screens_ramp(self):
        for name in ("ANI_BSIM_BCK_5101", "ANI_MOVIE_PALETTE_1"):
            with self.subTest(name):
                for f in self.drawn[name][0]:
                    used = set(np.unique(f))
                    self.assertTrue(used & set(RAMP), "no ramp colour")
        carrier = self.drawn["ANI_MOVIE_PALETTE_1"][0][0]
        self.assertEqual(set(np.unique(carrier)), set(RAMP), "the carrier shows its whole ramp")

    def test_dial_needle_turns_left_to_right(self):
        frames = self.drawn["ANI_CONVERSATION_GUAGE"][0]
        black = min(range(256), key=lambda i: sum(palette.palette("common")[i]))
        centres = []
        for f in frames:
            ys, xs = np.nonzero(f[: f.shape[0] // 2 + 20] == black)
            centres.append(xs.mean())
        self.assertEqual(centres, sorted(centres))


def contrast(a, b):
    def lum(c):
        lin = [v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4 for v in (x / 255 for x in c)]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    hi, lo = sorted((lum(a), lum(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


class PanelGroundAndLightBackdrops(unittest.TestCase):
    def test_every_palette_has_the_panel_ground_and_no_art_draws_with_it(self):
        for ramp in palette.RAMPS:
            with self.subTest(ramp):
                entries = palette.palette(ramp)
                self.assertEqual(entries[palette.PANEL_INDEX], palette.PANEL_GROUND)
                self.assertEqual(entries.count(palette.PANEL_GROUND), 1)
                self.assertGreaterEqual(contrast(palette.PANEL_GROUND, (0, 0, 0)), 4.5, "black text reads on it")
        # Art of the ground's own colour and of the dark teal the entry held before keeps off it.
        for colour in (palette.PANEL_GROUND, (0, 51, 51)):
            rgb = np.full((4, 4, 3), colour, dtype=np.uint8)
            for ramp in (None, "basic"):
                with self.subTest(colour=colour, ramp=ramp):
                    self.assertNotIn(palette.PANEL_INDEX, np.unique(palette.to_indices(rgb, ramp=ramp)))

    def test_a_lifted_backdrop_keeps_to_the_light_end_of_its_ramp(self):
        [plain], _ = art.backdrop("media", motif="grid", size="160x120")
        [lifted], _ = art.backdrop("media", motif="grid", size="160x120", lift="1.7")
        last = palette.RAMP_FIRST + palette.RAMP_SIZE - 1
        self.assertLess(plain.min(), last - 1)
        self.assertGreaterEqual(lifted.min(), last - 1)
        # Black titles read on every entry the lifted wash uses.
        entries = palette.palette("media")
        for index in np.unique(lifted):
            self.assertGreaterEqual(contrast(entries[index], (0, 0, 0)), 4.5, index)
        # The level meter's ground is black, its own colour: the meter keys its first frame by it.
        frames, _ = art.gauge(count="3", size="40x10")
        self.assertEqual(frames[0][0, 0], palette.BLACK_INDEX)
        self.assertNotEqual(frames[0][5, 3], palette.BLACK_INDEX, "an unlit segment is not the ground")


class ArtOnItsGround(unittest.TestCase):
    def test_an_actor_given_its_place_shows_the_scene_round_each_pose(self):
        frames, _ = art.actor(emoji="🧳", frames="3", size="60x60", ground="tan:632x370+40+260")
        [wash], _ = art.backdrop("tan", "grid", "632x370")
        under = wash[260:320, 40:100]
        key = palette.KEY_INDEX
        outline = frames[0] != key
        for i, f in enumerate(frames):
            with self.subTest(frame=i):
                self.assertTrue(np.array_equal(f != key, outline), "every frame has the first one's outline")
                self.assertGreater(int(((f == under) & outline).sum()), 20, "the scene shows round the pose")
        # The first pose stands lowest: the outline's top rows, the raised poses', are bare in it.
        top = int(np.nonzero(outline.any(axis=1))[0][0])
        rows = slice(top, top + 3)
        self.assertTrue(np.array_equal(frames[0][rows][outline[rows]], under[rows][outline[rows]]))
        with self.assertRaises(SystemExit):
            art.actor(emoji="🧳", frames="3", size="60x60", ground="tan:632x370+600+260")

    def test_a_square_menu_card_is_edged_right_and_bottom_only(self):
        [card], _ = art.picture_menu(emoji="🃏", caption="Juego", size="120x110", radius="0")
        navy = palette.to_indices(np.full((1, 1, 3), art.theme("navy"), dtype=np.uint8))[0, 0]
        h, w = card.shape
        self.assertNotIn(navy, np.unique(card[:3, : w - 3]), "top edge")
        self.assertNotIn(navy, np.unique(card[: h - 40, :3]), "left edge, above the caption's band")
        self.assertTrue((card[: h - 3, w - 1] == navy).all(), "right edge")
        self.assertTrue((card[h - 1, 3:] == navy).all(), "bottom edge")


if __name__ == "__main__":
    unittest.main()
