#!/usr/bin/python3
"""Packs a downloadable chapter: a zip archive of the given files at its top level, stored without
compression and stamped with a fixed time, so that the same files always give the same bytes.

    netpack.py OUT.zip FILE...
"""
import os
import sys
import zipfile


def main():
    out, files = sys.argv[1], sys.argv[2:]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with zipfile.ZipFile(out + ".tmp", "w", zipfile.ZIP_STORED) as z:
        for path in files:
            info = zipfile.ZipInfo(os.path.basename(path), date_time=(2000, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
