"""The long program the core and sim65 both run: nested loops of loads, adds, stores and
exclusive ors over a page, some 110 million instructions, whose path depends on no byte it
did not set (sim65 fills memory with $FF, the core with 0); written as a raw image for
esegui --raw (ending in a jump to itself) and as a sim65 image (ending at sim65's exit)."""

import struct
import sys

LOAD = 0x0400
ROUNDS = 240  # 459,522 instructions a round


def program(end):
    code = [
        0xA9, ROUNDS, 0x85, 0x30,  # LDA #ROUNDS; STA $30
        0xA9, 0x00, 0x85, 0x20,    # LDA #0; STA $20
        0xA0, 0x00,                # round: LDY #0
        0xA2, 0x00,                # outer: LDX #0
        0xBD, 0x00, 0x02,          # inner: LDA $0200,X
        0x69, 0x03,                #   ADC #3
        0x9D, 0x00, 0x02,          #   STA $0200,X
        0x45, 0x20,                #   EOR $20
        0x85, 0x20,                #   STA $20
        0xE8,                      #   INX
        0xD0, 0xF1,                #   BNE inner
        0xC8,                      # INY
        0xD0, 0xEC,                # BNE outer
        0xC6, 0x30,                # DEC $30
        0xD0, 0xE6,                # BNE round
    ]
    at = LOAD + len(code)
    target = at if end == "itself" else 0xFFF9
    return bytes(code + [0x4C, target & 0xFF, target >> 8])


def main():
    out = sys.argv[1]
    with open(out + ".bin", "wb") as f:
        f.write(program("itself"))
    with open(out + ".sim65", "wb") as f:
        f.write(b"sim65" + bytes([2, 0, 0xFC]) + struct.pack("<HH", LOAD, LOAD) + program("exit"))


if __name__ == "__main__":
    main()
