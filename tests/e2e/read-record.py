#!/usr/bin/python3
"""Reads a record of the board as a spreadsheet or a script would, with
Python's csv module, and prints what it found as JSON: whether the first line
is the header, how many header lines there are, whether every time parses as
ISO 8601 with a UTC offset and the times never go back, whether the file ends
with a whole line, and each line after the header as "port|event|number|value".
"""
import csv
import json
import sys
from datetime import datetime

HEADER = ["time", "port", "event", "number", "value"]


def main(path):
    with open(path, newline="", encoding="utf-8") as record:
        text = record.read()
    rows = list(csv.reader(text.splitlines(keepends=True)))
    entries = [row for row in rows if row != HEADER]
    times = []
    times_valid = True
    for row in entries:
        try:
            moment = datetime.fromisoformat(row[0])
        except (ValueError, IndexError):
            times_valid = False
            continue
        if moment.utcoffset() is None or len(row[0].split(".")[-1]) != len("123+01:00"):
            times_valid = False
        times.append(moment)
    print(json.dumps({
        "first_is_header": bool(rows) and rows[0] == HEADER,
        "headers": sum(1 for row in rows if row == HEADER),
        "times_valid": times_valid,
        "increasing": all(a <= b for a, b in zip(times, times[1:])),
        "whole_lines": text.endswith("\r\n") and all(len(row) == 5 for row in rows),
        "rows": ["|".join(row[1:]) for row in entries],
    }))


if __name__ == "__main__":
    main(sys.argv[1])
