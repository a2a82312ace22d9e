#!/usr/bin/env python3
"""Renders every man page of the package and fails on any warning.

Each page under --pages (man/*.1) is run through `groff -ww -z -man` and,
when it is installed, `mandoc -T lint`; any message on standard error, or a
failed status, is a fault. With neither formatter installed the check is
skipped (exit status 77); with no page at all it fails.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys

SKIPPED = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pages", required=True, help="the folder holding the *.1 pages")
    opts = parser.parse_args()
    pages = sorted(glob.glob(os.path.join(opts.pages, "*.1")))
    if not pages:
        print("no man page found in %s" % opts.pages)
        return 1
    checkers = []
    if shutil.which("groff"):
        checkers.append(["groff", "-ww", "-z", "-man"])
    if shutil.which("mandoc"):
        checkers.append(["mandoc", "-T", "lint", "-W", "warning"])
    if not checkers:
        print("neither groff nor mandoc is installed: skipped")
        return SKIPPED
    ok = True
    for page in pages:
        for checker in checkers:
            proc = subprocess.run(checker + [page], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
            # mandoc -T lint writes its findings to standard output.
            said = proc.stderr + (proc.stdout if checker[0] == "mandoc" else b"")
            if proc.returncode != 0 or said:
                print("%s: %s (status %d):\n%s" % (os.path.basename(page), " ".join(checker),
                                                    proc.returncode, said.decode(errors="replace")))
                ok = False
            else:
                print("%s: %s: ok" % (os.path.basename(page), checker[0]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
