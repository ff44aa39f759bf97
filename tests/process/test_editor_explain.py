"""vim's K on a line shows assembla --explain of that line, for the file as saved and for a
buffer changed since, named as the buffer."""

import os

from harness import (Skipped, Suite, expect, expect_equal, program, scratch_dir, shipped_table,
                     vim_session, write_file)

ASSEMBLA = program("ASSEMBLA")
TABLE = shipped_table()

suite = Suite()


def line(label="", opcode="", operand=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + " " * 8).encode()


def k_on(drive, file, commands):
    """The preview window's lines after the commands and K, as vim leaves them."""
    done = vim_session(drive, file, commands + [
        "normal K",
        "wincmd P",
        "call writefile(getline(1, '$'), 'explained.txt')"], ASSEMBLA)
    if done is None:
        raise Skipped("vim is missing")
    with open(os.path.join(drive, "explained.txt")) as f:
        return f.read().split("\n")[:-1]


@suite.test
def k_explains_the_line_under_the_cursor_of_the_file_or_of_the_changed_buffer():
    source = b"".join(text + b"\r\n" for text in [
        line("LOOP", "DEXimp"),
        line("", "BNErel", "FD"),
        line("", "RTSimp"),
    ])
    cases = [
        ("as saved", ["2"], "prog.vss:2  $0501  2 bytes counted", "$0500 - ($0501 + 2) = -3"),
        # A line put in front moves the branch one byte on: the buffer is what is explained.
        ("changed", ["call append(0, '         INXimp')", "3"],
         "prog.vss:3  $0502  2 bytes counted", "$0501 - ($0502 + 2) = -3"),
    ]
    for what, commands, head, said in cases:
        with scratch_dir() as drive:
            write_file(drive, "prog.vss", source)
            write_file(drive, "dicotomi.txt", TABLE)
            shown = k_on(drive, "prog.vss", commands)
        expect(shown, f"{what}: no preview window")
        expect_equal(shown[0], head, f"{what}: the head")
        expect(any(said in row for row in shown), f"{what}: {said!r} in {shown}")
        expect(not any("/tmp" in row for row in shown), f"{what}: the scratch file named")


if __name__ == "__main__":
    suite.run()
