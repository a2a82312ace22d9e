"""What the peer benchmark and its check share: building the peers'
transducers, running the peers and the program on a list of words, one a
line, and reading the analyses each of them gives.

The peers are Debian's hfst (hfst-optimized-lookup) and foma (flookup).
Both read the same minimised transducer: ours in AT&T text (convert.py),
loaded with hfst-txt2fst and minimised with hfst-minimize, or an HFST
analyser built by HFST's own compilers; flookup reads it through its AT&T
text with the two sides swapped, so that its default lookup (apply up) is the
analysis.
"""
import os
import shutil
import subprocess

INSTALL = "the peers are skipped: install them with  apt-get install foma hfst"
TOOLS = ["hfst-txt2fst", "hfst-minimize", "hfst-fst2fst", "hfst-fst2txt", "hfst-optimized-lookup",
         "foma", "flookup"]


def missing_tools():
    return [t for t in TOOLS if not shutil.which(t)]


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, **kw)
    if r.returncode != 0:
        raise SystemExit("%s failed (status %d): %s" % (" ".join(cmd), r.returncode,
                                                        r.stderr.decode("utf-8", "replace")[-2000:]))
    return r


def peer_files(hfst_fst, folder):
    """From a minimised analyser (input side: the surface word) in HFST's
    format, the transducers of both peers: (optimized-lookup file, foma file)."""
    hfsto = os.path.join(folder, "analyser.hfstol")
    run(["hfst-fst2fst", "-O", "-i", hfst_fst, "-o", hfsto])
    att = run(["hfst-fst2txt", "-i", hfst_fst]).stdout.decode("utf-8")
    swapped = []
    for line in att.split("\n"):
        f = line.split("\t")
        if len(f) >= 4:
            f[2], f[3] = f[3], f[2]
        swapped.append("\t".join(f).replace("@_SPACE_@", " "))
    foma_att = os.path.join(folder, "analyser.foma.att")
    with open(foma_att, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(swapped))
    foma_file = os.path.join(folder, "analyser.foma")
    run(["foma", "-e", "read att %s" % foma_att, "-e", "save stack %s" % foma_file, "-s"],
        stdin=subprocess.DEVNULL)
    return hfsto, foma_file


def build_from_att(att, folder):
    """Loads and minimises our AT&T text, then makes both peers' files."""
    fst = os.path.join(folder, "analyser.hfst")
    with open(att, "rb") as f:
        loaded = run(["hfst-txt2fst"], stdin=f).stdout
    run(["hfst-minimize", "-o", fst], input=loaded)
    return peer_files(fst, folder)


def read_lookup(path):
    """{word: set of analyses} from either peer's output: lines of the word,
    a tab and an analysis (hfst adds the word again before a failure, and
    may add a weight); "+?" marks a word without analysis."""
    found = {}
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if not line:
                continue
            fields = line.split(b"\t")
            word = fields[0]
            analyses = found.setdefault(word, set())
            if fields[-1] == b"+?" or len(fields) < 2:
                continue
            analyses.add(fields[1])
    return found


def lookup(command, words, out_path):
    with open(words, "rb") as w, open(out_path, "wb") as out:
        subprocess.run(command, stdin=w, stdout=out, stderr=subprocess.DEVNULL, check=True)
    return read_lookup(out_path)


def hfst_command(hfsto):
    return ["hfst-optimized-lookup", hfsto]


def foma_command(foma_file):
    return ["flookup", foma_file]


def parse_result(text, marker):
    """The strings of a \\a or \\d field in result notation."""
    m = marker
    if not text.startswith(m):
        return [text]
    close = text.find(m, 1)
    count = int(text[1:close]) if close > 1 and text[1:close].isdigit() else -1
    if count == 0:
        return []
    items = text[close + 1:].split(m)[:-1]
    if len(items) != count:
        raise ValueError("a result field whose strings hold the marker: %r" % text)
    return items


def read_database(path, marker=b"%"):
    """The records of an output database in order, each a dict with the
    lists 'a' and 'd' and, when written, the word 'w' (bytes)."""
    records = []
    with open(path, "rb") as f:
        for chunk in f.read().split(b"\n\n"):
            if not chunk.strip(b"\n"):
                continue
            rec = {"a": [], "d": []}
            for line in chunk.split(b"\n"):
                if line.startswith(b"\\a "):
                    rec["a"] = parse_result(line[3:], marker)
                elif line.startswith(b"\\d "):
                    rec["d"] = parse_result(line[3:], marker)
                elif line.startswith(b"\\w "):
                    rec["w"] = line[3:]
            records.append(rec)
    return records


def run_program(varno, folder, control, text, db, extra=()):
    """One run of the program from the language's folder; returns its database records."""
    if os.path.exists(db):
        os.remove(db)
    with open(db + ".stderr", "wb") as err, open(db + ".stdout", "wb") as out:
        r = subprocess.run([varno, "-x", control, "-i", text, "-o", db] + list(extra), cwd=folder,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=err)
    if r.returncode != 0:
        raise SystemExit("%s failed (status %d); see %s.stderr" % (varno, r.returncode, db))
    return read_database(db)


def compare(words, program, peer, peer_key=lambda w: w, limit=10):
    """Words whose analyses differ: program gives {word: set}, peer {key: set}.
    Returns (number differing, lines describing the first few)."""
    bad, lines = 0, []
    for w in words:
        mine = program.get(w, set())
        theirs = peer.get(peer_key(w))
        if theirs is None or mine != theirs:
            bad += 1
            if len(lines) < limit:
                lines.append("  %s: program %s, peer %s" % (
                    w.decode("latin-1"), sorted(show(a) for a in mine),
                    None if theirs is None else sorted(show(a) for a in theirs)))
    return bad, lines


def show(item):
    """An analysis, or a (decomposition, analysis) pair, as text."""
    if isinstance(item, tuple):
        return " = ".join(show(x) for x in item)
    return item.decode("latin-1")


def latin1_to_utf8(data):
    return data.decode("latin-1").encode("utf-8")


def utf8_to_latin1(data):
    return data.decode("utf-8").encode("latin-1")
