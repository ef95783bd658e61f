#!/usr/bin/env python3
"""Writes a zip archive for the tests: make_zip.py OUT NAME=TEXT ... ; names are written as
given ("../x", "/abs"). "link:NAME=TARGET" is a symbolic link made on Unix, "linkN:NAME=TARGET"
one whose archive says host system N made it (2 VMS, 5 Atari, 16 BeOS, 30 AtheOS, ...);
"zeros:NAME=COUNT" is COUNT zero bytes, deflated."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for spec in sys.argv[2:]:
        name, _, text = spec.partition("=")
        kind, colon, rest = name.partition(":")
        if colon and kind.startswith("link"):
            info = zipfile.ZipInfo(rest)
            info.create_system = int(kind[4:] or 3)
            info.external_attr = (0o120777 << 16)
            archive.writestr(info, text)
        elif colon and kind == "zeros":
            info = zipfile.ZipInfo(rest)
            info.create_system = 3
            info.external_attr = (0o100644 << 16)
            info.compress_type = zipfile.ZIP_DEFLATED
            with archive.open(info, "w", force_zip64=True) as out:
                block = bytes(1 << 20)
                left = int(text)
                while left > 0:
                    out.write(block[:min(left, len(block))])
                    left -= len(block)
        else:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (0o100644 << 16)
            archive.writestr(info, text)
