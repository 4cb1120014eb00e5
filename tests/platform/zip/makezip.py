#!/usr/bin/python3
"""Writes a zip archive for the tests with python's zipfile.

    makezip.py OUT ENTRY...

ENTRY is NAME=TEXT (a deflated file), store:NAME=TEXT (stored), random:NAME=SIZE (SIZE bytes of a
fixed pseudo-random sequence), folder:NAME, link:NAME=TARGET (a Unix symbolic link), or device:NAME
(a Unix character device). Names are written exactly as given, backslashes included."""
import random
import stat
import sys
import zipfile


def entry(zf, spec):
    kind, _, rest = spec.partition(":") if spec.split(":", 1)[0] in ("store", "random", "folder", "link", "device") else ("", "", spec)
    name, _, value = rest.partition("=")
    info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    data = value.encode("utf-8")
    if kind == "store":
        info.compress_type = zipfile.ZIP_STORED
    elif kind == "random":
        data = random.Random(7).randbytes(int(value))
    elif kind == "folder":
        info.external_attr = (stat.S_IFDIR | 0o755) << 16
        data = b""
    elif kind == "link":
        info.create_system = 3
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
    elif kind == "device":
        info.create_system = 3
        info.external_attr = (stat.S_IFCHR | 0o666) << 16
        data = b""
    if kind not in ("link", "device", "folder"):
        info.create_system = 3
        info.external_attr = (stat.S_IFREG | 0o644) << 16
    zf.writestr(info, data)


with zipfile.ZipFile(sys.argv[1], "w") as zf:
    for spec in sys.argv[2:]:
        entry(zf, spec)
