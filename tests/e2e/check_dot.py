#!/usr/bin/env python3
"""Checks that Graphviz reads varno-check's diagrams of the example.

Runs varno-check --dot for every rule of examples/tiru.rul and
--dot-lexicon, and gives each diagram to `dot -Tsvg`, which must read it
without a complaint. Skipped (status 77) when Graphviz is not installed.
"""
import argparse
import os
import shutil
import subprocess
import sys

SKIPPED = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the varno-check program")
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    dot = shutil.which("dot")
    if not dot:
        print("Graphviz (dot) is not installed: skipped")
        return SKIPPED
    ok = True
    for request in (["--dot", "1"], ["--dot", "2"], ["--dot", "3"], ["--dot-lexicon"]):
        made = subprocess.run([program, "-x", "tiru"] + request, cwd=args.examples,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if made.returncode != 0 or made.stderr:
            print("%s: status %d, %s" % (request, made.returncode, made.stderr.decode()))
            ok = False
            continue
        drawn = subprocess.run([dot, "-Tsvg"], input=made.stdout, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60)
        if drawn.returncode != 0 or drawn.stderr or b"<svg" not in drawn.stdout:
            print("%s: dot said (status %d): %s" % (request, drawn.returncode, drawn.stderr.decode()))
            ok = False
        else:
            print("%s: ok" % request)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
