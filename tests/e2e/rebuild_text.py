#!/usr/bin/env python3
"""Rebuilds the example text from its output database and compares it.

Runs the program with -w on the bundled example, then puts the text back
together record by record: the format text, the word with its capitals
restored from the \\c code, and the trailing text (a single blank where a
record with a word has no \\n field). The result must equal the input byte
for byte.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ESCAPES = {b"b": b"\b", b"t": b"\t", b"n": b"\n", b"f": b"\f", b"r": b"\r", b"\\": b"\\"}


def unescape(text):
    # A real line feed followed by a tab only continues the field.
    text = text.replace(b"\n\t", b"")
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i:i + 1] == b"\\" and text[i + 1:i + 2] in ESCAPES:
            out += ESCAPES[text[i + 1:i + 2]]
            i += 2
        else:
            out += text[i:i + 1]
            i += 1
    return bytes(out)


def restore_capitals(word, code):
    if code == 0:
        return word
    if code == 2:
        return word.upper()
    if code == 1:
        return word[:1].upper() + word[1:]
    letters = bytearray(word)
    for i in range(len(letters)):
        if code & (1 << (i + 2)):
            letters[i:i + 1] = bytes(letters[i:i + 1]).upper()
    return bytes(letters)


def parse_records(data):
    records = []
    for chunk in data.split(b"\n\n"):
        if not chunk:
            continue
        fields = {}
        current = None
        for line in chunk.split(b"\n"):
            if line.startswith(b"\t") and current is not None:
                fields[current] += b"\n" + line
            else:
                marker, _, value = line.partition(b" ")
                current = marker
                fields[current] = value
        records.append(fields)
    return records


def rebuild(records):
    text = bytearray()
    for fields in records:
        text += unescape(fields.get(b"\\f", b""))
        if b"\\w" in fields:
            text += restore_capitals(fields[b"\\w"], int(fields.get(b"\\c", b"0")))
            text += unescape(fields[b"\\n"]) if b"\\n" in fields else b" "
    return bytes(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    opts = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="varno-rebuild-") as work:
        for name in os.listdir(opts.examples):
            shutil.copy(os.path.join(opts.examples, name), work)
        proc = subprocess.run([os.path.abspath(opts.program), "-w", "-x", "tiru", "-i", "tiru.txt",
                               "-o", "tiru.db"], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=60)
        if proc.returncode != 0:
            sys.stdout.write(proc.stderr.decode(errors="replace"))
            print("the run ended with status %d" % proc.returncode)
            return 1
        with open(os.path.join(work, "tiru.txt"), "rb") as f:
            original = f.read()
        with open(os.path.join(work, "tiru.db"), "rb") as f:
            rebuilt = rebuild(parse_records(f.read()))
    if rebuilt != original:
        print("rebuilt text differs from the input")
        print("input:   %r" % original)
        print("rebuilt: %r" % rebuilt)
        return 1
    print("rebuilt %d bytes from the records" % len(rebuilt))
    return 0


if __name__ == "__main__":
    sys.exit(main())
