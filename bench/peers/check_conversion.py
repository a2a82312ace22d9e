#!/usr/bin/env python3
"""Checks that the peers, given the converted language, analyse words as
this program does, decompositions included.

    python3 bench/peers/check_conversion.py [--build build | --program PATH] [CTLFILE]
        [--words FILE] [--missing-status N]

CTLFILE defaults to examples/tiru.ctl. The language (its rules and lexicon,
without the control file's changes, which the transducer does not hold) is
converted with convert.py (its output marking the lexical letters, so that
it gives each analysis with its decomposition), built for
hfst-optimized-lookup and flookup, and every word of the list is analysed by
all three; the sets of (decomposition, analysis) pairs (the program's \\d
and \\a fields) must be equal word by word. Without --words the list
is every surface form the transducer accepts (hfst-fst2strings; a small
language only) with each form also cut short, lengthened and with two letters
swapped, so that failing words are checked too. Exit status 0 when all agree,
1 when some word differs; when foma or hfst is missing, one line saying so
and the status given with --missing-status (default 0; the test suite gives
77, its status for a skipped test).
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import convert  # noqa: E402
import peers  # noqa: E402


def neighbours(forms):
    words = set(forms)
    for w in forms:
        words.add(w[:-1])
        words.add(w + w[-1:])
        if len(w) > 2:
            words.add(w[:1] + w[2:3] + w[1:2] + w[3:])
    return sorted(w for w in words if w)


def check_language(varno, control, work, words=None, log=print):
    """Converts, builds and compares; returns the number of words on which
    a peer and the program differ (0 when they agree on all)."""
    folder = os.path.dirname(os.path.abspath(control))
    rules_name, lexicon_name = convert.read_control(control)
    plain = os.path.join(work, "plain.ctl")
    with open(plain, "wb") as f:
        f.write(("\\rules %s\n\\lexicon %s\n" % (os.path.join(folder, rules_name),
                                                os.path.join(folder, lexicon_name))).encode("latin-1"))
    att = os.path.join(work, "analyser.att")
    states, arcs = convert.convert(control, att, tagged=True)
    hfsto, foma_file = peers.build_from_att(att, work)
    if words is None:
        strings = peers.run(["hfst-fst2strings", "-i", os.path.join(work, "analyser.hfst")]).stdout
        forms = sorted({line.split(b":")[0] for line in strings.split(b"\n") if line})
        words = neighbours([peers.utf8_to_latin1(f) for f in forms])
    program_words = os.path.join(work, "words.txt")
    with open(program_words, "wb") as f:
        f.write(b"".join(w + b"\n" for w in words))
    peer_words = os.path.join(work, "words-utf8.txt")
    with open(peer_words, "wb") as f:
        f.write(b"".join(peers.latin1_to_utf8(w) + b"\n" for w in words))
    records = peers.run_program(varno, folder, plain, program_words, os.path.join(work, "check.db"))
    if len(records) != len(words):
        log("the program wrote %d records for %d words" % (len(records), len(words)))
        return len(words)
    mine = {w: set(zip(r["d"], r["a"])) for w, r in zip(words, records)}
    bad_total = 0
    for name, command in (("hfst-optimized-lookup", peers.hfst_command(hfsto)),
                          ("flookup", peers.foma_command(foma_file))):
        found = peers.lookup(command, peer_words, os.path.join(work, name + ".out"))
        theirs = {}
        for w, analyses in found.items():
            pairs = set()
            for a in analyses:
                d, g = convert.split_tagged(a.decode("utf-8"))
                pairs.add((d.encode("latin-1"), g.encode("latin-1")))
            theirs[peers.utf8_to_latin1(w)] = pairs
        bad, lines = peers.compare(words, mine, theirs)
        analysed = sum(1 for w in words if mine[w])
        log("%s: %d words (%d analysed by the program), %d with other analyses (transducer of %d states,"
            " %d arcs before minimising)" % (name, len(words), analysed, bad, states, arcs))
        for line in lines:
            log(line)
        bad_total += bad
    return bad_total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("control", nargs="?", default=os.path.join(ROOT, "examples", "tiru.ctl"))
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--program", help="the program (default: BUILD/varno)")
    parser.add_argument("--words", help="a file of words, one a line")
    parser.add_argument("--missing-status", type=int, default=0)
    args = parser.parse_args()
    missing = peers.missing_tools()
    if missing:
        print("check_conversion: %s (%s missing)" % (peers.INSTALL, ", ".join(missing)))
        return args.missing_status
    varno = os.path.abspath(args.program or os.path.join(args.build, "varno"))
    if not os.path.exists(varno):
        print("build the program first (make): %s is missing" % varno, file=sys.stderr)
        return 2
    words = None
    if args.words:
        with open(args.words, "rb") as f:
            words = sorted({w for w in f.read().split(b"\n") if w})
    with tempfile.TemporaryDirectory(prefix="varno-peers-") as work:
        bad = check_language(varno, args.control, work, words)
    print("check_conversion: %s" % ("the peers and the program agree" if bad == 0 else
                                    "%d differences" % bad))
    return 0 if bad == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
