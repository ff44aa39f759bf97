"""Every way a run ends keeps the terminal and the records: memory and file-size limits, every
ending signal, stops from outside and job control, a second run in the same directory, a
screen nobody reads, and a full disk found before the next wait."""

import fcntl
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import termios
import time

from harness import (Skipped, Suite, complete_run_files, expect, expect_equal, expect_refused,
                     prepared, program, program_env, program_of, read_if_file as read, run_program,
                     sanitized, scratch_dir, shipped_table, source_root, write_file)
from pane import WAIT_S, Pane, program_below, until

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()

PROMPT = "premi invio per continuare"
LINES_PER_PAGE = 18
RECORD_BYTES_PER_LINE = 48  # LDAass: three bytes of code, 24 records of two bytes
LISTING_LINE = 62           # 60 columns and CR LF
LISTING_BUFFER = 65536

TABLE = shipped_table()
with open(os.path.join(source_root(), "examples", "moltipli.txt"), "rb") as _f:
    MOLTIPLI = _f.read()


def reference_files(source):
    return complete_run_files(ASSEMBLA, source, TABLE)


def at_prompt(rows):
    return rows[23].startswith(PROMPT)


def enter_until_end(pane, timeout=30):
    """Presses Enter now and then until the program has ended; returns its status."""
    path = os.path.join(pane.drive, "status.txt")
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        expect(time.monotonic() < deadline, f"the program did not end within {timeout} s")
        pane.keys("Enter")
        time.sleep(0.2)
    return pane.end()


def stop_line(rows):
    """The code of the Runtime error line the pane shows, or None."""
    found = re.search(r"Runtime error (\d{3}) at ([0-9A-F]{4}):[0-9A-F]{4}\.", "".join(rows))
    return (int(found.group(1)), found.group(2)) if found else None


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def pane_tty(pane):
    return pane.tmux("display-message", "-p", "-t", "pane", "#{pane_tty}").decode().strip()


def tty_settings(pane):
    with open(pane_tty(pane), "rb+", buffering=0) as tty:
        return subprocess.run(["stty", "-g"], stdin=tty, stdout=subprocess.PIPE,
                              check=True, timeout=10).stdout.decode().strip()


def settings_before(pane):
    with open(os.path.join(pane.drive, "before.stty")) as f:
        return f.read().strip()


# ---- Memory and file size --------------------------------------------------------------------

@suite.test
def memory_short_at_the_start_is_the_stop_203_and_never_an_abort():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here")
    if sanitized(ASSEMBLA):
        raise Skipped("a sanitized binary takes no address-space limit")
    # Across the window where memory runs out somewhere in the start: the stop with 203 and
    # its line, or a limit too small to start at all, which ends by SIGSEGV before the
    # terminal is touched; never abort's 134. The terminal's settings come back every time.
    for binary, make in ((ASSEMBLA, lambda drive: prepared(drive, MOLTIPLI)),
                         (VEDIBIT, lambda drive: write_file(drive, "macchin.dat", b"\1\0" * 9))):
        seen = set()
        for kilobytes in range(1000, 2300, 100):
            with scratch_dir() as drive:
                make(drive)
                what = f"{os.path.basename(binary)} under {kilobytes} kB"
                with Pane(drive, f"prlimit --as={kilobytes * 1000} {shlex.quote(binary)}") as pane:
                    status = enter_until_end(pane)
                    rows = pane.screen()
                    seen.add(status)
                    # 127: prlimit could not even start the program.
                    expect(status in (0, 203, 127, 128 + signal.SIGSEGV), f"{what}: status {status}")
                    if status == 203:
                        expect_equal(stop_line(rows)[0], 203, f"{what}: the stop line")
                    if status in (127, 128 + signal.SIGSEGV):
                        pane.resume()
                        raw = pane.raw()
                        expect(b"\x1b" not in raw, f"{what}: a crash after the screen was drawn")
        expect(203 in seen and 0 in seen, f"{binary}: statuses seen {sorted(seen)}")


@suite.test
def a_file_size_limit_is_a_full_disk_that_keeps_what_fitted():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here")
    source = program_of(LINES_PER_PAGE * 3)
    _, bits = reference_files(source)
    # 0 bytes: nothing fits, the first page's records stop the run; 1000: the first page's
    # 864 bytes fit, the second page's fill the file to its limit and stop the run there.
    for limit, page in ((0, 1), (1000, 2)):
        with scratch_dir() as drive:
            prepared(drive, source)
            with Pane(drive, f"prlimit --fsize={limit} {shlex.quote(ASSEMBLA)}") as pane:
                for _ in range(page - 1):
                    pane.wait_until(at_prompt, f"limit {limit}: a prompt")
                    pane.keys("Enter")
                status = pane.end()
                expect_equal(status, 101, f"limit {limit}: status")
                expect_equal(stop_line(pane.screen()), (101, "0016"), f"limit {limit}: the stop")
                shown = pane.screen()
                expect(PROMPT in shown[23], f"limit {limit}: stopped at a page's prompt")
                expect_equal(read(drive, "macchin.dat"), bits[:limit], f"limit {limit}: bit file")


# ---- Ending signals ----------------------------------------------------------------------

ENDING_SIGNALS = [
    "SIGTERM", "SIGHUP", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM", "SIGPROF",
    "SIGXCPU", "SIGIO", "SIGPWR", "SIGSYS", "SIGTRAP",
]
CRASH_SIGNALS = ["SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT"]  # sent from outside
ENDING_SIGNALS += CRASH_SIGNALS


@suite.test
def every_ending_signal_at_a_prompt_keeps_records_and_gives_the_terminal_back():
    # moltipli's first page has written 128 records when it waits.
    _, bits = reference_files(MOLTIPLI)
    # A sanitizer's runtime takes the crash signals for its own reports.
    names = ENDING_SIGNALS if not sanitized(ASSEMBLA) else ENDING_SIGNALS[:-len(CRASH_SIGNALS)]
    numbers = [getattr(signal, name) for name in names if hasattr(signal, name)]
    numbers.append(signal.SIGRTMIN + 3)
    for number in numbers:
        what = signal.Signals(number).name if number < signal.SIGRTMIN else "SIGRTMIN+3"
        with scratch_dir() as drive:
            prepared(drive, MOLTIPLI)
            # The shell's own word for the signal ("Terminated") goes to its standard error.
            with Pane(drive, f"{shlex.quote(ASSEMBLA)} 2>/dev/null",
                      before="ulimit -c 0") as pane:
                shown = pane.wait_until(at_prompt, f"{what}: the first prompt")
                cursor = pane.cursor()
                os.kill(pane.program_pid(ASSEMBLA), number)
                expect_equal(pane.end(), 128 + number, f"{what}: status")
                expect_equal(read(drive, "macchin.dat"), bits[:256], f"{what}: the bit file")
                # The screen stays; the shell goes on at column 1 below the cursor.
                expect_equal(pane.screen()[:24], shown[:24], f"{what}: the screen left")
                expect_equal(pane.cursor(), (1, cursor[1] + 1), f"{what}: the shell's line")


def blocked_on(pid, fd):
    """True while pid waits in a write(2) to its descriptor fd."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == "1" and int(fields[1], 16) == fd


@suite.test
def an_ending_signal_between_waits_hands_over_the_pending_records():
    # The listing is a FIFO that nobody reads: pass 2 is held at the listing's second hand-over,
    # mid-page, with the records of that page's lines so far still in their batch.
    count = 3000
    source = program_of(count)
    _, bits = reference_files(source)
    for name in ("SIGTERM", "SIGHUP", "SIGUSR1", "SIGALRM"):
        number = getattr(signal, name)
        with scratch_dir() as drive:
            prepared(drive, source)
            fifo = os.path.join(drive, "listing.txt")
            os.mkfifo(fifo)
            reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
            try:
                try:  # F_SETPIPE_SZ: one buffer's worth, as a FIFO holds by default
                    fcntl.fcntl(reader, 1031, LISTING_BUFFER)
                except OSError:
                    pass
                if fcntl.fcntl(reader, 1032) != LISTING_BUFFER:  # F_GETPIPE_SZ
                    raise Skipped("a FIFO here does not hold 64 KiB (pipe limits reached)")
                process = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, env=program_env())

                def listing_fd():
                    for fd in os.listdir(f"/proc/{process.pid}/fd"):
                        try:
                            if os.readlink(f"/proc/{process.pid}/fd/{fd}") == fifo:
                                return int(fd)
                        except OSError:
                            pass
                    return None

                fd = until(listing_fd, f"{name}: the listing opened")
                until(lambda: blocked_on(process.pid, fd), f"{name}: pass 2 held by the listing")
                process.send_signal(number)
                expect_equal(process.wait(timeout=WAIT_S), -number, f"{name}: the end")
                received = b""
                while True:
                    try:
                        chunk = os.read(reader, 65536)
                    except BlockingIOError:
                        break
                    if not chunk:
                        break
                    received += chunk
            finally:
                os.close(reader)
            # The hand-over held was of the listing line that filled the buffer once more; that
            # line's records were written before it.
            held = (len(received) // LISTING_BUFFER + 1) * LISTING_BUFFER
            lines = -(-held // LISTING_LINE)
            expect(lines % LINES_PER_PAGE != 0, f"{name}: held at a page's end")
            expect_equal(len(read(drive, "macchin.dat")), lines * RECORD_BYTES_PER_LINE,
                         f"{name}: bytes of the bit file")
            expect(read(drive, "macchin.dat") == bits[:lines * RECORD_BYTES_PER_LINE],
                   f"{name}: the records of the lines written")


# ---- Stops from outside and job control ------------------------------------------------------

@suite.test
def stopped_from_outside_the_terminal_is_the_shells_and_fg_redraws_the_page():
    source = program_of(LINES_PER_PAGE * 2)
    _, bits = reference_files(source)
    for name in ("SIGTSTP", "SIGTTIN", "SIGTTOU"):
        number = getattr(signal, name)
        with scratch_dir() as drive:
            prepared(drive, source)
            # An interactive dash runs the program as a job; the test types at its prompt.
            with Pane(drive, "PS1='dash> ' dash -i") as pane:
                pane.wait_until(lambda rows: any(r.startswith("dash> ") for r in rows),
                                f"{name}: the prompt")
                pane.type(f"{shlex.quote(ASSEMBLA)}\n")
                page = pane.wait_until(at_prompt, f"{name}: the first page")
                pane.type("ab")
                page = pane.wait_until(lambda rows: rows[23].startswith(PROMPT + "ab"),
                                       f"{name}: typed letters")
                cursor = pane.cursor()
                pid = program_below(pane, ASSEMBLA)
                os.kill(pid, number)
                until(lambda: process_state(pid) == "T", f"{name}: the program stopped")
                until(lambda: tty_settings(pane) == settings_before(pane),
                      f"{name}: the shell's settings while stopped")
                pane.wait_until(lambda rows: any(r.startswith("dash> ") for r in rows[cursor[1]:]),
                                f"{name}: dash's prompt below the page")
                pane.type("fg\n")
                # The page again, letters typed and cursor included, drawn over dash's lines.
                pane.wait_for(page, cursor, f"{name}: the page after fg")
                expect(tty_settings(pane) != settings_before(pane), f"{name}: raw mode again")
                # Ctrl-\ and Ctrl-S still do nothing; the wait goes on and takes Enter.
                pane.keys("C-\\", "C-s")
                pane.type("c")
                typed = list(page)
                typed[23] = (PROMPT + "abc").ljust(len(page[23]))
                pane.wait_for(typed, (cursor[0] + 1, cursor[1]), f"{name}: typing goes on")
                pane.keys("Enter")
                pane.wait_until(lambda rows: rows[4][25:33] == "00000019", f"{name}: page 2")
                pane.keys("Enter")
                pane.wait_until(lambda rows: any(r.startswith("dash> ") for r in rows[-3:]),
                                f"{name}: dash's prompt after the run")
                pane.type("echo run=$?; exit\n")
                expect_equal(pane.end(), 0, f"{name}: dash's status")
                expect(any(r.startswith("run=0") for r in pane.screen()), f"{name}: run's status")
                expect_equal(read(drive, "macchin.dat"), bits, f"{name}: the bit file")


# ---- One run per directory -------------------------------------------------------------------

@suite.test
def a_second_program_in_the_same_directory_stops_with_5_and_changes_nothing():
    source = program_of(LINES_PER_PAGE * 2)
    listing, bits = reference_files(source)
    viewed = bits[:400]
    cases = [  # the first program, waiting; the second, started in its directory
        ("assembla beside assembla", ASSEMBLA, ASSEMBLA),
        ("vedibit beside assembla", ASSEMBLA, VEDIBIT),
        ("assembla beside vedibit", VEDIBIT, ASSEMBLA),
        ("vedibit beside vedibit", VEDIBIT, VEDIBIT),
    ]
    for what, first, second in cases:
        with scratch_dir() as drive:
            prepared(drive, source)
            if first == VEDIBIT:
                write_file(drive, "macchin.dat", viewed)
            with Pane(drive, shlex.quote(first)) as pane:
                pane.wait_until(lambda rows: rows[0].strip() != "", f"{what}: the first screen")
                if first == ASSEMBLA:
                    pane.wait_until(at_prompt, f"{what}: the first prompt")
                expect_refused(second, drive, drive, what)
                status = enter_until_end(pane)
                expect_equal(status, 0, f"{what}: the first program's status")
                if first == ASSEMBLA:
                    expect(read(drive, "listing.txt") == listing, f"{what}: the whole listing")
                    expect(read(drive, "macchin.dat") == bits, f"{what}: the whole bit file")
                else:
                    expect_equal(read(drive, "macchin.dat"), viewed, f"{what}: the bit file")
        # Once the first has ended, the directory is free again.
        with scratch_dir() as drive:
            prepared(drive, source)
            expect_equal(run_program(ASSEMBLA, drive)[0], 0, f"{what}: a run on its own")

    # vedibit --bytes reads no bit file that a run is still writing.
    with scratch_dir() as drive:
        prepared(drive, source)
        with Pane(drive, shlex.quote(ASSEMBLA)) as pane:
            pane.wait_until(at_prompt, "--bytes: the first prompt")
            done = subprocess.run([VEDIBIT, "--bytes"], cwd=drive, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=20)
            expect_equal((done.returncode, done.stdout), (5, b""), "--bytes beside a run")
            expect(b"another assembla or vedibit" in done.stderr, f"--bytes: {done.stderr!r}")
            expect_equal(enter_until_end(pane), 0, "--bytes: the run's status")
            expect(read(drive, "macchin.dat") == bits, "--bytes: the run's whole bit file")


# ---- A screen nobody reads -------------------------------------------------------------------

@suite.test
def ctrl_c_acts_at_once_while_nobody_reads_the_screen():
    # The screen is a pipe into a reader that sleeps 20 s and ignores the interrupt; pages of
    # code fill it at once. Keys from nowhere, or from the terminal with Enter typed ahead.
    source = program_of(LINES_PER_PAGE * 400)
    a = shlex.quote(ASSEMBLA)
    cases = [
        ("keys from /dev/null", f"{a} </dev/null", 0),
        ("keys from the terminal", a, 300),
    ]
    for what, run, enters in cases:
        with scratch_dir() as drive:
            prepared(drive, source)
            command = (f"(trap : INT; {run}; echo $? > interrupted.txt) | "
                       f"(trap '' INT; sleep 20)")
            with Pane(drive, command) as pane:
                pid = program_below(pane, ASSEMBLA)
                if enters:
                    pane.keys(*["Enter"] * enters)
                # Held: the program is waiting for the pipe to take its bytes.
                until(lambda: screen_pipe_full(pid), f"{what}: the screen full", timeout=20)
                started = time.monotonic()
                pane.keys("C-c")
                path = os.path.join(drive, "interrupted.txt")
                until(lambda: os.path.exists(path) and os.path.getsize(path) > 0,
                      f"{what}: the end after Ctrl-C", timeout=5)
                expect(time.monotonic() - started < 5, f"{what}: Ctrl-C took long")
                expect_equal(read(drive, "interrupted.txt"), b"255\n", f"{what}: status")
                # The reader has nothing more to show: ended, it lets the pane's shell go on.
                os.kill(program_below(pane, shutil.which("sleep")), signal.SIGTERM)
                pane.end(timeout=40)  # the terminal's settings, once the reader is done


def screen_pipe_full(pid):
    """The pipe that is pid's standard output holds all it can (64 KiB)."""
    try:
        fd = os.open(f"/proc/{pid}/fd/1", os.O_RDONLY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        held = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        size = fcntl.fcntl(fd, 1032)  # F_GETPIPE_SZ
    finally:
        os.close(fd)
    return held > size // 2  # its pages are all taken, by writes of any size


# ---- A full disk found before the next wait --------------------------------------------------

@suite.test
def a_full_disk_under_the_bit_file_stops_at_the_first_wait():
    # The batch would hold 19 pages of records: the first page's wait hands them over.
    for binary_lines in (LINES_PER_PAGE * 30,):
        what = f"{binary_lines} lines"
        with scratch_dir() as drive:
            prepared(drive, program_of(binary_lines))
            os.symlink("/dev/full", os.path.join(drive, "macchin.dat"))
            with Pane(drive, shlex.quote(ASSEMBLA)) as pane:
                status = pane.end()  # no Enter is pressed
                expect_equal(status, 101, f"{what}: status")
                expect_equal(stop_line(pane.screen()), (101, "0016"), f"{what}: the stop line")
                expect(PROMPT in pane.screen()[23], f"{what}: stopped at the first prompt")


suite.run()
