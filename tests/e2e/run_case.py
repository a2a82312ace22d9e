#!/usr/bin/env python3
"""Runs one whole-program case against the built program.

A case is a folder:
  args          the arguments, one a line, taken byte for byte (no escapes);
                an empty line is an empty argument. Missing: no arguments.
  stdin         bytes given on standard input (missing: /dev/null).
  files/        copied into a fresh temporary folder, the run's working folder.
  setup         optional shell script run in that folder before the program
                (device nodes, permissions, shared fixtures); $SOURCE is the
                repository's top folder, so `cp "$SOURCE"/examples/* .` works.
  ulimit        optional: "fsize BYTES" or "as BYTES" limits for the run.
  stdout, stderr, status
                the expected standard output, standard error and exit status
                (missing stdout or stderr: must be empty; missing status: 0).
  expected/     every file here must exist after the run with these bytes.
  absent        optional: names, one a line, that must not exist after the run.
  present       optional: names, one a line, that must still exist after it.
  native-only   optional: skip the case (exit status 77) when the program is
                built with AddressSanitizer, which cannot run under a limit
                on its address space.
  program       optional: the name of a companion program (varno-lookup,
                say) built beside --program, run in its place.

The program runs with argv[0] its own name ("varno" unless `program` names
another), in a new session (no controlling
terminal) and with standard input never a terminal. Bytes are compared
exactly; a difference is shown as a diff in which bytes outside printable
ASCII appear as \\xNN escapes.

--update rewrites stdout, stderr, status and expected/ from the actual run.
"""
import argparse
import difflib
import os
import resource
import shutil
import subprocess
import sys
import tempfile


def read_bytes(path, default=b""):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return default


def visible(data):
    out = []
    for b in data:
        if b == 0x0A:
            out.append("\\n\n")
        elif 0x20 <= b < 0x7F and b != 0x5C:
            out.append(chr(b))
        elif b == 0x5C:
            out.append("\\\\")
        else:
            out.append("\\x%02x" % b)
    return "".join(out).splitlines(keepends=True)


def show_diff(what, expected, actual):
    diff = difflib.unified_diff(visible(expected), visible(actual),
                                "expected " + what, "actual " + what)
    sys.stdout.write("".join(line if line.endswith("\n") else line + "\n" for line in diff))


def parse_args_file(data):
    if not data:
        return []
    if data.endswith(b"\n"):
        data = data[:-1]
    return data.split(b"\n")


def limits_from(case):
    text = read_bytes(os.path.join(case, "ulimit")).decode()
    limits = []
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        name, value = parts[0], int(parts[1])
        which = {"fsize": resource.RLIMIT_FSIZE, "as": resource.RLIMIT_AS}[name]
        limits.append((which, value))
    return limits


SKIPPED = 77


def built_with_address_sanitizer(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def run_case(program, case, update):
    case = os.path.abspath(case)
    name = os.path.basename(os.path.normpath(case))
    if os.path.exists(os.path.join(case, "native-only")) and built_with_address_sanitizer(program):
        print("%s: skipped under AddressSanitizer" % name)
        return SKIPPED
    args = parse_args_file(read_bytes(os.path.join(case, "args")))
    tool = read_bytes(os.path.join(case, "program")).strip()
    if tool:
        program = os.path.join(os.path.dirname(program), tool.decode())
    argv0 = os.path.basename(program).encode()
    stdin_path = os.path.join(case, "stdin")
    limits = limits_from(case)

    with tempfile.TemporaryDirectory(prefix="varno-e2e-") as work:
        files = os.path.join(case, "files")
        if os.path.isdir(files):
            shutil.copytree(files, work, dirs_exist_ok=True, symlinks=True)
        setup = os.path.join(case, "setup")
        if os.path.exists(setup):
            source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
            subprocess.run(["sh", setup], cwd=work, check=True, stdin=subprocess.DEVNULL,
                           env=dict(os.environ, SOURCE=source))

        def preexec():
            # The file-size limit must not kill the run: the program sees a
            # failed write instead.
            import signal
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            for which, value in limits:
                resource.setrlimit(which, (value, value))

        stdin = open(stdin_path, "rb") if os.path.exists(stdin_path) else subprocess.DEVNULL
        try:
            proc = subprocess.run([argv0] + args, executable=program, cwd=work,
                                  stdin=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, start_new_session=True,
                                  preexec_fn=preexec, timeout=120)
        finally:
            if stdin is not subprocess.DEVNULL:
                stdin.close()

        actual_files = {}
        expected_dir = os.path.join(case, "expected")
        if os.path.isdir(expected_dir):
            for root, _, names in os.walk(expected_dir):
                for n in names:
                    rel = os.path.relpath(os.path.join(root, n), expected_dir)
                    actual_files[rel] = read_bytes(os.path.join(work, rel), None)

        if update:
            with open(os.path.join(case, "stdout"), "wb") as f:
                f.write(proc.stdout)
            with open(os.path.join(case, "stderr"), "wb") as f:
                f.write(proc.stderr)
            with open(os.path.join(case, "status"), "w") as f:
                f.write("%d\n" % proc.returncode)
            for rel, data in actual_files.items():
                if data is not None:
                    with open(os.path.join(expected_dir, rel), "wb") as f:
                        f.write(data)
            print("updated", name)
            return True

        ok = True
        want_status = int(read_bytes(os.path.join(case, "status"), b"0").strip() or b"0")
        if proc.returncode != want_status:
            print("%s: exit status %d, expected %d" % (name, proc.returncode, want_status))
            ok = False
        for what, got in (("stdout", proc.stdout), ("stderr", proc.stderr)):
            want = read_bytes(os.path.join(case, what))
            if got != want:
                print("%s: %s differs" % (name, what))
                show_diff(what, want, got)
                ok = False
        for rel, got in sorted(actual_files.items()):
            want = read_bytes(os.path.join(expected_dir, rel))
            if got is None:
                print("%s: output file %s was not written" % (name, rel))
                ok = False
            elif got != want:
                print("%s: output file %s differs" % (name, rel))
                show_diff(rel, want, got)
                ok = False
        for rel in read_bytes(os.path.join(case, "absent")).decode().splitlines():
            if rel.strip() and os.path.lexists(os.path.join(work, rel.strip())):
                print("%s: %s exists but should not" % (name, rel.strip()))
                ok = False
        for rel in read_bytes(os.path.join(case, "present")).decode().splitlines():
            if rel.strip() and not os.path.lexists(os.path.join(work, rel.strip())):
                print("%s: %s no longer exists" % (name, rel.strip()))
                ok = False
        if ok:
            print("%s: ok" % name)
        return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("cases", nargs="+")
    opts = parser.parse_args()
    program = os.path.abspath(opts.program)
    results = [run_case(program, c, opts.update) for c in opts.cases]
    if all(r is SKIPPED for r in results):
        sys.exit(SKIPPED)
    sys.exit(0 if all(r for r in results) else 1)


if __name__ == "__main__":
    main()
