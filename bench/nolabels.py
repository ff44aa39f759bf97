#!/usr/bin/env python3
"""Writes a fixed-column program with no labels but four constants, of any length (addresses wrap).

Every instruction is drawn evenly from the opcode-and-mode pairs, as the test generator
draws them; operands name the four constants, so lookups find bucket heads and the table
holds no chain node.  Usage: nolabels.py LINES OUT.txt
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import genprog  # noqa: E402

# (name, operand columns): two page-zero and two absolute constants in four buckets.
CONSTANTS = [(b"ZPA", b"     $12"), (b"ZPB", b"     $FE"), (b"ABSA", b"   $1234"), (b"ABSB", b"   $C0DE")]


def main() -> int:
    lines, out = int(sys.argv[1]), sys.argv[2]
    names = [name.ljust(8) for name, _ in CONSTANTS]
    assert len({genprog.hash_label(n) for n in names}) == len(names)
    rng = random.Random(1)
    pairs = sorted(genprog.OPCODES)
    text = [name + b" " + b" " * 8 + number + b" " * 8 for name, (_, number) in zip(names, CONSTANTS)]
    blank8 = b" " * 8
    for _ in range(lines - len(text)):
        mn, mode = pairs[rng.randrange(len(pairs))]
        if mode in genprog.ABSOLUTE:
            operand = names[2 + rng.randrange(2)]
        elif mode in genprog.PAGE_ZERO:
            operand = names[rng.randrange(2)]
        elif mode in ("imm", "rel"):
            operand = b"%02X" % rng.randrange(256)
        else:
            operand = b""
        text.append(blank8 + b" " + mn.encode() + mode.encode() + b"  " + operand.ljust(8) + blank8)
    with open(out, "wb") as f:
        f.write(b"".join(t + b"\r\n" for t in text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
