#!/usr/bin/env python3
"""Whole-program checks that need process control: the output database is
never cut, torn or mixed with messages.

  --check signals     a run stopped by SIGINT, SIGTERM or SIGHUP while it
                      writes leaves the old database (or no file) and nothing
                      else, says "Stopped by signal N -- NAME not written" and
                      ends as the signal ends a program.
  --check concurrent  two runs writing one new name at once, many times: the
                      file is always exactly one of their two databases.
  --check closed      with descriptors 0, 1 and 2 closed (or 1 and 2), the
                      database equals the one of an ordinary run.

Each runs the example language of --examples in a fresh folder.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TRIES = 60


def prepare(examples, folder):
    for name in os.listdir(examples):
        shutil.copy(os.path.join(examples, name), folder)
    with open(os.path.join(examples, "tiru.txt"), "rb") as f:
        text = f.read()
    return text


def run(program, folder, args, **kw):
    return subprocess.run([program] + args, cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          start_new_session=True, timeout=120, **kw)


def database_of(program, folder, text_name, db_name):
    proc = run(program, folder, ["-x", "tiru", "-i", text_name, "-o", db_name])
    assert proc.returncode == 0, proc.stderr
    with open(os.path.join(folder, db_name), "rb") as f:
        data = f.read()
    os.remove(os.path.join(folder, db_name))
    return data


def holds_output(pid, folder):
    """True once the program has its output open: the temporary shows among
    its descriptors as a deleted file or a hidden name in `folder`."""
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if target.startswith(folder) and ("(deleted)" in target or "/.varno." in target):
                return True
    except OSError:
        pass
    return False


def check_signals(program, examples):
    ok = True
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for old in (b"keep me\n", None):
            with tempfile.TemporaryDirectory(prefix="varno-signal-") as folder:
                folder = os.path.realpath(folder)
                text = prepare(examples, folder)
                fifo = os.path.join(folder, "text.fifo")
                os.mkfifo(fifo)
                if old is not None:
                    with open(os.path.join(folder, "out.db"), "wb") as f:
                        f.write(old)
                before = sorted(os.listdir(folder))
                proc = subprocess.Popen([program, "-f", "-x", "tiru", "-i", "text.fifo", "-o",
                                         "out.db"], cwd=folder, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
                writer = open(fifo, "wb")
                # Far more than the output's buffer, so that records reach
                # the temporary; the text stays open, so the run waits.
                writer.write(text * 2000)
                writer.flush()
                deadline = time.time() + 10
                while not holds_output(proc.pid, folder) and time.time() < deadline:
                    time.sleep(0.01)
                time.sleep(0.1)
                proc.send_signal(sig)
                _, err = proc.communicate(timeout=60)
                writer.close()
                what = "%s with %s" % (signal.Signals(sig).name,
                                       "an old database" if old else "no old database")
                message = b"\nVARNO: Stopped by signal %d -- out.db not written\n" % sig
                if proc.returncode != -sig:
                    print("%s: status %d, expected death by the signal" % (what, proc.returncode))
                    ok = False
                if not err.endswith(message):
                    print("%s: standard error ends %r" % (what, err[-120:]))
                    ok = False
                if sorted(os.listdir(folder)) != before:
                    print("%s: the folder holds %s, expected %s" % (what, sorted(os.listdir(folder)),
                                                                    before))
                    ok = False
                if old is not None:
                    with open(os.path.join(folder, "out.db"), "rb") as f:
                        if f.read() != old:
                            print("%s: the old database was changed" % what)
                            ok = False
    return ok


def check_concurrent(program, examples):
    with tempfile.TemporaryDirectory(prefix="varno-concurrent-") as folder:
        text = prepare(examples, folder)
        # Two texts with different databases, each large enough that the
        # two runs overlap.
        with open(os.path.join(folder, "a.txt"), "wb") as f:
            f.write(text * 1000)
        with open(os.path.join(folder, "b.txt"), "wb") as f:
            f.write(text.replace(b"kelu", b"matur") * 1000)
        want = {database_of(program, folder, "a.txt", "a.db"),
                database_of(program, folder, "b.txt", "b.db")}
        assert len(want) == 2
        bad = 0
        for attempt in range(TRIES):
            out = os.path.join(folder, "out.db")
            if os.path.exists(out):
                os.remove(out)
            runs = [subprocess.Popen([program, "-f", "-x", "tiru", "-i", name, "-o", "out.db"],
                                     cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True) for name in ("a.txt", "b.txt")]
            statuses = [p.wait(timeout=120) for p in runs]
            with open(out, "rb") as f:
                got = f.read()
            if statuses != [0, 0] or got not in want:
                bad += 1
                print("try %d: statuses %s, database of %d bytes %s" %
                      (attempt, statuses, len(got), "whole" if got in want else "matches neither"))
        leftovers = [n for n in os.listdir(folder) if n.startswith(".varno.")]
        if leftovers:
            print("temporaries left: %s" % leftovers)
        print("%d of %d tries left a file that matches neither run" % (bad, TRIES))
        return bad == 0 and not leftovers


def check_closed(program, examples):
    ok = True
    with tempfile.TemporaryDirectory(prefix="varno-closed-") as folder:
        text = prepare(examples, folder)
        # Enough words that the dots and the count overflow their buffers
        # during the run.
        with open(os.path.join(folder, "big.txt"), "wb") as f:
            f.write(text * 20000)
        want = database_of(program, folder, "big.txt", "want.db")
        for closed in ((1, 2), (0, 1, 2)):
            def close_them(closed=closed):
                for fd in closed:
                    os.close(fd)
            proc = subprocess.run([program, "-x", "tiru", "-i", "big.txt", "-o", "got.db"],
                                  cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, preexec_fn=close_them,
                                  start_new_session=True, timeout=120)
            with open(os.path.join(folder, "got.db"), "rb") as f:
                got = f.read()
            os.remove(os.path.join(folder, "got.db"))
            if proc.returncode != 0 or got != want:
                print("descriptors %s closed: status %d, database %s" %
                      (closed, proc.returncode, "equal" if got == want else
                       "differs (%d bytes, %d expected)" % (len(got), len(want))))
                ok = False
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--check", required=True, choices=["signals", "concurrent", "closed"])
    opts = parser.parse_args()
    program = os.path.abspath(opts.program)
    examples = os.path.abspath(opts.examples)
    check = {"signals": check_signals, "concurrent": check_concurrent,
             "closed": check_closed}[opts.check]
    ok = check(program, examples)
    print("%s: %s" % (opts.check, "ok" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
