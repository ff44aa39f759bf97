"""assembla --check as a whole process: every tag on a small fixture, the summary line, the
exit statuses, the stops on standard error, and that the check draws, waits for and writes
nothing."""

import io
import os
import subprocess
import sys

from harness import (Skipped, Suite, expect, expect_equal, program, program_env, scratch_dir,
                     source_root, spawn_shell_in_terminal, write_file)

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import genprog  # noqa: E402
import peers  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()

suite = Suite()


def line(label="", opcode="", operand="", tail=""):
    """A source line of all 33 columns."""
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + tail.ljust(8)).encode()


def source(*lines):
    return b"".join(text + b"\r\n" for text in lines)


def check(files, args=("--check",), make=None):
    """assembla --check on a drive holding files: (status, stdout, stderr, files afterwards)."""
    with scratch_dir() as drive:
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(drive, name)), exist_ok=True)
            write_file(drive, name, data)
        if make:
            make(drive)
        done = subprocess.run([ASSEMBLA, *args], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=program_env(), timeout=60)
        after = {}
        for name in os.listdir(drive):
            path = os.path.join(drive, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    after[name] = f.read()
            else:
                after[name] = None
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8"), after


def findings(out, file="vessanto.txt"):
    """(line, column, severity, tag, message) of every finding, and the summary line."""
    rows = out.split("\n")
    expect_equal(rows[-1], "", "the output's last line end")
    found = []
    for row in rows[:-2]:
        name, number, column, rest = row.split(":", 3)
        severity, message = rest[1:].split(": ", 1)
        message, tag = message.rsplit(" [", 1)
        expect_equal(name, file, "the file's name")
        found.append((int(number), int(column), severity, tag.rstrip("]"), message))
    return found, rows[-2]


def hash_partner(name, first="#"):
    """A name beginning with first that lands in name's bucket."""
    bucket = genprog.hash_label(name.encode().ljust(8))
    for a in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
        for b in "ABCDEFGHIJKLMNOPQRSTUVWXYZ":
            if genprog.hash_label((first + a + b).encode().ljust(8)) == bucket:
                return first + a + b
    raise AssertionError("no partner")


WRAPPING = [line("X", "", "     $10")] + [line("", "LDAass", "X")] * 21420

# Each case: a source (its lines, or the file's bytes), then its findings as (line, column, severity, tag, words the message
# holds), all of them and in order.
CASES = [
    ("duplicate-label", [line("LOOP", "NOPimp"), line("LOOP", "NOPimp")],
     [(2, 1, "error", "duplicate-label", "the first definition, at line 1, stays")]),
    ("unknown-opcode, other modes", [line("", "NOPimp"), line("", "LDAp0y", "Z"),
                                     line("Z", "", "     $10")],
     [(2, 10, "error", "unknown-opcode", "repeats the opcode $EA of line 1 ('NOPimp')"),
      (2, 10, "note", "unknown-opcode", "LDA is in the table with the modes ()y, (x), abx, "
                                        "aby, ass, imm, p0x, pa0")]),
    ("unknown-opcode, wrong case, first line", [line("", "ldaimm", "00")],
     [(1, 10, "error", "unknown-opcode", "the line emits no code"),
      (1, 10, "note", "unknown-opcode", "the table has 'LDAimm  ': mnemonics are upper case")]),
    ("unknown-opcode, columns 16-17", [line("", "LDAimmA9")],
     [(1, 10, "error", "unknown-opcode", "'LDAimmA9'"),
      (1, 10, "note", "unknown-opcode", "columns 16-17 must be blank"),
      (1, 18, "error", "not-hex", "'  ' (columns 18-19)")]),
    ("unknown-mode", [line("", "LDAIMM", "00")],
     [(1, 10, "error", "unknown-opcode", "'LDAIMM  '"),
      (1, 10, "note", "unknown-opcode", "the table has 'LDAimm  '"),
      (1, 10, "note", "unknown-opcode", "LDA is in the table"),
      (1, 13, "error", "unknown-mode", "'IMM' (columns 13-15) is not an addressing mode"),
      (1, 13, "note", "unknown-mode", "mode codes are lower case: 'imm'")]),
    ("unknown-operand, case", [line("LOOP", "NOPimp"), line("", "JMPass", "Loop")],
     [(2, 18, "error", "unknown-operand", "no label 'Loop' is defined"),
      (2, 18, "note", "unknown-operand", "'LOOP', defined at line 1, differs only in letter "
                                         "case")]),
    ("unknown-operand, blanks", [line("LOOP", "NOPimp"), line("", "JMPass", "LO OP")],
     [(2, 18, "error", "unknown-operand", "no label 'LO OP' is defined"),
      (2, 18, "note", "unknown-operand", "differs only in its blanks")]),
    ("page-zero", [line("BIG", "", "   $1234"), line("", "LDApa0", "BIG")],
     [(2, 18, "error", "page-zero", "the value of 'BIG' is $1234, not in page zero"),
      (2, 18, "note", "page-zero", "for an address of two bytes LDA has the mode 'ass': write "
                                   "LDAass")]),
    ("not-hex", [line("", "LDAimm", "G1"), line("", "LDAimm", "1G")],
     [(1, 18, "error", "not-hex", "'G1' (columns 18-19) is not two hexadecimal digits: the "
                                  "line shows 'err0001'"),
      (2, 18, "error", "not-hex", "shows 'errore!'")]),
    ("constant-gets-address", [line("SRC", "", "   $1000"), line("TEMP", "", "   $0300")],
     [(2, 1, "warning", "constant-gets-address", "'TEMP' lands in bucket 76 behind 'SRC', so "
                                                 "it gets the address $0500, not its number "
                                                 "$0300; a name that begins with '#', such as "
                                                 "'#TEMP'")]),
    ("not-a-number", [line("K", "", "$10"), b"ALONE" + b" " * 10],
     [(1, 18, "warning", "not-a-number", "'$10     ' in columns 18-25 is not a number"),
      (2, 18, "warning", "not-a-number", "the label 'ALONE' alone on its line is the constant "
                                         "$0000")]),
    ("hash-label-value", [line("Y", "", "     $10"), line(hash_partner("Y"), "NOPimp", "      12")],
     [(2, 1, "warning", "hash-label-value", "takes columns 18-25 as its number ($000C) "
                                            "instead of the line's address $0500")]),
    ("blank-operand", [line("", "LDAass")],
     [(1, 18, "warning", "blank-operand", "column 18 is blank in mode 'ass'")]),
    # The stray line feed first: the unknown opcode is its effect, and no note on columns 16-17.
    ("line-feed", [b"         NOPimp\n         NOPimp"],
     [(1, 16, "warning", "line-feed", "sed -i 's/\\r*$/\\r/' vessanto.txt"),
      (1, 10, "error", "unknown-opcode", "'NOPimp\\x0A '")]),
    ("tab, and no word on what it moved", [b"\tLDAimm\t00"],
     [(1, 1, "warning", "tab", "not where an editor shows them; use blanks"),
      (1, 10, "error", "unknown-opcode", "'0       '")]),
    ("no-line-ends, before what it causes", b"         RTSimp\n\n",
     [(1, 16, "error", "no-line-ends", "the file has line feeds but no carriage return"),
      (1, 10, "error", "unknown-opcode", "'RTSimp\\x0A\\x0A'")]),
    ("tab", [b"\tNOPimp", line("", "NOPimp", "", "\tnote")],
     [(1, 1, "warning", "tab", "a tab counts as one column"),
      (2, 26, "warning", "tab", "a tab counts as one column")]),
    ("column-9", [b"LONGLABEL"],
     [(1, 9, "warning", "column-9", "column 9 holds 'L', which is never read: a label is at "
                                    "most eight characters ('LONGLABE')")]),
    ("address-wraps", WRAPPING,
     [(21420, 10, "warning", "address-wraps", "runs past $FFFF")]),
    ("end-mark", [line("", "NOPimp"), b"\x1a" + line("", "XYZimp")],
     [(2, 1, "warning", "end-mark", "the 35 bytes after it are not read")]),
    # Targets more than three bytes from a label: no stale digits, the reach and the nearest.
    ("branch and branch-target", [line("", "JMPass", "CICLO"), line("", "JMPass", "CICLO"),
                                  line("CICLO", "STAass", "CICLO"), line("", "BNErel", "F6"),
                                  line("", "BNErel", "F9"), line("", "BNErel", "80")],
     [(4, 18, "warning", "branch-target", "the branch goes to $0501, inside the code of line 1"),
      (4, 18, "note", "branch", "branches to $0501, where no label is; the nearest: 'CICLO' at "
                                "$0506 (write FB)"),
      (5, 18, "note", "branch", "branches to $0506 (CICLO)"),
      (6, 18, "warning", "branch-target", "the branch goes to $048F, where no line's code is; a "
                                          "displacement reaches -128..+127 bytes from the next "
                                          "instruction, $048F to $058E from here"),
      (6, 18, "note", "branch", "branches to $048F")]),
    ("branch, labels on both sides", [line("A", "NOPimp")] + [line("", "NOPimp")] * 8 +
     [line("B", "NOPimp"), line("", "BNErel", "F8")],
     [(11, 18, "note", "branch", "branches to $0504, where no label is; the nearest: 'A' at "
                                 "$0500 (write F4) and 'B' at $0509 (write FD)")]),
    ("not-hex, a label", [line("", "LDXimm", "00"), line("LOOP", "DEXimp"),
                          line("", "BNErel", "LOOP"), line("", "LDAimm", "TABLE"),
                          line("", "LDYimm", " TABLE"), line("K", "", "   $1234"),
                          line("", "CMPimm", "K"), line("TABLE", "RTSimp")],
     [(3, 18, "error", "not-hex", "'LO' (columns 18-19)"),
      (3, 18, "note", "not-hex", "'LOOP' is at $0502: write FD in columns 18-19"),
      (4, 18, "error", "not-hex", "'TA' (columns 18-19)"),
      (4, 18, "note", "not-hex", "'TABLE' is at $050B: low byte 0B, high byte 05"),
      (5, 18, "error", "not-hex", "' T' (columns 18-19)"),
      (5, 18, "note", "not-hex", "'TABLE' is at $050B: low byte 0B, high byte 05"),
      (7, 18, "error", "not-hex", "'K ' (columns 18-19)"),
      (7, 18, "note", "not-hex", "'K' is the constant $1234: low byte 34, high byte 12")]),
    ("not-hex, a label out of reach", [line("", "BNErel", "THERE")]
     + [line("", "JMPass", "THERE")] * 43 + [line("THERE", "RTSimp"), line("", "BEQrel", "THERE")],
     [(1, 18, "error", "not-hex", "'TH' (columns 18-19) is not two hexadecimal digits"),
      (1, 18, "note", "not-hex", "'THERE' is at $0583, 2 bytes beyond the reach of a branch "
                                 "from here (-128..+127 from the next instruction, $0502)"),
      (46, 18, "error", "not-hex", "'TH'"),
      (46, 18, "note", "not-hex", "'THERE' is at $0583: write FD")]),
    ("not-hex, # and $", [line("", "LDAimm", "#$0A"), line("", "CMPimm", "#10"),
                          line("", "BNErel", "$F0"), line("", "LDXimm", "#<TAB")],
     [(1, 18, "error", "not-hex", "'#$'"),
      (1, 18, "note", "not-hex", "two hexadecimal digits, without '#' or '$': write 0A in "
                                 "columns 18-19"),
      (2, 18, "error", "not-hex", "'#1'"),
      (2, 18, "note", "not-hex", "write 0A in columns 18-19"),
      (3, 18, "error", "not-hex", "'$F'"),
      (3, 18, "note", "not-hex", "write F0 in columns 18-19"),
      (4, 18, "error", "not-hex", "'#<'"),
      (4, 18, "note", "not-hex", "an imm or rel operand is two hexadecimal digits, without '#' "
                                 "or '$'")]),
    ("number-cut", [line("K", "", "     $01", "11"), line("N", "", "   12345", "6")],
     [(1, 26, "warning", "number-cut", "the number '$0111' goes on past column 25: only '$01' in "
                                       "columns 18-25 is read, so 'K' is $0001, not $0111"),
      (2, 26, "warning", "number-cut", "'123456' goes on past column 25: only '12345' in columns "
                                       "18-25 is read, so 'N' is $3039, not $E240")]),
    ("no-line-ends", line("", "NOPimp") + b"\n" + line("", "NOPimp") + b"\n",
     [(1, 34, "error", "no-line-ends", "the file has line feeds but no carriage return, so a run "
                                       "reads it all as one line; convert it to CR LF with: sed -i "
                                       "'s/\\r*$/\\r/' vessanto.txt (or unix2dos vessanto.txt), or in "
                                       "nano write it out with Ctrl-O, Alt-D (DOS Format), Enter")]),
    # One column early, and a key that the table has not either: two mistakes.
    ("column-9, an instruction", [b"        LDAp0y  00"],
     [(1, 9, "warning", "column-9", "column 9 holds 'L': the instruction 'LDAp0y' starts one "
                                    "column early: mnemonics start in column 10"),
      (1, 10, "error", "unknown-opcode", "'DAp0y  0'"),
      (1, 13, "error", "unknown-mode", "'0y ' (columns 13-15)")]),
    # As a Tab of eight columns leaves it: the one mistake, not its three findings.
    ("shifted, one column left", [b"        LDAimm  00", b"LOOP    DEXimp"],
     [(1, 1, "error", "shifted", "the line is shifted left by 1 column: 'LDAimm' starts in "
                                 "column 9"),
      (2, 1, "error", "shifted", "the line is shifted left by 1 column: 'DEXimp' starts in "
                                 "column 9")]),
    ("shifted", [line("LOOP", "NOPimp"), b" " + line("NEXT", "LDAimm", "00"),
                 b"  " + line("", "BNErel", "FA")],
     [(2, 1, "error", "shifted", "the line is shifted right by 1 column: 'LDAimm' starts in "
                                 "column 11; a label starts in column 1, the mnemonic in 10, the "
                                 "mode in 13, the operand in 18"),
      (3, 1, "error", "shifted", "shifted right by 2 columns: 'BNErel' starts in column 12")]),
    ("page-zero, the bytes emitted", [line("BIG", "", "   $1234"), line("", "LDApa0", "BIG"),
                                      line("", "LDApa0"), line("", "NOPimp"),
                                      line("", "STAp0x")],
     [(2, 18, "error", "page-zero", "the value of 'BIG' is $1234, not in page zero ($0000-$00FF): "
                                    "the line emits 3 bytes (A5 34 12) where 2 were counted"),
      (2, 18, "note", "page-zero", "write LDAass"),
      (3, 18, "error", "page-zero", "column 18 is blank in mode 'pa0', so the line takes the "
                                    "operand bits that the line before left (34 12), which are "
                                    "no page-zero byte: it emits 3 bytes (A5 34 12)"),
      (5, 18, "error", "page-zero", "left (no operand byte), which are no page-zero byte: it "
                                    "emits 1 byte (95) where 2 were counted")]),
    ("blank-operand, the bytes repeated", [line("Z", "", "     $34"), line("", "LDAass", "Z"),
                                           line("", "STApa0")],
     [(3, 18, "warning", "blank-operand", "repeats the operand bits of the line before (34 00): "
                                          "it emits 2 bytes (85 34)")]),
    ("directives", [line("COUNT", "EQU", "$10"), line("", "ORG", "$0600"),
                    line("", ".BYTE", "1,2")],
     [(1, 10, "error", "unknown-opcode", "'EQU     '"),
      (1, 10, "note", "unknown-opcode", "'EQU' is no instruction here: a constant is a label in "
                                        "columns 1-8 with columns 10-17 blank and its number "
                                        "right-aligned to column 25"),
      (2, 10, "error", "unknown-opcode", "'ORG     '"),
      (2, 10, "note", "unknown-opcode", "the code always starts at $0500"),
      (3, 10, "error", "unknown-opcode", "'.BYTE   '"),
      (3, 10, "note", "unknown-opcode", "the format has no data bytes"),
      (3, 13, "error", "unknown-mode", "'TE '")]),
    # A label where two hexadecimal digits belong, whose first two columns are digits.
    ("label-digits, a branch", [line("", "LDXimm", "03"), line("FETCH", "DEXimp"),
                                line("", "BNErel", "FETCH")],
     [(3, 18, "warning", "label-digits", "'FETCH' is a label, at $0502, but a branch reads only "
                                         "columns 18-19: 'FE' is taken as the displacement, a "
                                         "branch to $0503; to branch to 'FETCH' write FD in "
                                         "columns 18-19")]),
    ("label-digits, out of reach", [line("", "BEQrel", "FAR")] + [line("", "NOPimp")] * 200 +
     [line("FAR", "RTSimp")],
     [(1, 18, "warning", "label-digits", "'FA' is taken as the displacement, a branch to $04FC; "
                                         "'FAR' is 73 bytes beyond the reach of a branch from "
                                         "here (-128..+127 from $0502)")]),
    ("label-digits, imm", [line("", "LDAimm", "CAFE"), line("CAFE", "", "   $1234")],
     [(1, 18, "warning", "label-digits", "'CAFE' is a label, the constant $1234, but imm reads "
                                         "only columns 18-19: 'CA' is taken as the byte $CA; "
                                         "write 34 (its low byte) or 12 (its high byte)")]),
    ("unread-columns, a decimal number", [line("", "LDXimm", "100")],
     [(1, 20, "warning", "unread-columns", "columns 20-25 hold '0', which is not read: only "
                                           "columns 18-19 are, and '10' is taken as the byte $10; "
                                           "'100' (a decimal number) is no form of this format: "
                                           "100 is $64, so write 64 in columns 18-19")]),
    # No branch note beside it: where the branch goes is said.
    ("unread-columns, a name not defined", [line("", "BNErel", "BACK")],
     [(1, 20, "warning", "unread-columns", "columns 20-25 hold 'CK', which is not read: only "
                                           "columns 18-19 are, and 'BA' is taken as the "
                                           "displacement, a branch to $04BC")]),
    ("stale-branch", [line("", "LDXimm", "03"), line("CICLO", "DEXimp"), line("", "NOPimp"),
                      line("", "NOPimp"), line("", "BNErel", "FC")],
     [(5, 18, "warning", "stale-branch", "the branch goes to $0503, where no label is, 1 byte "
                                         "after 'CICLO' at $0502, as digits counted before a "
                                         "line was put in or taken out would; to branch to "
                                         "'CICLO' write FB in columns 18-19")]),
    ("not-hex, the forms of other assemblers",
     [line("", "BNErel", "-3"), line("", "LDAimm", "5"), line("LOOP", "LDAimm", "<LOOP"),
      line("", "LDAimm", ">LOOP"), line("", "LDAimm", "%0101"), line("", "LDAimm", "LOOP+1")],
     [(1, 18, "error", "not-hex", "'-3' (columns 18-19)"),
      (1, 18, "note", "not-hex", "'-3' (a number with a sign) is no form of this format: a "
                                 "displacement of -3 is FD in two's complement, so write FD"),
      (2, 18, "error", "not-hex", "'5 ' (columns 18-19)"),
      (2, 18, "note", "not-hex", "'5' (a decimal number) is no form of this format: 5 is $05, "
                                 "so write 05"),
      (3, 18, "error", "not-hex", "'<L' (columns 18-19)"),
      (3, 18, "note", "not-hex", "'<LOOP' (the low byte of a label) is no form of this format: "
                                 "'LOOP' is at $0504, so write 04"),
      (4, 18, "error", "not-hex", "'>L' (columns 18-19)"),
      (4, 18, "note", "not-hex", "'>LOOP' (the high byte of a label) is no form of this format: "
                                 "'LOOP' is at $0504, so write 05"),
      (5, 18, "error", "not-hex", "'%0' (columns 18-19)"),
      (5, 18, "note", "not-hex", "'%0101' (a binary number) is no form of this format: it is "
                                 "$05, so write 05"),
      (6, 18, "error", "not-hex", "'LO' (columns 18-19)"),
      (6, 18, "note", "not-hex", "'LOOP+1' (an expression) is no form of this format: 'LOOP'+1 "
                                 "is $0505: low byte 05, high byte 05")]),
    ("unknown-operand, a number, an expression, one edit away",
     [line("LOOP", "JMPass", "$0600"), line("", "JMPass", "LOOP+1"), line("", "JMPass", "LOPP")],
     [(1, 18, "error", "unknown-operand", "no label '$0600' is defined"),
      (1, 18, "note", "unknown-operand", "'$0600' is a number: an operand here is a label's "
                                         "name, so name the address with a constant, a line such "
                                         "as '#ADDR               $0600'"),
      (2, 18, "error", "unknown-operand", "no label 'LOOP+1' is defined"),
      (2, 18, "note", "unknown-operand", "the format has no expressions: 'LOOP'+1 is $0501"),
      (3, 18, "error", "unknown-operand", "no label 'LOPP' is defined"),
      (3, 18, "note", "unknown-operand", "did you mean 'LOOP', defined at line 1?")]),
    # Each kind of edit, and a name two edits away, which gets no guess.
    ("unknown-operand, did you mean",
     [line("COUNT", "NOPimp"), line("", "JMPass", "CONT"), line("", "JMPass", "COUNTS"),
      line("", "JMPass", "CUONT"), line("", "JMPass", "COUNX"), line("", "JMPass", "CXUNX")],
     [(2, 18, "error", "unknown-operand", "no label 'CONT'"),
      (2, 18, "note", "unknown-operand", "did you mean 'COUNT', defined at line 1?"),
      (3, 18, "error", "unknown-operand", "no label 'COUNTS'"),
      (3, 18, "note", "unknown-operand", "did you mean 'COUNT'"),
      (4, 18, "error", "unknown-operand", "no label 'CUONT'"),
      (4, 18, "note", "unknown-operand", "did you mean 'COUNT'"),
      (5, 18, "error", "unknown-operand", "no label 'COUNX'"),
      (5, 18, "note", "unknown-operand", "did you mean 'COUNT'"),
      (6, 18, "error", "unknown-operand", "no label 'CXUNX'")]),
    # One finding for the long label, not the column 9, the opcode, the mode and the constant.
    ("shifted, by a long label", [b"LONGLABEL NOPimp"],
     [(1, 1, "error", "shifted", "the label 'LONGLABEL' has 9 characters and pushes 'NOPimp' "
                                 "to column 11: a label is at most eight characters")]),
    ("unknown-opcode, text after ';'", [b"         ; a comment here"],
     [(1, 10, "error", "unknown-opcode", "'; a comm'"),
      (1, 10, "note", "unknown-opcode", "';' in column 10 makes a comment line only with columns "
                                        "11-17 blank: its text goes from column 18 on; on any "
                                        "line columns 26-33 are free for a remark"),
      (1, 13, "error", "unknown-mode", "' co'")]),
    # In place of "the table has '        '" and the constant of no number.
    ("unknown-opcode, a number left of column 18", [b"#PAGINA        $0600"],
     [(1, 10, "error", "unknown-opcode", "'      $0'"),
      (1, 10, "note", "unknown-opcode", "the number '$0600' starts in column 16: a constant's "
                                        "number stands in columns 18-25, right-aligned to "
                                        "column 25")]),
    ("comment-label", [b"; count", line("", "NOPimp")],
     [(1, 1, "warning", "comment-label", "';' in column 1 starts the label '; count', not a "
                                         "comment: a comment line has ';' or '*' in column 10")]),
]


@suite.test
def every_tag_on_its_fixture():
    for name, lines, expected in CASES:
        data = lines if isinstance(lines, bytes) else source(*lines)
        status, out, err, _ = check({"vessanto.txt": data, "dicotomi.txt": TABLE})
        found, _ = findings(out)
        expect_equal([f[:4] for f in found], [e[:4] for e in expected], f"{name}: findings")
        for got, wanted in zip(found, expected):
            expect(wanted[4] in got[4], f"{name}: {wanted[4]!r} in {got[4]!r}")
        errors = any(e[2] == "error" for e in expected)
        expect_equal(status, 1 if errors else 0, f"{name}: exit status")
        expect_equal(err, "", f"{name}: standard error")


@suite.test
def the_summary_counts_errors_warnings_and_the_code_a_run_writes():
    lines = [line("SRC", "", "   $1000"), line("TEMP", "", "   $0300"),   # a warning
             line("", "STAass", "TEMP"), line("", "XYZimp"), line("", "LDAimm", "G1")]
    _, out, _, _ = check({"vessanto.txt": source(*lines), "dicotomi.txt": TABLE})
    # 3 + 1 (the opcode repeated) + 1 (the bad operand loses its byte) bytes.
    expect_equal(findings(out)[1],
                 "vessanto.txt: 2 errors, 1 warning; 5 bytes of code from $0500 to $0504",
                 "summary")
    _, out, _, _ = check({"vessanto.txt": b"", "dicotomi.txt": TABLE})
    expect_equal(out, "vessanto.txt: 0 errors, 0 warnings; no code\n", "an empty source")
    with open(os.path.join(source_root(), "examples", "riempi.txt"), "rb") as f:
        riempi = f.read()
    status, out, _, _ = check({"VESSANTO.TXT": riempi, "dicotomi.txt": TABLE})
    expect_equal(status, 0, "exit status")
    expect_equal(out, "VESSANTO.TXT:10:18: note: branches to $0504 (CICLO) [branch]\n"
                      "VESSANTO.TXT: 0 errors, 0 warnings; 11 bytes of code from $0500 to "
                      "$050A\n", "the file named as on disk")


@suite.test
def the_example_of_the_manual():
    lines = [line("SRC", "", "   $1000"), line("TEMP", "", "   $0300"),
             line("CICLO", "STAass", "TEMP"), line("", "LDAp0y", "SRC"), line("", "BNErel", "FA")]
    status, out, _, _ = check({"vessanto.txt": source(*lines), "dicotomi.txt": TABLE})
    expect_equal(status, 1, "exit status")
    expect_equal(out.split("\n"), [
        "vessanto.txt:2:1: warning: 'TEMP' lands in bucket 76 behind 'SRC', so it gets the "
        "address $0500, not its number $0300; a name that begins with '#', such as '#TEMP', is "
        "a constant wherever it lands [constant-gets-address]",
        "vessanto.txt:4:10: error: 'LDAp0y  ' (columns 10-17) is not in the opcode table: the "
        "line repeats the opcode $8D of line 3 ('STAass') [unknown-opcode]",
        "vessanto.txt:4:10: note: LDA is in the table with the modes ()y, (x), abx, aby, ass, "
        "imm, p0x, pa0 [unknown-opcode]",
        "vessanto.txt:4:18: error: the value of 'SRC' is $1000, not in page zero ($0000-$00FF): "
        "the line emits 3 bytes (8D 00 10) where 2 were counted [page-zero]",
        "vessanto.txt:5:18: warning: the branch goes to $0501, where no label is, 1 byte after "
        "'TEMP' at $0500, as digits counted before a line was put in or taken out would; to "
        "branch to 'TEMP' write F9 in columns 18-19 [stale-branch]",
        "vessanto.txt: 2 errors, 2 warnings; 8 bytes of code from $0500 to $0507",
        ""], "the output")


# A learner's program with labels where two hexadecimal digits belong, and the same program
# for 64tass and acme.
LEARNER = [line("", "LDXimm", "03"), line("LOOP", "DEXimp"), line("", "BNErel", "LOOP"),
           line("", "LDAimm", "TABLE"), line("", "LDYimm", "TABLE"), line("", "BEQrel", "DONE"),
           line("", "JMPass", "LOOP"), line("DONE", "NOPimp"), line("TABLE", "RTSimp")]
LEARNER_PEER = ("* = $0500\n ldx #$03\nloop dex\n bne loop\n lda #<table\n ldy #>table\n"
                " beq done\n jmp loop\ndone nop\ntable rts\n")


@suite.test
def the_digits_check_computes_for_labels_assemble_as_64tass_and_acme_do():
    status, out, _, _ = check({"vessanto.txt": source(*LEARNER), "dicotomi.txt": TABLE})
    expect_equal(status, 1, "labels in imm and rel columns are errors")
    fixed = list(LEARNER)
    for number, _, severity, tag, message in findings(out)[0]:
        if severity != "note" or tag != "not-hex":
            continue
        if "low byte " in message:  # LDA takes the low byte, LDY the high one
            low, high = message.split("low byte ")[1][:2], message.split("high byte ")[1][:2]
            digits = low if b"LDA" in fixed[number - 1] else high
        else:  # a branch's displacement
            digits = message.split("write ")[1][:2]
        fixed[number - 1] = fixed[number - 1][:17] + digits.encode() + fixed[number - 1][19:]
    expect_equal(sum(a != b for a, b in zip(fixed, LEARNER)), 4, "each label got its digits")
    status, out, _, _ = check({"vessanto.txt": source(*fixed), "dicotomi.txt": TABLE})
    expect("0 errors" in out, out)
    code = peers.run_assembla(ASSEMBLA, source(*fixed), TABLE).code
    try:
        expect_equal(code, peers.assemble_64tass(LEARNER_PEER), "against 64tass")
        expect_equal(code, peers.assemble_acme(LEARNER_PEER), "against acme")
    except peers.PeerMissing as missing:
        raise Skipped(str(missing))


@suite.test
def a_file_that_cannot_be_read_ends_with_the_runs_code():
    cases = [
        ("no source", {"dicotomi.txt": TABLE}, None, 2,
         "cannot read vessanto.txt: the file does not exist (status 2)"),
        ("no table", {"vessanto.txt": source(line("", "NOPimp"))}, None, 2,
         "cannot read dicotomi.txt: the file does not exist (status 2)"),
        ("a directory", {"dicotomi.txt": TABLE},
         lambda d: os.mkdir(os.path.join(d, "vessanto.txt")), 5,
         "cannot read vessanto.txt: access is denied, or it is not a regular file (status 5)"),
    ]
    for name, files, make, code, words in cases:
        status, out, err, after = check(files, make=make)
        expect_equal(status, code, f"{name}: exit status")
        expect_equal(err, f"assembla --check: {words}\n", f"{name}: standard error")
        expect_equal(out, "", f"{name}: standard output")
        expect("macchin.dat" not in after and "listing.txt" not in after, f"{name}: no file")


@suite.test
def check_file_reads_the_file_named_as_given_with_the_working_directorys_table():
    files = {"vessanto.txt": source(line("", "NOPimp")), "dicotomi.txt": TABLE,
             "sub/Prog.TXT": source(line("", "NOPimp"), line("", "LDAimm", "G1"))}
    status, out, err, after = check(files, ("--check", "sub/Prog.TXT"))
    found, summary = findings(out, "sub/Prog.TXT")
    expect_equal([f[:4] for f in found], [(2, 18, "error", "not-hex")], "the file's findings")
    expect_equal(summary, "sub/Prog.TXT: 1 error, 0 warnings; 2 bytes of code from $0500 to "
                          "$0501", "the summary names the file")
    expect_equal((status, err, sorted(after)), (1, "", ["dicotomi.txt", "sub", "vessanto.txt"]),
                 "status, no file written")
    cases = [
        ("missing", {"dicotomi.txt": TABLE}, ["nope.txt"], 2,
         "cannot read nope.txt: the file does not exist (status 2)"),
        ("a directory", {"dicotomi.txt": TABLE, "sub/x": b""}, ["sub"], 5,
         "cannot read sub: access is denied, or it is not a regular file (status 5)"),
        ("no table", {"a.txt": source(line("", "NOPimp"))}, ["a.txt"], 2,
         "cannot read dicotomi.txt: the file does not exist (status 2)"),
    ]
    for name, files, args, code, words in cases:
        status, out, err, _ = check(files, ("--check", *args))
        expect_equal((status, out, err), (code, "", f"assembla --check: {words}\n"), name)


@suite.test
def the_check_changes_no_file_and_writes_no_escape_sequence():
    files = {"vessanto.txt": source(line("", "LDAimm", "G1"), line("", "NOPimp")),
             "dicotomi.txt": TABLE, "listing.txt": b"an old listing", "macchin.dat": b"\x01\x00"}
    status, out, err, after = check(files)
    expect_equal(status, 1, "exit status")
    expect_equal(after, files, "the files")
    expect("\x1b" not in out + err, "no escape sequence")


@suite.test
def on_a_terminal_the_check_waits_for_nothing_and_leaves_the_settings():
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source(line("", "NOPimp")))
        write_file(drive, "dicotomi.txt", TABLE)
        child = spawn_shell_in_terminal(
            f"stty -g >before; {ASSEMBLA} --check; echo status $?; stty -g >after", drive)
        if child is None:
            raise Skipped("pexpect is missing")
        import pexpect
        seen = io.BytesIO()
        child.logfile_read = seen
        child.expect("status 0")  # no key is ever typed: a wait would time out here
        child.expect(pexpect.EOF)
        with open(os.path.join(drive, "before"), "rb") as f:
            before = f.read()
        with open(os.path.join(drive, "after"), "rb") as f:
            after = f.read()
    expect_equal(after, before, "the terminal's settings")
    expect(b"\x1b" not in seen.getvalue(), "no escape sequence on the terminal")
    expect(b"0 errors, 0 warnings" in seen.getvalue(), "the summary")


suite.run()
