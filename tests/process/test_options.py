"""The options of both programs as whole processes: --help, --version, a bad option, other
arguments, and vedibit --bytes with its refusals."""

import os
import re
import subprocess

from harness import (Suite, expect, expect_equal, program, program_env, records, scratch_dir,
                     source_root, write_file)

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
ESEGUI = program("ESEGUI")
suite = Suite()

with open(os.path.join(source_root(), "CMakeLists.txt")) as _f:
    VERSION = re.search(r"project\(assembla VERSION (\S+)", _f.read()).group(1)
with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
with open(os.path.join(source_root(), "examples", "riempi.txt"), "rb") as _f:
    RIEMPI = _f.read()
RIEMPI_CODE = bytes.fromhex("a9aa a200 9d00 06e8 d0fa 60")
USAGE = {"assembla": "[--check [FILE] | --labels [FILE] | --explain [FILE] [LINES] | --help | "
                     "--version]",
         "vedibit": "[--bytes | --help | --version]"}


def run(binary, args, files=None, stdout=subprocess.PIPE):
    """(status, stdout, stderr, the drive's files afterwards)."""
    with scratch_dir() as drive:
        for name, data in (files or {}).items():
            write_file(drive, name, data)
        done = subprocess.run([binary, *args], cwd=drive, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=subprocess.PIPE, env=program_env(),
                              timeout=60)
        after = {}
        for name in os.listdir(drive):
            with open(os.path.join(drive, name), "rb") as f:
                after[name] = f.read()
    return done.returncode, done.stdout, done.stderr, after


@suite.test
def help_and_version_answer_on_standard_output_and_touch_nothing():
    for binary, name, mode in ((ASSEMBLA, "assembla", "--check"), (VEDIBIT, "vedibit", "--bytes")):
        status, out, err, after = run(binary, ["--help"])
        expect_equal(status, 0, f"{name} --help: status")
        text = out.decode()
        # The usage may go on over a second line, indented, to keep within 80 columns.
        usage = " ".join(text.split("\n\n")[0].split())
        expect_equal(usage, f"usage: {name} {USAGE[name]}", f"{name} --help: the usage")
        expect(mode in text and f"man {name}" in text, f"{name} --help names {mode} and the manual")
        expect_equal((err, after), (b"", {}), f"{name} --help: nothing else")
        status, out, err, after = run(binary, ["--version", "ignored"])
        expect_equal((status, out, err, after), (0, f"{name} {VERSION}\n".encode(), b"", {}),
                     f"{name} --version")


@suite.test
def every_help_text_fits_an_80_column_terminal():
    for binary, name in ((ASSEMBLA, "assembla"), (VEDIBIT, "vedibit"), (ESEGUI, "esegui")):
        status, out, _, _ = run(binary, ["--help"])
        expect_equal(status, 0, f"{name} --help: status")
        wide = [line for line in out.decode().split("\n") if len(line) > 80]
        expect_equal(wide, [], f"{name} --help: lines wider than 80 columns")


@suite.test
def a_bad_option_is_one_usage_line_and_status_2_before_anything_happens():
    for binary, name, mode in ((ASSEMBLA, "assembla", "--check"), (VEDIBIT, "vedibit", "--bytes")):
        for args in (["-x"], ["--verbose"], ["-"], [mode, "--check=1"], ["file", "--"]):
            files = {"vessanto.txt": RIEMPI, "dicotomi.txt": TABLE, "macchin.dat": b""}
            status, out, err, after = run(binary, args, files)
            expect_equal(status, 2, f"{name} {args}: status")
            bad = [a for a in args if a.startswith("-") and a != mode][0]
            expect_equal(err.decode(), f"{name}: unknown option '{bad}'; usage: {name} "
                                       f"{USAGE[name]}\n", f"{name} {args}")
            expect_equal((out, after), (b"", files), f"{name} {args}: nothing else")


@suite.test
def a_second_file_or_two_modes_is_a_usage_error_before_anything_happens():
    files = {"vessanto.txt": RIEMPI, "dicotomi.txt": TABLE}
    cases = [
        (["--check", "a.txt", "b.txt"], "--check reads one file, not 'b.txt' as well"),
        (["a.txt", "--labels", "b.txt"], "--labels reads one file, not 'b.txt' as well"),
        (["--check", "--labels"], "--check and --labels do not go together"),
    ]
    for args, words in cases:
        status, out, err, after = run(ASSEMBLA, args, files)
        expect_equal(err.decode(), f"assembla: {words}; usage: assembla {USAGE['assembla']}\n",
                     f"{args}: the usage line")
        expect_equal((status, out, after), (2, b"", files), f"{args}: status 2, nothing else")
    # vedibit's option reads no file, so its words stay ignored.
    status, out, _, _ = run(VEDIBIT, ["--bytes", "a", "b"], {"macchin.dat": b""})
    expect_equal((status, out), (0, b""), "vedibit --bytes with words")


@suite.test
def other_arguments_leave_the_run_as_it_is():
    files = {"vessanto.txt": RIEMPI, "dicotomi.txt": TABLE}
    plain = run(ASSEMBLA, [], files)
    with_words = run(ASSEMBLA, ["vessanto.txt", "anything"], files)
    expect_equal(with_words, plain, "a run with words as arguments")
    expect_equal(plain[0], 0, "status")


def bytes_of(bit_file, stdout=subprocess.PIPE):
    return run(VEDIBIT, ["--bytes"], {"macchin.dat": bit_file}, stdout)


def bits(code):
    return records([int(b) for byte in code for b in f"{byte:08b}"])


@suite.test
def vedibit_bytes_writes_the_code_a_run_left():
    status, _, _, after = run(ASSEMBLA, [], {"vessanto.txt": RIEMPI, "dicotomi.txt": TABLE})
    expect_equal(status, 0, "the run")
    status, out, err, left = bytes_of(after["macchin.dat"])
    expect_equal((status, out, err), (0, RIEMPI_CODE, b""), "the code as bytes")
    expect_equal(left, {"macchin.dat": after["macchin.dat"]}, "the bit file unchanged")
    expect_equal(bytes_of(b"")[:3], (0, b"", b""), "an empty bit file")


@suite.test
def vedibit_bytes_refuses_a_bad_bit_file_and_writes_nothing():
    cases = [
        ("a record of 53", bits(b"\xa9") + records([0, 1, 53, 1, 1, 1, 1, 1]),
         "macchin.dat: record 11 (byte 20) holds 53, not 0 or 1; nothing written"),
        ("a blank's -16", records([-16]), "record 1 (byte 0) holds -16, not 0 or 1"),
        ("12 records", bits(b"\x01") + records([1, 0, 1, 0]),
         "macchin.dat holds 12 records, not a whole number of bytes: record 9 (byte 16) "
         "begins an incomplete byte; nothing written"),
        ("half a record", bits(b"\x01\x02") + b"\x01",
         "holds 16 records and half a record, not a whole number of bytes: record 17 "
         "(byte 32)"),
    ]
    for name, data, words in cases:
        status, out, err, _ = bytes_of(data)
        expect_equal((status, out), (1, b""), f"{name}: status and output")
        expect(words in err.decode(), f"{name}: {words!r} in {err!r}")
        expect(err.decode().startswith("vedibit --bytes: "), f"{name}: {err!r}")
    status, out, err, _ = run(VEDIBIT, ["--bytes"])
    expect_equal((status, out), (2, b""), "no bit file")
    expect_equal(err, b"vedibit --bytes: cannot read macchin.dat: the file does not exist "
                      b"(status 2)\n", "no bit file: the message")


@suite.test
def vedibit_bytes_refuses_a_terminal():
    leader, follower = os.openpty()
    try:
        status, _, err, _ = bytes_of(bits(b"\xea"), stdout=follower)
        os.close(follower)
        follower = -1
        shown = b""
        os.set_blocking(leader, False)
        try:
            shown = os.read(leader, 4096)
        except (BlockingIOError, OSError):
            pass
    finally:
        if follower >= 0:
            os.close(follower)
        os.close(leader)
    expect_equal(status, 2, "status")
    expect(b"standard output is a terminal" in err, f"the reason: {err!r}")
    expect_equal(shown, b"", "nothing on the terminal")


suite.run()
