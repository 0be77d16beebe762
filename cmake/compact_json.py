#!/usr/bin/env python3
"""Lays out scene files without the whitespace between their tokens.

    compact_json.py OUT_DIR FILE...

The generated scene files are indented for people (the main menu is two thirds spaces); the game
only reads them, and every byte it reads costs it at the start. Only whitespace outside strings
is dropped: the keys keep their order, numbers and strings their spelling. A file that is not
strict JSON (a comment, NaN, bad UTF-8, a byte-order mark) is copied as it is, so that the game
refuses it with the same message, line and column as the source file. A file is written only
when its content changes.
"""
import json
import os
import re
import sys

# A JSON string (with its escapes) is kept; a run of whitespace between tokens goes.
STRING_OR_SPACE = re.compile(r'("(?:[^"\\\n]|\\.)*")|[ \t\n\r]+')


def compacted(data: bytes):
    try:
        text = data.decode("utf-8")

        def no_constant(name):
            raise ValueError(name)

        json.loads(text, parse_constant=no_constant)
    except ValueError:  # JSONDecodeError and UnicodeDecodeError are ValueErrors
        return None
    return STRING_OR_SPACE.sub(lambda m: m.group(1) or "", text).encode("utf-8")


def main(out_dir, files):
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        out = compacted(data)
        if out is None:
            out = data
        target = os.path.join(out_dir, os.path.basename(path))
        try:
            with open(target, "rb") as f:
                if f.read() == out:
                    continue
        except FileNotFoundError:
            pass
        with open(target, "wb") as f:
            f.write(out)
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: compact_json.py OUT_DIR FILE...")
    sys.exit(main(sys.argv[1], sys.argv[2:]))
