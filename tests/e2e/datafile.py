#!/usr/bin/env python3
"""Makes and reads task data files for the end-to-end tests.

  datafile.py make OUT ROWS_JSON [ENCODING]   rows: [[caption, done, image, due, adate, atime], ...]
  datafile.py dump FILE                       prints the rows as JSON, one row a line
"""
import json
import struct
import sys

MAGIC = b"TidemarkpostData"


def make(out, rows, encoding="utf-8"):
    data = bytearray(MAGIC)
    data += struct.pack("<H", len(rows))
    for caption, done, image, *subs in rows:
        data += struct.pack("<HBi", len(subs), 1 if done else 0, image)
        for text in [caption, *subs]:
            raw = text.encode(encoding)
            data += struct.pack("<H", len(raw)) + raw
    open(out, "wb").write(bytes(data))


def decode(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp1250")


def dump(path):
    data = open(path, "rb").read()
    if data[:16] != MAGIC:
        raise SystemExit("not a data file")
    (count,) = struct.unpack_from("<H", data, 16)
    pos = 18
    for _ in range(count):
        subs, done, image = struct.unpack_from("<HBi", data, pos)
        pos += 7
        texts = []
        for _ in range(subs + 1):
            (n,) = struct.unpack_from("<H", data, pos)
            texts.append(decode(data[pos + 2:pos + 2 + n]))
            pos += 2 + n
        print(json.dumps([texts[0], done & 1, image, *texts[1:]], ensure_ascii=False))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], json.loads(sys.argv[3]), *(sys.argv[4:5]))
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        raise SystemExit(__doc__)
