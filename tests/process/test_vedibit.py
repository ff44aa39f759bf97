"""vedibit as a whole process: rows of 72 values, the waits, and the stops with their codes."""

import os
import stat

try:
    import pexpect
except ImportError:  # the terminal tests skip
    pexpect = None

from harness import (Skipped, Suite, expect, expect_equal, program, records, run_program,
                     scratch_dir, screen_of, spawn_in_terminal, write_file)

VEDIBIT = program("VEDIBIT")
suite = Suite()

# Each wait echoes the letter typed before its Enter, so the letters on the screen show how
# many waits took place and where; the letters after the last wait are never read.
LETTERED_ENTERS = b"A\nB\nC\nD\nE\n"
ROW_OF_72 = "".join("1" if i % 3 == 0 else "0" for i in range(72))
VALUES_OF_72 = [1 if i % 3 == 0 else 0 for i in range(72)]


def view(bit_file, stdin=LETTERED_ENTERS):
    """Runs vedibit over the bit file's bytes: (status, screen rows, stdout bytes)."""
    with scratch_dir() as drive:
        write_file(drive, "macchin.dat", bit_file)
        status, out = run_program(VEDIBIT, drive, stdin)
        with open(os.path.join(drive, "macchin.dat"), "rb") as f:
            expect_equal(f.read(), bit_file, "the bit file after the viewer")
    return status, screen_of(out), out


def expect_rows(rows, expected):
    expect_equal(rows[:len(expected)], expected, "the first rows")
    expect_equal(rows[len(expected):], [""] * (len(rows) - len(expected)), "the rows below")


@suite.test
def rows_and_waits_by_number_of_values():
    cases = [
        ("no values: only the final wait", [], ["A"]),
        ("one row: its wait, then the final one", VALUES_OF_72, [ROW_OF_72 + "A", "B"]),
        ("73 values: two rows and three waits", VALUES_OF_72 + [1],
         [ROW_OF_72 + "A", "1B", "C"]),
        ("two full rows", VALUES_OF_72 * 2, [ROW_OF_72 + "A", ROW_OF_72 + "B", "C"]),
    ]
    for what, values, expected in cases:
        status, rows, _ = view(records(values))
        expect_equal(status, 0, what)
        expect_rows(rows, expected)


@suite.test
def the_end_of_input_ends_every_wait():
    status, rows, _ = view(records(VALUES_OF_72 + [1]), stdin=b"")
    expect_equal(status, 0, "exit status")
    expect_rows(rows, [ROW_OF_72, "1"])


@suite.test
def other_values_show_their_sign_and_run_on_past_column_80():
    status, rows, _ = view(records([-16, 53, 0, -32768, 207, 1]))
    expect_equal(status, 0, "exit status")
    expect_rows(rows, ["-16530-327682071A", "B"])

    status, rows, _ = view(records([-16] * 30))  # 90 characters in one row of values
    expect_equal(status, 0, "exit status")
    expect_rows(rows, [("-16" * 30)[:80], ("-16" * 30)[80:] + "A", "B"])


@suite.test
def one_byte_shows_nothing_and_stops_with_100():
    status, rows, out = view(b"\x01")
    expect_equal(status, 100, "exit status")
    expect(rows[0].startswith("Runtime error 100 at "), f"first row {rows[0]!r}")
    expect_rows(rows, [rows[0]])
    expect(b"A" not in out[:out.index(b"Runtime error")], "no wait may take place")


@suite.test
def a_half_record_stops_with_100_in_the_middle_of_its_row():
    k = 80
    status, rows, out = view(records([1] * k) + b"\x01")
    expect_equal(status, 100, "exit status")
    expect_equal(rows[0], "1" * 72 + "A", "the full row and its wait")
    expect(rows[1].startswith("1" * (k - 72) + "Runtime error 100 at "), f"second row {rows[1]!r}")
    expect(rows[1].endswith("."), f"second row {rows[1]!r}")
    expect_rows(rows, rows[:2])
    expect_equal(out.count(b"Runtime error 100 at "), 1, "stop lines")


@suite.test
def a_missing_bit_file_stops_with_2_on_the_cleared_screen():
    with scratch_dir() as drive:
        status, out = run_program(VEDIBIT, drive, LETTERED_ENTERS)
        expect_equal(os.listdir(drive), [], "files left on drive A:")
    expect_equal(status, 2, "exit status")
    expect(b"Runtime error 002 at " in out, "the stop line")
    rows = screen_of(out)
    expect(rows[0].startswith("Runtime error 002 at ") and rows[0].endswith("."),
           f"first row {rows[0]!r}")
    expect_rows(rows, [rows[0]])


@suite.test
def a_bit_file_of_other_letter_case_is_shown():
    with scratch_dir() as drive:
        write_file(drive, "MACCHIN.DAT", records([1, 0, -16]))
        status, out = run_program(VEDIBIT, drive, LETTERED_ENTERS)
    expect_equal(status, 0, "exit status")
    expect_rows(screen_of(out), ["10-16A", "B"])


@suite.test
def a_read_only_bit_file_stops_with_5():
    # Root may write any file, so as root the viewer runs as the unprivileged user nobody.
    user = None
    if os.geteuid() == 0:
        user = 65534
        if not _reachable_by_others(VEDIBIT):
            raise Skipped("running as root and the built vedibit is out of reach of nobody")
    with scratch_dir() as drive:
        write_file(drive, "macchin.dat", records([1, 0]))
        os.chmod(os.path.join(drive, "macchin.dat"), 0o444)
        os.chmod(drive, 0o755)
        status, out = run_program(VEDIBIT, drive, LETTERED_ENTERS, user=user)
    expect_equal(status, 5, "exit status")
    expect(screen_of(out)[0].startswith("Runtime error 005 at "), "the stop line")


def _reachable_by_others(path):
    path = os.path.realpath(path)
    if not os.stat(path).st_mode & stat.S_IXOTH:
        return False
    directory = os.path.dirname(path)
    while directory != "/":
        if not os.stat(directory).st_mode & stat.S_IXOTH:
            return False
        directory = os.path.dirname(directory)
    return True


@suite.test
def on_a_terminal_73_values_take_three_enters():
    with scratch_dir() as drive:
        write_file(drive, "macchin.dat", records([1] * 73))
        child = spawn_in_terminal(VEDIBIT, drive)
        if child is None:
            raise Skipped("python3 pexpect is missing")
        child.expect_exact("1" * 72)
        child.send("x\r")
        child.expect_exact("x")
        child.send("y\r")
        child.expect_exact("y")
        child.send("z")  # a third wait reads and echoes it: two Enters did not end the run
        child.expect_exact("z")
        child.send("\r")
        child.expect(pexpect.EOF)
        child.close()
        expect_equal(child.exitstatus, 0, "exit status")


@suite.test
def on_a_terminal_the_interrupt_key_ends_with_255():
    with scratch_dir() as drive:
        write_file(drive, "macchin.dat", records([0] * 10))
        child = spawn_in_terminal(VEDIBIT, drive)
        if child is None:
            raise Skipped("python3 pexpect is missing")
        child.expect_exact("0" * 10)
        child.send("\x03")
        child.expect_exact("^C")
        child.expect(pexpect.EOF)
        child.close()
        expect_equal(child.exitstatus, 255, "exit status")
        with open(os.path.join(drive, "macchin.dat"), "rb") as f:
            expect_equal(f.read(), records([0] * 10), "the bit file after the viewer")


if __name__ == "__main__":
    suite.run()
