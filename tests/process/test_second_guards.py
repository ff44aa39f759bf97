"""Whole runs that hold, a second time and by another road, behaviours whose fault a person
would not see: lower-case hexadecimal digits, lines that end across the reader's 64 KiB
pieces, CR LF keys from a pipe, a line whose parts are not at their full lengths (a table
value shorter than eight digits), --labels against 64tass's own label list, and vedibit
--bytes against a model of the bit file."""

import os
import random
import subprocess
import sys

from harness import (Skipped, Suite, expect, expect_equal, program, program_env, read_if_file,
                     records, scratch_dir, source_root, write_file)

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import genprog  # noqa: E402
import peers  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()

with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
PIECE = 65536  # the reader takes the file in pieces of this size


def line(label="", opcode="", operand=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8)).ljust(33).encode()


def run(drive, keys=b""):
    done = subprocess.run([ASSEMBLA], cwd=drive, input=keys, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=program_env(), timeout=60)
    return done.returncode, read_if_file(drive, "listing.txt"), read_if_file(drive, "macchin.dat")


def code_of(source, table=TABLE):
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        write_file(drive, "dicotomi.txt", table)
        status, listing, bits = run(drive)
    expect_equal(status, 0, "the run's status")
    return peers.bytes_of_bits(bits), listing


@suite.test
def lower_case_hexadecimal_digits_assemble_as_upper_case_ones():
    cases = [
        # what, the lines, the code
        ("imm", [line("", "LDAimm", "a9"), line("", "LDXimm", "fF")], "a9a9 a2ff"),
        ("rel", [line("", "BNErel", "fa"), line("", "BEQrel", "0e")], "d0fa f00e"),
        ("a constant", [line("K", "", "   $00ff"), line("", "LDAass", "K")], "adff00"),
        ("a constant of both cases", [line("K", "", "   $AbCd"), line("", "JMPass", "K")],
         "4ccdab"),
    ]
    for what, lines, code in cases:
        got, _ = code_of(b"".join(text + b"\r\n" for text in lines))
        expect_equal(got.hex(), code.replace(" ", ""), what)


def split_as_the_reader_does(data):
    """The lines a run reads: ended by CR, CR LF counting once, LF alone part of a line, the
    first 1Ah ending the text."""
    data = data.split(b"\x1a", 1)[0]
    lines, start, i = [], 0, 0
    while i < len(data):
        if data[i] == 0x0D:
            lines.append(data[start:i])
            i += 2 if data[i + 1:i + 2] == b"\n" else 1
            start = i
        else:
            i += 1
    if start < len(data):
        lines.append(data[start:])
    return lines


@suite.test
def lines_that_end_across_the_readers_pieces_are_read_whole():
    # Each case puts its bytes at the edge of the first piece: what stands at offsets
    # 65535 and 65536.
    cases = [
        ("CR LF across the edge", b"\r\n"),
        ("CR alone before the edge", b"\r         RTSimp"),
        ("CR LF after the edge", b"N\r\n"),
        ("a line longer than 33 columns across it", b"NOPimp" + b"x" * 40 + b"\r\n"),
        ("an LF alone at the edge", b"\n" + b"         INXimp\r\n"),
        ("the end mark at the edge", b"\x1a         RTSimp\r\n"),
    ]
    filler = line("", "NOPimp") + b"\r\n"
    for what, edge in cases:
        head = filler * (PIECE // len(filler))
        head += line("", "NOPimp")[:PIECE - 1 - len(head)]  # a line that reaches the edge
        source = head + edge + filler * 3
        expected = [text[:33].ljust(33) for text in split_as_the_reader_does(source)]
        _, listing = code_of(source)
        shown = [text[:33] for text in listing.split(b"\r\n")[:-1]]
        expect_equal(len(shown), len(expected), f"{what}: the lines read")
        expect(shown == expected, f"{what}: the lines differ from the reader's split, first at "
               f"{next((i for i, (a, b) in enumerate(zip(shown, expected)) if a != b), None)}")


@suite.test
def cr_lf_from_a_pipe_is_one_enter():
    # Three full pages, a line on a fourth, and the summary: four waits. Keys ended by CR LF
    # count once each.
    source = b"".join(line("", "NOPimp") + b"\r\n" for _ in range(3 * 18 + 1))
    for enters, ends in ((4, True), (3, False)):
        with scratch_dir() as drive:
            write_file(drive, "vessanto.txt", source)
            write_file(drive, "dicotomi.txt", TABLE)
            process = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=program_env())
            process.stdin.write(b"\r\n" * enters)
            process.stdin.flush()
            try:
                status = process.wait(timeout=5 if ends else 1)
            except subprocess.TimeoutExpired:
                status = None
            process.stdin.close()  # the keys end: every wait that is left ends too
            process.wait(timeout=30)
            expect_equal(status is not None, ends, f"{enters} CR LF: the run ended on them")


@suite.test
def a_table_value_shorter_than_eight_digits_is_listed_and_written_as_its_digits():
    # Rows of the table whose value is cut short: the listing line is the source, three
    # blanks, the opcode's digits and the operand's, cut at 60 columns; the bit file takes
    # columns 37-60 of it, a blank as -16, as many records as the bytes that start there.
    rows = {b"NOPimp  ": b"1110", b"LDAimm  ": b"101"}
    table = b"".join((row[:8] + rows[row[:8]] if row[:8] in rows else row) + b"\r\n"
                     for row in TABLE.split(b"\r\n")[:-1])
    lines = [line("", "NOPimp"), line("", "LDAimm", "A9"), line("", "INXimp")]
    operands = [b" " * 16, b"10101001" + b" " * 8, b" " * 16]
    opcodes = [b"1110", b"101", b"11101000"]
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", b"".join(text + b"\r\n" for text in lines))
        write_file(drive, "dicotomi.txt", table)
        status, listing, bits = run(drive)
    expect_equal(status, 0, "status")
    expected_listing, expected_records = [], []
    for source, opcode, operand in zip(lines, opcodes, operands):
        listed = (source + b"   " + opcode + operand)[:60]
        expected_listing.append(listed)
        slice_ = listed[36:60].ljust(24)
        count = 0 if slice_[0:1] == b" " else 8 if slice_[8:9] == b" " else \
            16 if slice_[16:17] == b" " else 24
        expected_records += [c - ord("0") for c in slice_[:count]]
    expect_equal(listing, b"".join(text + b"\r\n" for text in expected_listing), "the listing")
    expect_equal(bits, records(expected_records), "the bit file")


@suite.test
def labels_give_the_values_that_64tass_gives_the_same_program():
    try:
        tass = peers.ensure_peer("64tass")
    except peers.PeerMissing as missing:
        raise Skipped(str(missing))
    for seed in (3, 11):
        prog = genprog.generate(lines=3000, seed=seed)
        with scratch_dir() as drive:
            write_file(drive, "vessanto.txt", prog.fixed)
            with open(os.path.join(drive, "prog.s"), "w") as f:
                f.write(prog.tass)
            subprocess.run([tass, "-q", "-C", "--nostart", "-l", "labels.txt", "-o", "prog.bin",
                            "prog.s"], cwd=drive, check=True, timeout=60)
            with open(os.path.join(drive, "labels.txt")) as f:
                theirs = {name.strip()[2:].replace("h_", "#"): int(value.strip()[1:], 16)
                          for name, value in (text.split("=") for text in f
                                              if text.startswith("s_"))}
            done = subprocess.run([ASSEMBLA, "--labels"], cwd=drive, stdout=subprocess.PIPE,
                                  env=program_env(), timeout=60, check=True)
        ours = {}
        for text in done.stdout.decode().splitlines():
            fields = text.split("\t")
            ours[fields[5].strip("'").strip()] = int(fields[1][1:], 16)
        expect(len(ours) > 100, f"seed {seed}: {len(ours)} labels")
        expect_equal(ours, theirs, f"seed {seed}: the values of every label")


def model_bytes(data):
    """What vedibit --bytes makes of a bit file: (status, bytes)."""
    values = [int.from_bytes(data[i:i + 2], "little", signed=True)
              for i in range(0, len(data) - 1, 2)]
    if any(v not in (0, 1) for v in values) or len(data) % 2 or len(values) % 8:
        return 1, b""
    return 0, bytes(int("".join(map(str, values[i:i + 8])), 2) for i in range(0, len(values), 8))


@suite.test
def vedibit_bytes_writes_what_a_model_of_the_bit_file_says():
    rng = random.Random(5)
    for trial in range(60):
        count = rng.choice([0, 8, 16, 64, 72, 800, rng.randrange(1, 200)])
        values = [rng.randrange(2) for _ in range(count)]
        data = records(values)
        spoil = rng.randrange(4)
        if spoil == 1 and values:
            data = data[:-1]                                   # half a record
        elif spoil == 2 and values:
            at = rng.randrange(len(values))                    # a value not 0 or 1
            data = data[:2 * at] + records([rng.choice([2, -1, 256, -16])]) + data[2 * at + 2:]
        with scratch_dir() as drive:
            write_file(drive, "macchin.dat", data)
            done = subprocess.run([VEDIBIT, "--bytes"], cwd=drive, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=program_env(), timeout=60)
        expect_equal((done.returncode, done.stdout), model_bytes(data),
                     f"trial {trial}: {count} records, spoilt {spoil}")


suite.run()
