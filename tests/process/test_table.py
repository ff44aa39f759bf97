"""The shipped opcode table data/dicotomi.txt: its shape, its order, and every documented
6502 instruction with the byte that 64tass and acme give it, and nothing that could desynchronise
the addresses that pass 1 counts from the code that pass 2 emits."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Skipped, Suite, expect, expect_equal, source_root  # noqa: E402

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import peers  # noqa: E402

TABLE = os.path.join(source_root(), "data", "dicotomi.txt")

# The 56 documented NMOS mnemonics, written out here rather than taken from the generator.
MNEMONICS = """ADC AND ASL BCC BCS BEQ BIT BMI BNE BPL BRK BVC BVS CLC CLD CLI CLV CMP CPX CPY
DEC DEX DEY EOR INC INX INY JMP JSR LDA LDX LDY LSR NOP ORA PHA PHP PLA PLP ROL ROR RTI RTS
SBC SEC SED SEI STA STX STY TAX TAY TSX TXA TXS TYA""".split()

# Each mode code in 64tass's and in acme's syntax, sizes forced, with the size the
# instruction must have.  Each assembler alone accepts a few forms of its own (64tass takes
# "bne #$12" and "ldx a", acme takes "asl" for the accumulator), so an instruction counts
# as documented only when both accept it and agree on its byte.
PROBES = {"imp": ("{m}", "{m}", 1), "acc": ("{m} a", "{m}", 1),
          "ass": ("{m} @w $1234", "{m}+2 $1234", 3),
          "abx": ("{m} @w $1234,x", "{m}+2 $1234,x", 3),
          "aby": ("{m} @w $1234,y", "{m}+2 $1234,y", 3),
          "ind": ("{m} ($1234)", "{m} ($1234)", 3),
          "pa0": ("{m} @b $12", "{m}+1 $12", 2),
          "(x)": ("{m} ($12,x)", "{m} ($12,x)", 2),
          "()y": ("{m} ($12),y", "{m} ($12),y", 2),
          "p0x": ("{m} @b $12,x", "{m}+1 $12,x", 2),
          "p0y": ("{m} @b $12,y", "{m}+1 $12,y", 2),
          "imm": ("{m} #$12", "{m} #$12", 2),
          "rel": ("{m} *+2", "{m} *+2", 2)}

suite = Suite()


def table_bytes():
    with open(TABLE, "rb") as f:
        return f.read()


def rows():
    return [line for line in table_bytes().split(b"\r\n")[:-1]]


def probe(mnemonic, mode, peers_to_ask=("64tass", "acme")):
    """The opcode that the peers agree on for the instruction in that mode, or None when
    either has no such mode."""
    tass, acme, size = PROBES[mode]
    found = set()
    try:
        for peer in peers_to_ask:
            try:
                if peer == "64tass":
                    code = peers.assemble_64tass(
                        "\t* = $0500\n\t" + tass.format(m=mnemonic.lower()) + "\n")
                else:
                    code = peers.assemble_acme(
                        "\t!cpu 6502\n\t* = $0500\n\t" + acme.format(m=mnemonic.lower()) + "\n")
            except RuntimeError:
                return None
            if len(code) != size:
                return None
            found.add(code[0])
    except peers.PeerMissing as missing:
        raise Skipped(str(missing))
    return found.pop() if len(found) == 1 else None


@suite.test
def file_is_160_lines_of_key_and_value_with_cr_lf():
    data = table_bytes()
    expect(data.endswith(b"\r\n"), "the last line must end with CR LF")
    expect(b"\x1a" not in data, "byte 1Ah would end the table early")
    lines = data.split(b"\r\n")[:-1]
    expect_equal(len(lines), 160, "number of lines")
    for number, line in enumerate(lines, 1):
        expect(b"\r" not in line and b"\n" not in line, f"line {number}: a stray CR or LF")
        expect_equal(len(line), 16, f"length of line {number}")


@suite.test
def keys_ascend_in_byte_order_and_are_distinct():
    keys = [row[:8] for row in rows()]
    for number in range(1, len(keys)):
        # bytes compare as unsigned values, the shorter first: the order the search assumes
        expect(keys[number - 1] < keys[number],
               f"line {number + 1}: {keys[number]!r} does not sort after {keys[number - 1]!r}")


@suite.test
def first_row_is_blank_key_and_blank_value():
    expect_equal(rows()[0], b" " * 16, "line 1")


@suite.test
def values_are_eight_binary_digits_or_eight_blanks():
    for number, row in enumerate(rows(), 1):
        value = row[8:]
        expect(value == b" " * 8 or (len(value) == 8 and set(value) <= set(b"01")),
               f"line {number}: value {value!r}")


@suite.test
def documented_instructions_are_exactly_those_both_peers_know():
    table = {row[:8]: row[8:] for row in rows()}
    documented = {key: value for key, value in table.items()
                  if key[:3].decode("latin-1") in MNEMONICS}
    wrong = []
    count = 0
    for mnemonic in MNEMONICS:
        for mode in PROBES:
            opcode = probe(mnemonic, mode)
            key = f"{mnemonic}{mode}  ".encode()
            if opcode is None:
                if key in documented:
                    wrong.append(f"{key!r} is listed but the 6502 has no such mode")
                continue
            count += 1
            expected = format(opcode, "08b").encode()
            if documented.get(key) != expected:
                wrong.append(f"{key!r}: table {documented.get(key)!r}, 64tass {expected!r}")
    for key in documented:
        if key[3:6].decode("latin-1") not in PROBES or key[6:] != b"  ":
            wrong.append(f"{key!r}: a documented mnemonic under a key no source line should use")
    expect_equal(count, 151, "instructions that both peers know")
    expect(not wrong, "\n".join(wrong))


@suite.test
def extra_rows_keep_pass_one_and_pass_two_in_step():
    # A row that emits code must have a mode that pass 1 counts at the same size and be an
    # established alias; a row with an unsized mode code must emit nothing.
    extras = [row for row in rows()[1:] if row[:3].decode("latin-1") not in MNEMONICS]
    expect_equal(len(extras), 8, "rows beyond the blank row and the 151 instructions")
    for row in extras:
        key, value = row[:8], row[8:]
        mode = key[3:6].decode("latin-1")
        if value == b" " * 8:
            expect(mode not in PROBES, f"{key!r}: counted {mode!r} bytes but emits nothing")
            continue
        expect(mode in PROBES and key[6:] == b"  ", f"{key!r}: emits code under an odd key")
        opcode = probe(key[:3].decode(), mode, ("64tass",))  # an alias of 64tass's
        expect(opcode is not None, f"{key!r}: 64tass knows no such instruction")
        expect_equal(value, format(opcode, "08b").encode(), f"value of {key!r}")


if __name__ == "__main__":
    suite.run()
