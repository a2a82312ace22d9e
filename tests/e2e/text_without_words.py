#!/usr/bin/env python3
"""Reads an endless text without a word (/dev/zero) in flat memory.

The run writes its database to a pipe; the first records must come out as
records without a word that each hold 1,048,576 bytes of the text, and after
64 MiB of text the run's peak resident memory must still be small. The run
is then ended. Skipped (status 77) under AddressSanitizer, whose shadow
memory makes resident sizes meaningless.
"""
import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_case import built_with_address_sanitizer  # noqa: E402

HELD = 1048576
TEXT_READ = 64 * HELD
# A run that held the text would be far past this; the program itself,
# with the example language and its buffers, needs a few megabytes.
PEAK_LIMIT_KB = 100 * 1024


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for %d" % pid)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    opts = parser.parse_args()
    if built_with_address_sanitizer(opts.program):
        print("skipped under AddressSanitizer")
        return 77
    with tempfile.TemporaryDirectory(prefix="varno-nowords-") as work:
        for name in os.listdir(opts.examples):
            shutil.copy(os.path.join(opts.examples, name), work)
        err = open(os.path.join(work, "stderr"), "w+b")
        proc = subprocess.Popen([os.path.abspath(opts.program), "-x", "tiru", "-i", "/dev/zero",
                                 "-o", "/dev/stdout"], cwd=work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=err, start_new_session=True)
        try:
            fd = proc.stdout.fileno()
            data = bytearray()
            deadline = time.time() + 60
            # Every byte of text is one byte in the database (NUL needs no
            # escape), so this much output means this much text was read.
            while len(data) < TEXT_READ:
                if time.time() > deadline:
                    print("only %d bytes of output in 60 s" % len(data))
                    return 1
                ready, _, _ = select.select([fd], [], [], 1)
                if ready:
                    chunk = os.read(fd, 1 << 20)
                    if not chunk:
                        print("the run ended early with status %s" % proc.wait())
                        err.seek(0)
                        sys.stdout.write(err.read().decode(errors="replace"))
                        return 1
                    data += chunk
            peak = peak_kb(proc.pid)
        finally:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            err.close()
    record = b"\\a %0%%\n\\f " + bytes(HELD) + b"\n\n"
    if not data.startswith(record + record):
        print("the first records are not two records of %d NUL bytes: %r" % (HELD, bytes(data[:40])))
        return 1
    print("peak resident memory after %d MiB of text: %d kB" % (TEXT_READ // HELD, peak))
    if peak > PEAK_LIMIT_KB:
        print("more than %d kB" % PEAK_LIMIT_KB)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
