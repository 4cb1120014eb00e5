#!/usr/bin/python3
"""Speaks texts in one espeak-ng voice and rate, each exactly as a fresh `espeak-ng -v VOICE -s RATE
-w FILE TEXT` would (see espeak.py, which starts and talks to this helper).

    espeakhelper.py VOICE RATE      (stdin: texts; stdout: samples)

Each request is a length (4 bytes, little-endian) and the text in UTF-8; each answer is the status
(0: spoken), the sample rate and a length (4 bytes each) and that many bytes of 16-bit mono samples.
The library carries state from one text to the next (the voice's pitch wobble runs on), so the
helper readies it once as the command line does (synchronous output to a callback, the voice, the
rate) and forks a child per text, which starts from exactly the state a fresh command line reaches.
The helper imports little: a fork costs in proportion to what the process has mapped.
"""

import ctypes
import gc
import os
import struct
import sys

SYNCHRONOUS = 0x0001                       # ENOUTPUT_MODE_SYNCHRONOUS
RATE = 1                                   # espeakRATE
POS_CHARACTER = 1
FLAGS = 0x0000 | 0x0100 | 0x1000           # espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE
CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int, ctypes.c_void_p)
LENGTH = struct.Struct("<I")
ANSWER = struct.Struct("<iiI")


def ready_library(voice, rate, on_samples):
    """The library as the command line has it just before it speaks; None if the voice is unknown."""
    lib = ctypes.CDLL("libespeak-ng.so.1")
    lib.espeak_ng_InitializePath.argtypes = [ctypes.c_char_p]
    lib.espeak_ng_Initialize.argtypes = [ctypes.c_void_p]
    lib.espeak_ng_InitializeOutput.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
    lib.espeak_SetSynthCallback.argtypes = [CALLBACK]
    lib.espeak_ng_SetVoiceByName.argtypes = [ctypes.c_char_p]
    lib.espeak_SetParameter.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int]
    lib.espeak_Synth.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint, ctypes.c_int, ctypes.c_uint,
                                 ctypes.c_uint, ctypes.c_void_p, ctypes.c_void_p]
    lib.espeak_ng_InitializePath(None)
    if lib.espeak_ng_Initialize(None) != 0 or lib.espeak_ng_InitializeOutput(SYNCHRONOUS, 0, None) != 0:
        return None
    lib.espeak_SetSynthCallback(on_samples)
    if lib.espeak_ng_SetVoiceByName(voice.encode()) != 0 or lib.espeak_SetParameter(RATE, rate, 0) != 0:
        return None
    return lib


def write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def read_exactly(fd, n):
    parts = []
    while n > 0:
        chunk = os.read(fd, n)
        if not chunk:
            return None
        parts.append(chunk)
        n -= len(chunk)
    return b"".join(parts)


def spoken_in_child(lib, chunks, text):
    """(status, samples) of the text, spoken by a child of this readied process."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        status = 1
        try:
            os.close(r)
            if lib.espeak_Synth(text, len(text) + 1, 0, POS_CHARACTER, 0, FLAGS, None, None) == 0:
                write_all(w, b"".join(chunks))
                status = 0
        finally:
            os._exit(status)
    os.close(w)
    parts = []
    while True:
        chunk = os.read(r, 1 << 16)
        if not chunk:
            break
        parts.append(chunk)
    os.close(r)
    status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
    return status, (b"".join(parts) if status == 0 else b"")


def main():
    voice, rate = sys.argv[1], int(sys.argv[2])
    chunks = []

    def on_samples(wav, count, events):
        if wav and count > 0:
            chunks.append(ctypes.string_at(wav, count * 2))
        return 0

    callback = CALLBACK(on_samples)
    lib = ready_library(voice, rate, callback)
    sample_rate = lib.espeak_ng_GetSampleRate() if lib else 0
    # The children touch only what speaking touches: no collection walks the shared heap.
    gc.disable()
    gc.freeze()
    while True:
        head = read_exactly(0, LENGTH.size)
        if head is None:
            return
        text = read_exactly(0, LENGTH.unpack(head)[0])
        if text is None:
            return
        status, samples = spoken_in_child(lib, chunks, text) if lib else (1, b"")
        write_all(1, ANSWER.pack(status, sample_rate, len(samples)) + samples)


if __name__ == "__main__":
    main()
