#!/usr/bin/env python3
"""Writes a small demo tree for Tolvane into DIR: a few folders with small files and a file at the root.

Usage: scripts/make_demo.py DIR
The tree is meant to be packed with `tolvane-cli pack DIR ARCHIVE`.
"""
import os
import sys


def write(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 1
    root = argv[1]
    os.makedirs(root, exist_ok=True)
    write(root, "readme.txt", b"Tolvane demo archive.\n")
    write(root, "meshes/armor/iron_cuirass.nif", b"NIF demo mesh " * 64)
    write(root, "meshes/armor/iron_helmet.nif", b"NIF demo mesh " * 32)
    write(root, "meshes/clutter/bucket.nif", b"NIF demo mesh " * 16)
    write(root, "textures/armor/iron.txt", b"placeholder for a texture\n")
    write(root, "textures/sky.txt", b"placeholder for a texture\n")
    write(root, "icons/m/misc_prongs00.txt", b"placeholder for an icon\n")
    write(root, "sound/fx/step.wav", bytes(range(256)) * 8)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
