#!/usr/bin/env python3
"""Times the program beside two compiled-transducer peers and a floor.

    python3 bench/peers/run.py [--build build] [--rounds 7] [--core N]
        [--cpus LIST] [--languages generated,huge,kazakh] [--no-record]

(`make bench` runs it after the whole-program benchmark.) The peers are
Debian's hfst-optimized-lookup and flookup (apt-get install foma hfst);
without them this script says so in one line and stops. Languages:

  generated  the whole-program benchmark's language (build/bench-whole,
             made by ../whole_program/generate.py when missing)
  huge       the same language with 300,000 roots from wamerican-huge
             (build/bench-huge; generating it takes about ten minutes once)
  kazakh     ../shared/languages/kazakh beside the repository, read in
             place; its peers are compiled from its lexc and twolc sources by
             HFST as its README says (under a minute once)

For the generated languages convert.py turns the rules and the lexicon into
the peers' transducer. Each language has two word lists, one word a line:
its running text (text_a.txt, or the corpus tokens) and its distinct words
(text_b.txt, or the corpus's distinct tokens), the words being the analysis
forms the program's reader cuts from the text (a run with -w). Before
timing, the peers' analyses of every word of both lists are compared with
the program's \\a fields (and for the generated languages, on every 50th
word, with the decompositions too: check_conversion.py), and the floor program's database (varno_floor:
the same reading and writing with the analyses taken from that run) with
the program's, byte for byte.

Timing: every command on one core (taskset -c), in interleaved rounds (each
round runs every program on every list, in an order that turns from round
to round), wall-clock time, medians; the program runs with -j 1 where it has
the option, and then also with -j 1, 2, 4 and 8 (on the first as many CPUs
of --cpus) and by default (on all of them), for the curve of threads. The
curve's CPUs are by default those this process may use but the one core
of the one-core runs, so that no run of the curve lands on that core. The peers read the list on standard
input and write to /dev/null; the program and the floor read the list as
their text and write the database to a file, their screen output going to
/dev/null. Start-up is the median run on a list of
one word; words per second are net of it. The table is appended to
RESULTS.md beside this script with the machine's core count and load.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import check_conversion  # noqa: E402
import convert  # noqa: E402
import peers  # noqa: E402

GENERATE = os.path.join(ROOT, "bench", "whole_program", "generate.py")
HUGE_WORDS = "/usr/share/dict/american-english-huge"
HUGE_ROOTS = 300_000
KAZAKH = os.path.join(os.path.dirname(ROOT), "shared", "languages", "kazakh")
PROGRAMS = ["hfst-optimized-lookup", "flookup", "varno", "floor"]


class Language:
    """A language's folder and control file, its word lists (program bytes
    and the peers' UTF-8) and the peers' transducers."""

    def __init__(self, name, folder, control, textin, work):
        self.name, self.folder, self.control, self.textin, self.work = name, folder, control, textin, work
        self.lists = {}  # list name -> (program file, peer file, number of words)
        self.one_thread = []  # "-j 1" where the program takes the option


def write_list(work, name, words, to_peer):
    path = os.path.join(work, name + ".txt")
    with open(path, "wb") as f:
        f.write(b"".join(w + b"\n" for w in words))
    peer_path = os.path.join(work, name + "-peer.txt")
    with open(peer_path, "wb") as f:
        f.write(b"".join(to_peer(w) + b"\n" for w in words))
    return path, peer_path, len(words)


def words_of(varno, folder, control, text, db):
    """The analysis forms of a text as the program cuts it, with the records."""
    records = peers.run_program(varno, folder, control, text, db, ["-w"])
    return [r for r in records if "w" in r]


def distinct(words):
    return list(dict.fromkeys(words))


def newer(path, *sources):
    return os.path.exists(path) and all(os.path.getmtime(path) >= os.path.getmtime(s) for s in sources)


def prepare_generated(lang, varno, log):
    data = lang.folder
    texts = [os.path.join(data, t) for t in ("text_a.txt", "text_b.txt")]
    records_a = words_of(varno, data, lang.control, texts[0], os.path.join(lang.work, "words_a.db"))
    records_b = words_of(varno, data, lang.control, texts[1], os.path.join(lang.work, "words_b.db"))
    lang.lists["running"] = write_list(lang.work, "running", [r["w"] for r in records_a], peers.latin1_to_utf8)
    lang.lists["distinct"] = write_list(lang.work, "distinct", distinct(r["w"] for r in records_b),
                                        peers.latin1_to_utf8)
    lang.to_peer, lang.from_peer = peers.latin1_to_utf8, peers.utf8_to_latin1
    att = os.path.join(lang.work, "analyser.att")
    hfsto = os.path.join(lang.work, "analyser.hfstol")
    foma_file = os.path.join(lang.work, "analyser.foma")
    sources = [os.path.join(data, "bench.rul"), os.path.join(data, "bench.lex"), os.path.join(HERE, "convert.py")]
    if not (newer(hfsto, *sources) and newer(foma_file, *sources)):
        began = time.perf_counter()
        states, arcs = convert.convert(os.path.join(data, lang.control), att)
        lang.peer_files = peers.build_from_att(att, lang.work)
        log("%s: converted into %d states and %d arcs, built for the peers in %.1f s"
            % (lang.name, states, arcs, time.perf_counter() - began))
    lang.peer_files = (hfsto, foma_file)
    return {"running": records_a, "distinct": records_b}


def prepare_kazakh(lang, varno, log):
    with open(os.path.join(lang.folder, "tokens.txt"), "rb") as f:
        tokens = [w for w in f.read().split(b"\n") if w]
    with open(os.path.join(lang.folder, "tokens-utf8.txt"), "rb") as f:
        tokens_utf8 = [w for w in f.read().split(b"\n") if w]
    if len(tokens) != len(tokens_utf8):
        raise SystemExit("kazakh: tokens.txt and tokens-utf8.txt differ in length")
    utf8 = dict(zip(tokens, tokens_utf8))
    back = {v: k for k, v in utf8.items()}
    lang.to_peer, lang.from_peer = utf8.__getitem__, lambda w: back.get(w, w)
    lang.lists["running"] = write_list(lang.work, "running", tokens, lang.to_peer)
    lang.lists["distinct"] = write_list(lang.work, "distinct", distinct(tokens), lang.to_peer)
    records = words_of(varno, lang.folder, lang.control, lang.lists["running"][0],
                       os.path.join(lang.work, "words.db"))
    w = lang.work
    hfsto, foma_file = os.path.join(w, "analyser.hfstol"), os.path.join(w, "analyser.foma")
    sources = [os.path.join(lang.folder, f) for f in ("kaz.lexc", "kaz.twol")]
    if not (newer(hfsto, *sources) and newer(foma_file, *sources)):
        began = time.perf_counter()
        log("kazakh: compiling the peers' transducer with hfst-twolc and hfst-lexc (under a minute)")
        peers.run(["hfst-twolc", sources[1], "-o", os.path.join(w, "twol.hfst")])
        peers.run(["hfst-lexc", sources[0], "-o", os.path.join(w, "lexc.hfst")])
        composed = peers.run(["hfst-compose-intersect", "-1", os.path.join(w, "lexc.hfst"),
                              "-2", os.path.join(w, "twol.hfst")]).stdout
        minimal = peers.run(["hfst-minimize"], input=composed).stdout
        inverted = peers.run(["hfst-invert"], input=minimal).stdout
        peers.run(["hfst-minimize", "-o", os.path.join(w, "analyser.hfst")], input=inverted)
        peers.peer_files(os.path.join(w, "analyser.hfst"), w)
        log("kazakh: peers built in %.0f s" % (time.perf_counter() - began))
    lang.peer_files = (hfsto, foma_file)
    return {"running": records, "distinct": records}


def write_answers(path, records):
    """The floor program's table: each word once, with its analyses and
    decompositions as the program wrote them."""
    seen = set()
    with open(path, "wb") as f:
        for r in records:
            w = r["w"]
            if w in seen:
                continue
            seen.add(w)
            a, d = r["a"], r["d"]
            if len(a) != len(d) and a:
                raise SystemExit("a record with %d analyses and %d decompositions" % (len(a), len(d)))
            fields = [w, b"%d" % len(a)] + a + (d if a else [])
            if any(b"\t" in x or b"\n" in x for x in fields):
                raise SystemExit("an analysis holds a tab or a line feed: %r" % (fields,))
            f.write(b"\t".join(fields) + b"\n")


def check(lang, varno, log):
    """Every word of both lists: the peers' analyses against the program's.
    Returns the lines for the results file."""
    lines = []
    for list_name in ("distinct", "running"):
        program_file, peer_file, count = lang.lists[list_name]
        records = peers.run_program(varno, lang.folder, lang.control, program_file,
                                    os.path.join(lang.work, "check_%s.db" % list_name))
        with open(program_file, "rb") as f:
            words = [w for w in f.read().split(b"\n") if w]
        if len(records) != len(words):
            raise SystemExit("%s: %d records for %d words of %s" % (lang.name, len(records), len(words),
                                                                     program_file))
        mine = {}
        for w, r in zip(words, records):
            mine[w] = set(r["a"])
        unique = list(mine)
        analysed = sum(1 for w in unique if mine[w])
        for name, command in (("hfst-optimized-lookup", peers.hfst_command(lang.peer_files[0])),
                              ("flookup", peers.foma_command(lang.peer_files[1]))):
            found = peers.lookup(command, peer_file, os.path.join(lang.work, "check_%s.%s" % (list_name, name)))
            theirs = {}
            for w, s in found.items():
                theirs[lang.from_peer(w)] = s if lang.name == "kazakh" else {lang.from_peer(a) for a in s}
            bad, examples = peers.compare(unique, mine, theirs)
            line = ("%s, %s list, %d words (%d distinct, %d of them analysed by the program): %s gives"
                    " other analyses than the program for %d" % (lang.name, list_name, count, len(unique),
                                                                 analysed, name, bad))
            log(line)
            for e in examples:
                log(e)
            lines.append("- " + line + ("" if not examples else "; for example" + examples[0].lstrip()))
    return lines


def decompositions_check(lang, varno, log):
    """The decompositions too, on every 50th word of both lists, through a
    transducer whose output also marks the lexical letters."""
    sample = set()
    for list_name in ("distinct", "running"):
        with open(lang.lists[list_name][0], "rb") as f:
            sample.update(distinct(w for w in f.read().split(b"\n") if w)[::50])
    work = os.path.join(lang.work, "decompositions")
    os.makedirs(work, exist_ok=True)
    lines = []
    bad = check_conversion.check_language(varno, os.path.join(lang.folder, lang.control), work,
                                          sorted(sample), lines.append)
    for line in lines:
        log(line)
    return ("%s, every 50th distinct word of both lists (%d words), decompositions included: %d words"
            " with other pairs of decomposition and analysis in a peer" % (lang.name, len(sample), bad))


def commands(lang, varno, floor, list_file, program, answers=None):
    """(command, cwd, output file to remove first) of one timed run; the
    floor reads the table `answers` (a word list's name)."""
    hfsto, foma_file = lang.peer_files
    if program == "hfst-optimized-lookup":
        return peers.hfst_command(hfsto), None, None
    if program == "flookup":
        return peers.foma_command(foma_file), None, None
    out = os.path.join(lang.work, "timed_%s.db" % program)
    if program == "varno":
        return [varno, "-x", lang.control, "-i", list_file, "-o", out] + lang.one_thread, lang.folder, out
    return [floor, lang.textin, os.path.join(lang.work, "answers_%s.tsv" % answers), list_file, out], \
        lang.folder, out


def timed(cmd, cwd, out, stdin_file, cpus):
    """The wall-clock time of one run on the CPUs `cpus` (a taskset list)."""
    if out and os.path.exists(out):
        os.remove(out)
    with open(stdin_file, "rb") as stdin:
        began = time.perf_counter()
        r = subprocess.run(["taskset", "-c", str(cpus)] + cmd, cwd=cwd, stdin=stdin,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - began
    if r.returncode != 0:
        raise SystemExit("%s failed with status %d" % (" ".join(cmd), r.returncode))
    return wall


def measure(lang, varno, floor, rounds, core, log):
    """{(list, program): [wall times]} over interleaved rounds. The list
    "one" holds one word; the floor's start-up on it is timed with the
    table of each list (the keys "one@running" and "one@distinct")."""
    times = {}
    jobs = []
    for list_name in ("one", "running", "distinct", "one@running", "one@distinct"):
        for program in PROGRAMS:
            if list_name.startswith("one") and (list_name == "one") == (program == "floor"):
                continue
            jobs.append((list_name, program))
    for r in range(rounds):
        turn = r % len(PROGRAMS)
        order = [j for j in jobs if True]
        order.sort(key=lambda j: (PROGRAMS.index(j[1]) - turn) % len(PROGRAMS))
        for list_name, program in order:
            program_file, peer_file, _ = lang.lists[list_name.split("@")[0]]
            cmd, cwd, out = commands(lang, varno, floor, program_file, program, list_name.split("@")[-1])
            # The peers read the words on standard input, the program and the floor their file.
            stdin_file = peer_file if program in ("hfst-optimized-lookup", "flookup") else os.devnull
            times.setdefault((list_name, program), []).append(timed(cmd, cwd, out, stdin_file, core))
        log("%s: round %d of %d done" % (lang.name, r + 1, rounds))
    return times


def takes_threads(lang, varno):
    """True when the program has the -j option (a run with -j 1 succeeds)."""
    out = os.path.join(lang.work, "threads.db")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([varno, "-x", lang.control, "-i", lang.lists["one"][0], "-o", out, "-j", "1"],
                       cwd=lang.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return r.returncode == 0


def thread_curve(lang, varno, rounds, cpus, log):
    """Rows of the program's words per second with 1, 2, 4 and 8 threads
    (-j N, on the first N of `cpus`) and by default (on all of `cpus`), net
    of start-up."""
    counts = [n for n in (1, 2, 4, 8) if n <= len(cpus)] + [None]
    out = os.path.join(lang.work, "threads.db")
    times = {}
    for r in range(rounds):
        for n in counts[r % len(counts):] + counts[:r % len(counts)]:
            allowed = ",".join(str(c) for c in (cpus[:n] if n else cpus))
            jobs = ["-j", str(n)] if n else []
            for list_name in ("one", "running", "distinct"):
                cmd = [varno, "-x", lang.control, "-i", lang.lists[list_name][0], "-o", out] + jobs
                times.setdefault((list_name, n), []).append(timed(cmd, lang.folder, out, os.devnull, allowed))
        log("%s: thread round %d of %d done" % (lang.name, r + 1, rounds))
    rows = []
    for list_name in ("running", "distinct"):
        count = lang.lists[list_name][2]
        rate = {}
        for n in counts:
            net = statistics.median(times[(list_name, n)]) - statistics.median(times[("one", n)])
            rate[n] = count / net if net > 0 else float("inf")
        rows.append("| %s, %s | %s |" % (lang.name, list_name, " | ".join(
            "%s (%.2f)" % (fmt(rate[n]), rate[n] / rate[1]) for n in counts)))
    header = ("| language, word list | " + " | ".join("-j %d" % n if n else "default (%d CPUs)" % len(cpus)
                                                      for n in counts) + " |")
    return [header, "|---|" + "---|" * len(counts)] + rows


def table(lang, times, rounds):
    rows = []
    starts = {}
    for list_name in ("running", "distinct"):
        start = {p: statistics.median(times[("one" if p != "floor" else "one@" + list_name, p)])
                 for p in PROGRAMS}
        starts[list_name] = start
        count = lang.lists[list_name][2]
        rate = {}
        whole = {}
        for p in PROGRAMS:
            whole[p] = statistics.median(times[(list_name, p)])
            net = whole[p] - start[p]
            rate[p] = count / net if net > 0 else float("inf")
        fastest = max(rate["hfst-optimized-lookup"], rate["flookup"])
        rows.append("| %s, %s (%s words) | %s | %s | %s | %.2f | %s | %.2f | %.2f |" % (
            lang.name, list_name, "{:,}".format(count), fmt(rate["hfst-optimized-lookup"]), fmt(rate["flookup"]),
            fmt(rate["varno"]), rate["varno"] / fastest, fmt(rate["floor"]), rate["floor"] / rate["varno"],
            whole["varno"] / whole["floor"]))
    s = starts["running"]
    line = ", ".join("%s %.3f s" % (p, s[p]) for p in PROGRAMS if p != "floor")
    return rows, ("Start-up on %s (a list of one word): %s; the floor %.3f s with the table of the running"
                  " text, %.3f s with that of the distinct words." % (
                      lang.name, line, s["floor"], starts["distinct"]["floor"]))


def cpu_list(text):
    """The CPUs of a list such as 0,2,4-7, in order, each once."""
    cpus = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        for c in range(int(first), int(last or first) + 1):
            if c not in cpus:
                cpus.append(c)
    return cpus


def fmt(rate):
    return "{:,.0f}".format(rate) if rate != float("inf") else "-"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def git(*args):
    return subprocess.run(["git", "-C", ROOT] + list(args), capture_output=True, text=True).stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--core", type=int, default=None, help="default: the last CPU this process may use")
    parser.add_argument("--cpus", default=None,
                        help="the curve's CPUs, as 0,1,2 or 0-9 (default: those this process may use but --core)")
    parser.add_argument("--languages", default="generated,huge,kazakh")
    parser.add_argument("--results", default=os.path.join(HERE, "RESULTS.md"))
    parser.add_argument("--no-record", action="store_true", help="print the figures only")
    args = parser.parse_args()
    missing = peers.missing_tools() + [t for t in ("taskset",) if not shutil.which(t)]
    if missing:
        print("peer benchmark: %s (%s missing)" % (peers.INSTALL, ", ".join(missing)))
        return 0
    build = os.path.abspath(args.build)
    varno = os.path.join(build, "varno")
    floor = os.path.join(build, "bench", "varno_floor")
    for program in (varno, floor):
        if not os.path.exists(program):
            print("build it first (make bench): %s is missing" % program, file=sys.stderr)
            return 2
    core = args.core if args.core is not None else max(os.sched_getaffinity(0))
    if args.cpus:
        curve_cpus = cpu_list(args.cpus)
    else:
        curve_cpus = sorted(c for c in os.sched_getaffinity(0) if c != core) or [core]

    def log(line):
        print(line, flush=True)

    langs = []
    for name in args.languages.split(","):
        work = os.path.join(build, "bench-peers", name)
        os.makedirs(work, exist_ok=True)
        if name == "generated":
            folder = os.path.join(build, "bench-whole")
            if not os.path.exists(os.path.join(folder, "text_b.txt")):
                subprocess.run([sys.executable, GENERATE, folder], check=True)
            langs.append(Language(name, folder, "bench.ctl", "bench.tin", work))
        elif name == "huge":
            folder = os.path.join(build, "bench-huge")
            if not os.path.exists(os.path.join(folder, "text_b.txt")):
                if not os.path.exists(HUGE_WORDS):
                    log("huge: skipped: install its word list with  apt-get install wamerican-huge")
                    continue
                log("huge: generating the 300,000-root language into %s (about ten minutes)" % folder)
                subprocess.run([sys.executable, GENERATE, folder, "--word-list", HUGE_WORDS,
                                "--roots", str(HUGE_ROOTS)], check=True)
            langs.append(Language(name, folder, "bench.ctl", "bench.tin", work))
        elif name == "kazakh":
            if not os.path.exists(os.path.join(KAZAKH, "kaz.ctl")):
                log("kazakh: skipped: %s is missing" % KAZAKH)
                continue
            langs.append(Language(name, KAZAKH, "kaz.ctl", "kaz.tin", work))
        else:
            print("unknown language %s" % name, file=sys.stderr)
            return 2

    load_before = load_average()
    checks, rows, starts, curves = [], [], [], []
    for lang in langs:
        records = (prepare_kazakh if lang.name == "kazakh" else prepare_generated)(lang, varno, log)
        for list_name, list_records in records.items():
            write_answers(os.path.join(lang.work, "answers_%s.tsv" % list_name), list_records)
        checks += check(lang, varno, log)
        if lang.name != "kazakh":
            checks.append("- " + decompositions_check(lang, varno, log))
        # The floor must write what the program writes.
        for list_name in ("running", "distinct"):
            program_file = lang.lists[list_name][0]
            cmd, cwd, out = commands(lang, varno, floor, program_file, "floor", list_name)
            timed(cmd, cwd, out, os.devnull, core)
            same = open(out, "rb").read() == open(os.path.join(lang.work, "check_%s.db" % list_name), "rb").read()
            line = "%s, %s: the floor's database is %s the program's" % (
                lang.name, list_name, "byte for byte" if same else "NOT")
            log(line)
            checks.append("- " + line)
        with open(lang.lists["distinct"][0], "rb") as f:
            first = f.read().split(b"\n")[0]
        lang.lists["one"] = write_list(lang.work, "one", [first], lang.to_peer)
        threads = takes_threads(lang, varno)
        lang.one_thread = ["-j", "1"] if threads else []
        times = measure(lang, varno, floor, args.rounds, core, log)
        lang_rows, lang_start = table(lang, times, args.rounds)
        rows += lang_rows
        starts.append(lang_start)
        if threads:
            curves.append(thread_curve(lang, varno, args.rounds, curve_cpus, log))

    cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    report = ["", "## %s, commit %s" % (datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
                                         git("rev-parse", "--short", "HEAD")), "",
              "`nproc` %s; load average %s before, %s after; every command on CPU %d (taskset), %d interleaved"
              " rounds, medians of wall-clock time." % (cores, load_before, load_average(), core, args.rounds), "",
              "Words per second net of start-up; then the program's time over the floor's, net of start-up, and"
              " the program's whole run over the floor's whole run (wall-clock, start-up included).", "",
              "| language, word list | hfst-optimized-lookup | flookup | varno | varno / fastest peer | floor |"
              " varno time / floor time, net | the same, whole run |",
              "|---|---|---|---|---|---|---|---|"] + rows + [""] + starts
    if curves:
        report += ["", "The program with several threads (words per second net of start-up, and the ratio to"
                   " one thread; -j N on the first N of CPUs %s, the default on all of them):"
                   % ",".join(str(c) for c in curve_cpus), ""]
        for curve in curves:
            report += curve + [""]
    else:
        report += ["", "The program has no -j option yet: no curve of threads."]
    report += ["", "Checks:", ""] + checks
    text = "\n".join(report) + "\n"
    sys.stdout.write(text)
    if not args.no_record:
        new = not os.path.exists(args.results)
        with open(args.results, "a") as f:
            if new:
                f.write(RESULTS_HEADER)
            f.write(text)
        print("appended to %s" % args.results)
    return 0


RESULTS_HEADER = """# Peer benchmark: figures

Each section below is one run of `python3 bench/peers/run.py` (or `make
bench`), newest last: the program beside hfst-optimized-lookup and flookup
on the same word lists, one core each, and beside the floor program
(bench/floor.cpp), which reads and writes what the program does without
recognizing anything. How the peers' transducers are made is described at
the top of run.py and convert.py.
"""


if __name__ == "__main__":
    sys.exit(main())
