"""The option modes' plain output as whole processes: names given by a person shown without a
byte a terminal would act on, the answers that cannot be written, an empty file name, and a
missing directory on the way to FILE."""

import os
import re
import subprocess

from harness import Suite, expect, expect_equal, program, program_env, scratch_dir, source_root

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()

with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
SOURCE = b"         NOPimp\r\nLOOP     NOPimp\r\n         NOP\nimp\r\n"
# Bytes a terminal acts on: ESC, BEL, the C1 control CSI as UTF-8, a lone C1 byte, DEL.
CRAFTED = b"x\x1b]0;owned\x07\x1b[2J\xc2\x9b31m\x9b\x7f.vss"
SHOWN = r"x\x1B]0;owned\x07\x1B[2J\xC2\x9B31m\x9B\x7F.vss"
ACTED_ON = re.compile(rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]|(?<![\xc0-\xff])[\x80-\xbf]")


def run(args, files=None, stdout=subprocess.PIPE, binary=ASSEMBLA):
    """(status, stdout, stderr) of binary with args in a scratch drive holding files."""
    with scratch_dir() as drive:
        for name, data in (files or {}).items():
            name = name if isinstance(name, bytes) else name.encode()
            with open(os.path.join(drive.encode(), name), "wb") as f:
                f.write(data)
        done = subprocess.run([binary, *args], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=subprocess.PIPE, env=program_env(),
                              timeout=60)
    return done.returncode, done.stdout, done.stderr


@suite.test
def a_crafted_file_name_reaches_the_terminal_as_escapes():
    with_table = {"dicotomi.txt": TABLE, CRAFTED: SOURCE}
    cases = [
        # what, args, files, the stream that names it, status
        ("--check findings", ["--check", CRAFTED], with_table, 1, 1),
        ("--check stop", ["--check", CRAFTED], {}, 2, 2),
        ("--check stop at the table", ["--check", CRAFTED], {CRAFTED: SOURCE}, 2, 2),
        ("--labels stop", ["--labels", CRAFTED], {}, 2, 2),
        ("an unknown option", ["-" + CRAFTED.decode("latin-1")], {}, 2, 2),
        ("a second file", ["--check", "a.vss", CRAFTED], {}, 2, 2),
    ]
    for what, args, files, stream, status in cases:
        args = [a.encode("latin-1") if isinstance(a, str) else a for a in args]
        done = run(args, files)
        expect_equal(done[0], status, f"{what}: status")
        text = done[stream]
        expect(text, f"{what}: something is said")
        expect(not ACTED_ON.search(done[1] + done[2]), f"{what}: raw control bytes in {text!r}")
        if what != "--check stop at the table":
            expect(SHOWN.encode() in text, f"{what}: the name shown escaped in {text!r}")
    # UTF-8 text in a name is a person's own and stays as it is.
    status, out, _ = run(["--check", "prova è.vss".encode()],
                         {"dicotomi.txt": TABLE, "prova è.vss".encode(): SOURCE})
    expect_equal(status, 1, "a UTF-8 name: status")
    expect(out.startswith("prova è.vss:3:".encode()), f"a UTF-8 name: {out!r}")


@suite.test
def help_and_version_that_cannot_be_written_end_with_1_and_say_so():
    for binary, name in ((ASSEMBLA, "assembla"), (VEDIBIT, "vedibit")):
        for option in ("--help", "--version"):
            with open("/dev/full", "wb") as full:
                status, _, err = run([option], stdout=full, binary=binary)
            expect_equal((status, err.decode()),
                         (1, f"{name} {option}: cannot write standard output\n"),
                         f"{name} {option} > /dev/full")


@suite.test
def an_empty_file_name_is_a_usage_error():
    usage = run(["-z"])[2].decode().split("; ", 1)[1]  # as an unknown option's line ends
    files = {"vessanto.txt": SOURCE, "dicotomi.txt": TABLE}
    for args in (["--check", ""], ["", "--labels"], ["--check", "", "a.vss"]):
        mode = [a for a in args if a.startswith("--")][0]
        status, out, err = run(args, files)
        expect_equal((status, out, err.decode()),
                     (2, b"", f"assembla: {mode} was given an empty file name; {usage}"),
                     f"{args}")
    # Without a mode an empty word is ignored, as every other word is.
    status, _, _ = run([""], files)
    expect_equal(status, 0, "a run with an empty word")


@suite.test
def a_missing_directory_on_the_way_to_file_stops_with_3():
    cases = [
        ("/nonexistent-directory/x.vss", 3, "the path does not exist"),
        ("missing/x.vss", 3, "the path does not exist"),
        ("missing/deeper/x.vss", 3, "the path does not exist"),
        ("x.vss", 2, "the file does not exist"),
        ("/x-that-is-not-there.vss", 2, "the file does not exist"),
    ]
    for path, code, words in cases:
        for mode in ("--check", "--labels"):
            status, out, err = run([mode, path], {"dicotomi.txt": TABLE})
            expect_equal((status, out, err.decode()),
                         (code, b"", f"assembla {mode}: cannot read {path}: {words} "
                                     f"(status {code})\n"), f"{mode} {path}")


suite.run()
