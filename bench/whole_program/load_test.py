#!/usr/bin/env python3
"""Streams a text of 10 million words through the program and compares its
peak memory with a run over 10,000 words.

The long text is text (a) of the whole-program benchmark written out ten
times; the data folder must have been generated first (run.py or
generate.py). Both runs go under /usr/bin/time -v from the data folder and
the figures are appended to LOAD.md beside this script.

    python3 bench/whole_program/load_test.py [--build build] [--copies 10]
"""
import argparse
import datetime
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run(program, data, text, tag):
    out = "load_%s.db" % tag
    started = time.time()
    with open(os.path.join(data, out + ".stderr"), "wb") as err:
        proc = subprocess.run(["/usr/bin/time", "-v", program, "-x", "bench.ctl", "-i", text,
                               "-o", out], cwd=data, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=err)
    wall = time.time() - started
    with open(os.path.join(data, out + ".stderr"), "rb") as f:
        report = f.read().decode(errors="replace")
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
    words = int(re.search(r"INPUT: (\d+) words? processed", report).group(1))
    size = os.path.getsize(os.path.join(data, out))
    os.remove(os.path.join(data, out))
    if proc.returncode != 0:
        sys.exit("%s: exit status %d" % (tag, proc.returncode))
    return {"wall": wall, "rss_kb": rss, "words": words, "output": size}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--copies", type=int, default=10)
    opts = parser.parse_args()
    build = os.path.join(ROOT, opts.build)
    program = os.path.join(build, "varno")
    data = os.path.join(build, "bench-whole")
    source = os.path.join(data, "text_a.txt")
    if not os.path.exists(source):
        sys.exit("no %s: run bench/whole_program/run.py (or generate.py) first" % source)
    long_text = os.path.join(data, "text_load.txt")
    with open(source, "rb") as f:
        chunk = f.read()
    with open(long_text, "wb") as f:
        for _ in range(opts.copies):
            f.write(chunk)
    try:
        small = run(program, data, "text_a_10k.txt", "10k")
        large = run(program, data, "text_load.txt", "long")
    finally:
        os.remove(long_text)
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    lines = [
        "",
        "## %s, commit %s, %d cores" % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M UTC"),
                                         commit, os.cpu_count()),
        "",
        "| Text | Words | Wall (s) | Words/s | Peak RSS (MB) | Output (MB) |",
        "|---|---|---|---|---|---|",
    ]
    for name, r in (("text_a_10k.txt", small), ("text (a) x %d" % opts.copies, large)):
        lines.append("| %s | %s | %.2f | %s | %.1f | %.1f |" % (
            name, format(r["words"], ","), r["wall"], format(int(r["words"] / r["wall"]), ","),
            r["rss_kb"] / 1024, r["output"] / 1e6))
    lines.append("")
    lines.append("Peak memory grows by %.1f MB from %s to %s words." % (
        (large["rss_kb"] - small["rss_kb"]) / 1024, format(small["words"], ","),
        format(large["words"], ",")))
    text = "\n".join(lines) + "\n"
    results = os.path.join(HERE, "LOAD.md")
    if not os.path.exists(results):
        text = ("# Load test: memory while a long text streams through\n\n"
                "Each section is one run of `python3 bench/whole_program/load_test.py`.\n") + text
    with open(results, "a") as f:
        f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
