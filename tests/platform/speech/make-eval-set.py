#!/usr/bin/python3
"""Speaks the recognizer's evaluation set into OUTDIR and writes OUTDIR/manifest.tsv.

usage: make-eval-set.py OUTDIR [--slice routine|full] [--jobs N]

Two parts, each with its own grammars and its own voices:
  dev   the grammars of db/ and the sentences of outside-dev.txt; the recognizer is tuned on it;
  held  the grammars of held/ and outside-held.txt, spoken by other voices; only reported.
Every grammar phrase is spoken by every voice of its part once clean (at one of several speeds,
sampling rates, levels and lengths of leading silence) and once with added noise (white, pink,
brown, babble or hum at 15 to 30 dB below the speech). Near misses change, drop or add one word
of a grammar phrase, with words of the course's dictionary. Other sounds: out-of-grammar speech,
noise, silence, breathing, babble and reversed speech.

Voice groups: "us" (espeak-ng's US English and its voice variants), "accent" (espeak-ng's other
English accents) and "mbrola" (the MBROLA US voices through espeak-ng).

manifest.tsv columns: file, expected result text (empty where nothing of the grammars was said),
part, group, condition ("clean" or "noisy"), kind ("in", "near" or "other"), detail (what was done
to the audio), spoken text. The routine slice keeps one item in 23. Reruns reuse the
files that exist.
"""
import argparse
import hashlib
import os
import random
import re
import subprocess
import sys
import threading
import wave
from concurrent.futures import ThreadPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DICTIONARY = os.path.join(HERE, "..", "..", "..", "course", "src", "global", "Dictionary.tsv")

VOICES = {
    "dev": {
        "us": ["en-us", "en-us+m1", "en-us+m3", "en-us+f1", "en-us+f3", "en-us+klatt"],
        "accent": ["en-gb+m3", "en-gb-scotland+f2", "en-us-nyc", "en-029+m1"],
        "mbrola": ["mb-us1", "mb-us3"],
    },
    "held": {
        "us": ["en-us+m2", "en-us+m4", "en-us+m6", "en-us+f2", "en-us+f4", "en-us+klatt2"],
        "accent": ["en-029", "en-gb+f1", "en-gb-x-rp+m2", "en-gb-x-gbclan", "en-gb-x-gbcwmd+f3"],
        "mbrola": ["mb-us2", "mb-us2:70"],
    },
}
SPEEDS = [150, 175, 205]
RATES = [22050, 16000, 11025, 44100, 48000]
LEVELS = ["normal", "quiet", "loud"]
LEADS = [0.0, 0.4, 1.0]
NOISES = [("white", 30), ("pink", 20), ("babble", 20), ("white", 20), ("brown", 15), ("hum", 20), ("pink", 15)]
FUNCTION_WORDS = {"a", "an", "the", "and", "to", "of", "at", "in", "on", "i", "is", "am", "are"}


def words_of(text):
    text = re.sub(r"<[^>]*>", "", text).lower()
    return re.findall(r"[a-z0-9']+", text)


def read_phrases(folder):
    phrases = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".bnf"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                quoted = re.findall(r'"([^"]*)"', f.read())
            phrases += quoted[1:]  # the first is the language
    return phrases


def read_dictionary():
    """word -> topic, for single-word entries of the course dictionary."""
    topics = {}
    with open(DICTIONARY, encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if line.startswith("#") or len(cols) < 9 or not cols[0].isdigit():
                continue
            word = cols[2].lower()
            if " " not in word:
                topics[word] = cols[8].split(",")[0]
    return topics


def near_misses(phrase, grammar, topics, rng):
    """Phrases one word away from `phrase` that no grammar phrase is: two swaps, a drop, an add."""
    words = words_of(phrase)
    question = "?" if phrase.split("<")[0].rstrip().endswith("?") else ""
    taken = {tuple(words_of(p)) for p in grammar}
    out = []

    def offer(new, how):
        if tuple(new) not in taken and len(new) >= 2:
            taken.add(tuple(new))
            out.append((" ".join(new) + question, how))

    by_topic = {}
    for w, t in topics.items():
        by_topic.setdefault(t, []).append(w)
    known = [i for i, w in enumerate(words) if w in topics]
    content = [i for i, w in enumerate(words) if w not in FUNCTION_WORDS and len(w) >= 3]
    nouns = by_topic.get("5", []) + by_topic.get("6", []) + by_topic.get("3", [])
    for attempt in range(2):
        for _ in range(20):
            if known:
                i = rng.choice(known)
                choice = rng.choice([w for w in by_topic[topics[words[i]]] if w != words[i]])
            else:
                i = rng.choice(content or list(range(len(words))))
                choice = rng.choice(nouns)
            before = len(out)
            offer(words[:i] + [choice] + words[i + 1:], "swap")
            if len(out) > before:
                break
    droppable = [i for i, w in enumerate(words) if w not in ("the", "and") and len(w) >= 3]
    rng.shuffle(droppable)
    for i in droppable:
        before = len(out)
        offer(words[:i] + words[i + 1:], "drop")
        if len(out) > before:
            break
    adds = []
    for i, w in enumerate(words):
        if w in ("is", "am", "are", "do", "can") and not question and i + 1 < len(words) and words[i + 1] != "not":
            adds.append(words[:i + 1] + ["not"] + words[i + 1:])
        if topics.get(w) in ("3", "4", "5", "6", "9", "12", "15") and i > 0:
            adj = rng.choice(by_topic["14"] + by_topic["7"])
            adds.append(words[:i] + [adj] + words[i:])
    adds.append(words + [rng.choice(["today", "tomorrow", "again", "now"])])
    for new in adds[:1] + rng.sample(adds[1:], len(adds) - 1):
        before = len(out)
        offer(new, "add")
        if len(out) > before:
            break
    return out


def read_wave(path):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        if w.getnchannels() > 1:
            data = data.reshape(-1, w.getnchannels()).mean(axis=1)
    return data, rate


def write_wave(path, data, rate):
    clipped = np.clip(np.round(data), -32768, 32767).astype("<i2")
    tmp = f"{path}.{threading.get_ident()}.tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(clipped.tobytes())
    os.replace(tmp, path)


def speech_level(data, rate):
    """RMS of the frames within 30 dB of the loudest: the level of the speech, not its pauses."""
    n = max(1, rate // 100)
    frames = data[: len(data) // n * n].reshape(-1, n)
    energy = (frames ** 2).mean(axis=1)
    active = energy[energy > energy.max() * 1e-3]
    return float(np.sqrt(active.mean())) if len(active) else 1.0


def coloured_noise(kind, count, rate, rng):
    white = rng.standard_normal(count + rate)
    if kind == "white":
        noise = white
    elif kind == "pink":
        # -3 dB per octave: white noise shaped in the frequency domain.
        spectrum = np.fft.rfft(white)
        spectrum[1:] /= np.sqrt(np.arange(1, len(spectrum)))
        spectrum[0] = 0
        noise = np.fft.irfft(spectrum, len(white))
    elif kind == "brown":
        noise = np.cumsum(white)
        noise -= np.convolve(noise, np.ones(400) / 400, mode="same")
    elif kind == "hum":
        t = np.arange(count + rate) / rate
        noise = sum(np.sin(2 * np.pi * f * t + rng.uniform(0, 6)) / k for k, f in enumerate((60, 120, 180, 240), 1))
        noise += 0.05 * white
    else:
        raise ValueError(kind)
    noise = noise[rate:]
    return noise / (np.sqrt((noise ** 2).mean()) + 1e-9)


class Maker:
    def __init__(self, out):
        self.out = out
        self.raw = os.path.join(out, "raw")
        os.makedirs(self.raw, exist_ok=True)

    def speak(self, voice, text, speed):
        """espeak-ng's wave of `text`; `voice` may carry a pitch as "name:pitch"."""
        name, _, pitch = voice.partition(":")
        key = hashlib.sha1(f"{voice}|{speed}|{text}".encode()).hexdigest()[:16]
        path = os.path.join(self.raw, f"{name.replace('+', '_')}-{key}.wav")
        if not os.path.exists(path):
            # The clean and the noisy file of one phrase may ask for the same speech at once.
            tmp = f"{path}.{threading.get_ident()}.tmp"
            args = ["espeak-ng", "-v", name, "-s", str(speed), "-w", tmp]
            if pitch:
                args += ["-p", pitch]
            subprocess.run(args + [text], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.replace(tmp, path)
        return path

    def babble(self, index, sentences, voices):
        """Four voices speaking at once, 4 s, from a small cache."""
        path = os.path.join(self.raw, f"babble-{index}.wav")
        if not os.path.exists(path):
            rng = random.Random(index)
            mix = np.zeros(16000 * 4)
            for k in range(4):
                text = " ".join(rng.sample(sentences, 2))
                data, rate = read_wave(self.speak(rng.choice(voices), text, 175))
                data = resample(data, rate, 16000)
                start = rng.randrange(0, 8000)
                piece = np.tile(data, 1 + len(mix) // max(1, len(data)))[: len(mix) - start]
                mix[start:] += piece / speech_level(data, 16000)
            write_wave(path, mix / speech_level(mix, 16000) * 3000, 16000)
        return read_wave(path)[0]


def resample(data, rate, target):
    if rate == target:
        return data
    n = int(round(len(data) * target / rate))
    return np.interp(np.arange(n) * rate / target, np.arange(len(data)), data)


def sox_rate(src, dst, rate):
    subprocess.run(["sox", src, "-r", str(rate), "-b", "16", dst], check=True)


def render(maker, item, babble_pool):
    """Makes one file of the set from its description; returns nothing, raises on failure."""
    path = os.path.join(maker.out, item["file"])
    if os.path.exists(path):
        return
    rng = np.random.default_rng(int(hashlib.sha1(item["file"].encode()).hexdigest()[:8], 16))
    source = item.get("source")
    if source == "synth":
        rate = 16000
        data = synth_other(item["detail"], rate, rng, maker, babble_pool)
    else:
        data, rate = read_wave(maker.speak(item["voice"], item["text"], item["speed"]))
        if item.get("reverse"):
            data = data[::-1].copy()
        level = item.get("level", "normal")
        if level == "quiet":
            data *= 0.08
        elif level == "loud":
            data *= 30000 / (np.abs(data).max() + 1)
        lead = int(item.get("lead", 0.0) * rate)
        data = np.concatenate([np.zeros(lead), data, np.zeros(int(0.3 * rate) if lead else 0)])
        if "noise" in item:
            kind, snr = item["noise"]
            if kind == "babble":
                noise = resample(babble_pool[rng.integers(len(babble_pool))], 16000, rate)
                noise = np.tile(noise, 1 + len(data) // len(noise))[: len(data)]
                noise = noise / (np.sqrt((noise ** 2).mean()) + 1e-9)
            else:
                noise = coloured_noise(kind, len(data), rate, rng)
            data = data + noise * speech_level(data, rate) * 10 ** (-snr / 20)
    target = item.get("rate", rate)
    if target == rate:
        write_wave(path, data, rate)
    else:
        tmp = path + ".src.wav"
        write_wave(tmp, data, rate)
        sox_rate(tmp, path + ".tmp.wav", target)
        os.replace(path + ".tmp.wav", path)
        os.remove(tmp)


def synth_other(detail, rate, rng, maker, babble_pool):
    kind, _, arg = detail.partition(":")
    seconds = 2.0
    n = int(seconds * rate)
    if kind == "silence":
        return np.zeros(n)
    if kind == "dither":
        return rng.integers(-1, 2, n).astype(np.float64)
    if kind in ("white", "pink", "brown", "hum"):
        return coloured_noise(kind, n, rate, rng) * float(arg)
    if kind == "tone":
        return np.sin(2 * np.pi * float(arg) * np.arange(n) / rate) * 6000
    if kind == "clicks":
        data = rng.standard_normal(n) * 5
        for start in rng.integers(0, n - 400, 12):
            data[start:start + 300] += rng.standard_normal(300) * 6000 * np.exp(-np.arange(300) / 40)
        return data
    if kind == "breath":
        data = np.zeros(n)
        for start in (0.2, 1.1):
            length = int(0.6 * rate)
            s = int(start * rate)
            burst = coloured_noise("pink", length, rate, rng)
            burst = np.convolve(burst, np.ones(6) / 6, mode="same")
            data[s:s + length] += burst * np.hanning(length) * float(arg)
        return data + rng.standard_normal(n) * 3
    if kind == "babble":
        noise = babble_pool[int(arg) % len(babble_pool)]
        return resample(noise, 16000, rate)[:n]
    raise ValueError(detail)


def build_items(part, folder, outside_file, topics, slice_every):
    grammar = read_phrases(folder)
    with open(outside_file, encoding="utf-8") as f:
        outside = [line.strip() for line in f if line.strip()]
    rng = random.Random(part)
    items = []
    counter = 0

    def add(item):
        nonlocal counter
        counter += 1
        if slice_every > 1 and counter % slice_every != 0:
            return
        items.append(item)

    voices = [(g, v) for g, vs in VOICES[part].items() for v in vs]
    for n, phrase in enumerate(grammar):
        spoken = phrase.split("<")[0]
        for k, (group, voice) in enumerate(voices):
            m = n + k
            base = {"part": part, "group": group, "voice": voice, "text": spoken, "kind": "in",
                    "expected": phrase, "speed": SPEEDS[m % len(SPEEDS)]}
            clean = dict(base, condition="clean", rate=RATES[m % len(RATES)], level=LEVELS[(m // 2) % len(LEVELS)],
                         lead=LEADS[(m // 3) % len(LEADS)])
            clean["detail"] = f"{clean['speed']}wpm {clean['rate']}Hz {clean['level']} lead{clean['lead']}"
            clean["file"] = f"{part}-in{n + 1}-{voice.replace(':', '_')}-clean.wav"
            add(clean)
            kind, snr = NOISES[m % len(NOISES)]
            noisy = dict(base, condition="noisy", noise=(kind, snr), lead=LEADS[(m + 1) % len(LEADS)],
                         rate=[22050, 16000][m % 2], detail=f"{kind} {snr}dB")
            noisy["file"] = f"{part}-in{n + 1}-{voice.replace(':', '_')}-noisy.wav"
            add(noisy)
    # Near misses: each spoken by four voices of the part in turn, clean and noisy by turns.
    m = 0
    for n, phrase in enumerate(grammar):
        for j, (text, how) in enumerate(near_misses(phrase, grammar, topics, rng)):
            for r in range(4):
                group, voice = voices[m % len(voices)]
                m += 1
                item = {"part": part, "group": group, "voice": voice, "text": text, "kind": "near", "expected": "",
                        "speed": SPEEDS[m % len(SPEEDS)], "rate": RATES[m % 3], "lead": LEADS[m % len(LEADS)]}
                if m % 2:
                    item.update(condition="clean", detail=how)
                else:
                    kind, snr = NOISES[m % len(NOISES)]
                    item.update(condition="noisy", noise=(kind, snr), detail=f"{how} {kind} {snr}dB")
                item["file"] = f"{part}-near{n + 1}.{j + 1}-{r}-{voice.replace(':', '_')}.wav"
                add(item)
    # Other speech: the out-of-grammar sentences, by every voice.
    for n, text in enumerate(outside):
        for k, (group, voice) in enumerate(voices):
            m = n + k
            item = {"part": part, "group": group, "voice": voice, "text": text, "kind": "other", "expected": "",
                    "speed": SPEEDS[m % len(SPEEDS)], "rate": RATES[m % 3], "lead": LEADS[m % len(LEADS)]}
            if m % 2:
                item.update(condition="clean", detail="speech")
            else:
                kind, snr = NOISES[m % len(NOISES)]
                item.update(condition="noisy", noise=(kind, snr), detail=f"speech {kind} {snr}dB")
            item["file"] = f"{part}-out{n + 1}-{voice.replace(':', '_')}.wav"
            add(item)
    # Reversed grammar phrases: speech-like, but no speech.
    for n, phrase in enumerate(grammar[::3]):
        group, voice = voices[n % len(voices)]
        add({"part": part, "group": group, "voice": voice, "text": phrase.split("<")[0], "kind": "other",
             "expected": "", "speed": 175, "condition": "clean", "reverse": True, "detail": "reversed",
             "file": f"{part}-reversed{n + 1}-{voice.replace(':', '_')}.wav"})
    # Sounds that are no speech at all.
    sounds = ["silence", "dither", "white:300", "white:3000", "pink:1000", "pink:8000", "brown:2000", "hum:3000",
              "tone:440", "tone:1000", "clicks", "breath:1500", "breath:6000", "babble:0", "babble:1", "babble:2"]
    for n, detail in enumerate(sounds):
        add({"part": part, "group": "none", "kind": "other", "expected": "", "condition": "clean",
             "source": "synth", "detail": detail, "text": "",
             "file": f"{part}-sound{n + 1}-{detail.replace(':', '')}.wav"})
    return items, outside


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--slice", choices=["routine", "full"], default="full")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    topics = read_dictionary()
    every = 23 if args.slice == "routine" else 1
    dev, dev_outside = build_items("dev", os.path.join(HERE, "db"), os.path.join(HERE, "outside-dev.txt"), topics, every)
    held, held_outside = build_items("held", os.path.join(HERE, "held"), os.path.join(HERE, "outside-held.txt"),
                                     topics, every)
    maker = Maker(args.out)
    # Babble from the other part's sentences, so no grammar phrase hides in it.
    babble_voices = ["en-us+m7", "en-us+f5", "en-gb-x-rp", "en-us+m5"]
    with ThreadPoolExecutor(args.jobs) as pool:
        babble = list(pool.map(lambda i: maker.babble(i, dev_outside + held_outside, babble_voices), range(6)))
        failures = [f for f in pool.map(lambda it: safe_render(maker, it, babble), dev + held) if f]
    if failures:
        sys.stderr.write("".join(failures))
        return 1
    with open(os.path.join(args.out, "manifest.tsv.new"), "w", encoding="utf-8") as f:
        for it in dev + held:
            cols = [it["file"], it["expected"], it["part"], it["group"], it["condition"], it["kind"], it["detail"],
                    it["text"]]
            f.write("\t".join(cols) + "\n")
    os.replace(os.path.join(args.out, "manifest.tsv.new"), os.path.join(args.out, "manifest.tsv"))
    return 0


def safe_render(maker, item, babble):
    try:
        render(maker, item, babble)
        return ""
    except Exception as e:  # one line per failed file, the rest still made
        return f"{item['file']}: {e}\n"


if __name__ == "__main__":
    sys.exit(main())
