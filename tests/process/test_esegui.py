"""esegui as a whole process: the options' output, the bad inputs, and the screen under a
pseudo-terminal (keys, breakpoints, the memory view, Ctrl-C, the terminal given back)."""

import os
import signal

from harness import (Skipped, Suite, expect, expect_equal, program, records, run_program,
                     scratch_dir, screen_of, shipped_table, source_root, write_file)
from pane import Pane

ASSEMBLA = program("ASSEMBLA")
ESEGUI = program("ESEGUI")
suite = Suite()


def example(name):
    with open(os.path.join(source_root(), "examples", name + ".txt"), "rb") as f:
        return f.read()


def assembled(drive, name):
    """drive holds the example's source, the shipped table and the code assembla made of them."""
    write_file(drive, "vessanto.txt", example(name))
    write_file(drive, "dicotomi.txt", shipped_table())
    status, _ = run_program(ASSEMBLA, drive)
    expect_equal(status, 0, "assembla's status")


def run_esegui(drive, *arguments, stdin=b""):
    import subprocess
    done = subprocess.run([ESEGUI, *arguments], cwd=drive, input=stdin, capture_output=True,
                          timeout=60)
    return done.returncode, done.stdout.decode("cp437"), done.stderr.decode("cp437")


@suite.test
def trace_and_end_of_an_example():
    with scratch_dir() as drive:
        assembled(drive, "somma16")
        status, out, err = run_esegui(drive, "--trace")
        expect_equal((status, err), (0, ""), "--trace's status and errors")
        lines = out.splitlines()
        expect_equal(lines[1][:30], "0500  A9 34     LDAimm 34     ", "the first instruction")
        expect("line 14" in lines[1], f"its source line: {lines[1]!r}")
        expect_equal(len(lines), 1 + 15 + 1, "heading, 15 instructions, the stop")
        expect_equal(lines[-1], "stop: the final RTS at $051D after 15 instructions and 40 cycles",
                     "the stop")
        status, out, err = run_esegui(drive, "--end")
        expect_equal((status, err), (0, ""), "--end's status and errors")
        expect_equal(out.splitlines()[3:], ["00F0 00 -> 34", "00F1 00 -> 12", "00F2 00 -> CD",
                                            "00F3 00 -> 0F", "00F4 00 -> 01", "00F5 00 -> 22"],
                     "the changed memory")


@suite.test
def one_instruction_or_record_is_counted_in_the_singular():
    nop_rts = records([int(b) for b in "1110101001100000"])  # NOP, then the final RTS
    cases = [
        ("macchin.dat", nop_rts, ["--end"], 0,
         "stop: the final RTS at $0501 after 1 instruction and 2 cycles"),
        ("macchin.dat", nop_rts, ["--trace"], 0,
         "stop: the final RTS at $0501 after 1 instruction and 2 cycles"),
        ("self.bin", bytes([0x4C, 0x00, 0x04]), ["--raw", "self.bin", "--load", "0400", "--start",
                                                 "0400"], 0, "after 1 instruction and 3 cycles"),
        ("macchin.dat", nop_rts[:3], ["--end"], 1,
         "macchin.dat holds 1 record and half a record, not a whole number of bytes"),
    ]
    for name, data, arguments, expected, said in cases:
        with scratch_dir() as drive:
            write_file(drive, name, data)
            status, out, err = run_esegui(drive, *arguments)
        expect_equal(status, expected, f"{arguments}: status")
        expect(said in out + err, f"{arguments}: {out + err!r}")


@suite.test
def raw_images_run_until_the_program_counter_stays_put():
    with scratch_dir() as drive:
        # $0400: LDX #5; DEX; BNE -3; JMP $0407 (itself).
        write_file(drive, "loop.bin", bytes([0xA2, 0x05, 0xCA, 0xD0, 0xFD, 0x4C, 0x05, 0x04]))
        write_file(drive, "big.bin", bytes(65537))
        write_file(drive, "tail.bin", bytes(0x100))
        write_file(drive, "self.bin", bytes([0x4C, 0x00, 0x04]))
        write_file(drive, "empty.bin", b"")
        cases = [
            ("a loop to a trap", ["loop.bin", "--load", "400", "--start", "$0400"], 0,
             "stop: stays on $0405 (JMPass 0405) after 12 instructions and 29 cycles", ""),
            ("the addresses in either order", ["loop.bin", "--start", "0400", "--load", "0400"], 0,
             "stop: stays on $0405 (JMPass 0405) after 12 instructions and 29 cycles", ""),
            ("an image past 64 KiB", ["big.bin", "--load", "0", "--start", "0"], 1, "",
             "esegui: big.bin holds 65537 bytes, more than the 65536 from $0000 to $FFFF\n"),
            ("an image past $FFFF", ["tail.bin", "--load", "FF01", "--start", "0"], 1, "",
             "esegui: tail.bin holds 256 bytes, more than the 255 from $FF01 to $FFFF\n"),
            ("one instruction", ["self.bin", "--load", "400", "--start", "400"], 0,
             "stop: stays on $0400 (JMPass 0400) after 1 instruction and 3 cycles\n", ""),
            ("zeroed memory, a BRK through $0000 to itself",
             ["empty.bin", "--load", "400", "--start", "400"], 0,
             "stop: stays on $0000 (BRKimp) after 2 instructions and 14 cycles\n", ""),
            ("addresses written 0x", ["loop.bin", "--load", "0x400", "--start", "0X0400"], 0,
             "stop: stays on $0405 (JMPass 0405) after 12 instructions and 29 cycles", ""),
            ("a load address past $FFFF", ["tail.bin", "--load", "10000", "--start", "0"], 2, "",
             "esegui: '10000' is no hexadecimal address from 0000 to FFFF; usage: esegui [--trace"
             " | --end | --raw FILE --load ADDR --start ADDR | --help | --version]\n"),
            ("no such file", ["none.bin", "--load", "0", "--start", "0"], 2, "",
             "esegui: cannot read none.bin: the file does not exist (status 2)\n"),
            ("an opcode that is not documented", ["odd.bin", "--load", "0400", "--start", "400"],
             6, "stop: undocumented opcode $02 at $0400 after 0 instructions", ""),
        ]
        write_file(drive, "odd.bin", bytes([0x02]))
        for what, arguments, want_status, want_first, want_errors in cases:
            status, out, err = run_esegui(drive, "--raw", *arguments)
            expect_equal(status, want_status, what)
            expect(out.startswith(want_first), f"{what}: {out!r}")
            expect_equal(err, want_errors, what)
        status, _, err = run_esegui(drive, "--raw", "loop.bin", "--load", "400")
        expect_equal(status, 2, "--raw without --start")
        expect(err.startswith("esegui: --raw takes FILE, --load ADDR and --start ADDR; usage:"),
               err)


@suite.test
def bad_bit_files_are_named_on_the_screen_with_a_status():
    cases = [
        ("missing", None, 2, "esegui: cannot read macchin.dat: the file does not exist (status 2)"),
        ("a record of 2", records([1, 1, 1, 0, 1, 0, 1, 2]), 1,
         "esegui: macchin.dat: record 8 (byte 14) holds 2, not 0 or 1"),
        ("cut inside a byte", records([1, 1, 1]), 1,
         "esegui: macchin.dat holds 3 records, not a whole number of bytes"),
    ]
    for what, bit_file, want_status, want_line in cases:
        with scratch_dir() as drive:
            if bit_file is not None:
                write_file(drive, "macchin.dat", bit_file)
            status, out = run_program(ESEGUI, drive)
        expect_equal(status, want_status, what)
        rows = [row for row in screen_of(out) if row]
        expect(rows and rows[0].startswith(want_line), f"{what}: {rows!r}")


@suite.test
def a_source_changed_after_assembla_is_refused():
    with scratch_dir() as drive:
        assembled(drive, "somma16")
        write_file(drive, "vessanto.txt", example("moltipli"))
        status, out, err = run_esegui(drive, "--end")
    expect_equal(status, 1, "status")
    expect_equal(out, "", "standard output")
    expect(err.startswith("esegui: line 11 of vessanto.txt does not make the code that "
                          "macchin.dat holds at $0501"), err)


@suite.test
def keys_from_a_pipe_step_to_the_end():
    with scratch_dir() as drive:
        assembled(drive, "riempi")
        # Every Enter of the ended input steps; the program ends after 5 + 4 * 255 instructions.
        status, out = run_program(ESEGUI, drive, b"g\n")
    expect_equal(status, 0, "status")
    rows = screen_of(out)
    expect(any(row.startswith("ended (status 0): the final RTS at $050A; 770 instructions")
               for row in rows), "\n".join(rows))


def start(pane):
    return pane.wait_until(lambda rows: rows[21].startswith("at the start"), "the first screen")


def command(pane, text, answer, what):
    """A command typed on the keyboard line and Enter: the screen once its message row starts
    with answer."""
    pane.type(text)
    pane.keys("Enter")
    return pane.wait_until(lambda rows: rows[21].startswith(answer), what)


@suite.test
def on_a_terminal_breakpoints_steps_and_the_end():
    with scratch_dir() as drive:
        assembled(drive, "moltipli")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            rows = command(pane, "b 21", "breakpoint on line 21", "the breakpoint's message")
            rows = command(pane, "g", "at the breakpoint on line 21", "the stop at the breakpoint")
            marked = [row for row in rows[2:13] if row[1] == ">"]
            expect_equal([row[:14] for row in marked], ["*> 21 0513 6A "], "the marked line")
            expect(rows[2][56:].startswith("A   $1B 00011011"), f"register A: {rows[2]!r}")
            pane.keys("Enter")
            rows = pane.wait_until(lambda rows: rows[21].startswith("ran 1 instruction"),
                                   "one step")
            expect(rows[14].startswith("last: 0513 RORacc  2 cycles  read -  wrote -"), rows[14])
            pane.type("b 21")
            pane.keys("Enter")
            rows = command(pane, "g", "ended (status 0)", "the end")
            expect_equal(rows[22], "Enter: end esegui".ljust(80), "the keys at the end")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status")


@suite.test
def on_a_terminal_the_memory_view_shows_what_changed():
    with scratch_dir() as drive:
        assembled(drive, "riempi")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            pane.type("m 0600")
            pane.keys("Enter")
            pane.wait_until(lambda rows: rows[15].startswith("memory at $0600"), "the view")
            rows = command(pane, "9", "ran 9 instructions", "nine steps")
            # Three stores done, the third by the last instruction.
            expect(rows[16].startswith("0600 +AA+AA*AA 00"), rows[16])
            rows = command(pane, "2", "ran 2 instructions", "two steps")
            expect(rows[16].startswith("0600 +AA+AA+AA 00"), rows[16])
            pane.keys("Enter")
            rows = pane.wait_until(lambda rows: rows[21].startswith("ran 1 instruction"),
                                   "a step")
            expect(rows[16].startswith("0600 +AA+AA+AA*AA 00"), rows[16])
            pane.keys("C-c")
            expect_equal(pane.end(), 255, "status after Ctrl-C")


@suite.test
def on_a_terminal_a_run_that_stops_early_shows_its_last_instruction():
    # A run to a line or to the end shows what its last instruction did, as a counted one does.
    cases = [
        ("l 9", "at line 9", "last: 0504 STAabx  5 cycles  read -  wrote 0600=AA", "0600 *AA 00"),
        ("b 10", "breakpoint on line 10", "last: 0504 STAabx  5 cycles  read -  wrote 0600=AA",
         "0600 *AA 00"),
        ("g", "at the breakpoint on line 10", "last: 0507 INXimp  2 cycles  read -  wrote -",
         "0600 +AA 00"),
        ("b 10", "no breakpoint on line 10", "last: 0507 INXimp", "0600 +AA 00"),
        ("g", "ended (status 0)", "last: 0508 BNErel  2 cycles  read -  wrote -", "0600 +AA+AA"),
    ]
    with scratch_dir() as drive:
        assembled(drive, "riempi")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            pane.type("m 0600")
            pane.keys("Enter")
            pane.wait_until(lambda rows: rows[15].startswith("memory at $0600"), "the view")
            for command, message, last, memory in cases:
                pane.type(command)
                pane.keys("Enter")
                rows = pane.wait_until(lambda rows: rows[21].startswith(message), message)
                expect(rows[14].startswith(last), f"{command}: {rows[14]!r}")
                expect(rows[16].startswith(memory), f"{command}: {rows[16]!r}")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status")


@suite.test
def on_a_terminal_line_numbers_past_the_source_are_refused():
    # With the source, a number is a line; $ makes it an address.
    cases = [
        ("b 0", "b: the source has 11 lines"),
        ("l 0", "l: the source has 11 lines"),
        ("l 000", "l: the source has 11 lines"),
        ("b 12", "b: the source has 11 lines"),
        ("b 5", "b: line 5 has no code"),
        ("b $0", "breakpoint on ($0000)"),
    ]
    with scratch_dir() as drive:
        assembled(drive, "riempi")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            for command, said in cases:
                pane.type(command)
                pane.keys("Enter")
                rows = pane.wait_until(lambda rows: rows[21].startswith(said), said)
                expect(rows[0].startswith("esegui   instructions 0 "), f"{command}: {rows[0]!r}")
            pane.type("q")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status")


@suite.test
def on_a_terminal_an_address_inside_an_instruction_names_where_it_starts():
    # riempi's STAabx is the three bytes from $0504 (line 8): PC never stops at $0505 or $0506.
    with scratch_dir() as drive:
        assembled(drive, "riempi")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            rows = command(pane, "b $0505",
                           "b: $0505 is inside the instruction that starts at $0504 (line 8)",
                           "the breakpoint refused")
            expect_equal([row[:10] for row in rows[2:13] if row[0] == "*"], [],
                         "no line with a breakpoint's mark")
            rows = command(pane, "l $0506",
                           "l: $0506 is inside the instruction that starts at $0504 (line 8)",
                           "the run refused")
            expect(rows[0].startswith("esegui   instructions 0 "), rows[0])
            command(pane, "b $0504", "breakpoint on line 8 ($0504)", "the breakpoint set")
            rows = command(pane, "g", "at the breakpoint on line 8 ($0504) after 2 instructions",
                           "the stop at the breakpoint")
            expect_equal([row[:14] for row in rows[2:13] if row[1] == ">"], ["*>  8 0504 9D "],
                         "the marked line")
            pane.type("q")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status")


@suite.test
def on_a_terminal_a_long_unknown_command_is_shown_whole_by_its_start():
    # The message ends on its row with the list of commands, however long the command typed.
    cases = [
        ("run to the end of the program", "run to the end..."),
        ("x" * 100, "x" * 15 + "..."),  # wrapped onto the last row as it was typed
    ]
    with scratch_dir() as drive:
        assembled(drive, "riempi")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            for typed, quoted in cases:
                said = f'unknown command "{quoted}": Enter, a number, g, l N, b N, m ADDR or q'
                rows = command(pane, typed, said, typed)
                expect_equal(rows[21], said.ljust(80), f"{typed}: the message row")
                expect_equal(rows[23:], ["> ".ljust(80), "".ljust(80)], f"{typed}: the prompt")
            pane.type("q")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status")


@suite.test
def on_a_terminal_control_bytes_of_a_source_line_stay_in_its_cells():
    # A line feed inside a line, backspaces and a bell are shown as their glyphs, where they
    # stand, never acted on: the line stays on its row, the next one whole.
    source = (b"         LDAimm  00       a\nb\r\n"
              b"         LDXimm  00       \x08\x08XY\x07\r\n"
              b"         RTSimp           end\r\n")
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        write_file(drive, "dicotomi.txt", shipped_table())
        expect_equal(run_program(ASSEMBLA, drive)[0], 0, "assembla's status")
        with Pane(drive, ESEGUI) as pane:
            rows = start(pane)
            expected = [" >  1 0500 A9 00             LDAimm  00       a\u25d9b",
                        "    2 0502 A2 00             LDXimm  00       \u25d8\u25d8XY\u2022",
                        "    3 0504 60                RTSimp           end", ""]
            expect_equal([row[:56].rstrip() for row in rows[2:6]], expected, "the source lines")
            pane.type("q")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status")


@suite.test
def on_a_terminal_ctrl_c_ends_with_255_and_gives_the_terminal_back():
    with scratch_dir() as drive:
        # JMP $0500: a program that never ends but at the step limit.
        write_file(drive, "macchin.dat", records([int(b) for b in "010011000000000000000101"]))
        with Pane(drive, ESEGUI) as pane:
            rows = start(pane)
            expect(rows[0].endswith("(no source: decoded)".ljust(80 - rows[0].index("(no"))),
                   rows[0])
            expect(rows[2].startswith(" >0500 4C 00 05 JMPass 0500"), rows[2])
            pane.type("g")
            pane.keys("Enter")
            pane.wait_until(lambda rows: rows[21].startswith(
                "ended (status 7): the step limit; 10000000 instructions, 30000000 cycles"),
                "the step limit")
            pane.keys("C-c")
            expect_equal(pane.end(), 255, "status")  # the terminal's settings as they were
            rows = pane.resume()
            expect(any("^C" in row for row in rows), "the ^C")


@suite.test
def on_a_terminal_an_ending_signal_gives_the_terminal_back_first():
    with scratch_dir() as drive:
        assembled(drive, "somma16")
        with Pane(drive, ESEGUI) as pane:
            start(pane)
            os.kill(pane.program_pid(ESEGUI), signal.SIGTERM)
            expect_equal(pane.end(), 128 + signal.SIGTERM, "status")  # the settings as before


if __name__ == "__main__":
    suite.run()
