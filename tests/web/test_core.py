"""The WebAssembly core under Node against the native programs, as whole runs on the same
drive: screen bytes, statuses, the files written, --check's findings and vedibit --bytes.

Environment: ASSEMBLA, VEDIBIT (native builds), WEB_BUILD (the folder of programs.js and
programs.wasm), SOURCE_ROOT."""

import os
import shutil
import subprocess
import tempfile

from sources import FAULTY, ROOT, TABLE, examples, generated, native, read_drive, write_drive
from harness import Suite, expect, expect_equal, program

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
WEB_BUILD = os.environ["WEB_BUILD"]
RUNNER = os.path.join(ROOT, "web", "node", "run.mjs")
suite = Suite()


def web(drive, which, keys=b"", person=False):
    """The core on the drive; keys from a pipe, or (person) a list of pieces, one a wait."""
    arguments = ["node", RUNNER, WEB_BUILD, drive, which]
    if person:
        arguments += ["--person"] + [piece.decode("latin1") for piece in keys]
    done = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return done.returncode, done.stdout, done.stderr


def both(files, native_run, web_run):
    """The same drive run natively and on the core: (native result and drive, web's)."""
    results = []
    for run in (native_run, web_run):
        drive = tempfile.mkdtemp(prefix="assembla-web-")
        try:
            write_drive(drive, files)
            results.append((run(drive), read_drive(drive)))
        finally:
            shutil.rmtree(drive)
    return results


def expect_same_screen_run(files, binary, which, keys=b"", person=False, what="",
                           native_keys=None):
    if native_keys is None:
        native_keys = b"".join(keys) if person else keys
    (n, n_drive), (w, w_drive) = both(files, lambda d: native(binary, d, keys=native_keys),
                                      lambda d: web(d, which, keys, person))
    expect_equal(w[0], n[0], f"{what}: status")
    expect_equal(w[2], b"", f"{what}: the core's errors")
    expect_equal(w[1], n[1], f"{what}: screen bytes")
    expect_equal(sorted(w_drive), sorted(n_drive), f"{what}: files on the drive")
    for name in n_drive:
        expect(w_drive[name] == n_drive[name], f"{what}: {name} differs")
    return n_drive


def sources():
    return examples() + generated() + [("faulty", FAULTY), ("empty", b"")]


@suite.test
def assembla_runs_as_native():
    for name, source in sources():
        files = {"vessanto.txt": source, "dicotomi.txt": TABLE}
        drive = expect_same_screen_run(files, ASSEMBLA, "assembla", what=name)
        # vedibit on the bit file that the run wrote, Enter at every row from the pipe's end.
        viewed = {"macchin.dat": drive["macchin.dat"]}
        expect_same_screen_run(viewed, VEDIBIT, "vedibit", what=f"vedibit on {name}")


@suite.test
def keys_as_typed_at_each_wait():
    """Keys reaching the core one wait at a time, as at the page, suspend and resume it; they
    show and end each wait as the same keys from a pipe do natively."""
    source = dict(generated())["gen40"]
    cases = [  # keys, one piece per wait
        [b"\r", b"\r", b"\r"],
        [b"abc\x7f\r", b"\x1b[Axy\r", b"\r"],  # typing, Backspace, a cursor key
        ["è€\r".encode(), b"\r", b"\r"],        # UTF-8: a code page 437 letter and one without
    ]
    for keys in cases:
        files = {"vessanto.txt": source, "dicotomi.txt": TABLE}
        expect_same_screen_run(files, ASSEMBLA, "assembla", keys, person=True, what=repr(keys))
    # Escape alone, with nothing after it for a while, is a key that does nothing: the core
    # waits for the rest of a sequence, gives up, and waits again.
    files = {"vessanto.txt": source, "dicotomi.txt": TABLE}
    expect_same_screen_run(files, ASSEMBLA, "assembla", [b"\x1b", b"ab\r", b"\x1b", b"\r", b"\r"],
                           person=True, what="Escape alone", native_keys=b"ab\r\r\r")


@suite.test
def fatal_stops_as_native():
    cases = [
        ("no source", {"dicotomi.txt": TABLE}, ASSEMBLA, "assembla"),
        ("no table", {"vessanto.txt": FAULTY}, ASSEMBLA, "assembla"),
        ("no bit file", {}, VEDIBIT, "vedibit"),
        ("odd bit file", {"macchin.dat": b"\x01\x00\x00"}, VEDIBIT, "vedibit"),
    ]
    for what, files, binary, which in cases:
        expect_same_screen_run(files, binary, which, what=what)


@suite.test
def check_and_bytes_as_native():
    """--check's findings and summary, and vedibit --bytes, with their statuses and errors."""
    cases = [(name, {"vessanto.txt": source, "dicotomi.txt": TABLE}, ASSEMBLA, "assembla--check",
              "--check") for name, source in sources()]
    cases += [
        ("check without a table", {"vessanto.txt": FAULTY}, ASSEMBLA, "assembla--check", "--check"),
        ("bytes", {"macchin.dat": b"\x01\x00" * 3 + b"\x00\x00" * 13}, VEDIBIT, "vedibit--bytes",
         "--bytes"),
        ("bytes of a record 2", {"macchin.dat": b"\x02\x00" * 8}, VEDIBIT, "vedibit--bytes",
         "--bytes"),
        ("bytes of 7 records", {"macchin.dat": b"\x01\x00" * 7}, VEDIBIT, "vedibit--bytes",
         "--bytes"),
        ("bytes without a file", {}, VEDIBIT, "vedibit--bytes", "--bytes"),
    ]
    for what, files, binary, which, option in cases:
        (n, _), (w, _) = both(files, lambda d: native(binary, d, [option]), lambda d: web(d, which))
        expect_equal(w, n, what)


suite.run()
