"""assembla --labels as a whole process: every label with its value, kind, reason, bucket and
name in tab-separated columns, duplicates at the first definition, FILE, the statuses of a file
that cannot be read, and that nothing is drawn or written."""

import os
import subprocess
import sys

from harness import Suite, expect, expect_equal, program, program_env, scratch_dir, source_root, write_file

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import genprog  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
suite = Suite()


def line(label="", opcode="", operand=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + " " * 8).encode()


def labels(files, args=("--labels",)):
    """(status, stdout, stderr, the drive's files afterwards)."""
    with scratch_dir() as drive:
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(drive, name)), exist_ok=True)
            write_file(drive, name, data)
        done = subprocess.run([ASSEMBLA, *args], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=program_env(), timeout=60)
        after = sorted(os.path.relpath(os.path.join(d, f), drive)
                       for d, _, names in os.walk(drive) for f in names)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8"), after


def bucket(name):
    return str(genprog.hash_label(name.encode().ljust(8)))


def partner_of(name):
    """A name beginning with '#' that lands in name's bucket."""
    for a in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
        for b in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
            if bucket("#" + a + b) == bucket(name):
                return "#" + a + b
    raise AssertionError("no partner")


HASHED = partner_of("Y")
SOURCE = b"".join(text + b"\r\n" for text in [
    line("LOOP", "NOPimp"),            # $0500, a mnemonic in column 10: an address
    line("Y", "", "     $10"),         # first in bucket 21 with column 10 blank: a constant
    line("END", "", "     $20"),       # behind Y in bucket 21, no '#': the address $0501
    line(HASHED, "NOPimp", "      12"),  # behind Y, '#': its columns 18-25 as a number
    line("LOOP", "NOPimp"),            # defined again
    b"ALONE",                          # ends before column 10: its line's address
    line("LOOP", "NOPimp"),
])


@suite.test
def every_label_in_definition_order_with_its_value_and_why():
    status, out, err, after = labels({"vessanto.txt": SOURCE})
    by_y = "bucket taken by 'Y', the name"
    expect_equal(out.split("\n"), [
        "\t".join(["1", "$0500", "address", "first in its bucket, column 10 not blank",
                   bucket("LOOP"), "'LOOP    '", "5 7"]),
        "\t".join(["2", "$0010", "constant", "first in its bucket, column 10 blank", "21",
                   "'Y       '", "-"]),
        "\t".join(["3", "$0501", "address", f"{by_y} does not begin with '#'", "21",
                   "'END     '", "-"]),
        "\t".join(["4", "$000C", "constant", f"{by_y} begins with '#'", "21",
                   f"'{HASHED:8}'", "-"]),
        "\t".join(["6", "$0503", "address", "first in its bucket, the line ends before column "
                   "10", bucket("ALONE"), "'ALONE   '", "-"]),
        ""], "the list")
    expect_equal((status, err, after), (0, "", ["vessanto.txt"]), "status 0, nothing written")
    # A script takes the names and values with cut.
    done = subprocess.run(["cut", "-f2,6"], input=out.encode(), stdout=subprocess.PIPE,
                          check=True)
    expect(b"$0501\t'END     '\n" in done.stdout, "cut -f2,6")


@suite.test
def the_file_named_is_listed_and_a_file_that_cannot_be_read_ends_with_its_code():
    status, out, _, after = labels({"vessanto.txt": line("OTHER", "NOPimp"),
                                    "sub/Prog.TXT": SOURCE}, ("--labels", "sub/Prog.TXT"))
    expect_equal((status, out.count("\n"), out.split("\t")[5]), (0, 5, "'LOOP    '"),
                 "FILE, not vessanto.txt")
    expect_equal(after, ["sub/Prog.TXT", "vessanto.txt"], "nothing written")
    cases = [
        ((), {}, 2, "cannot read vessanto.txt: the file does not exist (status 2)"),
        (("nope.txt",), {"vessanto.txt": SOURCE}, 2,
         "cannot read nope.txt: the file does not exist (status 2)"),
        (("sub",), {"sub/x": b""}, 5,
         "cannot read sub: access is denied, or it is not a regular file (status 5)"),
    ]
    for args, files, code, words in cases:
        status, out, err, after = labels(files, ("--labels", *args))
        expect_equal((status, out, err), (code, "", f"assembla --labels: {words}\n"), f"{args}")
        expect_equal(after, sorted(files), f"{args}: nothing written")


suite.run()
