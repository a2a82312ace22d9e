#!/usr/bin/env python3
"""A run on several threads writes exactly what the run on one writes.

Every case runs with -j 1, then with -j 2 to -j 16 and without -j (one
thread a CPU, and none besides the program's own for a short text), in one
fresh folder, and every run must match the first byte for byte: the exit
status, standard output, standard error, the database (or its absence) and
the log. The cases hold failed words, ERROR 800 and 803 on every word that
meets them, notices of the text changes and of the analysis changes, texts
of one batch and of many, lines of progress dots that run on across
batches (no failed word, or one far apart), a text without a final line
break, a database on standard output, a UTF-8 run, an output that fails on
a file-size limit and a log that cannot be written, and limits on the
address space that leave room for a few threads or none.

    threads_equal.py --program build/varno --examples examples
"""
import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

# The example's rules with a lexicon of its own: a repeated entry gives a
# repeated result, and the class Dead leads to a section without entries.
LEXICON = b"""ALTERNATION NounEnd NUMBER
ALTERNATION CaseEnd CASE
ALTERNATION Dead NOWHERE
LEXICON INITIAL
pok     NounEnd  "N(stone)"
mata    NounEnd  "N(house)"
mat     NounEnd  "N(net)"
kelu    NounEnd  "N(river)"
siran   NounEnd  "N(bird)"
siran   NounEnd  "N(bird)"
zo      Dead     "Z"
ne      #        "and"
LEXICON NUMBER
0       CaseEnd  ""
+ur     CaseEnd  "+PL"
LEXICON CASE
0       #        ""
+ne     #        "+LOC"
END
"""

# c is read as k, q as 9 (no letter: ERROR 800), and a word with an x grows
# past what a text change may make of it (a notice for every such word).
TEXT_CONTROL = b"\\format \\\n\\ambig %\n\\ch 'c' 'k'\n\\ch 'q' '9'\n\\ch 'x' '" + b"x" * 320 + b"'\n"

# The analysis change of N grows an analysis past twice its length: a
# notice for every analysis that holds an N.
CONTROL = (b"\\rules mix.rul\n\\lexicon mix.lex\n\\textin mix.tin\n\\ach '+' '.'\n"
           b"\\ach 'N(b' '" + b"N" * 40 + b"'\n\\dch '+' '-'\n")

TEXT = (b"\\h KELU\n\\p Siran siran kelune pogur, matur. Zorba zorba celu Celu kelu\n"
        b"qara qara zo zo ne ne kelune pogur siran matur zorba qara zo celu. Xavi\n")


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def prepare(examples, folder):
    for name in os.listdir(examples):
        if name.startswith("tiru"):
            shutil.copy(os.path.join(examples, name), folder)
    shutil.copy(os.path.join(examples, "tiru.rul"), os.path.join(folder, "mix.rul"))
    write(folder, "mix.lex", LEXICON)
    write(folder, "mix.tin", TEXT_CONTROL)
    write(folder, "mix.ctl", CONTROL)
    write(folder, "short.txt", TEXT)
    write(folder, "long.txt", TEXT * 1000)
    write(folder, "open.txt", (TEXT * 300).rstrip(b".\n"))
    # Lines of progress dots that run on across batches: words that are all
    # analysed, and a failed word after every 301.
    write(folder, "analysed.txt", b"kelu siran matur\n" * 1000)
    write(folder, "far-apart.txt", (b"kelu siran " * 150 + b"zorba\n") * 20)
    with open(os.path.join(examples, "tiru.txt"), "rb") as f:
        tiru = f.read()
    write(folder, "tirus.txt", tiru * 600)
    # For the UTF-8 run: letters outside ASCII, and bytes that are no UTF-8
    # (one warning, at the first, in the middle of the text).
    write(folder, "utirus.txt", tiru * 300 + "ñandú Ωmega ".encode() + b"\xff\xfe x " + tiru * 300)
    # The example as a UTF-8 run: byte order marks and the \encoding field.
    for name in ("tiru.ctl", "tiru.tin", "tiru.rul", "tiru.lex", "tiru-verbs.lex"):
        with open(os.path.join(examples, name), "rb") as f:
            write(folder, "u" + name, b"\xef\xbb\xbf" + f.read().replace(b"tiru", b"utiru"))
    with open(os.path.join(folder, "utiru.ctl"), "ab") as f:
        f.write(b"\\encoding UTF-8\n")


# (name, arguments after the thread option, limits: {"fsize" or "as": bytes})
CASES = [
    ("example", ["-w", "-x", "tiru", "-i", "tiru.txt", "-o", "out.db", "-l", "out.log"], None),
    ("example-many-batches", ["-x", "tiru", "-i", "tirus.txt", "-o", "out.db", "-l", "out.log"], None),
    ("failures-errors-notices", ["-x", "mix", "-i", "short.txt", "-o", "out.db", "-l", "out.log"], None),
    ("failures-errors-notices-many-batches",
     ["-w", "-x", "mix", "-i", "long.txt", "-o", "out.db", "-l", "out.log"], None),
    ("no-final-line-break", ["-x", "mix", "-i", "open.txt", "-o", "out.db", "-l", "out.log"], None),
    ("dots-across-batches", ["-x", "mix", "-i", "analysed.txt", "-o", "out.db", "-l", "out.log"], None),
    ("dots-across-batches-failures-far-apart",
     ["-x", "mix", "-i", "far-apart.txt", "-o", "out.db", "-l", "out.log"], None),
    ("database-on-standard-output", ["-x", "mix", "-i", "long.txt", "-o", "-"], None),
    ("utf8-run", ["-x", "utiru", "-i", "utirus.txt", "-o", "out.db", "-l", "out.log"], None),
    ("output-over-file-size-limit", ["-x", "mix", "-i", "long.txt", "-o", "out.db"], {"fsize": 400000}),
    ("short-output-over-file-size-limit", ["-x", "tiru", "-i", "tiru.txt", "-o", "out.db"], {"fsize": 200}),
    ("log-cannot-be-written", ["-x", "mix", "-i", "long.txt", "-o", "out.db", "-l", "/dev/full"], None),
    # Room in the address space for a few threads only, or none.
    ("address-space-limit", ["-x", "mix", "-i", "long.txt", "-o", "out.db", "-l", "out.log"],
     {"as": 300_000_000}),
    ("tight-address-space-limit", ["-x", "mix", "-i", "long.txt", "-o", "out.db"], {"as": 90_000_000}),
]

LIMITS = {"fsize": resource.RLIMIT_FSIZE, "as": resource.RLIMIT_AS}


def sanitized(program):
    """A sanitizer's run cannot take a limit on its address space."""
    with open(program, "rb") as f:
        data = f.read()
    return b"__asan_init" in data or b"__tsan_init" in data



def run(program, folder, threads, args, limits):
    for name in ("out.db", "out.log"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))

    def preexec():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        for name, value in (limits or {}).items():
            resource.setrlimit(LIMITS[name], (value, value))

    jobs = [] if threads is None else ["-j", str(threads)]
    proc = subprocess.run([program] + jobs + args, cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                          preexec_fn=preexec, timeout=120)
    return {"status": proc.returncode, "stdout": proc.stdout, "stderr": proc.stderr,
            "database": read(os.path.join(folder, "out.db")),
            "log": read(os.path.join(folder, "out.log"))}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        prepare(args.examples, folder)
        for name, case_args, limits in CASES:
            if limits and "as" in limits and sanitized(program):
                continue
            one = run(program, folder, 1, case_args, limits)
            # The case shows what it is meant to.
            if name.startswith("failures") and not (b"ERROR 800" in one["stderr"]
                                                    and b"ERROR 803" in one["stderr"]
                                                    and b"AF: zorba" in one["stdout"]
                                                    and b"CHANGE" in one["stdout"]):
                print("%s: the fixture shows no failure, error or notice" % name)
                failures += 1
            if name.startswith("dots") and (b"." * 79 + b"\n" not in one["stderr"]
                                            or (b"AF: " in one["stderr"]) != ("failures" in name)):
                print("%s: the fixture shows no long lines of dots, or the wrong failures" % name)
                failures += 1
            if "file-size" in name and one["status"] != 1:
                print("%s: the one-thread run did not fail (status %d)" % (name, one["status"]))
                failures += 1
            if "address-space" in name and one["status"] != 0:
                print("%s: the one-thread run failed (status %d)" % (name, one["status"]))
                failures += 1
            if name.startswith("log") and b"cannot write log file" not in one["stderr"]:
                print("%s: the log did not fail" % name)
                failures += 1
            if name.startswith("utf8") and (one["status"] != 0 or b"invalid UTF-8" not in one["stderr"]):
                print("%s: the UTF-8 run failed: %r" % (name, one["stderr"][-300:]))
                failures += 1
            for threads in list(range(2, 17)) + [None]:
                other = run(program, folder, threads, case_args, limits)
                for stream, data in one.items():
                    if other[stream] != data:
                        print("%s: -j %s differs from -j 1 on %s" % (name, threads or "(default)", stream))
                        failures += 1
    if failures:
        return 1
    print("every threaded run equals the one-thread run (%d cases)" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
