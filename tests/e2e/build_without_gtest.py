#!/usr/bin/env python3
"""Configures and builds the programs as a machine without GoogleTest and
Python 3 would, and runs the example with the result.

CMAKE_DISABLE_FIND_PACKAGE_GTest and _Python3 make CMake find neither, as on
a fresh machine with only the compiler, CMake and make. The configure must
succeed without configuring the tests, the programs must build, and the
program so built must write the same database for the example as --program.
The build folder is kept (--build-dir), so that a later run only rebuilds
what changed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def analyse(program, examples):
    with tempfile.TemporaryDirectory(prefix="varno-nogtest-") as folder:
        for name in os.listdir(examples):
            shutil.copy(os.path.join(examples, name), folder)
        proc = subprocess.run([program, "-x", "tiru", "-i", "tiru.txt", "-o", "-"], cwd=folder,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        return proc.returncode, proc.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--program", required=True)
    opts = parser.parse_args()
    opts.program = os.path.abspath(opts.program)
    opts.build_dir = os.path.abspath(opts.build_dir)
    configure = subprocess.run(
        [opts.cmake, "-S", opts.source, "-B", opts.build_dir, "-DCMAKE_CXX_COMPILER=" + opts.compiler,
         "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if configure.returncode != 0:
        print(configure.stdout.decode(errors="replace"))
        print("configure failed without GoogleTest")
        return 1
    if os.path.exists(os.path.join(opts.build_dir, "tests")):
        print("the tests were configured although GoogleTest cannot be found")
        return 1
    build = subprocess.run([opts.cmake, "--build", opts.build_dir, "-j", str(os.cpu_count() or 2),
                            "--target", "varno_programs"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if build.returncode != 0:
        print(build.stdout.decode(errors="replace")[-4000:])
        print("the programs did not build without GoogleTest")
        return 1
    examples = os.path.join(opts.source, "examples")
    got = analyse(os.path.join(opts.build_dir, "varno"), examples)
    want = analyse(opts.program, examples)
    if got != want or got[0] != 0 or not got[1]:
        print("the program built without GoogleTest wrote another database (status %d)" % got[0])
        return 1
    print("build without GoogleTest: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
