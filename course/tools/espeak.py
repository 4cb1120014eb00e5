"""The samples espeak-ng's command line writes with `espeak-ng -v VOICE -s RATE -w FILE TEXT`,
without starting the program once per text.

Starting espeak-ng costs far more than the speaking (it loads the sound-server libraries), so a
helper process per voice and rate readies espeak-ng's library once and speaks each text in a forked
child, byte for byte as the command line would: the project's tool course_speak when it is built
(use_helper), else espeakhelper.py, which does the same at a higher cost per fork.

    speak(text, voice, rate) -> (sample rate, 16-bit little-endian mono samples)
    speak_wav(text, voice, rate) -> the same as a WAVE file
"""

import atexit
import multiprocessing.util
import os
import struct
import subprocess
import threading

_LENGTH = struct.Struct("<I")
_ANSWER = struct.Struct("<iiI")
_HELPER = ["/usr/bin/python3", "-S", os.path.join(os.path.dirname(os.path.abspath(__file__)), "espeakhelper.py")]

_lock = threading.Lock()   # guards _helpers and their pipes: one request at a time per process
_helpers = {}              # (voice, rate) -> Popen, started by the process _helpers_pid
_helpers_pid = None
_command = _HELPER


class SpeechError(Exception):
    pass


def _end_helpers():
    """Ends this process's helpers and waits for them (caller holds _lock)."""
    global _helpers
    if _helpers_pid == os.getpid():
        for proc in _helpers.values():
            proc.stdin.close()
            proc.wait()
    _helpers = {}


def end_helpers():
    with _lock:
        _end_helpers()


def use_helper(path):
    """Speaks through the built tool at `path` (course_speak), or through the Python helper if None;
    the helpers started so far end."""
    global _command
    with _lock:
        _command = _HELPER if path is None else [os.path.abspath(path)]
        _end_helpers()


def _helper(voice, rate):
    global _helpers, _helpers_pid
    if _helpers_pid != os.getpid():
        # A worker forked from a process with helpers starts its own: the pipes are not shared.
        _helpers, _helpers_pid = {}, os.getpid()
        # The helpers end with the process, waited for (a pool's worker leaves by os._exit, which
        # runs multiprocessing's finalizers but not atexit's).
        atexit.register(end_helpers)
        multiprocessing.util.Finalize(None, end_helpers, exitpriority=10)
    proc = _helpers.get((voice, rate))
    if proc is None:
        proc = subprocess.Popen(_command + [voice, str(rate)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        _helpers[(voice, rate)] = proc
    return proc


def _read_exactly(stream, n):
    data = stream.read(n)
    if len(data) != n:
        raise SpeechError("espeak: the speaking helper ended")
    return data


def speak(text, voice, rate):
    """(sample rate, bytes of 16-bit little-endian mono samples) of the text in the voice."""
    data = text.encode("utf-8")
    with _lock:
        proc = _helper(voice, rate)
        proc.stdin.write(_LENGTH.pack(len(data)) + data)
        proc.stdin.flush()
        status, sample_rate, size = _ANSWER.unpack(_read_exactly(proc.stdout, _ANSWER.size))
        samples = _read_exactly(proc.stdout, size)
    if status != 0:
        raise SpeechError(f"espeak: could not speak {text!r} in the voice {voice}")
    return sample_rate, samples


def speak_wav(text, voice, rate):
    """The WAVE file (16-bit mono PCM) of the text in the voice, as the command line writes it."""
    sample_rate, samples = speak(text, voice, rate)
    return b"".join((b"RIFF", _LENGTH.pack(36 + len(samples)), b"WAVEfmt ",
                     struct.pack("<IHHIIHH", 16, 1, 1, sample_rate, sample_rate * 2, 2, 16),
                     b"data", _LENGTH.pack(len(samples)), samples))
