#!/usr/bin/env python3
"""Converts a language of this program into a transducer for the peers.

Reads the rules file and the lexicon file that a control file names, and
writes an analyser in AT&T text form (input: the surface word, output: the
glosses of the morphemes), which hfst-txt2fst and foma's `read att` load:

    python3 bench/peers/convert.py CTLFILE OUT.att [--decompositions]

With --decompositions every lexical letter x of a path is also written to
the output, as {{x}}, so that a look-up shows each analysis's decomposition
(split_tagged parts the two again).

The transducer is the product of the lexicon's letter trees with the
two-level rules, built over the reachable states only: a state is a place in
a section's tree with one state per rule, and an arc is a feasible pair that
every rule accepts, the way the program's search steps through the rules.
The rules are automata over lexical:surface pairs (each column stands for the
feasible pairs it holds after the narrower columns have taken theirs; the
leftmost column that holds a pair decides), so the product is their
intersection composed with the lexicon. A gloss is written out letter by
letter beside its form, as a lexicon compiler aligns the two sides, so that
equal endings of the roots can be shared once the peers minimise the result.

The search's own choices are kept: a NULL letter of a form is passed without
a rule step; a lexical NULL paired with a surface character (an insertion)
does not move in the tree and, at a place where an entry continues into
another section, is only tried when the tree also has a NULL letter there
(the program skips it there once the continuation has found analyses; the
same insertion is then tried at the start of the next section). Where the
continuation finds nothing, the program also tries the insertion followed
by more letters of the same section, which the transducer leaves out: a
language that needs this gets fewer analyses from the peers, and
check_conversion.py shows it.

Symbols are bytes; a byte from 128 up is written as the character U+0080 to
U+00FF of the same number, so the peers' words are the program's bytes read
as Latin-1. Only the languages of this program's valid files are converted:
the loaders' messages are not repeated here.
"""
import os
import sys

WHITE = " \t\n\v\f\r"
RULE_KEYWORDS = {"ALPHABET", "NULL", "ANY", "BOUNDARY", "SUBSET", "RULE", "END"}
LEXICON_KEYWORDS = {"ALTERNATION", "LEXICON", "INCLUDE", "END"}
ALPHA, SUBSET, NULL_KIND, ANY_KIND, BOUNDARY_KIND = 1, 2, 4, 8, 16


class TokenFile:
    """The loaders' token reader: comments cut, tokens split at white space,
    the rest of a line on request. Text is read as Latin-1, one character a
    byte."""

    def __init__(self, path, comment=";"):
        with open(path, "rb") as f:
            self.lines = f.read().decode("latin-1").split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.next_line = 0
        self.comment = comment
        self.line = None
        self.pos = 0

    def read_line(self):
        while self.next_line < len(self.lines):
            line = self.lines[self.next_line]
            self.next_line += 1
            cut = line.find(self.comment)
            if cut >= 0:
                line = line[:cut].rstrip(WHITE)
                if not line:
                    continue
            return line.rstrip(WHITE).lstrip(WHITE)
        return None

    def next_on_line(self):
        if self.line is None:
            return None
        n = len(self.line)
        while self.pos < n and self.line[self.pos] in WHITE:
            self.pos += 1
        if self.pos >= n:
            return None
        start = self.pos
        while self.pos < n and self.line[self.pos] not in WHITE:
            self.pos += 1
        token = self.line[start:self.pos]
        if self.pos < n:
            self.pos += 1
        return token

    def next_token(self):
        token = self.next_on_line()
        while token is None:
            line = self.read_line()
            if line is None:
                return None
            self.line, self.pos = line, 0
            token = self.next_on_line()
        return token

    def rest_of_line(self):
        rest = None if self.line is None or self.pos >= len(self.line) else self.line[self.pos:]
        self.line, self.pos = None, 0
        return rest

    def set_line(self, text):
        self.line, self.pos = text, 0


def atoi(token):
    i, sign = 0, 1
    if token[:1] in "+-":
        sign, i = (-1 if token[0] == "-" else 1), 1
    digits = ""
    while i < len(token) and token[i].isdigit() and token[i].isascii():
        digits += token[i]
        i += 1
    return sign * int(digits) if digits else 0


class Rules:
    """The rules file: alphabet, special symbols, feasible pairs, and each
    rule as a table from (state, feasible pair) to the next state."""

    def __init__(self, path, comment=";"):
        r = TokenFile(path, comment)
        self.alphabet, self.null, self.any, self.boundary = "", None, None, None
        self.subsets = {}
        raw = []  # (name, [(lexical token, surface token)], [final], [[next per column] per state])
        token = r.next_token()
        if token != "ALPHABET":
            raise SystemExit("%s: no ALPHABET" % path)
        token = r.next_token()
        while token is not None and token not in RULE_KEYWORDS:
            for c in token:
                if c not in self.alphabet:
                    self.alphabet += c
            token = r.next_token()
        while token is not None and token != "END":
            if token in ("NULL", "ANY", "BOUNDARY"):
                value = r.next_token()[0]
                setattr(self, {"NULL": "null", "ANY": "any", "BOUNDARY": "boundary"}[token], value)
                token = r.next_token()
            elif token == "SUBSET":
                name, members = r.next_token(), ""
                token = r.next_token()
                while token is not None and token not in RULE_KEYWORDS:
                    members += "".join(c for c in token if c not in members)
                    token = r.next_token()
                self.subsets.setdefault(name, members)
            elif token == "RULE":
                raw.append(self.read_rule(r))
                token = r.next_token()
            else:
                raise SystemExit("%s: unexpected %r" % (path, token))
        self.compute_pairs(raw)

    def read_rule(self, r):
        rest = (r.rest_of_line() or "").lstrip(WHITE)
        while not rest:
            rest = r.read_line()
            if rest is None:
                raise SystemExit("rules file ends in a rule")
        close = rest.find(rest[0], 1)
        if close >= 0:
            name = rest[1:close]
            r.set_line(rest[close + 1:])
        else:
            name = rest[1:]
        states, columns = atoi(r.next_token()), atoi(r.next_token())
        lexical = [r.next_token() for _ in range(columns)]
        surface = [r.next_token() for _ in range(columns)]
        finals, rows = [], []
        for _ in range(states):
            number = r.next_token()
            digits = len(number) - len(number.lstrip("0123456789"))
            indicator = number[digits] if digits < len(number) else r.next_token()[0]
            finals.append(indicator == ":")
            rows.append([atoi(r.next_token()) for _ in range(columns)])
        return name, list(zip(lexical, surface)), finals, rows

    def kind(self, token):
        if len(token) == 1:
            if token in self.alphabet:
                return ALPHA
            if token == self.any:
                return ANY_KIND
            if token == self.null:
                return NULL_KIND
            if token == self.boundary:
                return BOUNDARY_KIND
        return SUBSET if token in self.subsets else 0

    def matches(self, token, symbol):
        k = self.kind(token)
        if k == ANY_KIND:
            return True
        if k == SUBSET:
            return symbol in self.subsets[token]
        return token == symbol

    def compute_pairs(self, raw):
        single = (ALPHA, NULL_KIND, BOUNDARY_KIND)
        self.pairs = []
        for _, cols, _, _ in raw:
            for lx, sf in cols:
                if self.kind(lx) in single and self.kind(sf) in single and (lx, sf) not in self.pairs:
                    self.pairs.append((lx, sf))
        self.pair_index = {p: k for k, p in enumerate(self.pairs)}
        # For each rule: finals, and per pair the next-state row (None: no column).
        self.rules = []
        for name, cols, finals, rows in raw:
            held = [{k for k, (a, b) in enumerate(self.pairs) if self.matches(lx, a) and self.matches(sf, b)}
                    for lx, sf in cols]
            kept = [{k for k in h if not any(len(o) < len(h) and k in o for o in held)} for h in held]
            by_pair = []
            for k in range(len(self.pairs)):
                col = next((i for i, s in enumerate(kept) if k in s), None)
                by_pair.append(None if col is None else tuple(row[col] for row in rows))
            self.rules.append((name, tuple(finals), by_pair))


class RuleStepper:
    """Interned state vectors of all rules, with the steps between them."""

    def __init__(self, rules):
        self.rules = rules
        self.vectors = []
        self.index = {}
        self.steps = {}
        self.finals = []

    def intern(self, vector):
        v = self.index.get(vector)
        if v is None:
            v = len(self.vectors)
            self.index[vector] = v
            self.vectors.append(vector)
            self.finals.append(all(finals[s - 1] for (_, finals, _), s in zip(self.rules.rules, vector)))
        return v

    def start(self):
        return self.intern(tuple(1 for _ in self.rules.rules))

    def step(self, v, k):
        """The vector after feasible pair k, or None when a rule rejects it."""
        key = (v, k)
        if key in self.steps:
            return self.steps[key]
        out = []
        for (_, _, by_pair), s in zip(self.rules.rules, self.vectors[v]):
            row = by_pair[k]
            s = row[s - 1] if row is not None else 0
            if s == 0:
                out = None
                break
            out.append(s)
        result = None if out is None else self.intern(tuple(out))
        self.steps[key] = result
        return result


class Lexicon:
    """Sections in order of first mention, each a list of (form,
    member sections of the continuation or None for BOUNDARY, gloss)."""

    def __init__(self, path, rules, comment=";", base=None):
        self.alternations = {}   # name -> [section names]
        self.sections = {}       # name -> [entries]
        self.boundary = rules.boundary
        base = base if base is not None else os.getcwd()
        main = TokenFile(path, comment)
        token = main.next_token()
        reader = main
        while True:
            if token is None or token == "END":
                if reader is main:
                    break
                reader = main
                main.rest_of_line()
                token = main.next_token()
            elif token == "ALTERNATION":
                name = reader.next_token()
                members = self.alternations.setdefault(name, [])
                token = reader.next_token()
                while token is not None and token not in LEXICON_KEYWORDS:
                    self.sections.setdefault(token, [])
                    members.append(token)
                    token = reader.next_token()
            elif token == "LEXICON":
                token = self.read_section(reader)
            elif token == "INCLUDE":
                name = reader.next_token()
                if "." not in name.rsplit("\\", 1)[-1]:
                    name += ".lex"
                reader = TokenFile(os.path.join(base, name.replace("\\", "/")), comment)
                token = reader.next_token()
            else:
                raise SystemExit("%s: unexpected %r" % (path, token))
        if "INITIAL" not in self.sections:
            raise SystemExit("%s: no INITIAL section" % path)

    def read_section(self, r):
        entries = self.sections.setdefault(r.next_token(), [])
        while True:
            form = r.next_token()
            if form is None or form in LEXICON_KEYWORDS:
                return form
            cont = r.next_on_line()
            field = (r.rest_of_line() or "").lstrip(WHITE)
            gloss = field[1:field.find(field[0], 1)]
            if cont in self.alternations:
                entries.append((form, self.alternations[cont], gloss))
            elif cont == self.boundary:
                entries.append((form, None, gloss))
            else:
                raise SystemExit("unknown continuation %r of %r" % (cont, form))


class AlignedTree:
    """One section's forms and glosses as a tree over (lexical letter or
    None past the form's end, gloss letter or None past the gloss's end).
    Each node knows its lexical prefix, where the program's own tree node
    is."""

    def __init__(self, entries, null):
        self.edges = [[]]        # node -> [(lexical, output, child)]
        self.entries = [[]]      # node -> [member sections or None]
        self.prefix = [""]       # node -> lexical prefix (the program's tree node)
        self.tail = [False]      # node past its form's end
        index = {}
        continuing, null_next = set(), set()
        for form, members, gloss in entries:
            if members:
                continuing.add(form)
            for i, c in enumerate(form):
                if c == null:
                    null_next.add(form[:i])
            node = 0
            for i in range(max(len(form), len(gloss))):
                lexical = form[i] if i < len(form) else None
                output = gloss[i] if i < len(gloss) else None
                key = (node, lexical, output)
                child = index.get(key)
                if child is None:
                    child = len(self.edges)
                    index[key] = child
                    self.edges.append([])
                    self.entries.append([])
                    self.prefix.append(self.prefix[node] + (lexical or ""))
                    self.tail.append(lexical is None)
                    self.edges[node].append((lexical, output, child))
                node = child
            self.entries[node].append(members)
        # Insertions are tried where no entry continues, or where a NULL letter follows.
        self.insertions = [not self.tail[n] and (p not in continuing or p in null_next)
                           for n, p in enumerate(self.prefix)]
        self.prefix = None


def product(rules, lexicon, tagged=False):
    """The analyser as (arcs, final state): arcs are (source, target, surface
    symbol or None, output symbol or None); state 0 is the start. `tagged`
    adds each lexical letter x of the path to the output as {{x}}, so that
    the output holds the decomposition too (see split_tagged)."""
    stepper = RuleStepper(rules)
    trees = {name: AlignedTree(entries, rules.null) for name, entries in lexicon.sections.items() if entries}
    by_lexical = {}
    insertions = []
    for k, (lx, sf) in enumerate(rules.pairs):
        if lx == rules.null:
            insertions.append((k, sf))
        else:
            by_lexical.setdefault(lx, []).append((k, None if sf == rules.null else sf))
    boundary = rules.pair_index.get((rules.boundary, rules.boundary))
    boundary_feasible = any(lx == rules.boundary for lx, _ in rules.pairs)
    start = stepper.start()
    if boundary_feasible:
        start = stepper.step(start, boundary)
    arcs = []
    if start is None or "INITIAL" not in trees:
        return arcs, 1
    FINAL = 1
    ids = {("INITIAL", 0, start): 0}
    todo = [("INITIAL", 0, start)]
    next_id = 2

    def target(key):
        nonlocal next_id
        t = ids.get(key)
        if t is None:
            t = next_id
            next_id += 1
            ids[key] = t
            todo.append(key)
        return t

    while todo:
        key = todo.pop()
        section, node, v = key
        tree = trees[section]
        source = ids[key]
        for members in tree.entries[node]:
            if members is None:
                end = stepper.step(v, boundary) if boundary_feasible else v
                if end is not None and stepper.finals[end]:
                    arcs.append((source, FINAL, None, None))
            else:
                for m in members:
                    if m in trees:
                        arcs.append((source, target((m, 0, v)), None, None))
        for lexical, output, child in tree.edges[node]:
            if lexical is None or lexical == rules.null:
                arcs.append((source, target((section, child, v)), None, output))
                continue
            out = "{{%s}}%s" % (lexical, output or "") if tagged else output
            for k, surface in by_lexical.get(lexical, ()):
                w = stepper.step(v, k)
                if w is not None:
                    arcs.append((source, target((section, child, w)), surface, out))
        if tree.insertions[node]:
            for k, surface in insertions:
                w = stepper.step(v, k)
                if w is not None:
                    arcs.append((source, target((section, node, w)), surface, None))
    return arcs, FINAL


def symbol(c):
    if c is None:
        return "@0@"
    return c.replace(" ", "@_SPACE_@").replace("\t", "@_TAB_@") if len(c) > 1 else \
        {" ": "@_SPACE_@", "\t": "@_TAB_@"}.get(c, c)


def split_tagged(analysis):
    """(decomposition, gloss) of an output of a tagged analyser."""
    parts = analysis.split("{{")
    lexical, gloss = [], [parts[0]]
    for part in parts[1:]:
        lexical.append(part[0])
        gloss.append(part[3:])
    return "".join(lexical), "".join(gloss)


def write_att(arcs, final, out):
    for s, t, i, o in arcs:
        out.write("%d\t%d\t%s\t%s\n" % (s, t, symbol(i), symbol(o)))
    out.write("%d\n" % final)


def read_control(path):
    """The rules and lexicon file names of a control file, as written."""
    names = {}
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").split("\n"):
            for field in ("rules", "lexicon"):
                if line.startswith("\\" + field) and line[len(field) + 1:len(field) + 2] in WHITE:
                    names.setdefault(field, line[len(field) + 1:].strip(WHITE))
    return names["rules"], names["lexicon"]


def convert(control, out_path, tagged=False):
    """Writes the analyser of the language that `control` names; file names
    are taken relative to the control file's folder, where the program is
    run. Returns (states, arcs)."""
    base = os.path.dirname(os.path.abspath(control))
    rules_name, lexicon_name = read_control(control)
    rules = Rules(os.path.join(base, rules_name))
    lexicon = Lexicon(os.path.join(base, lexicon_name), rules, base=base)
    if tagged and any("{{" in g for entries in lexicon.sections.values() for _, _, g in entries):
        raise SystemExit("a gloss holds {{: the decompositions cannot be marked in the output")
    arcs, final = product(rules, lexicon, tagged)
    with open(out_path, "w", encoding="utf-8", newline="\n") as out:
        write_att(arcs, final, out)
    states = 1 + max([final] + [max(s, t) for s, t, _, _ in arcs])
    return states, len(arcs)


def main():
    args = [a for a in sys.argv[1:] if a != "--decompositions"]
    if len(args) != 2:
        print("usage:" + __doc__.strip().split("\n\n")[2].strip()[len("python3"):], file=sys.stderr)
        return 2
    states, arcs = convert(args[0], args[1], tagged=len(args) < len(sys.argv) - 1)
    print("%s: %d states, %d arcs" % (args[1], states, arcs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
