#!/usr/bin/env python3
"""Writes the 8-bit Kazakh grammar back into UTF-8, for a UTF-8 run.

The grammar (kaz.rul, kaz.lex, kaz.tin) keeps every symbol in one byte, as
its kaz.map tells; its rule names, section and alternation names and glosses
are UTF-8 already. This script turns every symbol into one code point:

  - a byte below 0x80 stays itself (the ASCII symbols, and NULL ^, ANY @ and
    BOUNDARY #; the map's _ stays _, since a blank cannot be a symbol);
  - a byte whose map entry is one code point becomes that code point (the
    Cyrillic letters, % and \\ among them, which the 8-bit grammar keeps in
    bytes 80 and 81);
  - an archiphoneme, such as {A}, becomes the Private Use Area code point
    U+E000 plus its byte ({A}, byte 82, becomes U+E082).

Only symbols are rewritten: the ALPHABET, SUBSET members, the two column
header lines of each rule, lexicon forms and the \\wfc field. The result goes
to the output folder, with a kaz.ctl that carries `\\encoding UTF-8`:

    python3 bench/kazakh/convert_utf8.py [--language ../shared/languages/kazakh]
                                         [--out build/kazakh-utf8]

and then, to compare with the 8-bit grammar on tokens.txt:

    cd build/kazakh-utf8 && varno -x kaz -i LANGUAGE/tokens-utf8.txt -o utf8.db

The script checks what it wrote: every file is valid UTF-8, the alphabet
holds one code point per symbol of the map (205), distinct, and every form
character is in it or is NULL; it also checks the map's surface side by
writing tokens.txt through it, which must give tokens-utf8.txt.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PUA_BASE = 0xE000
KEYWORDS = (b"ALTERNATION", b"LEXICON", b"INCLUDE", b"END")
TOKEN = re.compile(rb"[^ \t\n\v\f\r]+")


class Failure(Exception):
    pass


def read_map(path):
    """The symbol of each byte from 0x80 up, and the map's code points."""
    symbols = {}
    code_points = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            byte = int(fields[0], 16)
            points = [int(p[2:], 16) for p in fields[1].split()]
            code_points[byte] = "".join(chr(p) for p in points)
            if byte < 0x80:
                continue
            symbols[byte] = chr(points[0]) if len(points) == 1 else chr(PUA_BASE + byte)
    return symbols, code_points


class Converter:
    def __init__(self, symbols):
        self.symbols = symbols

    def symbol_string(self, data):
        """A string of 8-bit symbols, written in UTF-8."""
        out = []
        for b in data:
            if b < 0x80:
                out.append(chr(b))
            elif b in self.symbols:
                out.append(self.symbols[b])
            else:
                raise Failure("byte %02x is not in the map" % b)
        return "".join(out).encode("utf-8")

    def tokens(self, line, convert):
        """The line with each token replaced by convert(token)."""
        return TOKEN.sub(lambda m: convert(m.group(0)), line)


def split_comment(line):
    """The line before the comment character ';', and the comment."""
    cut = line.find(b";")
    return (line, b"") if cut < 0 else (line[:cut], line[cut:])


def convert_rules(data, conv):
    out = []
    header_tokens_left = 0
    for raw in data.split(b"\n"):
        line, comment = split_comment(raw)
        words = TOKEN.findall(line)
        if header_tokens_left > 0:
            # Column headers: one-byte tokens are symbols, longer ones subset names.
            converted = conv.tokens(line, lambda t: conv.symbol_string(t) if len(t) == 1 else t)
            header_tokens_left -= len(words)
            out.append(converted + comment)
        elif words[:1] == [b"ALPHABET"]:
            head = re.match(rb"\s*ALPHABET", line).group(0)
            out.append(head + conv.tokens(line[len(head):], conv.symbol_string) + comment)
        elif words[:1] == [b"SUBSET"] and len(words) >= 2:
            head = re.match(rb"\s*SUBSET\s+\S+", line).group(0)
            out.append(head + conv.tokens(line[len(head):], conv.symbol_string) + comment)
        elif words[:1] == [b"RULE"]:
            # RULE |name| rows columns: the name is UTF-8 text already.
            columns = int(words[-1])
            header_tokens_left = 2 * columns
            out.append(raw)
        else:
            out.append(raw)
    return b"\n".join(out)


def convert_lexicon(data, conv):
    out = []
    block = None
    for raw in data.split(b"\n"):
        line, comment = split_comment(raw)
        words = TOKEN.findall(line)
        if not words:
            out.append(raw)
            continue
        if words[0] in KEYWORDS:
            block = words[0]
            if block == b"LEXICON" and len(words) > 2:
                raise Failure("an entry on the line of its section name: %r" % raw)
            out.append(raw)
            continue
        if block == b"LEXICON":
            # Form, continuation, gloss: only the form is in symbols.
            m = TOKEN.search(line)
            out.append(line[:m.start()] + conv.symbol_string(m.group(0)) + line[m.end():]
                       + comment)
        else:
            out.append(raw)
    return b"\n".join(out)


def convert_text_control(data, conv):
    out = []
    in_wfc = False
    for raw in data.split(b"\n"):
        if raw.startswith(b"\\"):
            in_wfc = raw.startswith(b"\\wfc") and raw[4:5] in (b"", b" ", b"\t")
            if in_wfc:
                out.append(b"\\wfc" + conv.tokens(raw[4:], conv.symbol_string))
                continue
        elif in_wfc:
            out.append(conv.tokens(raw, conv.symbol_string))
            continue
        out.append(raw)
    return b"\n".join(out)


def check_utf8(name, data):
    try:
        data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        raise Failure("%s is not valid UTF-8 at byte %d" % (name, e.start))


def check_symbols(rules, lexicon, symbols, code_points):
    text = rules.decode("utf-8")
    alphabet_line = next(l for l in text.split("\n") if l.startswith("ALPHABET"))
    alphabet = alphabet_line.split()[1:]
    if any(len(s) != 1 for s in alphabet):
        raise Failure("an alphabet symbol is not one code point")
    if len(set(alphabet)) != len(alphabet):
        raise Failure("the alphabet holds a symbol twice")
    if len(alphabet) != len(code_points):
        raise Failure("the alphabet has %d symbols, the map %d" % (len(alphabet), len(code_points)))
    expected = {chr(b) if b < 0x80 else symbols[b] for b in code_points}
    if set(alphabet) != expected:
        raise Failure("the alphabet is not the map's symbols")
    specials = {}
    for l in text.split("\n"):
        words = l.split()
        if words[:1] in (["NULL"], ["ANY"], ["BOUNDARY"]):
            specials[words[0]] = words[1]
    if len(set(specials.values())) != 3 or set(specials.values()) & set(alphabet):
        raise Failure("NULL, ANY and BOUNDARY are not three symbols apart from the alphabet")
    allowed = set(alphabet) | {specials["NULL"]}
    block = None
    forms = 0
    for l in lexicon.decode("utf-8").split("\n"):
        words = l.split(";")[0].split()
        if not words:
            continue
        if words[0] in ("ALTERNATION", "LEXICON", "INCLUDE", "END"):
            block = words[0]
        elif block == "LEXICON":
            forms += 1
            bad = set(words[0]) - allowed
            if bad:
                raise Failure("form %s holds %s, not in the alphabet" % (words[0], sorted(bad)))
    return len(alphabet), forms


def check_tokens(language, code_points):
    """tokens.txt written through the map's code points is tokens-utf8.txt."""
    with open(os.path.join(language, "tokens.txt"), "rb") as f:
        eight_bit = f.read()
    with open(os.path.join(language, "tokens-utf8.txt"), "rb") as f:
        utf8 = f.read()
    table = {b: code_points.get(b, chr(b) if b < 0x80 else None) for b in range(256)}
    written = []
    for b in eight_bit:
        if table[b] is None:
            raise Failure("byte %02x of tokens.txt is not in the map" % b)
        written.append(table[b])
    if "".join(written).encode("utf-8") != utf8:
        raise Failure("tokens.txt through the map differs from tokens-utf8.txt")
    return utf8.count(b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--language", default=os.path.join(ROOT, "..", "shared", "languages",
                                                           "kazakh"))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "kazakh-utf8"))
    opts = parser.parse_args()

    def read(name):
        with open(os.path.join(opts.language, name), "rb") as f:
            return f.read()

    try:
        symbols, code_points = read_map(os.path.join(opts.language, "kaz.map"))
        conv = Converter(symbols)
        files = {
            "kaz.rul": convert_rules(read("kaz.rul"), conv),
            "kaz.lex": convert_lexicon(read("kaz.lex"), conv),
            "kaz.tin": convert_text_control(read("kaz.tin"), conv),
            "kaz.ctl": b"\\encoding UTF-8\n" + read("kaz.ctl"),
        }
        for name, data in files.items():
            check_utf8(name, data)
        count, forms = check_symbols(files["kaz.rul"], files["kaz.lex"], symbols, code_points)
        tokens = check_tokens(opts.language, code_points)
    except (Failure, OSError) as e:
        print("convert_utf8: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(opts.out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(opts.out, name), "wb") as f:
            f.write(data)
    print("%s: %d symbols, %d forms, valid UTF-8; tokens.txt through the map is "
          "tokens-utf8.txt (%d tokens)" % (opts.out, count, forms, tokens))
    return 0


if __name__ == "__main__":
    sys.exit(main())
