"""What the generators made before, kept in the stage's cache and found again by what it was made
from, so that a rebuild with unchanged sources draws and encodes nothing again.

A key is a digest of the generators' own code (a change of a drawing or encoding routine makes
everything again) and of everything a piece is made from. A piece is a file or a folder; it is
made into a private name and moved in whole, so pieces made side by side (threads, processes)
never see half of one. Taking a piece links its files where the file system allows, else copies
them.
"""

import hashlib
import os
import shutil
import threading

_CODE = ("art.py", "palette.py", "movies.py", "stagecache.py", "soxlib.py", "espeak.py")
_version = None


def code_version():
    global _version
    if _version is None:
        h = hashlib.sha1()
        here = os.path.dirname(os.path.abspath(__file__))
        for name in _CODE:
            with open(os.path.join(here, name), "rb") as f:
                h.update(name.encode() + b"\0" + f.read())
        _version = h.hexdigest()
    return _version


def key(*parts):
    """The key of a piece made from `parts` (anything with a stable repr)."""
    return hashlib.sha1((code_version() + "\0" + repr(parts)).encode("utf-8")).hexdigest()


def _place(src, dest):
    try:
        os.link(src, dest)
    except OSError:
        shutil.copyfile(src, dest)


def _private(path):
    return f"{path}.{os.getpid()}.{threading.get_ident()}.tmp"


def file(cache, piece_key, out_path, make):
    """out_path as make(path) writes it, or as it was made before from the same key."""
    kept = os.path.join(cache, "pieces", piece_key)
    if not os.path.exists(kept):
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        # The name keeps the extension, which tells encoders the file's kind.
        partial = _private(kept) + os.path.splitext(out_path)[1]
        make(partial)
        os.replace(partial, kept)
    if os.path.exists(out_path):
        os.remove(out_path)
    _place(kept, out_path)


def folder(cache, piece_key, out_folder, make):
    """The files of out_folder as make(folder) writes them, or as they were made before; out_folder
    must not hold other files."""
    kept = os.path.join(cache, "pieces", piece_key)
    if not os.path.isdir(kept):
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        partial = _private(kept)
        os.makedirs(partial)
        make(partial)
        try:
            os.rename(partial, kept)
        except OSError:
            # Made side by side with the same key: the first one stays.
            shutil.rmtree(partial)
    os.makedirs(out_folder, exist_ok=True)
    for name in sorted(os.listdir(kept)):
        _place(os.path.join(kept, name), os.path.join(out_folder, name))
