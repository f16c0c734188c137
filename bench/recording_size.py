#!/usr/bin/python3
"""What compression saves on recordings: for each recording of version 3 (with its index), its size
against the size the same session's messages take in a version 1 file (the header, and each message
as its record: kind, time, length and bytes), keyframes left out, since version 1 has none.

    bench/recording_size.py FILE...

Needs the zstd command, which decompresses each block."""

import struct
import subprocess
import sys

HEADER = 12  # magic and version
RECORD = 13  # kind u8, microseconds u64, length u32


def sizes(path):
    data = open(path, "rb").read()
    if data[-8:] != b"QMINDEX\n":
        raise SystemExit(f"{path}: no index (a recording still being written, or one of an older version)")
    index_offset = struct.unpack_from("<Q", data, len(data) - 32)[0]
    version1, keyframes = HEADER, 0
    for frame in data[HEADER:index_offset].split(b"QMBK")[1:]:
        raw = subprocess.run(["zstd", "-d", "-c"], input=frame, capture_output=True, check=True).stdout
        at = 0
        while at < len(raw):
            kind, _, n = struct.unpack_from("<BQI", raw, at)
            if kind in (0, 1):
                version1 += RECORD + n
            elif kind == 5:
                keyframes += RECORD + n
            at += RECORD + n
    return len(data), version1, keyframes


def main():
    for path in sys.argv[1:]:
        size, version1, keyframes = sizes(path)
        print(f"{path}: {size} bytes; its messages as version 1: {version1} bytes (1/{version1 / size:.1f}); "
              f"keyframes before compression: {keyframes} bytes")


if __name__ == "__main__":
    main()
