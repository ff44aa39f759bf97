#!/usr/bin/env python3
"""Holds two builds of the programs to the same outputs, byte for byte, on many sources.

    compare_builds.py REF_DIR NEW_DIR [--programs N] [--jobs J] [--keep DIR]

Each directory holds an `assembla` and a `vedibit`, or is a build tree. For every source
(the examples, the largest program that fits, the all-opcodes program, N generated programs
of which most are mangled the way people get lines wrong, and drives lacking a file) both
builds run in a drive of their own: the plain run with its keys from /dev/null, then vedibit,
then `--check`, `--labels` and `--explain`. What is compared: the screen bytes, standard
error and the status of every process, and every file the drive holds afterwards. A stop
line's place keeps its unit but not its line in the unit's file ("at 0011:LLLL"), which
moves with any edit. Prints the first differences and ends with status 1 when there is any.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import genprog  # noqa: E402

with open(os.path.join(ROOT, "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()


def sources(count: int) -> list[tuple[str, dict[str, bytes]]]:
    """(name, the drive's files) for every case."""
    cases: list[tuple[str, dict[str, bytes]]] = []
    for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        with open(os.path.join(ROOT, "examples", name), "rb") as f:
            cases.append((f"example {name}", {"vessanto.txt": f.read(), "dicotomi.txt": TABLE}))
    cases.append(("pfit", {"vessanto.txt": genprog.largest().fixed, "dicotomi.txt": TABLE}))
    cases.append(("oracle", {"vessanto.txt": genprog.oracle_program().fixed,
                             "dicotomi.txt": TABLE}))
    cases.append(("no table", {"vessanto.txt": genprog.generate(lines=30, seed=3).fixed}))
    cases.append(("no source", {"dicotomi.txt": TABLE}))
    cases.append(("empty source", {"vessanto.txt": b"", "dicotomi.txt": TABLE}))
    rng = random.Random(1977)
    for n in range(count):
        program = genprog.generate(lines=rng.randrange(5, 120),
                                   labels=rng.choice(("some", "every")), seed=n + 1).fixed
        lines = program.split(b"\r\n")[:-1]
        if n % 5 != 0:
            lines = genprog.mangle(rng, lines, wide=True)
        ends = [rng.choice([b"\r\n"] * 12 + [b"\r", b"\n", b"\n\r"]) for _ in lines]
        text = b"".join(line + end for line, end in zip(lines, ends))
        if n % 17 == 3:
            text = text.replace(b"\r", b"")  # no CR at all
        if n % 23 == 5:
            text = text[: rng.randrange(len(text))] + b"\x1a" + text[-20:]
        table = TABLE
        if n % 31 == 7:  # a table cut short, or with a row changed
            rows = TABLE.split(b"\r\n")
            table = b"\r\n".join(rows[: rng.randrange(1, len(rows))])
        cases.append((f"generated {n}", {"vessanto.txt": text, "dicotomi.txt": table}))
    return cases


RUNS = [
    ("run", "assembla", []),
    ("view", "vedibit", []),
    ("check", "assembla", ["--check"]),
    ("labels", "assembla", ["--labels"]),
    ("explain", "assembla", ["--explain"]),
]


def binary(build: str, program: str) -> str:
    """The program in a directory of programs, or in a build tree (build/assembla/assembla)."""
    path = os.path.join(os.path.abspath(build), program)
    return os.path.join(path, program) if os.path.isdir(path) else path


def outcome(build: str, files: dict[str, bytes]) -> list[tuple[str, bytes]]:
    """Every output of the four processes in a fresh drive, as named parts."""
    drive = tempfile.mkdtemp(prefix="assembla-compare-")
    try:
        for name, data in files.items():
            with open(os.path.join(drive, name), "wb") as f:
                f.write(data)
        parts: list[tuple[str, bytes]] = []
        env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
        for what, program, args in RUNS:
            with open(os.devnull, "rb") as keys:
                done = subprocess.run([binary(build, program), *args], cwd=drive,
                                      stdin=keys, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, env=env, timeout=120)
            parts += [(f"{what} status", str(done.returncode).encode()),
                      (f"{what} stdout", done.stdout), (f"{what} stderr", done.stderr)]
            for name in sorted(os.listdir(drive)):
                with open(os.path.join(drive, name), "rb") as f:
                    parts.append((f"after {what}: {name}", f.read()))
        return parts
    finally:
        shutil.rmtree(drive, ignore_errors=True)


STOP_PLACE = re.compile(rb"(Runtime error \d{3} at [0-9A-F]{4}):[0-9A-F]{4}\.")


def compare(reference: str, candidate: str, case: tuple[str, dict[str, bytes]]) -> list[str]:
    name, files = case
    old, new = ([(part, STOP_PLACE.sub(rb"\1:LLLL.", data)) for part, data in outcome(build, files)]
                for build in (reference, candidate))
    if old == new:
        return []
    differences = []
    old_parts, new_parts = dict(old), dict(new)
    for part in sorted(set(old_parts) | set(new_parts)):
        a, b = old_parts.get(part), new_parts.get(part)
        if a != b:
            at = next((i for i in range(min(len(a or b""), len(b or b"")))
                       if (a or b"")[i] != (b or b"")[i]), min(len(a or b""), len(b or b"")))
            differences.append(f"{name}: {part} differs at byte {at}: "
                               f"{(a or b'')[at:at + 40]!r} / {(b or b'')[at:at + 40]!r}")
    return differences


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reference")
    parser.add_argument("candidate")
    parser.add_argument("--programs", type=int, default=600)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    cases = sources(args.programs)
    differences: list[str] = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for found in pool.map(lambda case: compare(args.reference, args.candidate, case), cases):
            differences += found
    for line in differences[:40]:
        print(line)
    print(f"compare_builds: {len(cases)} sources, "
          f"{len(differences)} differing outputs" if differences else
          f"compare_builds: {len(cases)} sources, every output the same")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
