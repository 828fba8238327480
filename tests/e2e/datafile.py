#!/usr/bin/env python3
"""Makes and reads task data files and INI files for the end-to-end tests.

Each reading command answers one question, so a test never has to cut the
answer out of a longer output. A row is printed as one JSON array:
[caption, done, image, due, alarm date, alarm time, ...]; rows count from 1.

  datafile.py make OUT ROWS_JSON [ENCODING]   rows: [[caption, done, image, due, adate, atime], ...]
  datafile.py dump FILE                       every row, one a line
  datafile.py count FILE                      the number of rows
  datafile.py row FILE N                      row N
  datafile.py field FILE N NAME               one field of row N (NAME: caption done image due adate atime)
  datafile.py column FILE NAME                one field of every row, one a line
  datafile.py find FILE CAPTION               the first row with that caption
  datafile.py has-bytes FILE TEXT ENCODING    whether the file holds TEXT in that encoding
  datafile.py ini FILE SECTION KEY            a key's value (section and key in any case)

A question without an answer (no such row, field, key or bytes) prints
nothing and exits with 1; a file that cannot be read exits with 2.
"""
import json
import struct
import sys

MAGIC = b"TidemarkpostData"
FIELDS = ["caption", "done", "image", "due", "adate", "atime"]


class Unreadable(Exception):
    pass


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


def rows(path):
    """The file's rows as lists; raises Unreadable for a missing, foreign or
    cut-short file (the program may be writing it while a test polls)."""
    try:
        data = open(path, "rb").read()
    except OSError as e:
        raise Unreadable(str(e))
    if data[:16] != MAGIC:
        raise Unreadable("not a data file")
    try:
        (count,) = struct.unpack_from("<H", data, 16)
        pos = 18
        out = []
        for _ in range(count):
            subs, done, image = struct.unpack_from("<HBi", data, pos)
            pos += 7
            texts = []
            for _ in range(subs + 1):
                (n,) = struct.unpack_from("<H", data, pos)
                if pos + 2 + n > len(data):
                    raise Unreadable("cut short")
                texts.append(decode(data[pos + 2:pos + 2 + n]))
                pos += 2 + n
            out.append([texts[0], done & 1, image, *texts[1:]])
    except struct.error:
        raise Unreadable("cut short")
    return out


def as_line(row):
    return json.dumps(row, ensure_ascii=False)


def as_field(value):
    return value if isinstance(value, str) else str(value)


def field_index(name):
    if name not in FIELDS:
        raise SystemExit(f"no field named {name!r}; fields: {' '.join(FIELDS)}")
    return FIELDS.index(name)


def nth(path, n):
    all_rows = rows(path)
    n = int(n)
    return all_rows[n - 1] if 1 <= n <= len(all_rows) else None


def ini_value(path, section, key):
    try:
        text = open(path, "rb").read().decode("utf-8", "replace")
    except OSError as e:
        raise Unreadable(str(e))
    cur = None
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            cur = line[1:-1].lower()
        elif cur == section.lower() and "=" in line and line.split("=", 1)[0].strip().lower() == key.lower():
            return line.split("=", 1)[1].strip()
    return None


def answer(value):
    """Prints an answer; None is no answer."""
    if value is None:
        return 1
    print(value)
    return 0


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    cmd, path, args = argv[1], argv[2], argv[3:]
    if cmd == "make":
        make(path, json.loads(args[0]), *args[1:2])
        return 0
    if cmd == "dump":
        for row in rows(path):
            print(as_line(row))
        return 0
    if cmd == "count":
        return answer(len(rows(path)))
    if cmd == "row":
        row = nth(path, args[0])
        return answer(None if row is None else as_line(row))
    if cmd == "field":
        i = field_index(args[1])
        row = nth(path, args[0])
        return answer(None if row is None or i >= len(row) else as_field(row[i]))
    if cmd == "column":
        i = field_index(args[0])
        for row in rows(path):
            if i < len(row):
                print(as_field(row[i]))
        return 0
    if cmd == "find":
        return answer(next((as_line(r) for r in rows(path) if r[0] == args[0]), None))
    if cmd == "has-bytes":
        try:
            data = open(path, "rb").read()
        except OSError as e:
            raise Unreadable(str(e))
        return 0 if args[0].encode(args[1]) in data else 1
    if cmd == "ini":
        return answer(ini_value(path, args[0], args[1]))
    raise SystemExit(__doc__)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Unreadable as e:
        print(f"{sys.argv[2]}: {e}", file=sys.stderr)
        sys.exit(2)
