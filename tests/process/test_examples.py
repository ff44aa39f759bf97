"""The example programs: their format, their listing and bit file against the checked
fixtures, their bytes against 64tass's for the same program written with named branch
targets, and what each one computes when its code is run."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Skipped, Suite, expect, expect_equal, program, source_root  # noqa: E402

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import peers  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
ROOT = source_root()
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "examples")


def read(*path):
    with open(os.path.join(ROOT, *path), "rb") as f:
        return f.read()


# Each example as 64tass source, the branches naming their targets so that 64tass works
# out the displacements written by hand in the fixed columns; and what the example leaves
# in memory: {address: byte}.
EXAMPLES = {
    "riempi": ("""
pagina = $0600
        lda #$aa
        ldx #$00
ciclo   sta pagina,x
        inx
        bne ciclo
        rts
""", {0x0600 + k: 0xAA for k in range(256)}),
    "somma16": ("""
num1 = $f0
num1h = $f1
num2 = $f2
num2h = $f3
somma = $f4
sommah = $f5
        lda #$34
        sta num1
        lda #$12
        sta num1h
        lda #$cd
        sta num2
        lda #$0f
        sta num2h
        clc
        lda num1
        adc num2
        sta somma
        lda num1h
        adc num2h
        sta sommah
        rts
""", {0xF4: 0x01, 0xF5: 0x22}),
    "moltipli": ("""
molta = $f0
moltb = $f1
prodl = $f2
prodh = $f3
        lda #$1b
        sta molta
        lda #$0d
        sta moltb
        lda #$00
        ldx #$08
ciclo   lsr moltb
        bcc salta
        clc
        adc molta
salta   ror a
        ror prodl
        dex
        bne ciclo
        sta prodh
        rts
""", {0xF2: 0x5F, 0xF3: 0x01}),
}


def run_6502(code, start=0x0500, steps=100000):
    """Runs code from start until its final RTS; returns memory.  Knows only the
    instructions that the examples use, and refuses any other."""
    mem = bytearray(65536)
    mem[start:start + len(code)] = code
    pc, a, x = start, 0, 0
    n = z = c = False

    def flags(value):
        nonlocal n, z
        n, z = bool(value & 0x80), value == 0
        return value

    for _ in range(steps):
        op = mem[pc]
        b1 = mem[(pc + 1) & 0xFFFF]
        word = b1 | mem[(pc + 2) & 0xFFFF] << 8
        if op == 0x60:  # RTS with nothing pushed ends the program
            return mem
        if op == 0xA9: a = flags(b1); pc += 2
        elif op == 0xA2: x = flags(b1); pc += 2
        elif op == 0xA5: a = flags(mem[b1]); pc += 2
        elif op == 0x85: mem[b1] = a; pc += 2
        elif op == 0x9D: mem[(word + x) & 0xFFFF] = a; pc += 3
        elif op == 0xE8: x = flags((x + 1) & 0xFF); pc += 1
        elif op == 0xCA: x = flags((x - 1) & 0xFF); pc += 1
        elif op == 0x18: c = False; pc += 1
        elif op == 0x65:
            total = a + mem[b1] + c
            c, a = total > 0xFF, flags(total & 0xFF); pc += 2
        elif op == 0x46:
            c, mem[b1] = bool(mem[b1] & 1), flags(mem[b1] >> 1); pc += 2
        elif op == 0x6A:
            c, a = bool(a & 1), flags(a >> 1 | c << 7); pc += 1
        elif op == 0x66:
            c, mem[b1] = bool(mem[b1] & 1), flags(mem[b1] >> 1 | c << 7); pc += 2
        elif op in (0xD0, 0x90):
            taken = not z if op == 0xD0 else not c
            pc += 2
            if taken:
                pc += b1 - 256 if b1 >= 0x80 else b1
        else:
            raise AssertionError(f"opcode {op:02X} at ${pc:04X} is not one the examples use")
        pc &= 0xFFFF
    raise AssertionError("the program did not reach its RTS")


suite = Suite()


def example_test(name):
    source_path = ("examples", f"{name}.txt")

    def format_is_full_width_cr_lf():
        data = read(*source_path)
        expect(data.endswith(b"\r\n"), "the last line must end with CR LF")
        for number, line in enumerate(data.split(b"\r\n")[:-1], 1):
            expect(b"\n" not in line and b"\r" not in line, f"line {number}: bare CR or LF")
            expect(b"\t" not in line, f"line {number}: a tab counts as one column")
            expect(len(line) >= 33, f"line {number} has {len(line)} columns, not 33")

    def listing_and_bit_file_match_fixtures():
        run = peers.run_assembla(ASSEMBLA, read(*source_path), read("data", "dicotomi.txt"))
        expect_equal(run.status, 0, "exit status")
        expect(peers.ERROR_WORD not in run.stdout, "the summary reports an error")
        expect_equal(run.listing, read(FIXTURES, f"{name}.listing.txt"), "listing")
        expect_equal(run.bits, read(FIXTURES, f"{name}.macchin.dat"), "bit file")

    def fixture_bytes_are_what_64tass_makes():
        text, _ = EXAMPLES[name]
        try:
            expected = peers.assemble_64tass("\t* = $0500\n" + text)
        except peers.PeerMissing as missing:
            raise Skipped(str(missing))
        actual = peers.bytes_of_bits(read(FIXTURES, f"{name}.macchin.dat"))
        expect_equal(actual.hex(" "), expected.hex(" "), "bytes")

    def code_computes_what_it_says():
        _, results = EXAMPLES[name]
        memory = run_6502(peers.bytes_of_bits(read(FIXTURES, f"{name}.macchin.dat")))
        for address, byte in results.items():
            expect_equal(memory[address], byte, f"memory at ${address:04X}")

    for check in (format_is_full_width_cr_lf, listing_and_bit_file_match_fixtures,
                  fixture_bytes_are_what_64tass_makes, code_computes_what_it_says):
        check.__name__ = f"{name}_{check.__name__}"
        suite.test(check)


@suite.test
def every_example_is_covered():
    shipped = sorted(f[:-4] for f in os.listdir(os.path.join(ROOT, "examples"))
                     if f.endswith(".txt"))
    expect_equal(shipped, sorted(EXAMPLES), "examples with checks")


for _name in EXAMPLES:
    example_test(_name)

if __name__ == "__main__":
    suite.run()
