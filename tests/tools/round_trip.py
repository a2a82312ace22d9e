#!/usr/bin/env python3
"""Round trips between varno-lookup and varno-generate over one language.

In raw mode (-r), where no change or case folding stands between the two
directions:
  1. for every surface form that varno-generate gives for a lexical form,
     varno-lookup of it includes that lexical form as a decomposition;
  2. for every word that varno-lookup analyses, varno-generate of each of
     its decompositions includes the word.
The lexical forms are lexicon paths (sample_paths: all of them, or a fixed
random sample); the words are the surface forms generated from them and
the words of --words, one a line.

With --compare-threads, both tools write the same bytes on both streams
with -j 1 and with -j 4.

And without -r, varno-lookup over the word list gives exactly the analyses
and decompositions that a varno run over the same words, one a line,
writes into its database (--compare-run).

Run in the language's folder (--dir); exits 0 when every check holds, 1
with the first failures listed, 77 when --skip-missing is given and the
folder or a file it needs does not exist.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def run(command, data, cwd):
    done = subprocess.run(command, input=data, cwd=cwd, capture_output=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        sys.exit("%s ended with status %d" % (command[0], done.returncode))
    return done.stdout


def blocks(output):
    """Each item's lines: a list of (item, fields) in input order."""
    result = []
    lines = []
    for line in output.split(b"\n"):
        if line == b"":
            if lines or result is not None:
                result.append(lines)
            lines = []
        elif line.startswith(b"# "):
            continue
        else:
            lines.append(line.split(b"\t"))
    # split() leaves one empty string after the final line feed
    return result[:-1] if result and result[-1] == [] else result


def by_item(items, output, what):
    found = blocks(output)
    if len(found) != len(items):
        sys.exit("%s gave %d blocks for %d items" % (what, len(found), len(items)))
    table = {}
    for item, lines in zip(items, found):
        values = []
        for fields in lines:
            if fields[0] != item:
                sys.exit("%s: a block of %r holds %r" % (what, item, fields[0]))
            if fields[1:] != [b"+?"]:
                values.append(tuple(fields[1:]))
        table[item] = values
    return table


def database_results(path, marker):
    """The (analyses, decompositions) of each record with a word, in order."""
    records = []
    with open(path, "rb") as f:
        text = f.read()
    pattern = re.compile(re.escape(marker) + rb"(\d+)" + re.escape(marker))
    for record in text.split(b"\n\n"):
        fields = {}
        for line in record.split(b"\n"):
            if line[:1] == b"\\" and b" " in line:
                marker_name, value = line.split(b" ", 1)
                fields.setdefault(marker_name, value)
        if b"\\w" not in fields:
            continue

        def values(value):
            if value is None:
                return []
            m = pattern.match(value)
            if not m:
                return [value]
            n = int(m.group(1))
            if n == 0:
                return []
            return value[m.end():].split(marker)[:n]

        analyses = values(fields.get(b"\\a"))
        decompositions = values(fields.get(b"\\d"))
        records.append(list(zip(analyses, decompositions)))
    return records


def report(failures, what):
    if failures:
        print("%d failures of %s; the first:" % (len(failures), what))
        for failure in failures[:20]:
            print("  " + failure)
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="folder of varno and the word tools")
    parser.add_argument("--sampler", required=True, help="the sample_paths program")
    parser.add_argument("--dir", required=True, help="the language's folder")
    parser.add_argument("--control", required=True, help="the control file, in --dir")
    parser.add_argument("--paths", type=int, default=10000, help="lexicon paths to sample")
    parser.add_argument("--all-paths", action="store_true", help="every path, not a sample")
    parser.add_argument("--words", help="a word list, one a line (relative to --dir)")
    parser.add_argument("--words-from-text", help="a text whose ASCII letter runs are the words")
    parser.add_argument("--utf8", action="store_true",
                        help="the text is UTF-8: its runs of letters are the words")
    parser.add_argument("--skip-unloadable", action="store_true",
                        help="skip (77) when the language does not load (status 2)")
    parser.add_argument("--compare-run", action="store_true")
    parser.add_argument("--compare-threads", action="store_true")
    parser.add_argument("--skip-missing", action="store_true")
    parser.add_argument("--make-language", metavar="SCRIPT",
                        help="make the language into --dir with SCRIPT DIR --tokens 10000 when "
                             "its control file is missing (the benchmark's generate.py)")
    args = parser.parse_args()

    def program(name):
        return os.path.abspath(os.path.join(args.bin, name))

    if args.make_language and not os.path.exists(os.path.join(args.dir, args.control + ".ctl")):
        made = subprocess.run([sys.executable, args.make_language, args.dir, "--tokens", "10000"],
                              capture_output=True)
        if made.returncode != 0:
            sys.stderr.write(made.stderr.decode(errors="replace"))
            if args.skip_missing:
                print("skipped: the language could not be made")
                return 77
            return 1
    needed = [args.dir, os.path.join(args.dir, args.control + ".ctl")]
    if args.words:
        needed.append(os.path.join(args.dir, args.words))
    if args.words_from_text:
        needed.append(os.path.join(args.dir, args.words_from_text))
    if args.skip_missing and not all(os.path.exists(p) for p in needed):
        print("skipped: %s is missing" % next(p for p in needed if not os.path.exists(p)))
        return 77

    control = ["-x", args.control]
    if args.skip_unloadable:
        probe = subprocess.run([program("varno-lookup")] + control, input=b"", cwd=args.dir,
                               capture_output=True)
        if probe.returncode == 2:
            print("skipped: the language does not load")
            return 77
    sample = [os.path.abspath(args.sampler)] + control + ["-n", str(args.paths)]
    if args.all_paths:
        sample.append("-a")
    paths = run(sample, b"", args.dir).split(b"\n")[:-1]
    forms = list(dict.fromkeys(line.split(b"\t")[0] for line in paths))

    words = []
    if args.words:
        with open(os.path.join(args.dir, args.words), "rb") as f:
            words = [w for w in f.read().split(b"\n") if w]
    if args.words_from_text:
        with open(os.path.join(args.dir, args.words_from_text), "rb") as f:
            text = f.read()
        if args.utf8:
            # A stray invalid byte is no letter: it only ends a word.
            text = text.decode("utf-8-sig", errors="replace")
            words += [w.encode() for w in re.findall(r"[^\W\d_]+", text)]
        else:
            words += re.findall(rb"[A-Za-z]+", text)

    generate = [program("varno-generate"), "-r"] + control
    lookup = [program("varno-lookup"), "-r"] + control
    generated = by_item(forms, run(generate, b"\n".join(forms) + b"\n", args.dir),
                        "varno-generate")
    surfaces = list(dict.fromkeys(s for form in forms for (s,) in generated[form]))
    raw_words = list(dict.fromkeys(surfaces + words))
    looked_up = by_item(raw_words, run(lookup, b"\n".join(raw_words) + b"\n", args.dir),
                        "varno-lookup")

    ok = True
    failures = []
    for form in forms:
        for (surface,) in generated[form]:
            if form not in [d for (_, d) in looked_up[surface]]:
                failures.append("%r generates %r, whose look-up lacks it" % (form, surface))
    ok = report(failures, "generate, then look up") and ok

    decompositions = list(dict.fromkeys(d for w in raw_words for (_, d) in looked_up[w]))
    regenerated = by_item(decompositions,
                          run(generate, b"\n".join(decompositions) + b"\n", args.dir),
                          "varno-generate")
    failures = []
    for word in raw_words:
        for (_, decomposition) in looked_up[word]:
            if (word,) not in regenerated[decomposition]:
                failures.append("%r has the decomposition %r, which does not generate it"
                                % (word, decomposition))
    ok = report(failures, "look up, then generate") and ok
    print("%d lexical forms gave %d surface forms; %d words, %d of them analysed, gave %d "
          "decompositions" % (len(forms), sum(len(v) for v in generated.values()), len(raw_words),
                              sum(1 for w in raw_words if looked_up[w]), len(decompositions)))

    if args.compare_threads:
        for tool, items in (("varno-lookup", raw_words), ("varno-generate", forms)):
            data = b"\n".join(items) + b"\n"
            outputs = [subprocess.run([program(tool), "-j", j] + control, input=data,
                                      cwd=args.dir, capture_output=True) for j in ("1", "4")]
            if [(o.returncode, o.stdout, o.stderr) for o in outputs].count(
                    (outputs[0].returncode, outputs[0].stdout, outputs[0].stderr)) != 2:
                print("%s writes other bytes with -j 4 than with -j 1" % tool)
                ok = False
        print("both tools write the same with -j 1 and -j 4")

    if args.compare_run:
        # Every line must be one word of the run's text: words that the text
        # settings would cut in two are left out.
        with tempfile.TemporaryDirectory() as scratch:
            listed = [w for w in words if w]
            text_path = os.path.join(scratch, "words.txt")
            with open(text_path, "wb") as f:
                f.write(b"\n".join(listed) + b"\n")
            db_path = os.path.join(scratch, "words.db")
            run([program("varno"), "-w"] + control + ["-i", text_path, "-o", db_path], b"",
                args.dir)
            records = database_results(db_path, b"%")
        if len(records) != len(listed):
            sys.exit("the run wrote %d word records for %d words" % (len(records), len(listed)))
        lookup_plain = [program("varno-lookup")] + control
        plain = blocks(run(lookup_plain, b"\n".join(listed) + b"\n", args.dir))
        failures = []
        for word, record, lines in zip(listed, records, plain):
            mine = [tuple(fields[1:]) for fields in lines if fields[1:] != [b"+?"]]
            if mine != record:
                failures.append("%r: look-up %r, run %r" % (word, mine, record))
        ok = report(failures, "look-up equals the run") and ok
        print("%d words looked up as the run analyses them" % len(listed))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
