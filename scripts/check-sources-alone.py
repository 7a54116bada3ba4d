#!/usr/bin/env python3
"""Checks that every source of the engine, the editor and the benchmarks compiles on its own.

The release and the test builds compile their sources in batches (a unity build), where one
file's includes serve the files after it: a file that misses a header still builds there, and
fails for whoever compiles it alone (a build of one file, an IDE, another batch order). This
pass compiles each file as its own translation unit, syntax only, with the exact flags of the
release configuration: the compile commands that CMake exports for a configuration that is not
a unity build. Any error fails it, and so does any warning that parsing gives (an unused
parameter or variable, a signed and unsigned comparison, a function without a return
statement). The warnings that need the optimiser (an unused function, a path that ends a
function without returning, a value that may be used uninitialised, an array index out of
bounds) are not given by a syntax-only compile: they come from the release build, whose log
.ci/run checks.

Usage: check-sources-alone.py <build folder with compile_commands.json> [source folder]
"""

import concurrent.futures
import json
import os
import pathlib
import shlex
import subprocess
import sys

CHECKED_FOLDERS = ("engine", "editor", "benchmarks")


def checked(entry, source_root):
    """Whether the entry is one of the project's own sources (generated ones are not)."""
    path = pathlib.Path(entry["file"]).resolve()
    try:
        relative = path.relative_to(source_root)
    except ValueError:
        return False
    return relative.parts[0] in CHECKED_FOLDERS


def syntax_only(arguments):
    """The compile command without its outputs, compiling for syntax and diagnostics only."""
    result = []
    skip_next = False
    for argument in arguments:
        if skip_next:
            skip_next = False
            continue
        if argument in ("-o", "-MT", "-MF", "-MQ"):
            skip_next = True
            continue
        if argument in ("-MD", "-MMD"):
            continue
        result.append("-fsyntax-only" if argument == "-c" else argument)
    return result


def check(entry):
    arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    run = subprocess.run(syntax_only(arguments), cwd=entry["directory"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True)
    return entry["file"], run.returncode, run.stdout


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = pathlib.Path(sys.argv[1])
    source_root = pathlib.Path(sys.argv[2] if len(sys.argv) == 3 else ".").resolve()
    entries = [e for e in json.loads((build / "compile_commands.json").read_text()) if checked(e, source_root)]
    if not entries:
        print(f"No sources of {', '.join(CHECKED_FOLDERS)} in {build / 'compile_commands.json'}", file=sys.stderr)
        return 2
    failed = 0
    # As many compilers at once as the processors this process may run on (a CI runner pinned
    # to two cores of a larger machine runs two).
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        for name, code, output in pool.map(check, entries):
            if code != 0 or output.strip():
                failed += 1
                print(f"{os.path.relpath(name, source_root)} does not compile cleanly on its own:\n{output}")
    print(f"{len(entries) - failed} of {len(entries)} sources compile cleanly on their own.")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
