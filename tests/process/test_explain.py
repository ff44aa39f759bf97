"""assembla --explain as a whole process: the bytes it explains against 64tass and acme for
every instruction of the shipped table, its digits and records against a real run's listing
and bit file, its width, its statuses, and that it writes nothing."""

import os
import re
import subprocess
import sys

from harness import (Skipped, Suite, expect, expect_equal, program, program_env, scratch_dir,
                     shipped_table, source_root, write_file)

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import peers  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
TABLE = shipped_table()
EXAMPLES = os.path.join(source_root(), "examples")
suite = Suite()

HEAD = re.compile(r"^(\S+):(\d+)  \$([0-9A-F]{4})  (\d+) bytes? counted")
MEMORY = re.compile(r"\$([0-9A-F]{4}): ([01]{8}) = ([0-9A-F]{2})")
RECORDS = re.compile(r"^  records  (\d+)-(\d+) of macchin\.dat")


def explain(source, args=(), table=TABLE, files=None):
    """(status, stdout text, stderr text, the names of the drive's files afterwards)."""
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        if table is not None:
            write_file(drive, "dicotomi.txt", table)
        for name, data in (files or {}).items():
            write_file(drive, name, data)
        done = subprocess.run([ASSEMBLA, "--explain", *args], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=program_env(),
                              timeout=120)
        names = sorted(os.listdir(drive))
    return done.returncode, done.stdout.decode(), done.stderr.decode(), names


def blocks(text):
    """Each line's block: {line, address, size, bytes [(address, bits, hex)], records, text}."""
    found = []
    for block in text.split("\n\n"):
        rows = block.split("\n")
        head = HEAD.match(rows[0])
        expect(head is not None, f"a block's head: {rows[0]!r}")
        memory = []
        records = None
        in_memory = False
        for row in rows[1:]:
            if row.startswith("  memory"):
                in_memory = True
            elif not row.startswith("           "):
                in_memory = False
            if in_memory:
                memory += MEMORY.findall(row)
            match = RECORDS.match(row)
            if match:
                records = (int(match.group(1)), int(match.group(2)))
        found.append(dict(line=int(head.group(2)), address=int(head.group(3), 16),
                          size=int(head.group(4)), bytes=memory, records=records, text=block))
    return found


def fixed(label, opcode, operand=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8)).ljust(33).encode()


def source_of(lines):
    return b"".join(line + b"\r\n" for line in lines)


# The same instruction in the peers' own syntax: operand by mode, $1234 and $42 as addresses.
PEER_OPERAND = {"imp": "", "acc": "a", "imm": "#$5a", "rel": "*+2", "pa0": "$42", "p0x": "$42,x",
                "p0y": "$42,y", "(x)": "($42,x)", "()y": "($42),y", "ass": "$1234",
                "abx": "$1234,x", "aby": "$1234,y", "ind": "($1234)"}
# acme knows no BGE and BLT; it writes the accumulator form without the a.
ACME_NAME = {"BGE": "bcs", "BLT": "bcc"}


def table_instructions():
    rows = [line for line in TABLE.split(b"\r\n") if len(line) >= 16]
    return [(row[:3].decode(), row[3:6].decode()) for row in rows if row[8:9] in (b"0", b"1")]


def peer_bytes(which, text):
    try:
        return peers.assemble_64tass(text) if which == "64tass" else peers.assemble_acme(text)
    except peers.PeerMissing as missing:
        raise Skipped(str(missing))


@suite.test
def every_instruction_of_the_table_explains_the_bytes_that_64tass_and_acme_emit():
    pairs = table_instructions()
    lines = [fixed("#FAR", "", "   $1234"), fixed("#NEAR", "", "     $42")]
    operand = {"imm": "5A", "rel": "00"}
    for mnemonic, mode in pairs:
        name = "#FAR" if mode in ("ass", "abx", "aby", "ind") else "#NEAR"
        lines.append(fixed("", mnemonic + mode, operand.get(mode, "" if mode in ("imp", "acc") else name)))
    status, out, err, _ = explain(source_of(lines))
    expect_equal((status, err), (0, ""), "status and standard error")
    explained = blocks(out)
    expect_equal(len(explained), len(pairs), "one block for each instruction")
    code = bytes(int(h, 16) for block in explained for _, _, h in block["bytes"])
    tass = "* = $0500\n" + "".join(
        f"  {m.lower()} {PEER_OPERAND[mode]}\n" for m, mode in pairs)
    acme = "* = $0500\n" + "".join(
        f"  {ACME_NAME.get(m, m.lower())} {PEER_OPERAND[mode] if mode != 'acc' else ''}\n"
        for m, mode in pairs)
    for which, text in (("64tass", tass), ("acme", acme)):
        theirs = peer_bytes(which, text)
        expect_equal(code.hex(" "), theirs.hex(" "), f"the explained bytes against {which}")
    address = 0x0500
    for block, (mnemonic, mode) in zip(explained, pairs):
        expect_equal(block["address"], address, f"{mnemonic}{mode}: its address")
        expect_equal([int(a, 16) for a, _, _ in block["bytes"]],
                     list(range(address, address + block["size"])), f"{mnemonic}{mode}: bytes")
        address += block["size"]


def run_files(source):
    """The listing's lines and the bit file's records of a real run of source."""
    run = peers.run_assembla(ASSEMBLA, source, TABLE)
    expect_equal(run.status, 0, "the run's status")
    records = [run.bits[i] for i in range(0, len(run.bits), 2)]
    return run.listing.split(b"\r\n"), records


@suite.test
def the_examples_digits_and_records_are_the_runs_and_fit_80_columns():
    for name in sorted(os.listdir(EXAMPLES)):
        with open(os.path.join(EXAMPLES, name), "rb") as f:
            source = f.read()
        status, out, err, names = explain(source)
        expect_equal((status, err), (0, ""), f"{name}: status and standard error")
        expect_equal(names, ["dicotomi.txt", "vessanto.txt"], f"{name}: the files afterwards")
        wide = [row for row in out.split("\n") if len(row) > 80]
        expect(not wide, f"{name}: rows wider than 80 columns: {wide}")
        listing, records = run_files(source)
        explained = blocks(out)
        code_lines = [n for n, row in enumerate(listing[:-1], 1) if row[36:37] in (b"0", b"1")]
        expect_equal([b["line"] for b in explained], code_lines, f"{name}: the lines explained")
        for block in explained:
            row = listing[block["line"] - 1]
            digits = re.search(r"^  digits   (\S+)$", block["text"], re.M).group(1)
            expect_equal(digits, row[36:].decode().rstrip(), f"{name}:{block['line']}: digits")
            first, last = block["records"]
            bits = "".join(bits for _, bits, _ in block["bytes"])
            expect_equal("".join(map(str, records[first - 1:last])), bits,
                         f"{name}:{block['line']}: the records {first}-{last}")


@suite.test
def lines_are_chosen_by_number_or_range_after_the_file_or_alone():
    with open(os.path.join(EXAMPLES, "riempi.txt"), "rb") as f:
        source = f.read()
    cases = [
        (["8"], [8]),
        (["6-8"], [6, 7, 8]),
        (["vessanto.txt", "9-11"], [9, 10, 11]),
        (["vessanto.txt"], [6, 7, 8, 9, 10, 11]),
        (["1-6"], [6]),          # a range skips the lines without code
        (["5"], [5]),            # a line named alone is explained whatever it emits
    ]
    for args, expected in cases:
        status, out, err, _ = explain(source, args)
        expect_equal((status, err), (0, ""), f"{args}: status")
        expect_equal([b["line"] for b in blocks(out)], expected, f"{args}: the lines")
    status, out, _, _ = explain(source, ["5"])
    expect("no code" in out.split("\n")[0] and "the constant $0600" in out, out)
    # A range or a source without code says which lines it looked at.
    for args, said in ((["1-5"], "no line from 1 to 5 emits code\n"),
                       (["vessanto.txt", "2-3"], "no line from 2 to 3 emits code\n")):
        expect_equal(explain(source, args)[:2], (0, said), f"{args}: the answer")
    status, out, _, _ = explain(source_of([fixed("FINE", ";")]))
    expect_equal((status, out), (0, "no line from 1 on emits code\n"), "no code at all")


@suite.test
def statuses_are_those_of_check_and_usage_errors_are_2():
    clean = source_of([fixed("", "NOPimp")])
    faulty = source_of([fixed("", "LDAimm", "#1")])
    cases = [
        ("clean", clean, [], TABLE, 0, ""),
        ("errors", faulty, [], TABLE, 1, ""),
        ("a range backwards", clean, ["3-2"], TABLE, 2, "is no line number or range"),
        ("line 0", clean, ["0"], TABLE, 2, "is no line number or range"),
        ("three words", clean, ["vessanto.txt", "1", "2"], TABLE, 2, "not '2' as well"),
        ("past the end", clean, ["2"], TABLE, 2, "vessanto.txt has no line 2, it has 1 line\n"),
        ("no table", clean, [], None, 2,
         "assembla --explain: cannot read dicotomi.txt: the file does not exist (status 2)"),
        ("no such file", clean, ["other.vss"], TABLE, 2,
         "assembla --explain: cannot read other.vss: the file does not exist (status 2)"),
    ]
    for what, source, args, table, expected, said in cases:
        status, out, err, names = explain(source, args, table)
        expect_equal(status, expected, f"{what}: status")
        expect(said in err, f"{what}: standard error {err!r}")
        expect(("listing.txt" not in names) and ("macchin.dat" not in names), f"{what}: files")
    status, out, _, _ = explain(faulty)
    expect("vessanto.txt:1:18: error:" in out and "[not-hex]" in out, out)


if __name__ == "__main__":
    suite.run()
