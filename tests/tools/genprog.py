#!/usr/bin/env python3
"""Generates 6502 programs for assembla and for two established assemblers.

One program comes out three ways: the fixed-column source that assembla reads (CR LF,
every line 33 columns), the same program in 64tass syntax and in acme syntax, and the
bytes that all of them must produce.  The module is used by the whole-process tests and
by the benchmarks; run it as a script to write the files:

    genprog.py --lines 1000 --out DIR            # 1000 lines, a label here and there
    genprog.py --lines 1000 --labels every ...   # a label on every line
    genprog.py --fit --out DIR                   # the largest program that fits from $0500
    genprog.py --lines 1000000 --wrap --out DIR  # addresses wrap past $FFFF (fixed form only)
    genprog.py --oracle --out DIR                # every opcode-and-mode pair, and the quirks

It writes DIR/NAME.txt (fixed columns), DIR/NAME.64tass.s, DIR/NAME.acme.s (unless the
program wraps: neither peer can place code past $FFFF) and DIR/NAME.bin (expected bytes).
"""

from __future__ import annotations

import argparse
import bisect
import os
import random
import sys
from dataclasses import dataclass, field

START = 0x0500

# The documented NMOS 6502 instructions: (mnemonic, mode code) -> opcode byte.
OPCODES: dict[tuple[str, str], int] = {}


def _add(mnemonic: str, pairs: str) -> None:
    for item in pairs.split():
        mode, byte = item.split("=")
        OPCODES[(mnemonic, mode)] = int(byte, 16)


_GROUP1 = "imm={0:02X} pa0={1:02X} p0x={2:02X} ass={3:02X} abx={4:02X} aby={5:02X} (x)={6:02X} ()y={7:02X}"
for _mn, _base in (("ORA", 0x00), ("AND", 0x20), ("EOR", 0x40), ("ADC", 0x60),
                   ("LDA", 0xA0), ("CMP", 0xC0), ("SBC", 0xE0)):
    _add(_mn, _GROUP1.format(_base + 0x09, _base + 0x05, _base + 0x15, _base + 0x0D,
                             _base + 0x1D, _base + 0x19, _base + 0x01, _base + 0x11))
_add("STA", "pa0=85 p0x=95 ass=8D abx=9D aby=99 (x)=81 ()y=91")
for _mn, _base in (("ASL", 0x00), ("ROL", 0x20), ("LSR", 0x40), ("ROR", 0x60)):
    _add(_mn, f"acc={_base + 0x0A:02X} pa0={_base + 0x06:02X} p0x={_base + 0x16:02X} "
              f"ass={_base + 0x0E:02X} abx={_base + 0x1E:02X}")
_add("BIT", "pa0=24 ass=2C")
_add("CPX", "imm=E0 pa0=E4 ass=EC")
_add("CPY", "imm=C0 pa0=C4 ass=CC")
_add("DEC", "pa0=C6 p0x=D6 ass=CE abx=DE")
_add("INC", "pa0=E6 p0x=F6 ass=EE abx=FE")
_add("JMP", "ass=4C ind=6C")
_add("JSR", "ass=20")
_add("LDX", "imm=A2 pa0=A6 p0y=B6 ass=AE aby=BE")
_add("LDY", "imm=A0 pa0=A4 p0x=B4 ass=AC abx=BC")
_add("STX", "pa0=86 p0y=96 ass=8E")
_add("STY", "pa0=84 p0x=94 ass=8C")
for _mn, _byte in (("BPL", 0x10), ("BMI", 0x30), ("BVC", 0x50), ("BVS", 0x70),
                   ("BCC", 0x90), ("BCS", 0xB0), ("BNE", 0xD0), ("BEQ", 0xF0)):
    OPCODES[(_mn, "rel")] = _byte
for _mn, _byte in (("BRK", 0x00), ("PHP", 0x08), ("CLC", 0x18), ("PLP", 0x28),
                   ("SEC", 0x38), ("RTI", 0x40), ("PHA", 0x48), ("CLI", 0x58),
                   ("RTS", 0x60), ("PLA", 0x68), ("SEI", 0x78), ("DEY", 0x88),
                   ("TXA", 0x8A), ("TYA", 0x98), ("TXS", 0x9A), ("TAY", 0xA8),
                   ("TAX", 0xAA), ("CLV", 0xB8), ("TSX", 0xBA), ("INY", 0xC8),
                   ("DEX", 0xCA), ("CLD", 0xD8), ("INX", 0xE8), ("NOP", 0xEA),
                   ("SED", 0xF8)):
    OPCODES[(_mn, "imp")] = _byte
assert len(OPCODES) == 151 and len(set(OPCODES.values())) == 151

# Branch aliases that the shipped table adds (64tass knows them too).
ALIASES: dict[tuple[str, str], int] = {("BGE", "rel"): 0xB0, ("BLT", "rel"): 0x90}

SIZES = {"imp": 1, "acc": 1, "ass": 3, "abx": 3, "aby": 3, "ind": 3, "pa0": 2,
         "(x)": 2, "()y": 2, "p0x": 2, "p0y": 2, "imm": 2, "rel": 2}
ABSOLUTE = ("ass", "abx", "aby", "ind")
PAGE_ZERO = ("pa0", "(x)", "()y", "p0x", "p0y")


def hash_label(name: bytes) -> int:
    """The symbol table's bucket (0..100) of an eight-column name."""
    c = list(name[:8]) + [0] * (8 - len(name[:8]))
    low = 0
    for weight, code in zip((1, 10, 100, 1000, 10000), c[:5]):
        low = (low + weight * code) & 0xFFFF
    if low >= 0x8000:
        low -= 0x10000
    total = (100000 * c[5] + 1000000 * c[6] + 10000000 * c[7] + low) & 0xFFFFFFFF
    if total >= 0x80000000:
        total -= 0x100000000
    remainder = abs(total) % 101  # C truncates toward zero: the remainder takes S's sign
    return -remainder if total < 0 else remainder


def _operand_64tass(mode: str, name: str) -> str:
    return {"ass": f"@w {name}", "abx": f"@w {name},x", "aby": f"@w {name},y",
            "ind": f"({name})", "pa0": f"@b {name}", "p0x": f"@b {name},x",
            "p0y": f"@b {name},y", "(x)": f"({name},x)", "()y": f"({name}),y"}[mode]


def _operand_acme(mode: str, name: str) -> tuple[str, str]:
    """(suffix for the mnemonic, operand) in acme's syntax."""
    return {"ass": ("+2", name), "abx": ("+2", f"{name},x"), "aby": ("+2", f"{name},y"),
            "ind": ("", f"({name})"), "pa0": ("+1", name), "p0x": ("+1", f"{name},x"),
            "p0y": ("+1", f"{name},y"), "(x)": ("", f"({name},x)"),
            "()y": ("", f"({name}),y")}[mode]


@dataclass
class Symbol:
    """A label: its eight source columns, its name for the peers and its 16-bit value."""
    fixed: bytes
    peer: str
    value: int = 0
    # For the peers: "label" (an instruction's own address), "here" (the address of a
    # line that emits nothing), "const" (a number).
    kind: str = "label"


@dataclass
class Line:
    kind: str                      # "ins", "const", "here", "blank"
    label: Symbol | None = None
    mnemonic: str = ""
    mode: str = ""
    operand: object = None         # Symbol, or an int byte for imm, or target Symbol for rel
    text: bytes = b""              # constant's number text, or the comment of a blank line
    comment: bytes = b""           # columns 26-33
    marker: bytes = b";"           # column 10 of a "here" line
    address: int = 0


@dataclass
class Program:
    fixed: bytes                   # the source, CR LF, every line 33 columns
    tass: str | None               # None when the code wraps past $FFFF
    acme: str | None
    code: bytes
    lines: int
    end_address: int = 0           # the location counter after the last line (unwrapped)
    used: set = field(default_factory=set)  # (mnemonic, mode) pairs used

    def write(self, directory: str, name: str = "prog") -> dict[str, str]:
        """Writes the files; returns their paths by kind."""
        os.makedirs(directory, exist_ok=True)
        paths = {"fixed": os.path.join(directory, f"{name}.txt"),
                 "bin": os.path.join(directory, f"{name}.bin")}
        with open(paths["fixed"], "wb") as f:
            f.write(self.fixed)
        with open(paths["bin"], "wb") as f:
            f.write(self.code)
        for kind, text in (("64tass", self.tass), ("acme", self.acme)):
            if text is not None:
                paths[kind] = os.path.join(directory, f"{name}.{kind}.s")
                with open(paths[kind], "w", encoding="ascii", newline="\n") as f:
                    f.write(text)
        return paths


class Builder:
    """Lays out lines in order: addresses, bucket occupancy and names as pass 1 sees them."""

    def __init__(self, wrap: bool = False, start: int = START):
        self.wrap = wrap
        self.pc = start             # unwrapped; the assembler keeps it modulo 65536
        self.start = start
        self.lines: list[Line] = []
        self.occupied: set[int] = set()
        self.names: set[bytes] = set()
        self.labels: list[Symbol] = []      # address labels, in line order
        self.label_lines: list[int] = []    # their line indices
        self.pz_constants: list[Symbol] = []
        self.abs_constants: list[Symbol] = []

    def fits(self, mode: str) -> bool:
        return self.wrap or self.pc + SIZES.get(mode, 0) <= 0x10000

    def _enter(self, name: bytes) -> None:
        assert len(name) == 8 and name not in self.names, name
        self.names.add(name)
        self.occupied.add(hash_label(name))

    @staticmethod
    def _columns(name: str) -> bytes:
        return name.encode("ascii").ljust(8)

    def new_label(self, name: str) -> Symbol:
        fixed = self._columns(name)
        assert not fixed.startswith(b"#")  # a "#" label in a chain would take its operand
        return Symbol(fixed, "s_" + name)

    def instruction(self, mnemonic: str, mode: str, operand=None, label: Symbol | None = None,
                    comment: bytes = b"") -> Line:
        line = Line("ins", label, mnemonic, mode, operand, comment=comment,
                    address=self.pc & 0xFFFF)
        if label is not None:
            self._enter(label.fixed)
            label.value = self.pc & 0xFFFF
            self.labels.append(label)
            self.label_lines.append(len(self.lines))
        self.lines.append(line)
        self.pc += SIZES[mode]
        return line

    def here(self, label: Symbol, marker: bytes = b";", comment: bytes = b"") -> Line:
        """A line that only labels the current address (the table's ";" and "*" rows)."""
        self._enter(label.fixed)
        label.value, label.kind = self.pc & 0xFFFF, "here"
        self.labels.append(label)
        self.label_lines.append(len(self.lines))
        line = Line("here", label, marker=marker, comment=comment, address=self.pc & 0xFFFF)
        self.lines.append(line)
        return line

    def constant(self, name: str, value: int, text: str | None = None, page_zero: bool = False,
                 comment: bytes = b"", allow_location: bool = False) -> Symbol:
        """A constant line.  A label that lands in an occupied bucket is a constant only when
        it begins with "#", so such a name gets one (unless allow_location asks for the
        other outcome: the label then takes the line's address)."""
        text = text if text is not None else f"${value & 0xFFFF:04X}"
        assert len(text) <= 8
        fixed = self._columns(name)
        if hash_label(fixed) in self.occupied and not allow_location:
            assert len(fixed.rstrip()) < 8, "no room for a # in front of " + name
            fixed = (b"#" + fixed.rstrip()).ljust(8)
        symbol = Symbol(fixed, "s_" + fixed.decode().strip().replace("#", "h_"), kind="const")
        if hash_label(fixed) in self.occupied and not fixed.startswith(b"#"):
            symbol.value, symbol.kind = self.pc & 0xFFFF, "here"  # the "#" rule's other side
        else:
            symbol.value = value & 0xFFFF
        self._enter(fixed)
        self.lines.append(Line("const", symbol, text=text.encode("ascii"), comment=comment,
                               address=self.pc & 0xFFFF))
        if symbol.kind == "const":
            (self.pz_constants if page_zero else self.abs_constants).append(symbol)
        else:
            self.labels.append(symbol)
            self.label_lines.append(len(self.lines) - 1)
        return symbol

    def blank(self, text: bytes = b"", comment: bytes = b"") -> Line:
        """A line that the assembler takes for blank: text only in columns 18-33."""
        line = Line("blank", text=text, comment=comment, address=self.pc & 0xFFFF)
        self.lines.append(line)
        return line

    # Rendering -----------------------------------------------------------------------

    def branch_targets(self, index: int, address: int) -> list[Symbol]:
        """Labels within a branch's reach from the line at index."""
        lo = bisect.bisect_left(self.label_lines, index - 90)
        hi = bisect.bisect_right(self.label_lines, index + 90)
        found = []
        for k in range(lo, hi):
            symbol = self.labels[k]
            disp = (symbol.value - (address + 2)) & 0xFFFF
            if disp < 0x80 or disp >= 0xFF80:
                found.append(symbol)
        return found

    def build(self) -> Program:
        fixed_out: list[bytes] = []
        tass: list[str] = ["\t* = ${:04x}".format(self.start)]
        acme: list[str] = ["\t!cpu 6502", "\t* = ${:04x}".format(self.start)]
        code = bytearray()
        used = set()
        for line in self.lines:
            comment = line.comment.ljust(8)[:8]
            if line.kind == "const":
                sym = line.label
                fixed_out.append(sym.fixed + b" " + b" " * 8 + line.text.rjust(8) + comment)
                if sym.kind == "const":
                    # No leading zeros: acme would take them for a 16-bit size.
                    tass.append(f"{sym.peer} = ${sym.value:x}")
                    acme.append(f"{sym.peer} = ${sym.value:x}")
                else:
                    tass.append(f"{sym.peer} = *")
                    acme.append(f"{sym.peer} = *")
                continue
            if line.kind == "here":
                fixed_out.append(line.label.fixed + b" " + line.marker.ljust(8) + b" " * 8 + comment)
                tass.append(line.label.peer)
                acme.append(line.label.peer)
                continue
            if line.kind == "blank":
                fixed_out.append(b" " * 17 + line.text.ljust(8)[:8] + comment)
                continue
            mn, mode = line.mnemonic, line.mode
            opcode = OPCODES.get((mn, mode), ALIASES.get((mn, mode)))
            used.add((mn, mode))
            label_cols = line.label.fixed if line.label else b" " * 8
            peer_label = line.label.peer if line.label else ""
            tmn, amn = mn.lower(), mn.lower()
            if (mn, mode) in ALIASES:  # acme has no such aliases
                amn = {"BGE": "bcs", "BLT": "bcc"}[mn]
            if mode in ("imp", "acc"):
                operand_cols = b""
                emitted = bytes([opcode])
                t_op, a_op = ("a" if mode == "acc" else ""), ""
            elif mode in ABSOLUTE or mode in PAGE_ZERO:
                sym = line.operand
                operand_cols = sym.fixed
                if mode in PAGE_ZERO:
                    assert sym.value < 0x100, (sym, line)
                    emitted = bytes([opcode, sym.value])
                else:
                    emitted = bytes([opcode, sym.value & 0xFF, sym.value >> 8])
                t_op = _operand_64tass(mode, sym.peer)
                suffix, a_op = _operand_acme(mode, sym.peer)
                amn += suffix
            elif mode == "imm":
                byte, digits = line.operand
                operand_cols = digits
                emitted = bytes([opcode, byte])
                t_op = a_op = f"#${byte:02x}"
            else:  # rel
                target = line.operand
                disp = (target.value - (line.address + 2)) & 0xFFFF
                assert disp < 0x80 or disp >= 0xFF80, line
                operand_cols = b"%02X" % (disp & 0xFF)
                emitted = bytes([opcode, disp & 0xFF])
                t_op = a_op = target.peer
            fixed_out.append(label_cols + b" " + mn.encode() + mode.encode() + b"  "
                             + operand_cols.ljust(8) + comment)
            tass.append(f"{peer_label}\t{tmn} {t_op}".rstrip())
            acme.append(f"{peer_label}\t{amn} {a_op}".rstrip())
            code += emitted
        for text in fixed_out:
            assert len(text) == 33, text
        wraps = self.pc > 0x10000
        return Program(fixed=b"".join(t + b"\r\n" for t in fixed_out),
                       tass=None if wraps else "\n".join(tass) + "\n",
                       acme=None if wraps else "\n".join(acme) + "\n",
                       code=bytes(code), lines=len(fixed_out), end_address=self.pc, used=used)


# Program shapes ----------------------------------------------------------------------

_PAIRS = sorted(OPCODES)


def _number_text(rng: random.Random, value: int, page_zero: bool) -> str:
    """The value written in one of the number syntaxes of the constant columns."""
    choices = [f"${value:X}", f"${value:04x}", f"{value}", f"+{value}"]
    if not page_zero:
        choices += [f"{value - 65536}", f"{value + 65536}"]  # the low 16 bits count
    text = rng.choice(choices)
    return text if len(text) <= 8 else f"${value:X}"


def _fill_operands(b: Builder, rng: random.Random) -> None:
    targets = b.labels + b.abs_constants
    for index, line in enumerate(b.lines):
        if line.kind != "ins" or line.operand is not None:
            continue
        if line.mode in ABSOLUTE:
            line.operand = rng.choice(targets)
        elif line.mode in PAGE_ZERO:
            line.operand = rng.choice(b.pz_constants)
        elif line.mode == "imm":
            byte = rng.randrange(256)
            line.operand = (byte, rng.choice((b"%02X", b"%02x")) % byte)
        elif line.mode == "rel":
            line.operand = rng.choice(b.branch_targets(index, line.address))


def generate(lines: int | None = None, labels: str = "some", wrap: bool = False,
             seed: int = 1, fit: bool = False) -> Program:
    """A program of `lines` lines (or, with fit, as many as fit below $10000).

    labels: "some" puts a label on every fourth instruction and on every constant;
    "every" puts one on every line.  The mix: mostly instructions drawn evenly from the
    151 opcode-and-mode pairs, with about one line in twenty a constant definition and,
    with labels "some", one in fifty a comment line.  That averages close to two bytes a
    line, so the largest program from $0500 has about 32,500 lines.
    """
    if lines is None and not fit:
        raise ValueError("give lines, or fit")
    if fit and wrap:
        raise ValueError("fit and wrap exclude each other")
    rng = random.Random(seed)
    b = Builder(wrap=wrap)
    count = 0
    # A few constants first, so that every page-zero instruction has one to name.
    constants = 0
    for _ in range(4):
        value = rng.randrange(256)
        b.constant(f"Z{constants:06d}", value, _number_text(rng, value, True), page_zero=True)
        constants += 1
        count += 1
    serial = 0
    limit = lines if lines is not None else 1 << 62
    while count < limit:
        roll = rng.random()
        if roll < 0.05:
            page_zero = rng.random() < 0.7
            value = rng.randrange(256) if page_zero else rng.randrange(65536)
            b.constant(f"{'Z' if page_zero else 'K'}{constants:06d}", value,
                       _number_text(rng, value, page_zero), page_zero=page_zero)
            constants += 1
        elif roll < 0.07 and labels == "some":
            b.blank(comment=b"commento")
        else:
            mn, mode = _PAIRS[rng.randrange(len(_PAIRS))]
            if not b.fits(mode):
                if not fit:
                    raise ValueError(f"{lines} lines do not fit below $10000; use wrap or fit")
                room = 0x10000 - b.pc
                if room == 0:
                    break
                mn, mode = ("NOP", "imp") if room == 1 else ("LDA", "imm")  # fill to the end
            serial += 1
            label = None
            if labels == "every" or serial % 4 == 1:
                label = b.new_label(f"L{count:07d}")
            b.instruction(mn, mode, label=label)
        count += 1
    _fill_operands(b, rng)
    return b.build()


def largest(labels: str = "some", seed: int = 1) -> Program:
    """The largest program that fits in the address space from $0500."""
    return generate(labels=labels, seed=seed, fit=True)


def oracle_program(seed: int = 7) -> Program:
    """Every opcode-and-mode pair twice, in a shuffled order, with labels used backwards and
    forwards, page-zero and absolute constants in every number syntax (one of them below
    $100 in the absolute modes), branches both ways, lines that assemble to nothing, the
    table's extra rows, and both sides of the "#" rule: Y and END share bucket 21, so the
    constant line END takes its address, while the constants defined once the buckets
    fill up get "#" names and stay constants."""
    rng = random.Random(seed)
    b = Builder()
    # Y is the head of bucket 21 and a constant; END lands behind it and gets the address.
    y = b.constant("Y", 0x10, "     $10", page_zero=True, comment=b"testa 21")
    end = b.constant("END", 0x20, "     $20", allow_location=True, comment=b"=indiriz")
    assert hash_label(y.fixed) == hash_label(end.fixed) == 21 and end.kind == "here"
    b.blank(b"prova di", b"tutti")
    b.constant("ZP1", 0xFF, "255", page_zero=True)
    b.constant("ZP2", 0x00, "$0", page_zero=True)
    b.constant("ZP3", 0x7A, "+$7a", page_zero=True)
    b.constant("ZP4", 0x12, "$000012", page_zero=True)
    low = b.constant("ABSLOW", 0x0034, "$34")            # below $100, used absolute
    b.constant("NEG", 0xFFFE, "-2")
    b.constant("BIG", 70000 & 0xFFFF, "70000")
    b.constant("HEX", 0xBEEF, "$beef")
    pairs = list(OPCODES) * 2 + list(ALIASES)
    rng.shuffle(pairs)
    forced = {("LDA", "ass"): low, ("JMP", "ind"): low, ("STX", "p0y"): y, ("LDA", "pa0"): y,
              ("JSR", "ass"): end}
    serial = 0
    for position, (mn, mode) in enumerate(pairs):
        serial += 1
        label = b.new_label(f"L{serial:04d}") if serial % 3 != 2 else None
        operand = forced.pop((mn, mode), None)
        b.instruction(mn, mode, operand=operand, label=label,
                      comment=b"%08d" % position if position % 5 == 0 else b"")
        if position == 100:
            b.here(b.new_label("QUI"), b";", b"etichett")
            b.blank(comment=b"vuota")
        if position == 200:
            b.here(b.new_label("STELLA"), b"*")
            b.constant("HASH", 0x0077, "$77", page_zero=True)
    b.here(b.new_label("FINE"), b";", b"fine")
    _fill_operands(b, rng)
    return b.build()


MANGLING = b"\t\n\r\x1a #$09AFaz;*"


def mangle(rng: random.Random, lines: list[bytes], wide: bool = False) -> list[bytes]:
    """Lines changed as people get them wrong: a byte dropped, put in or changed, a field
    shifted, a line cut, a label copied onto another line, a mode in the wrong case. wide:
    more changes and more kinds (a "#$" operand, a changed label operand, bytes after the
    line, two blanks before it), for comparing two builds."""
    out = list(lines)
    for _ in range(rng.randrange(1, 12 if wide else 8)):
        i = rng.randrange(len(out))
        text = bytearray(out[i])
        at = rng.randrange(max(1, len(text)))
        what = rng.randrange(10 if wide else 8)
        if what == 0 and text:
            del text[at]
        elif what == 1:
            text.insert(at, rng.choice(MANGLING))
        elif what == 2 and text:
            text[at] = rng.choice(MANGLING)
        elif what == 3:
            text = text[:at]
        elif what == 4:
            text = out[rng.randrange(len(out))][:8] + text[8:]  # a label twice
        elif what == 5:
            text = text.replace(b"imm", b"IMM").replace(b"ass", b"pa0")
        elif what == 6 and len(text) >= 19:
            text[17:19] = rng.choice([b"G1", b"1G", b" 5", b"  "] + ([b"#$"] if wide else []))
        elif what == 7 and wide and len(text) >= 25:
            text[17:25] = rng.choice([b"        ", b"L0000001", b"l0000001", b" L000001"])
        elif what == 8:
            text = bytes(text) + rng.choice([b"123", b"\x80\xff", b"   ;nota"])
        else:
            text = b" " * (rng.randrange(1, 3) if wide else 1) + text
        out[i] = bytes(text)
    return out


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lines", type=int)
    parser.add_argument("--labels", choices=("some", "every"), default="some")
    parser.add_argument("--wrap", action="store_true", help="let addresses wrap past $FFFF")
    parser.add_argument("--fit", action="store_true", help="as many lines as fit from $0500")
    parser.add_argument("--oracle", action="store_true", help="the all-opcodes program")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--name", default="prog")
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    if args.oracle:
        program = oracle_program(args.seed)
    else:
        program = generate(args.lines, args.labels, args.wrap, args.seed, args.fit)
    paths = program.write(args.out, args.name)
    print(f"{program.lines} lines, {len(program.code)} bytes, "
          f"ends at ${program.end_address:X}: " + " ".join(sorted(paths.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
