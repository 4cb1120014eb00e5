#!/usr/bin/python3
"""The course generator's in-process speech and sound conversion against the command lines they
stand in for: the same bytes, text after text in one helper, voices mixed, for both speaking
helpers (the built course_speak and the Python one).

    /usr/bin/python3 tests/course/speechcheck.py [COURSE_SPEAK]
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "course", "tools"))

import espeak    # noqa: E402
import soxlib    # noqa: E402

# Texts in the order one helper speaks them: a text again after others (state carried from one
# text to the next would change it), the other voice in between, accents, [[phonemes]], a text
# too short for the pads, and a long one that spans many of the library's buffers.
TEXTS = [
    ("en-us", "big"),
    ("en-us", "How are you?"),
    ("es-419", "¿Dónde está el taxi?"),
    ("en-us", "big"),
    ("en-us", "Say [[h@'loU]] twice."),
    ("es-419", "Sí"),
    ("en-us", "Good morning. This sentence is long enough to fill the speech library's output buffer "
              "many times over, with a comma, a pause; and a question at the end, is it not?"),
]


def command_line_wav(voice, text, path):
    subprocess.run(["espeak-ng", "-v", voice, "-s", "145", "-w", path, text], check=True)
    with open(path, "rb") as f:
        return f.read()


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        raw, pcm, ima, out = (os.path.join(tmp, n) for n in ("raw.wav", "pcm.wav", "ima.wav", "out.wav"))
        expected = [command_line_wav(v, t, raw) for v, t in TEXTS]
        helpers = [("python helper", None)] + ([("course_speak", sys.argv[1])] if len(sys.argv) > 1 else [])
        for label, path in helpers:
            espeak.use_helper(path)
            for (voice, text), want in zip(TEXTS, expected):
                if espeak.speak_wav(text, voice, 145) != want:
                    failures.append(f"{label}: {voice} {text!r} differs from espeak-ng's wav")
            try:
                espeak.speak("hello", "no-such-voice", 145)
                failures.append(f"{label}: an unknown voice was spoken")
            except espeak.SpeechError:
                pass
        # The conversions, against sox's command line on the command line's speech.
        for (voice, text), wav in zip(TEXTS, expected):
            with open(raw, "wb") as f:
                f.write(wav)
            subprocess.run(["sox", "-D", raw, "-r", "11025", "-c", "1", "-b", "16", "-e", "signed-integer", pcm,
                            "gain", "-n", "-1", "pad", "0.05", "0.15"], check=True, stderr=subprocess.DEVNULL)
            subprocess.run(["sox", "-D", pcm, "-e", "ima-adpcm", ima], check=True)
            soxlib.convert_speech(wav, out, 11025)
            if open(out, "rb").read() != open(pcm, "rb").read():
                failures.append(f"convert_speech: {voice} {text!r} differs from sox's")
            soxlib.encode_ima(pcm, out)
            if open(out, "rb").read() != open(ima, "rb").read():
                failures.append(f"encode_ima: {voice} {text!r} differs from sox's")
        try:
            soxlib.encode_ima(os.path.join(tmp, "missing.wav"), out)
            failures.append("encode_ima: a missing file was encoded")
        except soxlib.SoxError:
            pass
    for f in failures:
        print(f)
    print(f"speechcheck: {len(TEXTS)} texts, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
