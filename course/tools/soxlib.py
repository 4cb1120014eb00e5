"""sox's library in process, for the conversions the course's sounds need, giving the bytes the sox
command line gives for them without starting it once per sound (a start costs more than the work).

    convert_speech(wav_bytes, out_path, rate)  # sox -D IN -r RATE -c 1 -b 16 -e signed-integer OUT
                                               #     gain -n -1 pad 0.05 0.15
    encode_ima(pcm_path, out_path)             # sox -D IN -e ima-adpcm OUT

The chain is the one the command line builds for those arguments (it reports it with -V): input,
gain, pad, then the rate change it adds itself, then output; no dither (-D). The library's
effects and formats keep global state, so one lock guards every call into it.
"""

import ctypes
import math
import threading

_SUCCESS = 0
_ENCODING_SIGN2 = 1
_ENCODING_IMA_ADPCM = 16
_OPTION_DEFAULT = 2


class SignalInfo(ctypes.Structure):
    _fields_ = [("rate", ctypes.c_double), ("channels", ctypes.c_uint), ("precision", ctypes.c_uint),
                ("length", ctypes.c_uint64), ("mult", ctypes.POINTER(ctypes.c_double))]


class EncodingInfo(ctypes.Structure):
    _fields_ = [("encoding", ctypes.c_int), ("bits_per_sample", ctypes.c_uint), ("compression", ctypes.c_double),
                ("reverse_bytes", ctypes.c_int), ("reverse_nibbles", ctypes.c_int), ("reverse_bits", ctypes.c_int),
                ("opposite_endian", ctypes.c_int)]


class Format(ctypes.Structure):
    """The leading fields of sox_format_t: all that is read here."""
    _fields_ = [("filename", ctypes.c_char_p), ("signal", SignalInfo), ("encoding", EncodingInfo)]


class SoxError(Exception):
    pass


_libc = ctypes.CDLL(None)
_libc.free.argtypes = [ctypes.c_void_p]
_lock = threading.Lock()   # guards the library: its globals, effects and open files
_lib = None


def _load():
    global _lib
    if _lib is not None:
        return _lib
    lib = ctypes.CDLL("libsox.so.3")
    fmt = ctypes.POINTER(Format)
    lib.sox_init.restype = ctypes.c_int
    lib.sox_open_read.restype = fmt
    lib.sox_open_read.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p]
    lib.sox_open_mem_read.restype = fmt
    lib.sox_open_mem_read.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p,
                                      ctypes.c_char_p]
    lib.sox_open_write.restype = fmt
    lib.sox_open_write.argtypes = [ctypes.c_char_p, ctypes.POINTER(SignalInfo), ctypes.POINTER(EncodingInfo),
                                   ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p]
    lib.sox_close.argtypes = [fmt]
    lib.sox_read.restype = ctypes.c_size_t
    lib.sox_read.argtypes = [fmt, ctypes.POINTER(ctypes.c_int32), ctypes.c_size_t]
    lib.sox_write.restype = ctypes.c_size_t
    lib.sox_write.argtypes = [fmt, ctypes.POINTER(ctypes.c_int32), ctypes.c_size_t]
    lib.sox_create_effects_chain.restype = ctypes.c_void_p
    lib.sox_create_effects_chain.argtypes = [ctypes.POINTER(EncodingInfo), ctypes.POINTER(EncodingInfo)]
    lib.sox_delete_effects_chain.argtypes = [ctypes.c_void_p]
    lib.sox_find_effect.restype = ctypes.c_void_p
    lib.sox_find_effect.argtypes = [ctypes.c_char_p]
    lib.sox_create_effect.restype = ctypes.c_void_p
    lib.sox_create_effect.argtypes = [ctypes.c_void_p]
    lib.sox_effect_options.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_void_p)]
    lib.sox_add_effect.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(SignalInfo),
                                   ctypes.POINTER(SignalInfo)]
    lib.sox_flow_effects.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
    if lib.sox_init() != _SUCCESS:
        raise SoxError("sox: the library could not be initialised")
    _lib = lib
    return lib


def _closed(lib, files):
    for f in files:
        if f:
            lib.sox_close(f)


def _add(lib, chain, name, args, signal, out_signal):
    """Adds the effect `name` with its arguments (texts, or open files for input and output)."""
    effect = lib.sox_create_effect(lib.sox_find_effect(name.encode()))
    if not effect:
        raise SoxError(f"sox: no effect {name}")
    keep = [ctypes.c_char_p(a) if isinstance(a, bytes) else a for a in args]
    argv = (ctypes.c_void_p * max(1, len(keep)))(*[ctypes.cast(a, ctypes.c_void_p).value for a in keep])
    ok = lib.sox_effect_options(effect, len(keep), argv) == _SUCCESS and \
        lib.sox_add_effect(chain, effect, ctypes.byref(signal), ctypes.byref(out_signal)) == _SUCCESS
    # The chain keeps a copy of the effect; the handle is the caller's to free.
    _libc.free(effect)
    if not ok:
        raise SoxError(f"sox: the effect {name} could not be set up")


def _pcm16(rate, channels):
    return (SignalInfo(rate=rate, channels=channels, precision=16, length=0),
            EncodingInfo(encoding=_ENCODING_SIGN2, bits_per_sample=16, compression=math.inf,
                         reverse_bytes=_OPTION_DEFAULT, reverse_nibbles=_OPTION_DEFAULT,
                         reverse_bits=_OPTION_DEFAULT, opposite_endian=0))


def convert_speech(wav, out_path, rate):
    """The speech in the WAVE bytes `wav`, normalised to -1 dB, with 0.05 s of silence before and 0.15 s
    after, as 16-bit mono PCM at `rate` Hz in `out_path`."""
    with _lock:
        lib = _load()
        buf = ctypes.create_string_buffer(wav, len(wav))
        src = lib.sox_open_mem_read(buf, len(wav), None, None, b"wav")
        if not src:
            raise SoxError("sox: the spoken samples could not be read")
        signal, encoding = _pcm16(rate, 1)
        dst = lib.sox_open_write(out_path.encode(), ctypes.byref(signal), ctypes.byref(encoding), b"wav", None, None)
        if not dst:
            _closed(lib, [src])
            raise SoxError(f"sox: {out_path} could not be written")
        chain = lib.sox_create_effects_chain(ctypes.byref(src.contents.encoding), ctypes.byref(dst.contents.encoding))
        try:
            # As the command line adds them: each effect takes the signal the one before gives and
            # is offered the output file's; the rate change is its own, after the user's effects.
            step = SignalInfo.from_buffer_copy(src.contents.signal)
            _add(lib, chain, "input", [src], step, src.contents.signal)
            _add(lib, chain, "gain", [b"-n", b"-1"], step, dst.contents.signal)
            _add(lib, chain, "pad", [b"0.05", b"0.15"], step, dst.contents.signal)
            _add(lib, chain, "rate", [], step, dst.contents.signal)
            _add(lib, chain, "output", [dst], step, dst.contents.signal)
            if lib.sox_flow_effects(chain, None, None) != _SUCCESS:
                raise SoxError(f"sox: converting the speech for {out_path} failed")
        finally:
            lib.sox_delete_effects_chain(chain)
            _closed(lib, [dst, src])


def encode_ima(pcm_path, out_path):
    """The sound of the WAVE file `pcm_path` as IMA ADPCM in `out_path`."""
    with _lock:
        lib = _load()
        src = lib.sox_open_read(pcm_path.encode(), None, None, None)
        if not src:
            raise SoxError(f"sox: {pcm_path} could not be read")
        signal = SignalInfo.from_buffer_copy(src.contents.signal)
        encoding = EncodingInfo(encoding=_ENCODING_IMA_ADPCM, bits_per_sample=4, compression=math.inf,
                                reverse_bytes=_OPTION_DEFAULT, reverse_nibbles=_OPTION_DEFAULT,
                                reverse_bits=_OPTION_DEFAULT, opposite_endian=0)
        dst = lib.sox_open_write(out_path.encode(), ctypes.byref(signal), ctypes.byref(encoding), b"wav", None, None)
        try:
            if not dst:
                raise SoxError(f"sox: {out_path} could not be written")
            buf = (ctypes.c_int32 * 8192)()
            while True:
                n = lib.sox_read(src, buf, len(buf))
                if n == 0:
                    break
                if lib.sox_write(dst, buf, n) != n:
                    raise SoxError(f"sox: writing {out_path} failed")
        finally:
            _closed(lib, [dst, src])
