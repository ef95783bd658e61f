#!/usr/bin/env python3
"""Writes a zip archive for the tests: make_zip.py OUT NAME=TEXT ... ; an entry written
"link:NAME=TARGET" is a symbolic link; names are written as given ("../x", "/abs")."""
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for spec in sys.argv[2:]:
        name, _, text = spec.partition("=")
        if name.startswith("link:"):
            info = zipfile.ZipInfo(name[5:])
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
            archive.writestr(info, text)
        else:
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (0o100644 << 16)
            archive.writestr(info, text)
