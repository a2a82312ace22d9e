#!/usr/bin/env python3
"""Checks that varno-check finds nothing in the whole-program benchmark language.

Generates the language with bench/whole_program/generate.py (texts of a
few words only) into a temporary folder and runs varno-check on it: it must
write nothing and end with status 0. Skipped (status 77) when the word list
the generator needs is not installed.
"""
import argparse
import os
import subprocess
import sys
import tempfile

SKIPPED = 77
WORD_LIST = "/usr/share/dict/american-english"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the varno-check program")
    parser.add_argument("--source", required=True, help="the repository's top folder")
    args = parser.parse_args()
    if not os.path.exists(WORD_LIST):
        print("%s is missing (apt-get install wamerican): skipped" % WORD_LIST)
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="varno-bench-check-") as work:
        subprocess.run([sys.executable, os.path.join(args.source, "bench/whole_program/generate.py"),
                        work, "--tokens", "100"], check=True, stdout=subprocess.DEVNULL)
        run = subprocess.run([os.path.abspath(args.program), "-x", "bench"], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if run.returncode != 0 or run.stdout or run.stderr:
        print("status %d\n%s%s" % (run.returncode, run.stdout.decode(), run.stderr.decode()))
        return 1
    print("the benchmark language checks clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
