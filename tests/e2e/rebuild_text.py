#!/usr/bin/env python3
"""Rebuilds the example text from its output database and compares it.

Runs the program with -w on the bundled example, then puts the text back
together record by record: the format text, the word with its capitals
restored from the \\c code, and the trailing text (a single blank where a
record with a word has no \\n field). The result must equal the input byte
for byte.

With --utf8 the run is made UTF-8 (\\encoding UTF-8 added to the control
file) and reads --text in place of the example's text; capitals are then
restored character by character with the simple case mappings, the first
letter of a code-1 word in title case.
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


def simple(mapped, ch):
    return mapped if len(mapped) == 1 else ch


def is_cased(ch):
    return simple(ch.lower(), ch) != ch or simple(ch.upper(), ch) != ch


def restore_capitals_utf8(word, code):
    if code == 0:
        return word
    chars = list(word.decode("utf-8"))
    letters = [i for i, ch in enumerate(chars) if is_cased(ch)]
    if code == 2:
        wanted = letters
    elif code == 1:
        wanted = letters[:1]
    else:
        wanted = [i for n, i in enumerate(letters[:13]) if code & (1 << (n + 2))]
    for i in wanted:
        ch = chars[i]
        chars[i] = simple(ch.title(), ch) if code == 1 else simple(ch.upper(), ch)
    return "".join(chars).encode("utf-8")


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


def rebuild(records, utf8):
    restore = restore_capitals_utf8 if utf8 else restore_capitals
    text = bytearray()
    for fields in records:
        text += unescape(fields.get(b"\\f", b""))
        if b"\\w" in fields:
            text += restore(fields[b"\\w"], int(fields.get(b"\\c", b"0")))
            text += unescape(fields[b"\\n"]) if b"\\n" in fields else b" "
    return bytes(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--utf8", action="store_true")
    parser.add_argument("--text")
    opts = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="varno-rebuild-") as work:
        for name in os.listdir(opts.examples):
            shutil.copy(os.path.join(opts.examples, name), work)
        if opts.utf8:
            with open(os.path.join(work, "tiru.ctl"), "ab") as f:
                f.write(b"\\encoding UTF-8\n")
        if opts.text:
            shutil.copy(opts.text, os.path.join(work, "tiru.txt"))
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
            rebuilt = rebuild(parse_records(f.read()), opts.utf8)
    if rebuilt != original:
        print("rebuilt text differs from the input")
        print("input:   %r" % original)
        print("rebuilt: %r" % rebuilt)
        return 1
    print("rebuilt %d bytes from the records" % len(rebuilt))
    return 0


if __name__ == "__main__":
    sys.exit(main())
