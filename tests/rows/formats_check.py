#!/usr/bin/env python3
"""Reads and writes CSV, TSV and JSON files with Python's own modules, for the tests that check
the program's files against them. Records travel on standard input and output one a line, as
COUNT:HEX,HEX,... with each field in hex of its UTF-8 bytes.

  formats_check.py read DIALECT FILE     the records of a CSV file, or of a TSV file quoted as CSV
  formats_check.py write DIALECT FILE    writes the records read from standard input
  formats_check.py read-tabs FILE        the records of a TSV file as PostgreSQL and MySQL write
                                         it, split on line feeds and tabs, its escapes undone
  formats_check.py write-tabs FILE       writes them so
  formats_check.py json-array FILE       each object of a JSON array as name, value, name, ...
  formats_check.py json-lines FILE       the same for a JSON Lines file
"""
import csv
import json
import re
import sys

DIALECTS = {"csv": csv.excel, "tsv": csv.excel_tab, "unix-csv": csv.unix_dialect}


def encode(fields):
    return f"{len(fields)}:" + ",".join(f.encode("utf-8", "surrogateescape").hex() for f in fields)


def decode(line):
    count, _, rest = line.partition(":")
    if int(count) == 0:
        return []
    return [bytes.fromhex(h).decode("utf-8", "surrogateescape") for h in rest.split(",")]


ESCAPES = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}


def unescaped(field):
    if field == "\\N":
        return ""
    return re.sub(r"\\([tnr\\])", lambda m: ESCAPES[m.group(1)], field)


def escaped(field):
    return "".join({v: "\\" + k for k, v in ESCAPES.items()}.get(c, c) for c in field)


def flattened(obj):
    return [part for item in obj.items() for part in item]


def main():
    mode, *args = sys.argv[1:]
    if mode == "read":
        dialect, path = args
        with open(path, newline="", encoding="utf-8-sig", errors="surrogateescape") as f:
            for record in csv.reader(f, DIALECTS[dialect], strict=True):
                print(encode(record))
    elif mode == "write":
        dialect, path = args
        with open(path, "w", newline="", encoding="utf-8", errors="surrogateescape") as f:
            writer = csv.writer(f, DIALECTS[dialect])
            for line in sys.stdin:
                writer.writerow(decode(line.rstrip("\n")))
    elif mode == "read-tabs":
        with open(args[0], newline="", encoding="utf-8", errors="surrogateescape") as f:
            for line in f.read().split("\n")[:-1]:
                print(encode([unescaped(field) for field in line.split("\t")]))
    elif mode == "write-tabs":
        with open(args[0], "w", newline="", encoding="utf-8", errors="surrogateescape") as f:
            for line in sys.stdin:
                fields = decode(line.rstrip("\n"))
                f.write("\t".join(escaped(field) for field in fields) if fields != [""] else "\\N")
                f.write("\n")
    elif mode == "json-array":
        with open(args[0], encoding="utf-8") as f:
            for obj in json.load(f):
                print(encode(flattened(obj)))
    elif mode == "json-lines":
        with open(args[0], encoding="utf-8") as f:
            for line in f:
                print(encode(flattened(json.loads(line))))
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
