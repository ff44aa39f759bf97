"""assembla and vedibit on a hostile machine: full and write-protected disks, memory running
out, directories, FIFOs and devices where files belong, endless lines, a screen that goes
away, and the terminal given back after every one of these."""

import io
import os
import select
import shlex
import shutil
import struct
import subprocess
import sys

from harness import (Skipped, Suite, complete_run_files, expect, expect_equal, program,
                     read_if_file as read, run_program, sanitized, scratch_dir, source_root,
                     spawn_shell_in_terminal, write_file)

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()

with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()

STOP_LINE_LENGTH = len("Runtime error 000 at 0000:0000.")


def line(label="", opcode="", operand="", tail=""):
    """A source line of all 33 columns."""
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + tail.ljust(8)).encode()


def source(*lines):
    return b"".join(text + b"\r\n" for text in lines)


def program_of(count):
    """count lines of code, three bytes each, all naming the first one."""
    return source(line("START", "LDAass", "START"),
                  *[line("", "LDAass", "START") for _ in range(count - 1)])


def prepared(drive, source_bytes, table=TABLE):
    write_file(drive, "vessanto.txt", source_bytes)
    write_file(drive, "dicotomi.txt", table)


def expect_stop(out, code):
    at = out.find(b"Runtime error ")
    expect(at >= 0, f"a 'Runtime error' line; output ends {out[-200:]!r}")
    text = out[at:at + STOP_LINE_LENGTH].decode("ascii", "replace")
    expect(text.startswith(f"Runtime error {code:03d} at "), f"the stop line: {text!r}")
    expect(out[at + STOP_LINE_LENGTH:].startswith(b"\r\n"), "CR LF after the stop line")
    expect(b"errore" not in out, "no summary after a stop")


def reference_files(source_bytes):
    return complete_run_files(ASSEMBLA, source_bytes, TABLE)



def run_limited(binary, cwd, address_space):
    """Runs binary under an address-space limit with no keys: (status, stdout)."""
    completed = subprocess.run(["prlimit", f"--as={address_space}", binary], cwd=cwd,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=120)
    sys.stdout.write(completed.stderr.decode("utf-8", "replace"))
    return completed.returncode, completed.stdout


# ---- Full disks ----------------------------------------------------------------------------

@suite.test
def a_full_disk_under_the_bit_file_stops_with_101():
    with scratch_dir() as drive:
        prepared(drive, program_of(3))
        os.symlink("/dev/full", os.path.join(drive, "macchin.dat"))
        status, out = run_program(ASSEMBLA, drive)
        expect_equal(status, 101, "exit status")
        expect_stop(out, 101)


@suite.test
def a_full_disk_under_the_listing_keeps_whole_lines_of_records():
    # Long enough for the listing's buffer to be handed over, and refused, in pass 2.
    program_lines = program_of(5000)
    _, full_bits = reference_files(program_lines)
    with scratch_dir() as drive:
        prepared(drive, program_lines)
        os.symlink("/dev/full", os.path.join(drive, "listing.txt"))
        status, out = run_program(ASSEMBLA, drive)
        expect_equal(status, 101, "exit status")
        expect_stop(out, 101)
        bits = read(drive, "macchin.dat")
        record_line = 24 * 2
        expect(0 < len(bits) < len(full_bits), f"a part of the bit file: {len(bits)} bytes")
        expect_equal(len(bits) % record_line, 0, "bytes past whole lines of records")
        expect(full_bits.startswith(bits), "the records before the stop as a full run has them")


# ---- Private mounts: a disk that fills, a write-protected disk -----------------------------

_mount_flags = None  # the unshare flags that give a private mount here, once found


def private_mount_flags():
    """unshare's flags for a mount namespace where a tmpfs can be mounted, or Skipped."""
    global _mount_flags
    if _mount_flags is None:
        _mount_flags = "no unshare here"
        # As root a mount namespace may be enough; a user namespace brings the right to mount.
        tries = ([["-m"]] if os.geteuid() == 0 else []) + [["-r", "-m"]]
        for flags in tries if shutil.which("unshare") else []:
            probe = subprocess.run(["unshare", *flags, "sh", "-c",
                                    'D=$(mktemp -d) && mount -t tmpfs tmpfs "$D" && '
                                    'mount -o remount,ro "$D"'],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            if probe.returncode == 0:
                _mount_flags = flags
                break
            _mount_flags = ("the kernel refuses a private mount: "
                            + probe.stdout.decode(errors="replace").strip())
    if isinstance(_mount_flags, str):
        raise Skipped(_mount_flags + "; the errno mapping is tested as a unit (CodeForErrno)")
    return _mount_flags


def in_private_mount(drive, script, size=None, read_only=None):
    """Runs script under sh with $D a fresh tmpfs of its own in a private mount namespace; the
    files of drive ($OUT) are copied in first, and whatever the script leaves in $OUT stays.
    read_only: None, "remount" (the tmpfs remounted read-only) or "bind" (a read-only bind
    mount over it)."""
    options = f"-o size={size}" if size else ""
    protect = {
        None: "true",
        "remount": 'mount -o remount,ro "$D"',
        "bind": 'mount --bind "$D" "$D" && mount -o remount,ro,bind "$D"',
    }[read_only]
    setup = (f'D=$(mktemp -d) && mount -t tmpfs {options} tmpfs "$D" && '
             f'cp -a "$OUT"/. "$D"/ && {protect} || exit 97\n cd "$D" && {script}')
    env = dict(os.environ, OUT=drive, A=ASSEMBLA, V=VEDIBIT)
    completed = subprocess.run(["unshare", *private_mount_flags(), "sh", "-c", setup], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    sys.stdout.write(completed.stderr.decode("utf-8", "replace"))
    expect(completed.returncode != 97, "the private mount was set up")
    return completed


@suite.test
def a_disk_that_fills_keeps_the_records_that_fit():
    program_lines = program_of(3000)  # 144 000 bytes of records
    full_listing, full_bits = reference_files(program_lines)
    with scratch_dir() as drive:
        prepared(drive, program_lines)
        # Room for the source and the table and 32 KiB more, taken by the bit file.
        pages = -(-len(program_lines) // 4096) + 1 + 8
        in_private_mount(drive, '"$A" </dev/null >"$OUT/screen"; echo $? >"$OUT/status"; '
                                'cp macchin.dat listing.txt "$OUT"/', size=pages * 4096)
        expect_equal(read(drive, "status"), b"101\n", "exit status")
        expect_stop(read(drive, "screen"), 101)
        bits = read(drive, "macchin.dat")
        expect(0 < len(bits) < len(full_bits), f"a part of the bit file: {len(bits)} bytes")
        expect(full_bits.startswith(bits), "the records that fit, as a full run has them")
        expect(full_listing.startswith(read(drive, "listing.txt")), "the listing's first lines")


@suite.test
def a_write_protected_disk_stops_the_first_create_with_150():
    for read_only in ("remount", "bind"):
        with scratch_dir() as drive:
            prepared(drive, program_of(2))
            write_file(drive, "macchin.dat", struct.pack("<2h", 1, 0))
            in_private_mount(drive, '"$A" </dev/null >"$OUT/a.screen"; echo $? >"$OUT/a.status"; '
                                    '"$V" </dev/null >"$OUT/v.screen"; echo $? >"$OUT/v.status"; '
                                    'cp macchin.dat "$OUT/after.dat"', read_only=read_only)
            expect_equal(read(drive, "a.status"), b"150\n", f"assembla's status ({read_only})")
            expect_stop(read(drive, "a.screen"), 150)
            # The viewer asks for write access too, and the disk refuses it.
            expect_equal(read(drive, "v.status"), b"150\n", f"vedibit's status ({read_only})")
            expect_stop(read(drive, "v.screen"), 150)
            expect_equal(read(drive, "after.dat"), struct.pack("<2h", 1, 0), "the old bit file")


# ---- Memory ---------------------------------------------------------------------------------

def many_labels(count):
    """count distinct labels, so that all but at most 101 of them need chain nodes."""
    return b"".join(b"L%07d NOPimp                  \r\n" % i for i in range(count))


@suite.test
def memory_running_out_for_chain_nodes_stops_with_203():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here; the in-memory allocation budget covers 203")
    if sanitized(ASSEMBLA):
        raise Skipped("a sanitized binary takes no address-space limit; "
                      "the in-memory allocation budget covers 203")
    labels = many_labels(1_000_000)  # some 48 MB of nodes and index
    with scratch_dir() as drive:
        prepared(drive, labels)
        # Memory runs out at a different node under every limit, and so at a different state
        # of the program's own memory; the stop must need none of it.
        for megabytes in range(10, 42, 2):
            status, out = run_limited(ASSEMBLA, drive, megabytes << 20)
            expect_equal(status, 203, f"exit status under {megabytes} MB")
            expect_stop(out, 203)
            expect_equal(read(drive, "macchin.dat"), b"", "the bit file, empty before pass 2")
            expect(read(drive, "listing.txt") is None, "no listing: pass 2 never started")
        status, _ = run_limited(ASSEMBLA, drive, 1 << 30)
        expect_equal(status, 0, "exit status with memory enough")


# ---- Files that are not files ---------------------------------------------------------------

def make_directory(path):
    os.mkdir(path)


def make_fifo(path):
    os.mkfifo(path)


def link_to(device):
    return lambda path: os.symlink(device, path)


NOT_FILES = [
    ("a directory", make_directory),
    ("a FIFO", make_fifo),
    ("the endless /dev/zero", link_to("/dev/zero")),
    ("the empty /dev/null", link_to("/dev/null")),
    ("standard input, a pipe", link_to("/dev/stdin")),
]


# Links that lead nowhere are not refused as such: they fail as the system says.
BAD_LINKS = [
    ("a link to nothing", link_to("no such file"), 2),
    ("a link to itself", lambda path: os.symlink(os.path.basename(path), path), 1),
]


@suite.test
def a_source_or_table_that_is_not_a_file_stops_at_once():
    cases = [(what, make, 5) for what, make in NOT_FILES] + BAD_LINKS
    for name in ("vessanto.txt", "dicotomi.txt"):
        for what, make, code in cases:
            with scratch_dir() as drive:
                prepared(drive, program_of(2))
                os.unlink(os.path.join(drive, name))
                make(os.path.join(drive, name))
                status, out = run_program(ASSEMBLA, drive, b"keys that must not be read\r",
                                          timeout=20)
                expect_equal(status, code, f"exit status for {name} as {what}")
                expect_stop(out, code)


@suite.test
def a_bit_file_that_is_not_a_file_stops_the_viewer_at_once_with_5():
    for what, make in NOT_FILES:
        with scratch_dir() as drive:
            make(os.path.join(drive, "macchin.dat"))
            status, out = run_program(VEDIBIT, drive, b"\r\r\r", timeout=20)
            expect_equal(status, 5, f"exit status for a bit file that is {what}")
            expect_stop(out, 5)


def drain_fifo(path, start):
    """Everything written into the FIFO at path while the process that start() begins runs,
    with its status: (process, bytes). The reader is there before the process starts."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    received = bytearray()
    try:
        process = start()
        while True:
            ready, _, _ = select.select([fd], [], [], 0.1)
            try:
                chunk = os.read(fd, 65536) if ready else b""
            except BlockingIOError:  # a writer came and went, and the next has written nothing
                chunk = b""
            received += chunk
            if not chunk and process.poll() is not None:
                break
    finally:
        os.close(fd)
    return process, bytes(received)


@suite.test
def an_output_file_that_is_a_fifo_needs_a_reader():
    program_lines = program_of(2000)  # more than a FIFO holds
    listing, bits = reference_files(program_lines)
    for name, expected in (("macchin.dat", bits), ("listing.txt", listing)):
        with scratch_dir() as drive:
            prepared(drive, program_lines)
            os.mkfifo(os.path.join(drive, name))
            # Nobody reads it: the drive is not ready, and nothing waits for it.
            status, out = run_program(ASSEMBLA, drive, timeout=20)
            expect_equal(status, 152, f"exit status for {name} as a FIFO without reader")
            expect_stop(out, 152)

            # With a reader, everything reaches it.
            with open(os.path.join(drive, "screen"), "wb") as screen:
                process, received = drain_fifo(
                    os.path.join(drive, name),
                    lambda: subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                                             stdout=screen, stderr=subprocess.PIPE))
                _, errors = process.communicate(timeout=60)
            expect_equal(errors, b"", "standard error")
            expect_equal(process.returncode, 0, f"exit status with a reader of {name}")
            expect(received == expected, f"{name} through the FIFO: {len(received)} bytes "
                                         f"of {len(expected)}")


# ---- Endless lines --------------------------------------------------------------------------

MEGABYTES = 16 << 20
ADDRESS_SPACE = 16 << 20  # less than the text alone would take in memory


@suite.test
def megabytes_without_a_line_end_are_one_line_read_in_bounded_memory():
    # The text streams through a fixed buffer: where the address space can be limited, the
    # run fits in less than the text's size.
    bounded = shutil.which("prlimit") is not None and not sanitized(ASSEMBLA)
    cases = [
        ("no CR at all", b"A" * MEGABYTES, b"A" * 33),
        ("LF alone", b"ABCDEFG\n" * (MEGABYTES // 8), b"ABCDEFG\n" * 4 + b"A"),
        ("one CR at the very end", b"\tB" * (MEGABYTES // 2) + b"\r\n", b"\tB" * 16 + b"\t"),
        ("1Ah after the first line", b"A" * 40 + b"\r\n\x1a" + b"B\r\n" * (MEGABYTES // 3),
         b"A" * 33),
    ]
    run = (lambda drive: run_limited(ASSEMBLA, drive, ADDRESS_SPACE)) if bounded else \
        (lambda drive: run_program(ASSEMBLA, drive))
    for what, text, first_columns in cases:
        with scratch_dir() as drive:
            prepared(drive, text)
            status, _ = run(drive)
            expect_equal(status, 0, f"status with {what}")
            listing = read(drive, "listing.txt")
            expect_equal(listing.count(b"\r\n"), 1, f"listing lines with {what}")
            expect_equal(listing[:33], first_columns, f"the listed line with {what}")
            expect_equal(len(listing), 62, f"the listing's length with {what}")

    # A table of one endless line: one row, which no line of the program finds.
    with scratch_dir() as drive:
        prepared(drive, program_of(3), table=b"ADCass  01101101" * (MEGABYTES // 16))
        status, out = run(drive)
        expect_equal(status, 0, "status with an endless table line")
        expect(b"inesistente" in out, "the summary reports the instructions not found")
        expect_equal(read(drive, "listing.txt").count(b"\r\n"), 3, "listing lines")


# ---- A screen that goes away ----------------------------------------------------------------

def pages_of_code():
    # 40 pages of the frame, far more than a pipe holds.
    return program_of(720)


def run_with_screen(binary, drive, screen):
    """Runs binary with no keys and its standard output as screen says: (status, stderr)."""
    if screen == "closed":
        completed = subprocess.run(["/bin/sh", "-c", 'exec "$0" <&- >&-', binary], cwd=drive,
                                   stderr=subprocess.PIPE, timeout=60)
        return completed.returncode, completed.stderr
    if screen == "full":
        with open("/dev/full", "wb") as full:
            completed = subprocess.run([binary], cwd=drive, stdin=subprocess.DEVNULL,
                                       stdout=full, stderr=subprocess.PIPE, timeout=60)
        return completed.returncode, completed.stderr
    # screen == "reader gone": like "assembla < keys | head -c 100".
    process = subprocess.Popen([binary], cwd=drive, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    process.stdout.read(100)
    process.stdout.close()
    errors = process.stderr.read()
    return process.wait(timeout=60), errors


SCREENS = ["closed", "full", "reader gone"]


@suite.test
def a_screen_that_goes_away_loses_no_file():
    program_lines = pages_of_code()
    listing, bits = reference_files(program_lines)
    for screen in SCREENS:
        with scratch_dir() as drive:
            prepared(drive, program_lines)
            status, errors = run_with_screen(ASSEMBLA, drive, screen)
            expect_equal(errors, b"", f"standard error, screen {screen}")
            expect_equal(status, 0, f"exit status, screen {screen}")
            expect(read(drive, "listing.txt") == listing, f"the whole listing, screen {screen}")
            expect(read(drive, "macchin.dat") == bits, f"the whole bit file, screen {screen}")


@suite.test
def a_screen_that_goes_away_changes_no_exit_status():
    many_rows = struct.pack("<20000h", *([1, 0] * 10000))
    for screen in SCREENS:
        with scratch_dir() as drive:
            write_file(drive, "macchin.dat", many_rows)
            status, errors = run_with_screen(VEDIBIT, drive, screen)
            expect_equal((status, errors), (0, b""), f"vedibit's end, screen {screen}")
            expect_equal(read(drive, "macchin.dat"), many_rows, "the bit file, unchanged")
        with scratch_dir() as drive:
            write_file(drive, "dicotomi.txt", TABLE)  # the source is missing
            status, errors = run_with_screen(ASSEMBLA, drive, screen)
            expect_equal((status, errors), (2, b""), f"a stop's status, screen {screen}")


# ---- The terminal after every way out -------------------------------------------------------

def fifo_source(drive):
    os.unlink(os.path.join(drive, "vessanto.txt"))
    os.mkfifo(os.path.join(drive, "vessanto.txt"))


def full_listing(drive):
    os.symlink("/dev/full", os.path.join(drive, "listing.txt"))


def full_bit_file(drive):
    os.symlink("/dev/full", os.path.join(drive, "macchin.dat"))


def missing_source(drive):
    os.unlink(os.path.join(drive, "vessanto.txt"))


@suite.test
def every_way_out_gives_the_terminal_back():
    try:
        import pexpect
    except ImportError:
        raise Skipped("python3 pexpect is not installed")
    a = shlex.quote(ASSEMBLA)
    cases = [
        ("a missing source", missing_source, a, 2),
        ("a FIFO for the source", fifo_source, a, 5),
        ("a full disk under the listing", full_listing, a, 101),
        ("a full disk under the bit file", full_bit_file, a, 101),
        ("standard output closed", None, f"{a} >&-", 0),
        ("a screen reader that left", None, f"{a} | head -c 100 >/dev/null", 0),
    ]
    if shutil.which("prlimit") and not sanitized(ASSEMBLA):
        cases.append(("memory running out", None, f"prlimit --as={16 << 20} {a}", 203))
    for what, make, command, code in cases:
        with scratch_dir() as drive:
            prepared(drive, many_labels(1_000_000) if code == 203 else program_of(40))
            if make:
                make(drive)
            script = (f"stty -g > before.stty; {command}; echo \"status=$?\"; "
                      f"stty -g > after.stty")
            child = spawn_shell_in_terminal(script, drive)
            child.logfile_read = io.BytesIO()
            # Enter for every page, as a user would, until the run has ended.
            while child.expect([rb"status=(\d+)", pexpect.TIMEOUT], timeout=0.2) == 1:
                child.send(b"\r")
            status = int(child.match.group(1))
            child.expect(pexpect.EOF)
            child.close()
            expect_equal(status, code, f"exit status with {what}")
            with open(os.path.join(drive, "before.stty")) as f:
                before = f.read().strip()
            with open(os.path.join(drive, "after.stty")) as f:
                after = f.read().strip()
            expect(before != "", "stty -g printed nothing before the run")
            expect_equal(after, before, f"the terminal's settings after {what}")


suite.run()
