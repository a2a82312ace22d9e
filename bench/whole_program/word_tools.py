#!/usr/bin/env python3
"""Times the word tools on the whole-program benchmark's language.

From the data folder that generate.py makes (default build/bench-whole):
  words.txt   the distinct words of text_b.txt (runs of ASCII letters), one a line
  forms.txt   every lexical form their analyses give (varno-lookup -r,
              third column), one a line, in text order

and then, each several times (--runs, the best run counts), with one
thread a CPU (the default) and with -j 1:
  varno -x bench -i words.txt -o words.db          the run over the words as a text
  varno-lookup -x bench < words.txt                 the same words looked up
and on one thread:
  varno-generate -x bench -r -j 1 < forms.txt       every lexical form generated
  varno-generate -x bench -r -j 1 < /dev/null       start-up only

and prints words a second for the first two and forms a second (start-up
taken off) for generation.

    python3 bench/whole_program/word_tools.py [--build build] [--data DIR] [--runs 3]
"""
import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def best_time(command, data, stdin_path, runs):
    best = None
    for _ in range(runs):
        out_db = os.path.join(data, "words.db")
        if os.path.exists(out_db):
            os.remove(out_db)
        with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as devnull:
            start = time.perf_counter()
            done = subprocess.run(command, cwd=data, stdin=stdin, stdout=devnull,
                                  stderr=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit("%s ended with status %d" % (" ".join(command), done.returncode))
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--data", default=None, help="default: BUILD/bench-whole")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    data = os.path.abspath(args.data or os.path.join(build, "bench-whole"))
    if not os.path.exists(os.path.join(data, "text_b.txt")):
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), data], check=True)

    varno = os.path.join(build, "varno")
    lookup = os.path.join(build, "varno-lookup")
    generate = os.path.join(build, "varno-generate")
    words_path = os.path.join(data, "words.txt")
    forms_path = os.path.join(data, "forms.txt")
    with open(os.path.join(data, "text_b.txt"), "rb") as f:
        words = list(dict.fromkeys(re.findall(rb"[A-Za-z]+", f.read())))
    with open(words_path, "wb") as f:
        f.write(b"\n".join(words) + b"\n")
    with open(words_path, "rb") as stdin:
        looked_up = subprocess.run([lookup, "-x", "bench", "-r"], cwd=data, stdin=stdin,
                                   capture_output=True, check=True).stdout
    forms = [line.split(b"\t")[2] for line in looked_up.split(b"\n") if line.count(b"\t") == 2]
    with open(forms_path, "wb") as f:
        f.write(b"\n".join(forms) + b"\n")

    print("%d distinct words, %d lexical forms (best of %d runs)" % (len(words), len(forms),
                                                                     args.runs))
    for threads in ([], ["-j", "1"]):
        run_time = best_time([varno, "-x", "bench", "-i", "words.txt", "-o", "words.db"] + threads,
                             data, os.devnull, args.runs)
        lookup_time = best_time([lookup, "-x", "bench"] + threads, data, words_path, args.runs)
        what = " ".join(threads) or "default threads"
        print("varno over the words as a text (%s)  %7.3f s  %10.0f words/s" %
              (what, run_time, len(words) / run_time))
        print("varno-lookup over the words (%s)     %7.3f s  %10.0f words/s" %
              (what, lookup_time, len(words) / lookup_time))
    generate_time = best_time([generate, "-x", "bench", "-r", "-j", "1"], data, forms_path,
                              args.runs)
    start_up = best_time([generate, "-x", "bench", "-r", "-j", "1"], data, os.devnull, args.runs)
    print("varno-generate -r -j 1 of the forms  %7.3f s  %10.0f forms/s (start-up %.3f s taken off)" %
          (generate_time, len(forms) / max(generate_time - start_up, 1e-9), start_up))
    return 0


if __name__ == "__main__":
    sys.exit(main())
