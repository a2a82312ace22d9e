#!/usr/bin/env python3
"""Compares the UTF-8 Kazakh grammar with the 8-bit one, word for word.

Writes the grammar into UTF-8 with convert_utf8.py (beside this script),
then runs

    varno -x kaz -i tokens.txt -o 8bit.db               in the language folder
    varno -x kaz -i LANGUAGE/tokens-utf8.txt -o utf8.db  in the UTF-8 folder

(the databases go to a temporary folder; nothing is written into the
language folder) and compares the two databases record by record: the \\a
line must be the same bytes (the glosses are UTF-8 in both grammars), and
the \\d line the same once the 8-bit one's symbols are written in UTF-8 as
the conversion writes them. It prints the number of words compared and of
those that differ, with the first differences, and exits 1 when any
differ or the runs fail.

    python3 bench/kazakh/compare_utf8.py [--program build/varno]
        [--language ../shared/languages/kazakh] [--out build/kazakh-utf8]
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import convert_utf8  # noqa: E402  (beside this script)

SHOWN = 10


def run(program, cwd, text, db):
    done = subprocess.run([program, "-x", "kaz", "-i", text, "-o", db], cwd=cwd,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=3600)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace")[-2000:])
        sys.exit("%s in %s ended with status %d" % (program, cwd, done.returncode))


def records(path):
    """The \\a and \\d lines of each record (the \\d line empty when absent)."""
    with open(path, "rb") as f:
        data = f.read()
    out = []
    for block in data.split(b"\n\n"):
        if not block.strip(b"\n"):
            continue
        lines = block.strip(b"\n").split(b"\n")
        a = next((l for l in lines if l.startswith(b"\\a ")), None)
        d = next((l for l in lines if l.startswith(b"\\d ")), b"")
        if a is None:
            sys.exit("%s: a record without an \\a line: %r" % (path, block[:80]))
        out.append((a, d))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "varno"))
    parser.add_argument("--language",
                        default=os.path.join(os.path.dirname(ROOT), "shared", "languages",
                                             "kazakh"))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "kazakh-utf8"))
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    language = os.path.abspath(args.language)
    out = os.path.abspath(args.out)

    subprocess.run([sys.executable, os.path.join(HERE, "convert_utf8.py"), "--language",
                    language, "--out", out], check=True, stdout=subprocess.DEVNULL)
    symbols, _ = convert_utf8.read_map(os.path.join(language, "kaz.map"))
    conv = convert_utf8.Converter(symbols)

    with tempfile.TemporaryDirectory(prefix="varno-kazakh-") as work:
        plain_db = os.path.join(work, "8bit.db")
        utf8_db = os.path.join(work, "utf8.db")
        run(program, language, "tokens.txt", plain_db)
        run(program, out, os.path.join(language, "tokens-utf8.txt"), utf8_db)
        plain = records(plain_db)
        utf8 = records(utf8_db)

    if len(plain) != len(utf8):
        print("the 8-bit database has %d records, the UTF-8 one %d" % (len(plain), len(utf8)))
        return 1
    differing = 0
    analysed = 0
    for n, ((a8, d8), (au, du)) in enumerate(zip(plain, utf8)):
        if not a8.startswith(b"\\a %0%"):
            analysed += 1
        # A failed word's zero form holds the word as the text spells it;
        # only whether it failed is compared there.
        if a8.startswith(b"\\a %0%") and au.startswith(b"\\a %0%"):
            continue
        if a8 == au and conv.symbol_string(d8) == du:
            continue
        differing += 1
        if differing <= SHOWN:
            print("record %d:\n  8-bit  %s\n         %s\n  UTF-8  %s\n         %s"
                  % (n + 1, a8.decode(errors="replace"), d8.decode(errors="replace"),
                     au.decode(errors="replace"), du.decode(errors="replace")))
    print("%d words compared (%d analysed by the 8-bit grammar), %d differ"
          % (len(plain), analysed, differing))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
