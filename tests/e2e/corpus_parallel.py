#!/usr/bin/env python3
"""The README's recipe for a corpus: GNU parallel runs one `varno -j 1` per
file, and every file's database, standard output and standard error equal
those of the same run made alone. Skipped (status 77) where GNU parallel
is not installed (Debian's package parallel).

    corpus_parallel.py --program build/varno --examples examples
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def gnu_parallel():
    path = shutil.which("parallel")
    if path is None:
        return None
    try:
        version = subprocess.run([path, "--version"], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=60).stdout
    except (OSError, subprocess.SubprocessError):
        return None
    # moreutils has a program of the same name with other options.
    return path if version.startswith(b"GNU parallel") else None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    parallel = gnu_parallel()
    if parallel is None:
        print("GNU parallel is not installed: skipped")
        return 77
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory() as folder:
        for name in os.listdir(args.examples):
            if name.startswith("tiru"):
                shutil.copy(os.path.join(args.examples, name), folder)
        text = read(os.path.join(args.examples, "tiru.txt"))
        corpus = os.path.join(folder, "corpus")
        os.mkdir(corpus)
        texts = {
            "one": text,
            "many": text * 40,
            "failures": b"zorba ne pokne qara\n" * 30 + text,
            "open": text.rstrip(b"\n"),
            "empty": b"",
            "six": text * 6,
        }
        for name, data in texts.items():
            with open(os.path.join(corpus, name + ".txt"), "wb") as f:
                f.write(data)
        # The recipe, word for word but for the program's path.
        env = dict(os.environ, HOME=folder)
        command = ("%s %s -j 1 -f -x tiru -i {} -o {.}.db '>' {.}.out '2>' {.}.err ::: corpus/*.txt"
                   % (parallel, program))
        proc = subprocess.run(command, shell=True, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300)
        if proc.returncode != 0:
            print("parallel ended with status %d: %r" % (proc.returncode, proc.stderr[-500:]))
            return 1
        outputs = {name: {part: read(os.path.join(corpus, name + "." + part))
                          for part in ("db", "out", "err")} for name in texts}
        failures = 0
        for name in texts:
            base = os.path.join("corpus", name)
            with open(os.path.join(folder, base + ".out"), "wb") as out, \
                    open(os.path.join(folder, base + ".err"), "wb") as err:
                status = subprocess.run([program, "-j", "1", "-f", "-x", "tiru", "-i", base + ".txt",
                                         "-o", base + ".db"], cwd=folder, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=err, timeout=120).returncode
            if status != 0:
                print("%s: the run alone ended with status %d" % (name, status))
                failures += 1
            for part in ("db", "out", "err"):
                if read(os.path.join(folder, base + "." + part)) != outputs[name][part]:
                    print("%s: the %s of the run under parallel differs from the run alone"
                          % (name, part))
                    failures += 1
        if b"AF: zorba [zorba]" not in outputs["failures"]["out"]:
            print("the text with failures shows none")
            failures += 1
    if failures:
        return 1
    print("%d files under GNU parallel equal their runs alone" % len(texts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
