#!/usr/bin/env python3
"""Runs the program on a terminal: a pseudo-terminal is its controlling
terminal, standard input, output and error.

It answers the overwrite question on that terminal, and checks that the
existing output is replaced, that each failed word is shown once (standard
output and standard error are the same screen), and that the word count,
written only when standard output is not a terminal, is left out.
"""
import argparse
import os
import pty
import select
import shutil
import sys
import tempfile
import time


def read_until(fd, wanted, seen, deadline):
    while wanted not in seen:
        if time.time() > deadline:
            raise TimeoutError("no %r in %r" % (wanted, seen))
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise EOFError("the terminal closed before %r: %r" % (wanted, seen))
            seen += chunk
    return seen


def read_to_end(fd, seen, deadline):
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return seen
        if not chunk:
            return seen
        seen += chunk
    raise TimeoutError("the program did not end: %r" % seen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    opts = parser.parse_args()
    program = os.path.abspath(opts.program)
    with tempfile.TemporaryDirectory(prefix="varno-tty-") as work:
        for name in os.listdir(opts.examples):
            shutil.copy(os.path.join(opts.examples, name), work)
        with open(os.path.join(work, "old.db"), "wb") as f:
            f.write(b"earlier output\n")
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.execv(program, ["varno", "-x", "tiru", "-i", "tiru.txt", "-o", "old.db"])
        deadline = time.time() + 60
        seen = read_until(fd, b"Overwrite it? [n] ", b"", deadline)
        os.write(fd, b"y\n")
        seen = read_to_end(fd, seen, deadline)
        _, status = os.waitpid(pid, 0)
        with open(os.path.join(work, "old.db"), "rb") as f:
            output = f.read()
    screen = seen.replace(b"\r\n", b"\n")
    problems = []
    if os.waitstatus_to_exitcode(status) != 0:
        problems.append("exit status %d" % os.waitstatus_to_exitcode(status))
    if b'"old.db" already exists.  Overwrite it? [n] ' not in screen:
        problems.append("no overwrite question")
    if not output.startswith(b"\\a N(river)\n"):
        problems.append("the output was not replaced: %r" % output[:40])
    for line in (b"AF: zorba [zorba]\n", b"AF: tuko [tuko]\n"):
        if screen.count(line) != 1:
            problems.append("%r shown %d times" % (line, screen.count(line)))
    if b"INPUT:" in screen:
        problems.append("the word count was written to a terminal")
    if problems:
        print("screen: %r" % screen)
        for p in problems:
            print(p)
        return 1
    print("overwrite accepted on the terminal; failed words shown once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
