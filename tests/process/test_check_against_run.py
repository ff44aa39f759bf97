"""assembla --check against the run itself, as whole processes, on random sources: generated
programs with lines mangled at random. For every source, and for sources cut after a line
chosen at random, the kinds of error that --check names are the kinds that the run's summary
reports; so a source that --check finds free of errors gives an empty summary, and the other
way round. (The unit tests hold the check to the run line by line.)"""

import os
import random
import subprocess
import sys

from harness import (Suite, expect_equal, program, program_env, scratch_dir, screen_of,
                     source_root, write_file)

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import genprog  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
suite = Suite()

# The summary's messages by the tag that --check gives the same flag.
SUMMARY = {
    "duplicate-label": "etichette uguali",
    "unknown-opcode": "almeno un c.o. inesistente",
    "unknown-operand": "conosciuto un operando",
    "page-zero": "non mira a pag0",
    "not-hex": "operandi non hex",
    "unknown-mode": "conosciuto nel c.o.,l indirizzamento",
}


def summary_tags(drive):
    """The tags of the flags that a run's summary reports."""
    done = subprocess.run([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=program_env(),
                          timeout=60)
    expect_equal(done.returncode, 0, "the run's status")
    shown = "\n".join(screen_of(done.stdout))
    return {tag for tag, words in SUMMARY.items() if words in shown}


def check_tags(drive):
    done = subprocess.run([ASSEMBLA, "--check"], cwd=drive, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=program_env(),
                          timeout=60)
    tags = set()
    for row in done.stdout.decode("utf-8").split("\n")[:-2]:
        if row.split(":", 4)[3] == " error":
            tags.add(row.rsplit(" [", 1)[1].rstrip("]"))
    expect_equal(done.returncode, 1 if tags else 0, "the check's status")
    # A shifted line is named once for the unknown opcode and mode it sets. A file without
    # a CR is one line to the run: no-line-ends is the one error whose run sets no flag for
    # it, so the summary says nothing of it.
    if "shifted" in tags:
        tags = (tags - {"shifted"}) | {"unknown-opcode", "unknown-mode"}
    return tags - {"no-line-ends"}


@suite.test
def the_kinds_of_error_agree_with_the_summary_on_random_sources():
    rng = random.Random(2024)
    seen = set()
    for seed in range(1, 17):
        program_lines = genprog.generate(lines=rng.randrange(20, 40), seed=seed).fixed
        lines = program_lines.split(b"\r\n")[:-1]
        mangled = genprog.mangle(rng, lines)
        ends = [rng.choice([b"\r\n"] * 8 + [b"\r", b"\n"]) for _ in mangled]
        full = b"".join(text + end for text, end in zip(mangled, ends))
        cut = rng.randrange(1, len(mangled))
        for name, source in (("whole", full), ("cut", b"".join(
                text + end for text, end in zip(mangled[:cut], ends[:cut])))):
            with scratch_dir() as drive:
                write_file(drive, "vessanto.txt", source)
                write_file(drive, "dicotomi.txt", TABLE)
                checked = check_tags(drive)
                expect_equal(checked, summary_tags(drive), f"seed {seed}, {name}: {source!r}")
                seen |= checked
    expect_equal(seen, set(SUMMARY), "the kinds of error the sources reach")


suite.run()
