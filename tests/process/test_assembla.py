"""assembla as a whole process: the exit statuses, the stops on file failures, the bit file's
name on the host, and the final screen of a two-page run as a terminal shows it."""

import os
import struct

from harness import (Suite, expect, expect_equal, program, run_program, scratch_dir, screen_of,
                     write_file)

ASSEMBLA = program("ASSEMBLA")
suite = Suite()

# A small table in ascending key order; the row of blanks gives lines without code nothing.
TABLE = b"".join(row + b"\r\n" for row in [
    b" " * 16,
    b"LDAass  10101101",
    b"LDAimm  10101001",
    b"NOPimp  11101010",
])

HORIZONTAL = "\u2500"  # ─, byte 196
VERTICAL = "\u2551"    # ║, byte 186


def line(label="", opcode="", operand="", tail=""):
    """A source line of all 33 columns."""
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + tail.ljust(8)).encode()


def source(*lines):
    return b"".join(text + b"\r\n" for text in lines)


def assemble(files, stdin=b"\n\n\n", make=None):
    """Runs assembla on a drive holding files: (status, stdout, files afterwards)."""
    with scratch_dir() as drive:
        for name, data in files.items():
            write_file(drive, name, data)
        if make:
            make(drive)
        status, out = run_program(ASSEMBLA, drive, stdin)
        after = {}
        for name in os.listdir(drive):
            path = os.path.join(drive, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    after[name] = f.read()
            else:
                after[name] = None
    return status, out, after


def fatal_line(out):
    """The text from 'Runtime error' up to its CR LF, or None."""
    at = out.find(b"Runtime error ")
    if at < 0:
        return None
    end = out.find(b"\r\n", at)
    return out[at:end if end >= 0 else len(out)].decode("ascii", "replace")


def expect_stop(out, code):
    text = fatal_line(out)
    expect(text is not None, f"a 'Runtime error' line; output ends {out[-200:]!r}")
    expect(text.startswith(f"Runtime error {code:03d} at "), f"the stop line: {text!r}")
    expect_equal(len(text), len("Runtime error 000 at 0000:0000."), "the stop line's length")
    expect(b"errore" not in out, "no summary after a stop")


@suite.test
def a_run_that_reaches_the_summary_exits_0():
    status, out, after = assemble({"vessanto.txt": b"", "dicotomi.txt": TABLE,
                                   "macchin.dat": b"from an earlier run"})
    expect_equal(status, 0, "exit status")
    expect_equal(after.get("macchin.dat"), b"", "the bit file")
    expect_equal(after.get("listing.txt"), b"", "the listing")
    expect(fatal_line(out) is None, "no stop line")


@suite.test
def errors_in_the_source_still_exit_0():
    lines = source(line("", "XYZimp"), line("", "LDAimm", "GG"))
    status, _, after = assemble({"vessanto.txt": lines, "dicotomi.txt": TABLE})
    expect_equal(status, 0, "exit status")
    # The unknown line keeps the opcode digits' first content, blanks, and gives nothing;
    # the bad operand's line gives its opcode alone.
    expect_equal(after["macchin.dat"], struct.pack("<8h", 1, 0, 1, 0, 1, 0, 0, 1), "the bit file")


@suite.test
def a_directory_named_like_the_bit_file_stops_with_code_5():
    status, out, after = assemble(
        {"vessanto.txt": source(line("", "NOPimp")), "dicotomi.txt": TABLE},
        make=lambda drive: os.mkdir(os.path.join(drive, "macchin.dat")))
    expect_equal(status, 5, "exit status")
    expect_stop(out, 5)
    expect("listing.txt" not in after, "nothing after the failed create")


@suite.test
def a_bit_file_named_in_other_letter_case_is_replaced():
    status, _, after = assemble({"vessanto.txt": source(line("", "NOPimp")), "dicotomi.txt": TABLE,
                                 "MACCHIN.DAT": b"old bits, many of them"})
    expect_equal(status, 0, "exit status")
    names = [name for name in after if name.lower() == "macchin.dat"]
    expect_equal(names, ["MACCHIN.DAT"], "the bit files on the drive")
    expect_equal(after["MACCHIN.DAT"], struct.pack("<8h", 1, 1, 1, 0, 1, 0, 1, 0), "its records")


@suite.test
def a_missing_source_stops_with_code_2():
    status, out, after = assemble({"dicotomi.txt": TABLE})
    expect_equal(status, 2, "exit status")
    expect_stop(out, 2)
    expect_equal(after.get("macchin.dat"), b"", "the bit file, created before pass 1")


@suite.test
def a_full_disk_under_the_listing_stops_with_code_101():
    program_lines = source(line("START", "LDAass", "START"), line("", "NOPimp"))
    status, out, after = assemble(
        {"vessanto.txt": program_lines, "dicotomi.txt": TABLE},
        make=lambda drive: os.symlink("/dev/full", os.path.join(drive, "listing.txt")))
    expect_equal(status, 101, "exit status")
    expect_stop(out, 101)
    bits = "101011010000000000000101" + "11101010"
    expect_equal(after.get("macchin.dat"), struct.pack(f"<{len(bits)}h", *map(int, bits)),
                 "the records written before the stop")


def framed(text=""):
    """A row of the page: the text with the frame's vertical line drawn over column 36."""
    return (text[:35].ljust(35) + VERTICAL + text[36:]).rstrip(" ")


@suite.test
def the_final_screen_of_a_two_page_run():
    lines = [line(f"L{i}", "NOPimp", "", f"line {i}") for i in range(1, 18)]
    lines.append(line("", "XYZimp"))             # not in the table
    lines.append(line("LAST", "LDAimm", "G1"))  # not hexadecimal: the error text
    status, out, _ = assemble({"vessanto.txt": source(*lines), "dicotomi.txt": TABLE},
                              stdin=b"typed\nalso typed\n")
    expect_equal(status, 0, "exit status")
    rows = screen_of(out)

    border = HORIZONTAL * 35 + VERTICAL + HORIZONTAL * 44
    expected = [
        framed("    CODICE MNEMONICO                           CODICE MACCHINA"),
        framed(" "),
        framed("label    c.o.    operandi "),
        border,
        framed(lines[18].decode() + "    10101001 err0001"),
        framed(),  # the summary's blank line
        # The summary crosses the frame's line in column 36.
        "errore: nel listato \u00e8 presente almeno un c.o. inesistente",
        "errore: nel listato ci sono c.o. imm. o rel. con operandi non hex",
        "        errori scritti sulle righe errate",
        framed("also typed"),  # the echo of the final wait
    ] + [framed()] * 12 + [border, "", ""]
    for number, (shown, wanted) in enumerate(zip(rows, expected), start=1):
        expect_equal(shown, wanted, f"row {number}")


suite.run()
