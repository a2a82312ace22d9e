#!/usr/bin/env python3
"""Runs the whole-program benchmark and records its figures.

Generates the language and the texts (generate.py) into the data folder when
they are missing, checks them with the check_language program when it has
been built, then runs the program on each text under /usr/bin/time -v,
several times (--runs), from the data folder:

    varno -x bench.ctl -i TEXT -o out.db  > out.stdout  2> out.stderr

and appends the figures (tokens per second, start-up time, peak resident
memory) with the date, the machine's core count and the commit to
RESULTS.md beside this script. Tokens are the words the program reports
("INPUT: N words processed.").

    python3 bench/whole_program/run.py [--build build] [--runs 3] [--profile] [--instructions]
"""
import argparse
import datetime
import shutil
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

TEXTS = [  # (name, file, what it shows)
    ("tiny", "tiny.txt", "start-up: the large language and a 4-word text"),
    ("a-10k", "text_a_10k.txt", "10,000 words made like text (a), for the memory comparison"),
    ("a", "text_a.txt", "text (a): 1,000,000 words, Zipf frequencies, markers and punctuation"),
    ("b", "text_b.txt", "text (b): 1,000,000 words, every one distinct"),
]


def parse_time(path):
    figures = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            figures[key] = value
    wall = figures.get("Elapsed (wall clock) time (h:mm:ss or m:ss)", "0:0")
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    return {
        "wall": seconds,
        "user": float(figures.get("User time (seconds)", 0)),
        "sys": float(figures.get("System time (seconds)", 0)),
        "rss_kb": int(figures.get("Maximum resident set size (kbytes)", 0)),
        "status": int(figures.get("Exit status", -1)),
    }


def run_once(program, data, text, tag, control="bench.ctl"):
    out_db = "out_%s.db" % tag
    for name in (out_db, out_db + ".stdout", out_db + ".stderr", out_db + ".time"):
        path = os.path.join(data, name)
        if os.path.exists(path):
            os.remove(path)  # the program asks before it overwrites
    with open(os.path.join(data, out_db + ".stdout"), "wb") as out, \
            open(os.path.join(data, out_db + ".stderr"), "wb") as err:
        began = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-v", "-o", out_db + ".time", program,
                        "-x", control, "-i", text, "-o", out_db],
                       cwd=data, stdin=subprocess.DEVNULL, stdout=out, stderr=err, check=False)
        wall = time.perf_counter() - began
    fig = parse_time(os.path.join(data, out_db + ".time"))
    fig["wall"] = wall  # /usr/bin/time shows hundredths only; start-up needs better
    with open(os.path.join(data, out_db + ".stderr"), "rb") as f:
        stderr = f.read()
    m = re.findall(rb"INPUT: (\d+) words? processed", stderr)
    fig["words"] = int(m[-1]) if m else None
    fig["output_bytes"] = os.path.getsize(os.path.join(data, out_db)) if os.path.exists(
        os.path.join(data, out_db)) else None
    fig["failed_words"] = len(re.findall(rb"^AF: ", stderr, re.M))
    return fig


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    return cores, model


def git(*args):
    r = subprocess.run(["git", "-C", ROOT] + list(args), capture_output=True, text=True)
    return r.stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--data", default=None, help="default: BUILD/bench-whole")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--results", default=os.path.join(HERE, "RESULTS.md"))
    parser.add_argument("--no-record", action="store_true", help="print the figures only")
    parser.add_argument("--profile", action="store_true",
                        help="also sample each large run with perf and record the top functions")
    parser.add_argument("--instructions", action="store_true",
                        help="also count instructions per word under callgrind, on the first 100,000 words"
                             " or so of each text: a figure the machine's load does not change")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    data = os.path.abspath(args.data or os.path.join(build, "bench-whole"))
    program = os.path.join(build, "varno")
    for flag, tool in (("profile", "perf"), ("instructions", "valgrind")):
        if getattr(args, flag) and not shutil.which(tool):
            print("--%s needs %s, which is not installed" % (flag, tool), file=sys.stderr)
            return 2
    if not os.path.exists(program):
        print("build the program first (make): %s is missing" % program, file=sys.stderr)
        return 2

    if not all(os.path.exists(os.path.join(data, f)) for _, f, _ in TEXTS):
        print("generating the language and the texts into %s" % data, flush=True)
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), data], check=True)
    checker = os.path.join(build, "bench", "check_language")
    if os.path.exists(checker):
        r = subprocess.run([checker, data, os.path.join(data, "text_a.txt"),
                            os.path.join(data, "text_b.txt")], capture_output=True, text=True)
        sys.stdout.write(r.stdout)
        if r.returncode != 0:
            print("the generated language fails its check; no figures recorded", file=sys.stderr)
            return 1
        shares = dict(re.findall(r"(text_[ab])\.txt: \d+ tokens, ([\d.]+)% analysed", r.stdout))
        alone = re.search(r"recognized (\d+) words, .*\((\d+) words/s\)", r.stdout)
    else:
        shares, alone = {}, None

    with open("/proc/loadavg") as f:
        load_before = " ".join(f.read().split()[:3])
    results = {}
    for tag, text, _ in TEXTS:
        runs = [run_once(program, data, text, tag) for _ in range(args.runs)]
        bad = [r for r in runs if r["status"] != 0 or not r["output_bytes"]]
        if bad:
            print("%s: the program failed (exit status %d, output %s); see %s/out_%s.db.stderr"
                  % (text, bad[0]["status"], bad[0]["output_bytes"], data, tag), file=sys.stderr)
            return 1
        results[tag] = runs
        wall = statistics.median(r["wall"] for r in runs)
        print("%-6s %s: words %s, wall %.3f s (median of %d), peak RSS %d kB"
              % (tag, text, runs[0]["words"], wall, len(runs), max(r["rss_kb"] for r in runs)), flush=True)

    # The same language and texts read as UTF-8: the letters are ASCII, so the
    # work is the same and the databases must be equal.
    with open(os.path.join(data, "bench.ctl"), "rb") as f:
        control = f.read()
    with open(os.path.join(data, "bench-utf8.ctl"), "wb") as f:
        f.write(control + b"\\encoding UTF-8\n")
    utf8 = {}
    for tag in ("a", "b"):
        text = dict((t, f) for t, f, _ in TEXTS)[tag]
        runs = [run_once(program, data, text, tag + "-utf8", "bench-utf8.ctl") for _ in range(args.runs)]
        with open(os.path.join(data, "out_%s.db" % tag), "rb") as f8, \
                open(os.path.join(data, "out_%s-utf8.db" % tag), "rb") as fu:
            same = f8.read() == fu.read()
        utf8[tag] = (statistics.median(r["wall"] for r in runs), same)
        print("%-6s %s in UTF-8: wall %.3f s (median of %d), %s database"
              % (tag, text, utf8[tag][0], len(runs), "the same" if same else "ANOTHER"), flush=True)

    cores, model = machine()
    start_up = statistics.median(r["wall"] for r in results["tiny"])
    lines = ["", "## %s, commit %s" % (datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                                        git("rev-parse", "--short", "HEAD")),
             "",
             "Machine: %s cores (`nproc`), %s, load average %s before the runs; %s build; %d runs"
             " each; wall-clock time around `/usr/bin/time -v`, which gives user and system time (of the median"
             " run) and peak memory."
             % (cores, model or "unknown CPU", load_before, build_type(build), args.runs),
             "",
             "| Text | Words | Wall, best (s) | Wall, median (s) | User (s) | Sys (s) | Words/s, best"
             " | Words/s, median | Peak RSS (MB) | Failed words | Output (MB) |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    for tag, text, what in TEXTS:
        runs = sorted(results[tag], key=lambda r: r["wall"])
        best, median = runs[0]["wall"], statistics.median(r["wall"] for r in runs)
        middle = runs[len(runs) // 2]
        words = runs[0]["words"] or 0
        rate = lambda wall: "{:,.0f}".format(words / wall) if wall > 0 and tag != "tiny" else "-"
        lines.append("| %s | %s | %.3f | %.3f | %.2f | %.2f | %s | %s | %.1f | %s | %.1f |" % (
            text, "{:,}".format(words), best, median, middle["user"], middle["sys"], rate(best), rate(median),
            max(r["rss_kb"] for r in runs) / 1024.0, "{:,}".format(runs[0]["failed_words"]),
            (runs[0]["output_bytes"] or 0) / 1e6))
    lines.append("")
    lines.append("Start-up (the run over tiny.txt): %.3f s. Peak memory, text (a) against 10,000 words: "
                 "%.1f MB against %.1f MB." % (start_up, max(r["rss_kb"] for r in results["a"]) / 1024.0,
                                              max(r["rss_kb"] for r in results["a-10k"]) / 1024.0))
    lines.append("UTF-8 runs (`\\encoding UTF-8` added to bench.ctl), median wall and its ratio to the"
                 " 8-bit run: " + "; ".join(
                     "text (%s) %.3f s, %.2f times%s" % (
                         tag, utf8[tag][0],
                         utf8[tag][0] / max(1e-9, statistics.median(r["wall"] for r in results[tag])),
                         "" if utf8[tag][1] else ", ANOTHER DATABASE")
                     for tag in ("a", "b")) + ".")
    if shares:
        lines.append("Words with analyses (check_language): text (a) %s%%, text (b) %s%%."
                     % (shares.get("text_a", "?"), shares.get("text_b", "?")))
        # The program's AF lines must tell the same.
        for tag in ("a", "b"):
            run = results[tag][0]
            program_share = 100.0 * (1 - run["failed_words"] / run["words"]) if run["words"] else -1
            if abs(program_share - float(shares.get("text_" + tag, -100))) > 0.05:
                lines.append("MISMATCH: the program analysed %.1f%% of text (%s)." % (program_share, tag))
    if alone:
        lines.append("The recognizer alone (check_language, every analysable word once, %s words): %s words/s."
                     % ("{:,}".format(int(alone.group(1))), "{:,}".format(int(alone.group(2)))))
    if args.instructions:
        base = instructions(program, data, "tiny.txt", "tiny")
        lines.append("")
        lines.append("Instructions (callgrind): start-up and the tiny text %s." % "{:,}".format(base[0]))
        for tag, text in (("a", "text_a.txt"), ("b", "text_b.txt")):
            piece = "slice_%s.txt" % tag
            with open(os.path.join(data, text), "rb") as f, open(os.path.join(data, piece), "wb") as out:
                size = 0
                for line in f:
                    out.write(line)
                    size += len(line)
                    if size >= 900_000:
                        break
            count, words = instructions(program, data, piece, tag)
            lines.append("Text (%s), its first %s words: %s instructions a word after start-up."
                         % (tag, "{:,}".format(words), "{:,.0f}".format((count - base[0]) / max(1, words))))
    if args.profile:
        for tag in ("a", "b"):
            lines += ["", "Profile of text (%s) (`perf record -F 999`, flat, share of samples):" % tag, "", "```"]
            lines += profile(program, data, dict((t, f) for t, f, _ in TEXTS)[tag], tag)
            lines.append("```")
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    if not args.no_record:
        new = not os.path.exists(args.results)
        with open(args.results, "a") as f:
            if new:
                f.write(RESULTS_HEADER)
            f.write(report)
        print("appended to %s" % args.results)
    return 0


def instructions(program, data, text, tag):
    """(instructions executed, words processed) for one run under callgrind."""
    out_db = "cg_%s.db" % tag
    if os.path.exists(os.path.join(data, out_db)):
        os.remove(os.path.join(data, out_db))
    log = os.path.join(data, "cg_%s.log" % tag)
    with open(os.path.join(data, out_db + ".stderr"), "wb") as err:
        subprocess.run(["valgrind", "--tool=callgrind", "--log-file=" + log,
                        "--callgrind-out-file=" + os.path.join(data, "callgrind_%s.out" % tag), program,
                        "-x", "bench.ctl", "-i", text, "-o", out_db],
                       cwd=data, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err, check=False)
    with open(log) as f:
        m = re.search(r"Collected : (\d+)", f.read())
    with open(os.path.join(data, out_db + ".stderr"), "rb") as f:
        w = re.findall(rb"INPUT: (\d+) words? processed", f.read())
    return (int(m.group(1)) if m else 0), (int(w[-1]) if w else 0)


def profile(program, data, text, tag):
    """The functions that take the most samples in one run of the program."""
    out_db = "out_%s.db" % tag
    if os.path.exists(os.path.join(data, out_db)):
        os.remove(os.path.join(data, out_db))
    perf_data = os.path.join(data, "perf_%s.data" % tag)
    with open(os.path.join(data, out_db + ".stdout"), "wb") as out, \
            open(os.path.join(data, out_db + ".stderr"), "wb") as err:
        r = subprocess.run(["perf", "record", "-F", "999", "-o", perf_data, "--", program,
                            "-x", "bench.ctl", "-i", text, "-o", out_db],
                           cwd=data, stdin=subprocess.DEVNULL, stdout=out, stderr=err, check=False)
    if r.returncode != 0:
        return ["perf record failed (status %d)" % r.returncode]
    rep = subprocess.run(["perf", "report", "-i", perf_data, "--no-children", "--sort", "dso,symbol",
                          "--stdio"], capture_output=True, text=True)
    rows = []
    for line in rep.stdout.splitlines():
        if line.strip() and not line.startswith("#"):
            line = re.sub(r"(\s+-)+\s*$", "", line)  # the empty source-line columns
            rows.append(re.sub(r"\s{2,}", "  ", line).strip())
    return rows[:20]


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "default"
    except OSError:
        pass
    return "unknown"


RESULTS_HEADER = """# Whole-program benchmark: figures

Each section below is one run of `python3 bench/whole_program/run.py` (or
`make bench`), newest last. The language and the texts come from
`generate.py` (fixed seed, Debian's wamerican word list); what they hold is
described at the top of that script. Targets: text (a) at least 3,000,000
words/s, text (b) at least 1,000,000 words/s, start-up under 0.5 s, peak
memory for text (a) within a few megabytes of the 10,000-word run.
"""


if __name__ == "__main__":
    sys.exit(main())
