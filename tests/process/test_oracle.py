"""assembla against established assemblers: the same generated programs, written in the
fixed columns for assembla and in 64tass's and acme's syntax for them, must give the same
bytes.  The generator's own expected bytes stand in where the peers cannot follow (code
that wraps past $FFFF)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Skipped, Suite, expect, expect_equal, program, source_root  # noqa: E402

sys.path.insert(0, os.path.join(source_root(), "tests", "tools"))
import genprog  # noqa: E402
import peers  # noqa: E402

ASSEMBLA = program("ASSEMBLA")
with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()

suite = Suite()
_oracle = genprog.oracle_program()


def peer_code(which, text):
    try:
        return peers.assemble_64tass(text) if which == "64tass" else peers.assemble_acme(text)
    except peers.PeerMissing as missing:
        raise Skipped(str(missing))


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"first difference at ${(0x500 + i) & 0xFFFF:04X} (byte {i}): {x:02X} against {y:02X}"
    return f"lengths {len(a)} and {len(b)}"


def assemble_clean(source):
    """assembla's code for a source that must assemble without any error."""
    run = peers.run_assembla(ASSEMBLA, source, TABLE)
    expect_equal(run.status, 0, "exit status")
    expect(peers.ERROR_WORD not in run.stdout, "the summary reports an error")
    listing = run.listing.split(b"\r\n")
    expect_equal(listing[-1], b"", "the listing's last line end")
    expect_equal(len(listing) - 1, source.count(b"\r\n"), "listing lines")
    return run.code


def expect_same(actual, expected, what):
    expect(actual == expected, f"{what}: {first_difference(actual, expected)}")


@suite.test
def oracle_program_reaches_every_instruction_and_both_directions():
    # The program is only as strong as what it uses: all 151 pairs, labels behind and
    # ahead, branches both ways, and the "#" rule's two outcomes.
    missing = set(genprog.OPCODES) - _oracle.used
    expect(not missing, f"pairs not used: {sorted(missing)}")
    lines = _oracle.fixed.split(b"\r\n")[:-1]
    labels = {line[:8]: n for n, line in enumerate(lines) if line[:8].strip()}
    behind = ahead = 0
    for n, line in enumerate(lines):
        target = labels.get(line[17:25])
        if target is not None and line[9:12].strip():
            behind += target < n
            ahead += target > n
    expect(behind > 20 and ahead > 20, f"labels used behind {behind}, ahead {ahead}")
    displacements = [int(line[17:19], 16) for line in lines if line[12:15] == b"rel"]
    expect(any(d < 0x80 for d in displacements) and any(d >= 0x80 for d in displacements),
           "branches must go both ways")
    expect(any(line.startswith(b"#") for line in lines), "no constant needed a # name")


@suite.test
def peers_agree_with_the_expected_bytes():
    expect_same(peer_code("64tass", _oracle.tass), _oracle.code, "64tass")
    expect_same(peer_code("acme", _oracle.acme), _oracle.code, "acme")


@suite.test
def every_instruction_assembles_as_the_peers_do():
    expected = peer_code("64tass", _oracle.tass)
    expect_same(assemble_clean(_oracle.fixed), expected, "assembla against 64tass")


@suite.test
def lines_without_trailing_blanks_assemble_the_same():
    # Editors strip trailing blanks; a short line must read as if padded to 33 columns.
    stripped = b"".join(line.rstrip(b" ") + b"\r\n"
                        for line in _oracle.fixed.split(b"\r\n")[:-1])
    expect(len(stripped) < len(_oracle.fixed) - 1000, "the stripping must shorten lines")
    expect_same(assemble_clean(stripped), _oracle.code, "stripped source")


@suite.test
def largest_program_with_a_label_on_every_line():
    prog = genprog.largest(labels="every", seed=11)
    expect_equal(prog.end_address, 0x10000, "the program must fill the address space")
    expected = peer_code("64tass", prog.tass)
    expect_same(expected, prog.code, "64tass against the generator")
    expect_same(assemble_clean(prog.fixed), expected, "assembla against 64tass")


@suite.test
def largest_program_with_few_labels_against_acme():
    prog = genprog.largest(labels="some", seed=12)
    expected = peer_code("acme", prog.acme)
    expect_same(expected, prog.code, "acme against the generator")
    expect_same(assemble_clean(prog.fixed), expected, "assembla against acme")


@suite.test
def addresses_wrap_past_ffff():
    # Neither peer places code past $FFFF; the labels behind the wrap hold small addresses.
    prog = genprog.generate(40000, labels="every", wrap=True, seed=13)
    expect(prog.end_address > 0x10000 and prog.tass is None, "the program must wrap")
    expect_same(assemble_clean(prog.fixed), prog.code, "assembla against the generator")


if __name__ == "__main__":
    suite.run()
