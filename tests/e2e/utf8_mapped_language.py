#!/usr/bin/env python3
"""A language run as UTF-8 with its letters spelt in other scripts gives the
8-bit run's database and messages.

Every ASCII letter of the language's files and of the text is replaced by a
non-ASCII letter (lower case by lower case, each capital by the capital of
its replacement; letters of two, three and four bytes in UTF-8): in the
rules (symbols, subsets, rule names), the lexicon (sections, alternations,
forms, glosses), the \\scl, \\ach, \\dch, \\wfc, \\luwfc, \\ch and \\barcodes
fields and the text. Keywords, field markers, file names, the \\incl and
\\excl markers and the text's own markers (after the format marker) stay as
they are. The copy gets `\\encoding UTF-8` and runs beside the original;
the UTF-8 run's database, log, standard output, standard error and status,
with the replacement letters turned back, must equal the 8-bit run's
byte for byte, the listing of the word-formation characters excepted.

    utf8_mapped_language.py --program build/varno --dir examples --control tiru
        --text tiru.txt [--trace] [--skip-missing]

Exits 0 when the runs agree, 1 with a diff of the first streams that do not,
77 with --skip-missing when the language folder or its control file is
missing.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# a-z, each with a letter whose simple case mappings go back and forth;
# none composes with a neighbour under NFC. Greek and Cyrillic (two bytes),
# Latin-1 (two), Glagolitic (three), Deseret (four).
LOWER = {
    "a": "\u03b1", "b": "\u03b2", "c": "\u0436", "d": "\u03b4", "e": "\u03b5",
    "f": "\u0444", "g": "\u03b3", "h": "\u2c38", "i": "\u03b9", "j": "\u2c3c",
    "k": "\u043a", "l": "\u03bb", "m": "\U00010428", "n": "\U00010429", "o": "\u00f8",
    "p": "\u03c0", "q": "\u2c3d", "r": "\u03c1", "s": "\u0448", "t": "\u03c4",
    "u": "\U0001042a", "v": "\u2c40", "w": "\u03c9", "x": "\u03be", "y": "\u044b",
    "z": "\u2c41",
}
MAP = dict(LOWER)
MAP.update({a.upper(): b.upper() for a, b in LOWER.items()})
UNMAP = {b: a for a, b in MAP.items()}

RULE_KEYWORDS = {"ALPHABET", "NULL", "ANY", "BOUNDARY", "SUBSET", "RULE", "END"}
LEXICON_KEYWORDS = {"ALTERNATION", "LEXICON", "INCLUDE", "END", "INITIAL"}
# Fields whose text stays: file names and markers.
KEPT_FIELDS = {"\\rules", "\\lexicon", "\\textin", "\\incl", "\\excl", "\\encoding"}
LISTING = re.compile(r"\n\tUsing the following as word-formation characters:\n\t[^\n]*\n")


def check_mapping():
    for a, b in LOWER.items():
        up = b.upper()
        assert len(up) == 1 and up != b and up.lower() == b, a
        assert b.isalpha() and up.isalpha() and ord(b) > 127, a
    lengths = {len(b.encode()) for b in MAP.values()}
    assert lengths == {2, 3, 4}, lengths


def mapped(text):
    return "".join(MAP.get(c, c) for c in text)


def unmapped(data):
    return "".join(UNMAP.get(c, c) for c in data.decode("utf-8", "surrogateescape")).encode(
        "utf-8", "surrogateescape")


def map_tokens(text, keywords, keep_after=()):
    """Maps every white-space separated token but the keywords, and the one
    token after each word of `keep_after`."""
    out = []
    keep_next = False
    for piece in re.split(r"(\s+)", text):
        if not piece or piece.isspace():
            out.append(piece)
            continue
        out.append(piece if keep_next or piece in keywords else mapped(piece))
        keep_next = piece in keep_after
    return "".join(out)


def map_fields(text):
    """A marked-field file: the markers, and the text of the fields that hold
    file names or markers, stay."""
    out = []
    field = None
    for line in text.splitlines(keepends=True):
        if line.startswith("\\"):
            marker = re.match(r"\\\S*", line).group(0)
            field = marker
            rest = line[len(marker):]
            out.append(marker + (rest if marker in KEPT_FIELDS else mapped(rest)))
        else:
            out.append(line if field in KEPT_FIELDS else mapped(line))
    return "".join(out)


def map_text(text, format_marker):
    """The text: its own markers (the format marker and what follows it up
    to white space) stay."""
    if not format_marker:
        return mapped(text)
    out = []
    for piece in re.split("(%s\\S*)" % re.escape(format_marker), text):
        out.append(piece if piece.startswith(format_marker) else mapped(piece))
    return "".join(out)


def field_values(text, marker):
    return [m.group(1).strip() for m in re.finditer(r"^%s[ \t]+(.*)$" % re.escape(marker), text,
                                                    re.M)]


def read(path):
    with open(path, encoding="ascii") as f:  # the mapping is of ASCII letters
        return f.read()


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def with_extension(name, extension):
    return name if os.path.splitext(name)[1] else name + extension


def make_copies(source, control, text_name, plain, utf8):
    """Copies the language into `plain` as it is and into `utf8` mapped."""
    ctl_name = with_extension(control, ".ctl")
    ctl = read(os.path.join(source, ctl_name))
    files = {}  # name -> how it is mapped
    for marker, kind in (("\\rules", "rules"), ("\\textin", "fields")):
        for value in field_values(ctl, marker)[:1]:
            files[value] = kind
    lexicons = [with_extension(v, ".lex") for v in field_values(ctl, "\\lexicon")[:1]]
    while lexicons:
        name = lexicons.pop()
        files[name] = "lexicon"
        for include in re.findall(r"^\s*INCLUDE\s+(\S+)", read(os.path.join(source, name)), re.M):
            lexicons.append(with_extension(include, ".lex"))
    format_marker = "\\"
    for name, kind in files.items():
        if kind == "fields":
            values = field_values(read(os.path.join(source, name)), "\\format")
            if values:
                format_marker = values[0][:1]
    write(os.path.join(utf8, ctl_name), map_fields(ctl) + "\\encoding UTF-8\n")
    shutil.copy(os.path.join(source, ctl_name), os.path.join(plain, ctl_name))
    for name, kind in files.items():
        text = read(os.path.join(source, name))
        if kind == "rules":
            text = map_tokens(text, RULE_KEYWORDS)
        elif kind == "lexicon":
            text = map_tokens(text, LEXICON_KEYWORDS, keep_after={"INCLUDE"})
        else:
            text = map_fields(text)
        write(os.path.join(utf8, name), text)
        shutil.copy(os.path.join(source, name), os.path.join(plain, name))
    write(os.path.join(utf8, text_name), map_text(read(os.path.join(source, text_name)),
                                                  format_marker))
    shutil.copy(os.path.join(source, text_name), os.path.join(plain, text_name))


def run(program, folder, control, text_name, trace):
    command = [program, "-w", "-x", control, "-i", text_name, "-o", "out.db", "-l", "out.log"]
    if trace:
        command.append("-t")
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=600)
    streams = {"status": b"%d\n" % done.returncode, "stdout": done.stdout,
               "stderr": LISTING.sub("\n", done.stderr.decode("latin-1")).encode("latin-1")}
    for name in ("out.db", "out.log"):
        path = os.path.join(folder, name)
        streams[name] = open(path, "rb").read() if os.path.exists(path) else b"(none)"
    return streams


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--dir", required=True, help="the language's folder")
    parser.add_argument("--control", required=True)
    parser.add_argument("--text", required=True, help="the text, in the language's folder")
    parser.add_argument("--trace", action="store_true", help="run with -t too")
    parser.add_argument("--skip-missing", action="store_true")
    args = parser.parse_args()
    check_mapping()
    if not os.path.exists(os.path.join(args.dir, with_extension(args.control, ".ctl"))):
        if args.skip_missing:
            print("skipped: %s has no control file %s" % (args.dir, args.control))
            return SKIPPED
        sys.exit("no control file %s in %s" % (args.control, args.dir))
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory(prefix="varno-mapped-") as work:
        plain = os.path.join(work, "plain")
        utf8 = os.path.join(work, "utf8")
        os.mkdir(plain)
        os.mkdir(utf8)
        make_copies(args.dir, args.control, args.text, plain, utf8)
        expected = run(program, plain, args.control, args.text, args.trace)
        got = run(program, utf8, args.control, args.text, args.trace)
    if expected["status"] != b"0\n" or expected["out.db"] == b"(none)":
        print("the 8-bit run failed:\n" + expected["stderr"].decode("latin-1"))
        return 1
    failed = False
    for name, want in expected.items():
        have = unmapped(got[name])
        if have == want:
            continue
        failed = True
        print("%s differs (the UTF-8 run's with its letters turned back):" % name)
        diff = difflib.unified_diff(want.decode("latin-1").splitlines(),
                                    have.decode("latin-1").splitlines(), "8-bit", "UTF-8",
                                    lineterm="", n=1)
        for n, line in enumerate(diff):
            if n == 40:
                print("...")
                break
            print(line)
    if failed:
        return 1
    print("the UTF-8 run of the mapped language agrees with the 8-bit run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
