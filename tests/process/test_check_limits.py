"""assembla --check at the edges of the address space and of a branch's reach: code that ends
exactly at $FFFF or one byte past it, and branches of exactly -128 and +127 bytes and one past
each, to labels and as digits."""

import os
import subprocess

from harness import Suite, expect_equal, program, program_env, scratch_dir, source_root, write_file

ASSEMBLA = program("ASSEMBLA")
suite = Suite()

with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()


def line(label="", opcode="", operand=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8)).ljust(33).encode() + b"\r\n"


def check(source):
    """The lines that assembla --check writes for source, and its status."""
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        write_file(drive, "dicotomi.txt", TABLE)
        done = subprocess.run([ASSEMBLA, "--check"], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=program_env(),
                              timeout=60)
    return done.returncode, done.stdout.decode().splitlines()


# Two-byte lines from $0500: 32,128 of them end exactly at $FFFF.
TO_FFFF = 32128
IMMEDIATE = line("", "LDAimm", "00")
WRAPS = "warning: the code of this line runs past $FFFF: the addresses go on from $0000 " \
        "[address-wraps]"


@suite.test
def code_that_ends_at_ffff_does_not_wrap_and_one_byte_more_does():
    cases = [
        # what, source, the last line's warning (or None), the summary
        ("one byte short of $FFFF", IMMEDIATE * (TO_FFFF - 1) + line("", "NOPimp"), None,
         "64255 bytes of code from $0500 to $FFFE"),
        ("exactly at $FFFF", IMMEDIATE * TO_FFFF, None,
         "64256 bytes of code from $0500 to $FFFF"),
        ("one byte past, on a line of its own", IMMEDIATE * TO_FFFF + line("", "NOPimp"),
         TO_FFFF + 1, "64257 bytes of code from $0500 to $0000 (the addresses wrap past $FFFF)"),
        ("one byte past, inside a line", IMMEDIATE * (TO_FFFF - 1) + line("", "JMPind", "X") +
         line("X", "NOPimp"), TO_FFFF,
         "64258 bytes of code from $0500 to $0001 (the addresses wrap past $FFFF)"),
    ]
    for what, source, wraps_at, summary in cases:
        status, lines = check(source)
        expect_equal(status, 0, f"{what}: status")
        if wraps_at is None:
            expected = [f"vessanto.txt: 0 errors, 0 warnings; {summary}"]
        else:
            expected = [f"vessanto.txt:{wraps_at}:10: {WRAPS}",
                        f"vessanto.txt: 0 errors, 1 warning; {summary}"]
        expect_equal(lines, expected, what)


def forward(gap, operand):
    """A branch at $0500, gap bytes of code, then FWD: FWD is gap bytes from the next
    instruction."""
    return line("", "BNErel", operand) + line("", "NOPimp") * gap + line("FWD", "NOPimp")


def backward(gap, operand):
    """ZBK at $0500, gap bytes of code, then a branch: ZBK is gap + 3 bytes back from the
    next instruction."""
    return line("ZBK", "NOPimp") + line("", "NOPimp") * gap + line("", "BNErel", operand)


NOT_HEX = "error: '{}' (columns 18-19) is not two hexadecimal digits: the line shows " \
          "'{}' and emits only its opcode [not-hex]"
BEYOND = "note: '{}' is at {}, 1 bytes beyond the reach of a branch from here " \
         "(-128..+127 from the next instruction, {}) [not-hex]"


@suite.test
def a_branch_reaches_exactly_minus_128_and_plus_127_and_no_further():
    cases = [
        # what, source, the findings of the branch's line
        ("+127 to a label", forward(127, "FWD"),
         ["1:18: " + NOT_HEX.format("FW", "errore!"),
          "1:18: note: 'FWD' is at $0581: write 7F in columns 18-19 [not-hex]"]),
        ("+128 to a label", forward(128, "FWD"),
         ["1:18: " + NOT_HEX.format("FW", "errore!"), "1:18: " + BEYOND.format("FWD", "$0582", "$0502")]),
        ("-128 to a label", backward(125, "ZBK"),
         ["127:18: " + NOT_HEX.format("ZB", "err1011"),
          "127:18: note: 'ZBK' is at $0500: write 80 in columns 18-19 [not-hex]"]),
        ("-129 to a label", backward(126, "ZBK"),
         ["128:18: " + NOT_HEX.format("ZB", "err1011"), "128:18: " + BEYOND.format("ZBK", "$0500", "$0581")]),
        ("7F to a label", forward(127, "7F"), ["1:18: note: branches to $0581 (FWD) [branch]"]),
        ("80 to a label", backward(125, "80"), ["127:18: note: branches to $0500 (ZBK) [branch]"]),
        # The label one byte out of reach is no nearest label to name.
        ("7F, the label one further", forward(128, "7F"),
         ["1:18: note: branches to $0581 [branch]"]),
        ("80, the label one further", backward(126, "80"),
         ["128:18: note: branches to $0501 [branch]"]),
        ("00, labels at -128 and +127 the nearest",
         line("A", "NOPimp") + line("", "NOPimp") * 125 + line("", "BNErel", "00") +
         line("", "NOPimp") * 127 + line("B", "NOPimp"),
         ["127:18: note: branches to $0580, where no label is; the nearest: 'A' at $0500 "
          "(write 80) and 'B' at $05FF (write 7F) [branch]"]),
        ("00, labels at -129 and +128 out of reach",
         line("A", "NOPimp") + line("", "NOPimp") * 126 + line("", "BNErel", "00") +
         line("", "NOPimp") * 128 + line("B", "NOPimp"),
         ["128:18: note: branches to $0581 [branch]"]),
    ]
    for what, source, expected in cases:
        _, lines = check(source)
        expect_equal([text[len("vessanto.txt:"):] for text in lines[:-1]], expected, what)


suite.run()
