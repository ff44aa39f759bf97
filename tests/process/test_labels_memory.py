"""assembla --labels on a million labels needs about the memory of their symbol table: the
list goes out in pieces, whole and the same as with memory to spare."""

import os
import shutil
import subprocess

from harness import Skipped, Suite, expect, expect_equal, program, program_env, sanitized, scratch_dir, write_file

ASSEMBLA = program("ASSEMBLA")
suite = Suite()
LABELS = 1_000_000


def labels_of(drive, address_space=None):
    limit = [] if address_space is None else ["prlimit", f"--as={address_space}"]
    done = subprocess.run([*limit, ASSEMBLA, "--labels"], cwd=drive, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=program_env(),
                          timeout=120)
    return done.returncode, done.stdout, done.stderr


@suite.test
def a_million_labels_are_listed_in_the_memory_of_their_table():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here")
    if sanitized(ASSEMBLA):
        raise Skipped("a sanitized binary takes no address-space limit")
    with scratch_dir() as drive:
        # Every tenth defined again, so that the lines of duplicates are kept too.
        lines = [b"L%07d NOPimp                  \r\n" % i for i in range(LABELS)]
        lines += [b"L%07d NOPimp                  \r\n" % i for i in range(0, LABELS, 10)]
        write_file(drive, "vessanto.txt", b"".join(lines))
        status, whole, err = labels_of(drive)
        expect_equal((status, err, whole.count(b"\n")), (0, b"", LABELS), "with memory to spare")
        expect_equal(whole.split(b"\n")[10].split(b"\t")[-1], b"%d" % (LABELS + 2),
                     "a duplicate's line")
        # The table of a million labels takes some 50 MB; a list held whole, far more.
        status, out, err = labels_of(drive, 160 << 20)
        expect_equal((status, err), (0, b""), "under 160 MB")
        expect(out == whole, f"under 160 MB: {len(out)} bytes, not the {len(whole)} listed")


suite.run()
