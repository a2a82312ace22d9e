#!/usr/bin/env python3
"""Installs the package into a scratch folder and runs the installed example.

`cmake --install` of --build with DESTDIR set to a fresh folder and the
prefix /usr must put every program of the build's top folder into bin/,
every man/*.1 page into share/man/man1/ and the examples into
share/doc/varno/examples/. The installed varno then analyses the installed
example in a copy of that folder, and its database must equal the one that
--program writes for the examples of the source tree.
"""
import argparse
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile

ARGS = ["-x", "tiru", "-i", "tiru.txt", "-o", "tiru.db"]


def programs_of(build):
    names = []
    for path in glob.glob(os.path.join(build, "*")):
        if os.path.isfile(path) and os.access(path, os.X_OK):
            names.append(os.path.basename(path))
    return sorted(names)


def analyse(program, folder):
    proc = subprocess.run([program] + ARGS, cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with open(os.path.join(folder, "tiru.db"), "rb") as f:
        return proc.returncode, f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    opts = parser.parse_args()

    ok = True
    with tempfile.TemporaryDirectory(prefix="varno-install-") as scratch:
        dest = os.path.join(scratch, "dest")
        env = dict(os.environ, DESTDIR=dest)
        subprocess.run([opts.cmake, "--install", opts.build, "--prefix", "/usr"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        usr = os.path.join(dest, "usr")

        expected = {
            "bin": programs_of(opts.build),
            os.path.join("share", "man", "man1"):
                sorted(os.path.basename(p) for p in glob.glob(os.path.join(opts.source, "man", "*.1"))),
            os.path.join("share", "doc", "varno", "examples"):
                sorted(os.listdir(os.path.join(opts.source, "examples"))),
        }
        for folder, names in expected.items():
            got = sorted(os.listdir(os.path.join(usr, folder))) if os.path.isdir(
                os.path.join(usr, folder)) else []
            if got != names or not names:
                print("%s holds %s, expected %s" % (folder, got, names))
                ok = False
        for page in expected[os.path.join("share", "man", "man1")]:
            if not filecmp.cmp(os.path.join(opts.source, "man", page),
                               os.path.join(usr, "share", "man", "man1", page), shallow=False):
                print("installed page %s differs from man/%s" % (page, page))
                ok = False

        installed_run = os.path.join(scratch, "installed")
        shutil.copytree(os.path.join(usr, "share", "doc", "varno", "examples"), installed_run)
        source_run = os.path.join(scratch, "source")
        shutil.copytree(os.path.join(opts.source, "examples"), source_run)
        status, installed_db = analyse(os.path.join(usr, "bin", "varno"), installed_run)
        want_status, want_db = analyse(opts.program, source_run)
        if status != 0 or want_status != 0:
            print("exit statuses %d (installed) and %d (built), expected 0" % (status, want_status))
            ok = False
        if not installed_db or installed_db != want_db:
            print("the installed program's database differs from the built program's")
            ok = False
    print("install: ok" if ok else "install: FAILED")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
