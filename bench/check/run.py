#!/usr/bin/env python3
"""Times varno-check on a lexicon of 200,000 entries.

The language is the whole-program benchmark's (bench/whole_program/generate.py,
Debian's wamerican word list): its rules, its text-input control and its
lexicon, to which nouns from the larger word list (wamerican-huge, when it
is installed, else wamerican) are added until the lexicon holds 200,000
entries. varno-check runs on it RUNS times; the median is printed and
appended to bench/check/RESULTS.md. Target: under a second for the whole check.

  python3 bench/check/run.py [--build build] [--runs 5]
"""
import argparse
import datetime
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
ENTRIES = 200_000
WORD_LISTS = ["/usr/share/dict/american-english-huge", "/usr/share/dict/american-english"]


def count_entries(lexicon_text):
    return sum(1 for line in lexicon_text.splitlines()
               if line.strip() and not line.startswith(("LEXICON", "ALTERNATION", "END", ";")))


def make_language(folder):
    if not os.path.exists(os.path.join(folder, "bench.lex")):
        subprocess.run([sys.executable, os.path.join(SOURCE, "bench/whole_program/generate.py"),
                        folder, "--tokens", "100"], check=True, stdout=subprocess.DEVNULL)
    base = open(os.path.join(folder, "bench.lex"), encoding="latin-1").read().rstrip("\n")
    if base.endswith("END"):
        base = base[:-3]
    have = set(re.findall(r"^([a-z]+) NSfx", base, re.M))
    need = ENTRIES - count_entries(base)
    words = []
    for name in WORD_LISTS:
        if os.path.exists(name):
            words = [w.strip() for w in open(name, encoding="latin-1")]
            break
    words = [w for w in words if re.fullmatch(r"[a-z]+", w)]
    added = []
    for w in words:
        if len(added) == need:
            break
        if w not in have:
            have.add(w)
            added.append("%s NSfx /%s/" % (w, w))
    # A short word list: the same words again, as verbs with other glosses.
    k = 0
    while len(added) < need:
        w = words[k % len(words)]
        added.append("%s VSfx /v%s%d/" % (w, w, k))
        k += 1
    with open(os.path.join(folder, "big.lex"), "w", encoding="latin-1", newline="\n") as f:
        f.write(base + "\nLEXICON NOUN\n" + "\n".join(added) + "\nEND\n")
    with open(os.path.join(folder, "big.ctl"), "w", newline="\n") as f:
        f.write("\\rules bench.rul\n\\lexicon big.lex\n\\textin bench.tin\n")


def median_seconds(command, folder, runs):
    times = []
    for _ in range(runs):
        start = time.monotonic()
        subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times.append(time.monotonic() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not os.path.exists(WORD_LISTS[1]):
        print("The word list %s is missing: apt-get install wamerican" % WORD_LISTS[1], file=sys.stderr)
        return 2
    build = os.path.abspath(args.build)
    folder = os.path.join(build, "bench-check")
    os.makedirs(folder, exist_ok=True)
    make_language(folder)
    entries = count_entries(open(os.path.join(folder, "big.lex"), encoding="latin-1").read())
    check = median_seconds([os.path.join(build, "varno-check"), "-x", "big"], folder, args.runs)
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=SOURCE,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    text = ("\n## %s, commit %s\n\n%s entries; wall-clock medians of %d runs.\n\n"
            "| Command | Wall (s) |\n|---|---|\n"
            "| varno-check -x big | %.3f |\n"
            % (stamp, commit, format(entries, ","), args.runs, check))
    print(text)
    with open(os.path.join(HERE, "RESULTS.md"), "a") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
