#!/usr/bin/env python3
"""Generates the language and the running texts of the whole-program benchmark.

The language is English-like: roots taken from the word list of Debian's
wamerican package (/usr/share/dict/american-english), sections for nouns,
verbs, adjectives and function words, suffix classes, three prefixes, and
eight two-level rules (e-deletion, y to i, epenthesis, consonant doubling,
ie to y, k-insertion and two assimilations of the prefix in-), preceded by a
rule that lists the feasible pairs.

Surface forms are computed from the rule tables themselves (a small
two-level generator below), so the texts hold exactly the words the rules
allow; a table of hand-written cases checks that the tables do what their
names say.

    python3 bench/whole_program/generate.py [OUT] [--tokens N]
        [--word-list /usr/share/dict/american-english-huge --roots 300000]

The last two options make the larger language: that many roots from another
word list (its base forms first, then its other words, then made-up words
when it runs short).

Output (into the folder given, default build/bench-whole):
  bench.ctl, bench.rul, bench.lex, bench.tin   the language and its control files
  text_a.txt     1,000,000 words, Zipf-distributed, with punctuation, capitals,
                 line breaks, format markers and bar codes
  text_b.txt     1,000,000 words, every one distinct
  text_a_10k.txt 10,000 words made like text_a.txt
  tiny.txt       a few words, for the start-up time
  expected.tsv   every word the language analyses: surface form, aligned
                 lexical and surface strings (NULL symbol 0), gloss
  rejected.tsv   aligned strings that spell a form without its rules applied;
                 the rules must reject every one
  summary.txt    counts (roots, forms, tokens, expected share analysed)

Everything is drawn from random.Random with a fixed seed: the same word list
gives byte-identical files.
"""
import argparse
import bisect
import os
import random
import sys

WORD_LIST = "/usr/share/dict/american-english"
SEED = 9
TOKENS = 1_000_000
ROOTS_PER_LETTER = 2500
SMALL_TOKENS = 10_000
KNOWN_SHARE_A = 0.70  # share of text (a) tokens drawn from the analysable words

LETTERS = "abcdefghijklmnopqrstuvwxyz"
NULL, ANY, BOUNDARY = "0", "@", "#"
DOUBLING = "bdgmnpt"

SUBSETS = [
    ("V", "aeiou"),
    ("C", "bcdfghjklmnpqrstvwxz"),  # consonants, y excepted
    ("Cn", "cfhjklqrsvwxyz"),       # consonants that never double
    ("B", "bmp"),
    ("X", "xz"),
    ("E", "ei"),
]

FEASIBLE = ([(c, c) for c in LETTERS] +
            [("+", "0"), ("-", "0"), ("e", "0"), ("y", "i"), ("+", "e"), ("i", "y"),
             ("0", "k"), ("n", "m"), ("n", "l"), ("n", "r")] +
            [("+", d) for d in DOUBLING] + [("#", "#")])


def gemination_rule():
    """+ is spelt as a copy of the root's last consonant, in a root of one
    vowel and one final b d g m n p t, before a vowel: stop+ed, big+er."""
    cols = ([("#", "#"), ("-", "@")] + [("+", d) for d in DOUBLING] + [("+", "@")] +
            [(d, "@") for d in DOUBLING] + [("V", "@"), ("Cn", "@"), ("@", "@")])
    HASH, DASH, PLUS_D, PLUS, D, VOW, CN, REST = 0, 1, 2, 9, 10, 17, 18, 19

    def row(final, plus_d, plus, d, vow, cn, rest, hash_=1, dash=1):
        r = [0] * len(cols)
        r[HASH], r[DASH], r[PLUS], r[VOW], r[CN], r[REST] = hash_, dash, plus, vow, cn, rest
        for k in range(7):
            r[PLUS_D + k] = plus_d[k]
            r[D + k] = d[k]
        return (final, r)

    zeros, start = [0] * 7, 1
    rows = [
        row(True, zeros, start, [2] * 7, 3, 2, 13),              # 1 start of a morpheme
        row(True, zeros, start, [2] * 7, 3, 2, 13),              # 2 in its first consonants
        row(True, zeros, start, [4 + k for k in range(7)], 13, 13, 13),  # 3 one vowel
    ]
    for k in range(7):                                          # 4-10 vowel, then D_k
        plus_d = [0] * 7
        plus_d[k] = 11
        rows.append(row(True, plus_d, 12, [13] * 7, 13, 13, 13))
    rows.append(row(False, zeros, 0, zeros, 13, 0, 0, 0, 0))    # 11 copy made: a vowel must follow
    rows.append(row(True, zeros, start, [2] * 7, 0, 2, 13))     # 12 no copy: no vowel may follow
    rows.append(row(True, zeros, start, [13] * 7, 13, 13, 13))  # 13 elsewhere
    return ("consonant doubling", cols, rows)


F, N = True, False
RULES = [
    ("feasible pairs", FEASIBLE, [(F, [1] * len(FEASIBLE))]),
    ("e deletion before a vowel suffix",
     [("e", "0"), ("e", "@"), ("+", "0"), ("V", "@"), ("@", "@")],
     [(F, [4, 2, 1, 1, 1]), (F, [4, 2, 3, 1, 1]), (F, [0, 0, 1, 0, 1]),
      (N, [0, 0, 5, 0, 0]), (N, [0, 2, 0, 1, 0])]),
    ("y to i after a consonant, before a suffix but i",
     [("y", "i"), ("y", "@"), ("C", "@"), ("+", "@"), ("i", "@"), ("@", "@")],
     [(F, [0, 1, 2, 1, 1, 1]), (F, [5, 3, 2, 1, 1, 1]), (F, [0, 1, 2, 4, 1, 1]),
      (F, [0, 0, 0, 0, 1, 0]), (N, [0, 0, 0, 6, 0, 0]), (N, [0, 1, 2, 0, 0, 1])]),
    ("epenthesis of e after a sibilant before s",
     [("+", "e"), ("+", "@"), ("s", "s"), ("X", "@"), ("c", "@"), ("h", "@"), ("y", "i"), ("@", "@")],
     [(F, [0, 1, 2, 2, 3, 1, 2, 1]), (F, [5, 4, 2, 2, 3, 2, 2, 1]), (F, [0, 1, 2, 2, 3, 2, 2, 1]),
      (F, [0, 1, 0, 2, 3, 1, 2, 1]), (N, [0, 0, 2, 0, 0, 0, 0, 0])]),
    gemination_rule(),
    ("ie to y before i",
     [("i", "y"), ("i", "i"), ("e", "0"), ("+", "0"), ("@", "@")],
     [(F, [2, 5, 1, 1, 1]), (N, [0, 0, 3, 0, 0]), (N, [0, 0, 0, 4, 0]), (N, [0, 5, 0, 0, 0]),
      (F, [2, 5, 6, 1, 1]), (F, [2, 5, 1, 7, 1]), (F, [2, 0, 1, 1, 1])]),
    ("k inserted after a final vowel and c before e or i",
     [("0", "k"), ("V", "@"), ("c", "c"), ("+", "0"), ("E", "@"), ("@", "@")],
     [(F, [0, 2, 1, 1, 2, 1]), (F, [0, 2, 3, 1, 2, 1]), (F, [5, 2, 1, 4, 2, 1]),
      (F, [0, 2, 1, 1, 0, 1]), (N, [0, 0, 0, 6, 0, 0]), (N, [0, 0, 0, 0, 2, 0])]),
    ("in- becomes im- before b m p",
     [("#", "#"), ("i", "i"), ("n", "m"), ("n", "n"), ("-", "0"), ("B", "@"), ("@", "@")],
     [(F, [1, 2, 0, 7, 7, 7, 7]), (F, [1, 7, 5, 3, 7, 7, 7]), (F, [1, 7, 0, 7, 4, 7, 7]),
      (F, [1, 7, 0, 7, 7, 0, 7]), (N, [0, 0, 0, 0, 6, 0, 0]), (N, [0, 0, 0, 0, 0, 7, 0]),
      (F, [1, 7, 0, 7, 7, 7, 7])]),
    ("in- becomes il- before l and ir- before r",
     [("#", "#"), ("i", "i"), ("n", "l"), ("n", "r"), ("n", "n"), ("-", "0"), ("l", "l"), ("r", "r"),
      ("@", "@")],
     [(F, [1, 2, 0, 0, 9, 9, 9, 9, 9]), (F, [1, 9, 5, 7, 3, 9, 9, 9, 9]),
      (F, [1, 9, 0, 0, 9, 4, 9, 9, 9]), (F, [1, 9, 0, 0, 9, 9, 0, 0, 9]),
      (N, [0, 0, 0, 0, 0, 6, 0, 0, 0]), (N, [0, 0, 0, 0, 0, 0, 9, 0, 0]),
      (N, [0, 0, 0, 0, 0, 8, 0, 0, 0]), (N, [0, 0, 0, 0, 0, 0, 0, 9, 0]),
      (F, [1, 9, 0, 0, 9, 9, 9, 9, 9])]),
]

# Lexical form -> the one surface form the rules must allow.
RULE_CASES = [
    ("bake+ing", "baking"), ("bake+ed", "baked"), ("bake+s", "bakes"), ("bake+ly", "bakely"),
    ("carry+ed", "carried"), ("carry+s", "carries"), ("carry+ing", "carrying"),
    ("play+ed", "played"), ("happy+ness", "happiness"), ("happy+ly", "happily"),
    ("box+s", "boxes"), ("church+s", "churches"), ("wish+s", "wishes"), ("cat+s", "cats"),
    ("kindness+s", "kindnesses"), ("stop+ed", "stopped"), ("big+er", "bigger"),
    ("run+ing", "running"), ("visit+ed", "visited"), ("aim+ed", "aimed"), ("add+ed", "added"),
    ("stop+s", "stops"), ("re-stop+ed", "restopped"), ("run+er+s", "runners"),
    ("die+ing", "dying"), ("die+ed", "died"), ("die+s", "dies"), ("panic+ed", "panicked"),
    ("panic+ing", "panicking"), ("panic+s", "panics"), ("in-possible", "impossible"),
    ("in-balance", "imbalance"), ("in-legal", "illegal"), ("in-regular", "irregular"),
    ("in-active", "inactive"), ("un-real", "unreal"), ("un-happy+ness", "unhappiness"),
    ("in-fit+est", "infittest"), ("re-enter+ed", "reentered"), ("try+ed", "tried"),
    ("penny+less", "penniless"), ("beauty+ful+ly", "beautifully"), ("move+able", "movable"),
    ("rely+able", "reliable"), ("stop+able", "stoppable"), ("hope+less+ness+s", "hopelessnesses"),
]

FUNCTION_WORDS = """the of and to a in is that it was for on as with he be his by at
i this had not are but from or have an they which one you were her all she there would
their we him been has when who will more no if out so said what up its about into than
them can only other new some could time these two may then do first any my now such like
our over man me even most made after also did many before must through back years where
much your way well down should because each just those people how too little state good
very make world still own see men work long here get both between life being under never
day same another know while last might us great old year off come since against go came
right used take three""".split()

# Suffix sections: (form, continuation, gloss). The continuations form no
# cycle, so every path through them is finite and can be listed.
SUFFIXES = {
    "NSUF": [("0", "#", ""), ("+s", "#", "+PL"), ("+less", "DSfx", "+LESS"), ("+ful", "DSfx", "+FUL")],
    "PLSUF": [("0", "#", ""), ("+s", "#", "+PL")],
    "DSUF": [("0", "#", ""), ("+ly", "#", "+ADV"), ("+ness", "PlSfx", "+NMLZ")],
    "VSUF": [("0", "#", ""), ("+s", "#", "+3SG"), ("+ed", "#", "+PAST"), ("+ing", "#", "+PROG"),
             ("+er", "PlSfx", "+AGT"), ("+able", "NessSfx", "+ABLE")],
    "NESSUF": [("0", "#", ""), ("+ness", "PlSfx", "+NMLZ")],
    "ASUF": [("0", "#", ""), ("+er", "#", "+CMP"), ("+est", "#", "+SUP"), ("+ly", "#", "+ADV"),
             ("+ness", "PlSfx", "+NMLZ")],
}
ALTERNATIONS = [("Root", "NOUN VERB ADJ FUNC"), ("VRoot", "VERB"), ("ARoot", "ADJ"),
                ("NSfx", "NSUF"), ("PlSfx", "PLSUF"), ("DSfx", "DSUF"), ("VSfx", "VSUF"),
                ("NessSfx", "NESSUF"), ("ASfx", "ASUF")]
ROOT_SECTIONS = [("NOUN", "NSfx"), ("VERB", "VSfx"), ("ADJ", "ASfx")]
PREFIXES = [("un-", "ARoot", "NEG-"), ("in-", "ARoot", "NOT-"), ("re-", "VRoot", "AGAIN-")]


# ---------------------------------------------------------------- two-level rules

class RuleMachine:
    """The rule tables with their columns expanded into feasible pairs, the
    way the rules loader expands them: a column stands for the feasible pairs
    its headers match, and a pair held by a column with fewer pairs is taken
    from the wider one. Pair lookup finds the leftmost column."""

    def __init__(self):
        subsets = dict(SUBSETS)

        def matches(header, symbol):
            if header == ANY:
                return True
            if header in subsets:
                return symbol in subsets[header]
            return header == symbol

        self.rules = []
        for name, cols, rows in RULES:
            held = [{p for p in FEASIBLE if matches(lx, p[0]) and matches(sf, p[1])} for lx, sf in cols]
            kept = [{p for p in h if not any(len(o) < len(h) and p in o for o in held)} for h in held]
            column_of = {}
            for p in FEASIBLE:
                owners = [i for i, k in enumerate(kept) if p in k]
                if len(owners) != 1:
                    raise SystemExit("rule %r: pair %s:%s held by columns %s" % (name, p[0], p[1], owners))
                column_of[p] = owners[0]
            for final, row in rows:
                if len(row) != len(cols) or any(not 0 <= s <= len(rows) for s in row):
                    raise SystemExit("rule %r: bad row %s" % (name, row))
            self.rules.append((column_of, [row for _, row in rows], [final for final, _ in rows]))

    def step(self, states, pair):
        out = []
        for (column_of, rows, _), s in zip(self.rules, states):
            s = rows[s - 1][column_of[pair]]
            if s == 0:
                return None
            out.append(s)
        return tuple(out)

    def final(self, states):
        return all(finals[s - 1] for (_, _, finals), s in zip(self.rules, states))

    def generate(self, lexical):
        """Every (aligned lexical, aligned surface) that the rules allow for
        `lexical` (a string without NULL symbols)."""
        by_lexical = {}
        for p in FEASIBLE:
            by_lexical.setdefault(p[0], []).append(p)
        inserted = by_lexical.get(NULL, [])
        start = self.step(tuple([1] * len(self.rules)), (BOUNDARY, BOUNDARY))
        found = []

        def walk(i, states, lex, surf, after_insert):
            if i == len(lexical):
                end = self.step(states, (BOUNDARY, BOUNDARY))
                if end is not None and self.final(end):
                    found.append(("".join(lex), "".join(surf)))
            else:
                for p in by_lexical.get(lexical[i], []):
                    nxt = self.step(states, p)
                    if nxt is not None:
                        lex.append(p[0]); surf.append(p[1])
                        walk(i + 1, nxt, lex, surf, False)
                        lex.pop(); surf.pop()
            if not after_insert:
                for p in inserted:
                    nxt = self.step(states, p)
                    if nxt is not None:
                        lex.append(p[0]); surf.append(p[1])
                        walk(i, nxt, lex, surf, True)
                        lex.pop(); surf.pop()

        walk(0, start, [], [], False)
        return found


def rules_file_text():
    out = ["; Rules of the whole-program benchmark language (generated).",
           "ALPHABET", "   " + " ".join(LETTERS) + " + -",
           "NULL " + NULL, "ANY " + ANY, "BOUNDARY " + BOUNDARY]
    for name, members in SUBSETS:
        out.append("SUBSET %s %s" % (name, " ".join(members)))
    for name, cols, rows in RULES:
        out.append("")
        out.append("RULE |%s| %d %d" % (name, len(rows), len(cols)))
        width = max(max(len(lx), len(sf)) for lx, sf in cols) + 1
        pad = lambda t: t.rjust(width)
        out.append("      " + "".join(pad(lx) for lx, _ in cols))
        out.append("      " + "".join(pad(sf) for _, sf in cols))
        for i, (final, row) in enumerate(rows, 1):
            out.append(("%4d%s " % (i, ":" if final else ".")) + "".join(pad(str(s)) for s in row))
    out += ["", "END", ""]
    return "\n".join(out)


# ---------------------------------------------------------------- the lexicon

def strip_inflection(word, words):
    """True when `word` looks like an inflected or derived form of another
    word of the list (so that it is left out of the roots)."""
    cands = []
    for suffix in ("s", "es", "ed", "ing", "er", "est", "ly", "ness"):
        if word.endswith(suffix) and len(word) > len(suffix) + 2:
            stem = word[:-len(suffix)]
            cands += [stem, stem + "e"]
            if stem.endswith("i"):
                cands.append(stem[:-1] + "y")
            if len(stem) > 2 and stem[-1] == stem[-2]:
                cands.append(stem[:-1])
    return any(c in words for c in cands)


def choose_roots(rng, word_list=WORD_LIST, total=None):
    """Roots, ROOTS_PER_LETTER of each initial letter, or `total` roots in
    all: the list's base forms, then its other lower-case words, then letter
    strings made like its words when the list runs short."""
    with open(word_list, encoding="utf-8") as f:
        entries = [w.strip() for w in f]
    lower = [w for w in entries if w.isascii() and w.isalpha() and w.islower()]
    lower_set = set(lower)
    names = sorted({w for w in entries if w.isascii() and w.isalpha() and w[0].isupper()
                    and w.lower() not in lower_set and len(w) > 2})
    functions = [w for w in dict.fromkeys(FUNCTION_WORDS)]
    function_set = set(functions)
    candidates = sorted(w for w in lower_set
                        if 3 <= len(w) <= 14 and w not in function_set
                        and not strip_inflection(w, lower_set))
    by_letter = {}
    for w in candidates:
        by_letter.setdefault(w[0], []).append(w)
    roots = []
    if total is None:
        for letter in LETTERS:
            pool = by_letter.get(letter, [])
            roots += sorted(rng.sample(pool, min(len(pool), ROOTS_PER_LETTER)))
    else:
        roots = rng.sample(candidates, min(len(candidates), total))
        if len(roots) < total:
            taken = set(roots)
            others = sorted(w for w in lower_set if 3 <= len(w) <= 14 and w not in function_set
                            and w not in taken)
            roots += rng.sample(others, min(len(others), total - len(roots)))
        taken = set(roots) | lower_set
        chain, starts = letter_chain(sorted(lower_set))
        while len(roots) < total:
            w = pseudo_word(rng, chain, starts)
            if w not in taken:
                taken.add(w)
                roots.append(w)
        roots.sort()
    root_set = set(roots)
    classes = {"NOUN": [], "VERB": [], "ADJ": []}
    for w in roots:
        x = rng.random()
        main = "NOUN" if x < 0.55 else "VERB" if x < 0.80 else "ADJ"
        classes[main].append(w)
        if main == "NOUN" and rng.random() < 0.08:
            classes["VERB"].append(w)
        if main == "ADJ" and rng.random() < 0.05:
            classes["NOUN"].append(w)
    non_roots = sorted(lower_set - root_set - function_set)
    return functions, classes, non_roots, names


def lexicon_file_text(functions, classes):
    out = ["; Lexicon of the whole-program benchmark language (generated)."]
    out += ["ALTERNATION %s %s" % a for a in ALTERNATIONS]
    out += ["", "LEXICON INITIAL", "0 Root //"]
    out += ["%s %s /%s/" % p for p in PREFIXES]
    for section, entries in SUFFIXES.items():
        out += ["", "LEXICON " + section] + ["%s %s /%s/" % e for e in entries]
    out += ["", "LEXICON FUNC"] + ["%s # /%s/" % (w, w) for w in functions]
    for section, cont in ROOT_SECTIONS:
        out += ["", "LEXICON " + section] + ["%s %s /%s/" % (w, cont, w) for w in classes[section]]
    out += ["", "END", ""]
    return "\n".join(out)


def endings(continuation):
    """Every path from an alternation to the word's end: (form, gloss, number
    of suffixes)."""
    sections = dict(ALTERNATIONS)[continuation].split()
    for section in sections:
        for form, cont, gloss in SUFFIXES[section]:
            form = "" if form == NULL else form
            n = 1 if form else 0
            if cont == BOUNDARY:
                yield form, gloss, n
            else:
                for f2, g2, n2 in endings(cont):
                    yield form + f2, gloss + g2, n + n2


def forms_of_root(section, cont, root):
    """The paths of one root: (lexical form, gloss, weight in running text).
    The bare root is the most frequent; each suffix and a prefix make a
    form rarer."""
    prefixes = [("", "", 1.0)] + [(p, g, 0.08) for p, alt, g in PREFIXES
                                  if section in dict(ALTERNATIONS)[alt].split()]
    for p, pg, pw in prefixes:
        for e, eg, n in endings(cont):
            yield p + root + e, pg + root + eg, pw * (0.25 ** n)


# ---------------------------------------------------------------- the texts

def pseudo_word(rng, chain, starts):
    """A letter string from an order-2 letter chain of the word list."""
    while True:
        w = rng.choice(starts)
        target = rng.randint(4, 11)
        while len(w) < target:
            nxt = chain.get(w[-2:])
            if not nxt:
                break
            w += rng.choice(nxt)
        if len(w) >= 4:
            return w


def letter_chain(words):
    chain, starts = {}, []
    for w in words:
        if len(w) >= 3:
            starts.append(w[:2])
            for i in range(len(w) - 2):
                chain.setdefault(w[i:i + 2], []).append(w[i + 2])
    return chain, starts


class TextWriter:
    """Lays words out as running text: sentences with capitals and
    punctuation, paragraphs led by \\p, headings \\s, chapters \\c, an
    excluded \\id field, bar codes, numbers and line breaks."""

    def __init__(self, rng, path):
        self.rng = rng
        self.f = open(path, "w", encoding="ascii", newline="\n")
        self.line = ""
        self.words = 0
        self.paragraphs = 0
        self.f.write("\\id BENCH generated running text, not analysed\n")

    def emit(self, piece, space=True):
        if self.line and space and len(self.line) + 1 + len(piece) > 74:
            self.f.write(self.line + "\n")
            self.line = piece
        elif self.line and space:
            self.line += " " + piece
        else:
            self.line += piece

    def flush_line(self):
        if self.line:
            self.f.write(self.line + "\n")
            self.line = ""

    def decorate(self, word):
        rng = self.rng
        x = rng.random()
        if x < 0.003:
            return word.upper()
        if x < 0.006:
            return "|b" + word + "|f"
        return word

    def paragraph(self, take, limit):
        rng = self.rng
        if self.paragraphs % 80 == 0:
            self.flush_line()
            self.f.write("\\c %d\n" % (self.paragraphs // 80 + 1))
        if self.paragraphs % 16 == 0:
            self.flush_line()
            heading = [take() for _ in range(min(rng.randint(2, 6), limit - self.words))]
            self.words += len(heading)
            if heading:
                self.f.write("\\s " + " ".join(w[0].upper() + w[1:] for w, _ in heading) + "\n")
        self.paragraphs += 1
        self.flush_line()
        self.line = "\\p"
        for _ in range(rng.randint(2, 8)):
            if self.words >= limit:
                break
            n = min(rng.randint(4, 24), limit - self.words)
            quoted = rng.random() < 0.05
            paren_at = rng.randrange(n) if rng.random() < 0.05 else -1
            for i in range(n):
                w, _ = take()
                if i == 0:
                    w = w[0].upper() + w[1:]
                w = self.decorate(w)
                if i == 0 and quoted:
                    w = '"' + w
                if i == paren_at:
                    w = "(" + w
                if i == paren_at + 2 and paren_at >= 0:
                    w += ")"
                if i == n - 1:
                    y = rng.random()
                    w += "?" if y < 0.06 else "!" if y < 0.08 else "."
                    if quoted:
                        w += '"'
                else:
                    y = rng.random()
                    if y < 0.07:
                        w += ","
                    elif y < 0.078:
                        w += ";"
                    elif y < 0.082:
                        w += ":"
                    elif y < 0.085:
                        w += " --"
                    elif y < 0.090:
                        w += " %d" % rng.randint(1, 1999)
                self.emit(w)
            self.words += n

    def close(self):
        self.flush_line()
        self.f.close()


def write_text(path, rng, take, limit):
    t = TextWriter(rng, path)
    while t.words < limit:
        t.paragraph(take, limit)
    t.close()
    return t.words


def zipf_sampler(items, exponent):
    cum, total = [], 0.0
    for r in range(1, len(items) + 1):
        total += 1.0 / r ** exponent
        cum.append(total)

    def take(r):
        return items[bisect.bisect_left(cum, r.random() * total)]
    return take


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out", nargs="?", default="build/bench-whole")
    parser.add_argument("--tokens", type=int, default=TOKENS)
    parser.add_argument("--word-list", default=WORD_LIST,
                        help="default %(default)s; /usr/share/dict/american-english-huge comes with"
                             " apt-get install wamerican-huge")
    parser.add_argument("--roots", type=int, default=None,
                        help="the number of roots (default: %d of each initial letter)" % ROOTS_PER_LETTER)
    args = parser.parse_args()
    if not os.path.exists(args.word_list):
        print("The word list %s is missing: install it with  apt-get install -y %s"
              % (args.word_list, "wamerican-huge" if "huge" in args.word_list else "wamerican"),
              file=sys.stderr)
        return 2
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(SEED)
    machine = RuleMachine()

    bad = []
    for lexical, surface in RULE_CASES:
        got = sorted({s.replace(NULL, "") for _, s in machine.generate(lexical)})
        if got != [surface]:
            bad.append("%s: expected %s, the rules allow %s" % (lexical, surface, got))
    if bad:
        print("The rule tables do not do what their names say:\n  " + "\n  ".join(bad), file=sys.stderr)
        return 1

    functions, classes, non_roots, names = choose_roots(rng, args.word_list, args.roots)
    with open(os.path.join(args.out, "bench.rul"), "w", newline="\n") as f:
        f.write(rules_file_text())
    with open(os.path.join(args.out, "bench.lex"), "w", newline="\n") as f:
        f.write(lexicon_file_text(functions, classes))
    with open(os.path.join(args.out, "bench.ctl"), "w", newline="\n") as f:
        f.write("\\rules bench.rul\n\\lexicon bench.lex\n\\textin bench.tin\n")
    with open(os.path.join(args.out, "bench.tin"), "w", newline="\n") as f:
        f.write("; Text input of the whole-program benchmark.\n"
                "\\excl \\id\n\\format \\\n\\barchar |\n\\barcodes bcdef\n\\ambig %\n")

    # Surface forms, from the rule tables; grouped by root for text (a).
    analyses = {}      # surface -> [(aligned lexical, aligned surface, gloss)]
    rejected = []
    by_root = []       # [(root, [(surface, weight)])]
    cache = {}
    paths = [(w, [(w, w, 1.0)]) for w in functions]
    for section, cont in ROOT_SECTIONS:
        paths += [(w, list(forms_of_root(section, cont, w))) for w in classes[section]]
    for root, forms in paths:
        weighted = []
        for lexical, gloss, weight in forms:
            found = cache.get(lexical)
            if found is None:
                found = machine.generate(lexical)
                cache[lexical] = found
            if len(found) != 1:
                print("%s has %d surface forms: %s" % (lexical, len(found), found), file=sys.stderr)
                return 1
            lex, surf = found[0]
            surface = surf.replace(NULL, "")
            analyses.setdefault(surface, []).append((lex, surf, gloss))
            weighted.append((surface, weight))
            plain = lexical.replace("+", "").replace("-", "")
            if surface != plain and len(rejected) < 20000 and rng.random() < 0.1:
                rejected.append((lexical, "".join("0" if c in "+-" else c for c in lexical)))
        by_root.append((root, weighted))
    known = sorted(analyses)
    known_set = set(known)
    with open(os.path.join(args.out, "expected.tsv"), "w", newline="\n") as f:
        for w in known:
            for lex, surf, gloss in analyses[w]:
                f.write("%s\t%s\t%s\t%s\n" % (w, lex, surf, gloss))
    with open(os.path.join(args.out, "rejected.tsv"), "w", newline="\n") as f:
        for lex, surf in rejected:
            f.write("%s\t%s\n" % (lex, surf))

    # Words that must fail: words of the list outside the language, names,
    # and letter strings that look like words.
    chain, starts = letter_chain(non_roots)
    unknown = [w for w in non_roots if w not in known_set]
    unknown += [n for n in names if n.lower() not in known_set]
    seen = known_set | set(w.lower() for w in unknown) | set(non_roots)
    pseudo = []
    while len(pseudo) < 60000:
        w = pseudo_word(rng, chain, starts)
        if w not in seen:
            seen.add(w)
            pseudo.append(w)
    failing_a = unknown + pseudo
    rng.shuffle(failing_a)

    # Text (a): a root drawn by Zipf over the roots (function words first,
    # shorter roots before longer ones), then one of its forms by weight;
    # mixed with Zipf over the failing words.
    function_roots = by_root[:len(functions)]
    content_roots = by_root[len(functions):]
    content_roots.sort(key=lambda rw: len(rw[0]) + 8 * rng.random())
    ranked = function_roots + content_roots
    form_cums = []
    for _, weighted in ranked:
        cum, total = [], 0.0
        for _, w in weighted:
            total += w
            cum.append(total)
        form_cums.append(cum)
    take_root = zipf_sampler(list(range(len(ranked))), 1.05)

    def take_known(r):
        i = take_root(r)
        cum = form_cums[i]
        k = bisect.bisect_left(cum, r.random() * cum[-1])
        return ranked[i][1][min(k, len(cum) - 1)][0], False

    take_failing = zipf_sampler([(w, True) for w in failing_a], 1.0)
    share = {"known": 0, "all": 0}

    def text_a(name, r, limit):
        def take():
            share["all"] += 1
            if r.random() < KNOWN_SHARE_A:
                share["known"] += 1
                return take_known(r)
            return take_failing(r)
        return write_text(os.path.join(args.out, name), r, take, limit)

    words_a = text_a("text_a.txt", rng, args.tokens)
    share_a = share["known"] / max(1, share["all"])
    # The small text has the same make-up, from a generator of its own.
    text_a("text_a_10k.txt", random.Random(SEED + 1), SMALL_TOKENS)

    # Text (b): every word distinct.
    distinct = list(known)
    pool_seen = set(known)
    for w in unknown:
        if w.lower() not in pool_seen:
            pool_seen.add(w.lower())
            distinct.append(w)
    while len(distinct) < args.tokens:
        w = pseudo_word(rng, chain, starts)
        if w not in pool_seen and w not in seen:
            pool_seen.add(w)
            distinct.append(w)
    distinct = distinct[:args.tokens] if len(distinct) > args.tokens else distinct
    rng.shuffle(distinct)
    known_b = sum(1 for w in distinct if w in known_set)
    it = iter(distinct)
    words_b = write_text(os.path.join(args.out, "text_b.txt"), rng, lambda: (next(it), False), args.tokens)

    with open(os.path.join(args.out, "tiny.txt"), "w", newline="\n") as f:
        f.write("\\p The cat walked home.\n")

    roots = sum(len(v) for v in classes.values())
    with open(os.path.join(args.out, "summary.txt"), "w", newline="\n") as f:
        f.write("roots %d (nouns %d, verbs %d, adjectives %d) and %d function words\n"
                % (roots, len(classes["NOUN"]), len(classes["VERB"]), len(classes["ADJ"]), len(functions)))
        f.write("analysable surface forms %d\n" % len(known))
        f.write("text_a words %d, drawn from the analysable words %.1f%%\n" % (words_a, 100 * share_a))
        f.write("text_b words %d, distinct, analysable %.1f%%\n" % (words_b, 100 * known_b / max(1, words_b)))
    with open(os.path.join(args.out, "summary.txt")) as f:
        sys.stdout.write(f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
