"""The way out under pressure: signals during a hand-over and close together, a hand-over that
blocks, SIGCONT storms as a run ends, stops in orphaned and background groups, the suspend key,
the option modes short of memory and of file size, Ctrl-C's budget and odd screens, two runs
on one file, and a stack too small to start.

The race tests run a few trials by default; WAY_OUT_STORMS=N runs N times as many."""

import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import termios
import threading
import time

from harness import (Skipped, Suite, complete_run_files, expect, expect_equal, expect_refused,
                     prepared, program, program_env, program_of, read_if_file as read, records,
                     sanitized, scratch_dir, shipped_table, spawn_in_terminal, write_file)
from pane import WAIT_S, Pane, program_below
from pane import until as pane_until

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()
STORMS = max(1, int(os.environ.get("WAY_OUT_STORMS", "1")))

PROMPT = "premi invio per continuare"
LINES_PER_PAGE = 18
F_SETPIPE_SZ, F_GETPIPE_SZ = 1031, 1032

TABLE = shipped_table()


def until(condition, what, timeout=WAIT_S):
    """As the panes' until, looked at every 5 ms: the races here are short."""
    return pane_until(condition, what, timeout, step=0.005)


def process_state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def require_pexpect():
    try:
        import pexpect  # noqa: F401
    except ImportError:
        raise Skipped("python3 pexpect is not installed")


def no_crash_signals_of_our_own(binary):
    if sanitized(binary):
        raise Skipped("a sanitizer's runtime takes the crash signals and the limits")


# ---- A bit file that is a FIFO with a slow reader --------------------------------------------

class SlowReader:
    """Reads a FIFO chunk bytes every pause seconds until its writer is gone, or not at all
    while stalled; what it got is in .received."""

    def __init__(self, path, chunk=1000, pause=0.01, size=None, stalled=False):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        if size:
            fcntl.fcntl(self.fd, F_SETPIPE_SZ, size)
        self.chunk, self.pause, self.stalled = chunk, pause, stalled
        self.received = bytearray()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.writer_seen = False

    def start(self):
        self.thread.start()
        return self

    def run(self):
        while not self.done.is_set():
            if self.stalled:
                time.sleep(0.01)
                continue
            try:
                data = os.read(self.fd, self.chunk)
            except BlockingIOError:
                data = None
            if data:
                self.writer_seen = True
                self.received += data
            elif data == b"" and self.writer_seen:
                break
            time.sleep(self.pause)

    def finish(self):
        """Reads whatever is left once the writer has gone."""
        self.stalled = False
        self.thread.join(timeout=30)
        self.done.set()
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                break
            if not data:
                break
            self.received += data
        os.close(self.fd)
        return bytes(self.received)


def start_with_fifo_bit_file(drive, source, **reader):
    fifo = os.path.join(drive, "macchin.dat")
    os.mkfifo(fifo)
    slow = SlowReader(fifo, **reader).start()
    process = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=program_env())
    return process, slow


@suite.test
def a_crash_signal_during_a_hand_over_never_writes_a_batch_twice():
    no_crash_signals_of_our_own(ASSEMBLA)
    source = program_of(2000)  # 96,000 bytes of records: batches of 16 KiB
    _, bits = complete_run_files(ASSEMBLA, source, TABLE)
    for name in ["SIGSEGV", "SIGABRT", "SIGBUS"] * STORMS:
        number = getattr(signal, name)
        with scratch_dir() as drive:
            prepared(drive, source)
            process, slow = start_with_fifo_bit_file(drive, source, size=4096)
            # 1000 bytes every 10 ms through 4 KiB: the second batch is half written when the
            # signal comes.
            until(lambda: len(slow.received) >= 20000, f"{name}: the reader's first bytes")
            process.send_signal(number)
            expect_equal(process.wait(timeout=WAIT_S), -number, f"{name}: the end")
            got = slow.finish()
            expect(bits.startswith(got), f"{name}: what the reader got is not a prefix of the "
                                         f"clean run's bit file ({len(got)} bytes)")
            expect(0 < len(got) < len(bits), f"{name}: {len(got)} bytes of {len(bits)}")


@suite.test
def a_second_ending_signal_waits_and_the_run_ends_by_the_first():
    source = program_of(2000)
    _, bits = complete_run_files(ASSEMBLA, source, TABLE)
    for _ in range(6 * STORMS):
        with scratch_dir() as drive:
            prepared(drive, source)
            process, slow = start_with_fifo_bit_file(drive, source, size=4096)
            until(lambda: len(slow.received) >= 20000, "the reader's first bytes")
            process.send_signal(signal.SIGTERM)
            time.sleep(0.05)
            try:
                process.send_signal(signal.SIGHUP)
            except ProcessLookupError:
                pass
            expect_equal(process.wait(timeout=WAIT_S), -signal.SIGTERM, "the end by the first")
            got = slow.finish()
            expect(bits.startswith(got), f"not a prefix of the clean bit file ({len(got)} bytes)")


def fill_fifo(fifo):
    """A reader that never reads, and the FIFO already full: the next write blocks. Returns the
    reader's descriptor."""
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    fcntl.fcntl(reader, F_SETPIPE_SZ, 4096)
    writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(writer, b"\0" * 4096)
    except BlockingIOError:
        pass
    os.close(writer)
    return reader


@suite.test
def a_hand_over_that_blocks_gives_way_to_every_way_out():
    # The bit file a FIFO whose reader never reads: the first page's records wait at its prompt.
    cases = [
        ("SIGTERM", lambda pane, pid: os.kill(pid, signal.SIGTERM), 128 + signal.SIGTERM),
        ("SIGHUP", lambda pane, pid: os.kill(pid, signal.SIGHUP), 128 + signal.SIGHUP),
        ("Ctrl-C", lambda pane, pid: pane.keys("C-c"), 255),
    ]
    for what, act, code in cases:
        with scratch_dir() as drive:
            prepared(drive, program_of(LINES_PER_PAGE * 2))
            os.mkfifo(os.path.join(drive, "macchin.dat"))
            reader = fill_fifo(os.path.join(drive, "macchin.dat"))
            try:
                with Pane(drive, f"{shlex.quote(ASSEMBLA)} 2>/dev/null") as pane:
                    pid = pane.program_pid(ASSEMBLA)
                    until(lambda: process_state(pid) == "S" and
                          os.path.exists(os.path.join(drive, "listing.txt")), f"{what}: held")
                    time.sleep(0.3)  # held at the prompt's hand-over
                    act(pane, pid)
                    # pane.end checks the terminal's settings too.
                    expect_equal(pane.end(timeout=3), code, f"{what}: status")
            finally:
                os.close(reader)


def signal_pending(pid, number):
    """Whether signal number waits for the process in the system, not yet taken in."""
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except OSError:
        return False
    return bool(int(fields.get("ShdPnd", "0"), 16) >> (number - 1) & 1)


@suite.test
def two_ending_signals_held_in_a_hand_over_end_the_run_by_the_first_to_come():
    # Held at a full FIFO with </dev/null, the first batch's hand-over waits: both signals come
    # while it holds them, and the one that came first ends the run, whatever their numbers.
    cases = [(signal.SIGTERM, signal.SIGHUP), (signal.SIGHUP, signal.SIGTERM),
             (signal.SIGUSR2, signal.SIGUSR1), (signal.SIGRTMIN + 3, signal.SIGALRM)]
    for first, second in cases * STORMS:
        what = f"signal {first} then {second}"
        with scratch_dir() as drive:
            prepared(drive, program_of(2000))  # more than a batch of records
            os.mkfifo(os.path.join(drive, "macchin.dat"))
            reader = fill_fifo(os.path.join(drive, "macchin.dat"))
            try:
                process = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           env=program_env())
                until(lambda: os.path.exists(os.path.join(drive, "listing.txt")) and
                      process_state(process.pid) == "S", f"{what}: held in the hand-over")
                process.send_signal(first)
                # The second once the program has taken the first in, or 30 ms on: two that
                # wait in the system together come in by their numbers, whoever sent first.
                deadline = time.monotonic() + 0.03
                while signal_pending(process.pid, first) and time.monotonic() < deadline:
                    time.sleep(0.001)
                try:
                    process.send_signal(second)
                except ProcessLookupError:
                    pass
                expect_equal(process.wait(timeout=WAIT_S), -first, f"{what}: the end")
            finally:
                os.close(reader)


# ---- SIGCONT storms, stops in orphaned and background groups ---------------------------------

def raw(fd):
    lflag = termios.tcgetattr(fd)[3]
    return not lflag & termios.ICANON or not lflag & termios.ECHO


def storm(pid):
    """Processes that send SIGCONT to pid as fast as they can, until it is gone."""
    loop = f"while kill -CONT {pid} 2>/dev/null; do :; done"
    return [subprocess.Popen(["/bin/sh", "-c", loop]) for _ in range(2)]


@suite.test
def sigcont_while_a_run_ends_never_takes_the_terminal_again():
    require_pexpect()
    import pexpect
    ends = [
        ("SIGTERM", lambda child: os.kill(child.pid, signal.SIGTERM), -signal.SIGTERM),
        ("its last Enter", lambda child: child.send(b"\r"), 0),
        ("Ctrl-C", lambda child: child.send(b"\x03"), 255),
    ]
    for what, end, code in ends:
        for trial in range(2 * STORMS):
            with scratch_dir() as drive:
                prepared(drive, program_of(3))
                child = spawn_in_terminal(ASSEMBLA, drive)
                child.expect(b"00000003")  # the last line: the summary's wait follows
                time.sleep(0.02)
                storms = storm(child.pid)
                time.sleep(0.005)
                end(child)
                child.expect(pexpect.EOF)
                left_raw = raw(child.child_fd)
                child.close()
                for process in storms:
                    process.wait(timeout=WAIT_S)
                status = child.exitstatus if child.signalstatus is None else -child.signalstatus
                expect_equal(status, code, f"{what}, trial {trial + 1}: status")
                expect(not left_raw, f"{what}, trial {trial + 1}: the terminal left raw")


@suite.test
def a_stop_dropped_in_an_orphaned_group_keeps_the_keyboard_raw():
    # A session leader on a terminal of its own (as under tmux new, xterm -e, ssh -t): the
    # system drops its stops. The wait goes on raw: Ctrl-\ stops nothing, keys are not echoed
    # by the terminal, Enter ends the run.
    require_pexpect()
    import pexpect
    cases = [
        ("SIGTSTP from outside", lambda child: os.kill(child.pid, signal.SIGTSTP)),
        ("the suspend key", lambda child: child.send(b"\x1a")),
    ]
    for what, stop in cases:
        with scratch_dir() as drive:
            prepared(drive, program_of(3))
            child = spawn_in_terminal(ASSEMBLA, drive)
            child.expect(b"00000003")
            time.sleep(0.1)
            stop(child)
            time.sleep(0.3)
            expect(raw(child.child_fd), f"{what}: the keyboard cooked after the dropped stop")
            child.send(b"\x1cq")
            child.expect(b"q")
            child.send(b"\r")
            child.expect(pexpect.EOF)
            child.close()
            expect_equal((child.exitstatus, child.signalstatus), (0, None), f"{what}: the end")


def dash_with(drive):
    if shutil.which("dash") is None:
        raise Skipped("dash is not installed")
    return Pane(drive, "PS1='dash> ' dash -i")


def tty_settings(pane):
    tty = pane.tmux("display-message", "-p", "-t", "pane", "#{pane_tty}").decode().strip()
    with open(tty, "rb+", buffering=0) as f:
        return subprocess.run(["stty", "-g"], stdin=f, stdout=subprocess.PIPE, check=True,
                              timeout=10).stdout.decode().strip()


def dash_prompt_below(row):
    return lambda rows: any(r.startswith("dash> ") for r in rows[row:])


@suite.test
def the_suspend_key_and_a_background_continue():
    # Ctrl-Z suspends: the shell's settings and prompt, fg redraws the page. A program stopped
    # by SIGSTOP and continued in the background leaves the shell's screen alone.
    cases = ["the suspend key", "SIGSTOP, then SIGCONT in the background"]
    for what in cases:
        with scratch_dir() as drive:
            prepared(drive, program_of(LINES_PER_PAGE + 1))
            with dash_with(drive) as pane:
                pane.wait_until(dash_prompt_below(0), f"{what}: dash's prompt")
                before = tty_settings(pane)
                pane.type(f"{shlex.quote(ASSEMBLA)}\n")
                page = pane.wait_until(lambda rows: rows[23].startswith(PROMPT), f"{what}: page")
                cursor = pane.cursor()
                pid = program_below(pane, ASSEMBLA)
                if what == "the suspend key":
                    pane.keys("C-z")
                    until(lambda: process_state(pid) == "T", f"{what}: stopped")
                    until(lambda: tty_settings(pane) == before, f"{what}: the shell's settings")
                else:
                    os.kill(pid, signal.SIGSTOP)
                    until(lambda: process_state(pid) == "T", f"{what}: stopped")
                shown = pane.wait_until(dash_prompt_below(cursor[1]), f"{what}: dash below")
                if what != "the suspend key":
                    os.kill(pid, signal.SIGCONT)
                    time.sleep(0.5)
                    expect_equal(pane.screen(), shown, f"{what}: the screen after SIGCONT")
                pane.type("fg\n")
                pane.wait_for(page, cursor, f"{what}: the page after fg")
                pane.keys("Enter")
                pane.wait_until(lambda rows: "00000019" in rows[4], f"{what}: page 2")
                pane.keys("Enter")
                pane.wait_until(dash_prompt_below(20), f"{what}: dash after the run")
                pane.type("echo run=$?; exit\n")
                expect_equal(pane.end(), 0, f"{what}: dash's status")
                expect(any(r.startswith("run=0") for r in pane.screen()), f"{what}: run's status")


def drain(fd, into):
    """Reads fd into the bytearray until its writer has gone, in a thread of its own."""
    def run():
        while True:
            select.select([fd], [], [], 0.1)
            try:
                data = os.read(fd, 65536)
            except BlockingIOError:
                continue
            if not data:
                return
            into.extend(data)
    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    return thread


@suite.test
def a_run_continued_in_the_background_during_a_hand_over_leaves_the_shells_screen_alone():
    # Ctrl-Z while the first page's records wait for a FIFO's reader, bg, and the shell clears
    # its screen: the rest of the page, once the reader takes the records, is not drawn there.
    with scratch_dir() as drive:
        prepared(drive, program_of(LINES_PER_PAGE * 2))
        fifo = os.path.join(drive, "macchin.dat")
        os.mkfifo(fifo)
        reader = fill_fifo(fifo)
        received = bytearray()
        try:
            with dash_with(drive) as pane:
                pane.wait_until(dash_prompt_below(0), "dash's prompt")
                pane.type(f"{shlex.quote(ASSEMBLA)}\n")
                pid = program_below(pane, ASSEMBLA)
                # The page goes to the screen at its wait for Enter, after its records.
                until(lambda: process_state(pid) == "S" and
                      os.path.exists(os.path.join(drive, "listing.txt")), "held")
                time.sleep(0.3)  # held at the prompt's hand-over
                pane.keys("C-z")
                until(lambda: process_state(pid) == "T", "stopped")
                pane.wait_until(dash_prompt_below(1), "dash below the page")
                pane.type("bg; clear\n")
                cleared = pane.wait_until(
                    lambda rows: rows[0].startswith("dash> ") and not "".join(rows[1:]).strip(),
                    "the shell's cleared screen")
                expect(process_state(pid) in ("R", "S"), "running in the background")
                reading = drain(reader, received)
                # The records taken, the run goes on to the page's wait for its keys.
                until(lambda: len(received) >= 4096 + LINES_PER_PAGE * 48,
                      "the first page's records read")
                until(lambda: process_state(pid) in ("S", "T"), "the run at its wait")
                time.sleep(0.3)
                expect_equal(pane.screen(), cleared, "the shell's screen after the hand-over")
                pane.type("fg\n")
                pane.wait_until(lambda rows: rows[23].startswith(PROMPT), "the page after fg")
                pane.keys("C-c")
                pane.wait_until(dash_prompt_below(20), "dash after the run")
                pane.type("echo run=$?; exit\n")
                expect_equal(pane.end(), 0, "dash's status")
                expect(any(r.startswith("run=255") for r in pane.screen()), "the run's status")
                reading.join(timeout=WAIT_S)
        finally:
            os.close(reader)


# ---- The option modes under limits -----------------------------------------------------------

def run_option(binary, option, drive, limit, stdout=subprocess.PIPE):
    completed = subprocess.run(["prlimit", limit, binary, option], cwd=drive,
                               stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                               timeout=120, env=program_env())
    return completed.returncode, completed.stdout or b"", completed.stderr


@suite.test
def the_option_modes_short_of_memory_write_no_screen():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here")
    no_crash_signals_of_our_own(ASSEMBLA)
    with scratch_dir() as drive:
        prepared(drive, program_of(3000))
        write_file(drive, "macchin.dat", b"\1\0\0\0" * (50_000_000 // 4))  # 50 MB of records
        cases = [("vedibit --bytes", VEDIBIT, "--bytes", [60 << 20])]
        cases += [("assembla --check", ASSEMBLA, "--check",
                   [kilobytes * 1000 for kilobytes in range(1000, 2400, 50)])]
        for what, binary, option, limits in cases:
            seen = set()
            for limit in limits:
                status, out, err = run_option(binary, option, drive, f"--as={limit}")
                seen.add(status)
                where = f"{what} under {limit} bytes"
                # 127: prlimit could not start it; -SIGSEGV: too little to start at all.
                expect(status in (0, 1, 203, 127, -signal.SIGSEGV), f"{where}: status {status}")
                expect(b"\x1b" not in out, f"{where}: an escape byte on standard output")
                if status == 203:
                    expect_equal(out, b"", f"{where}: standard output")
                    expect(b"no memory is left (status 203)" in err, f"{where}: stderr {err!r}")
            expect(203 in seen, f"{what}: statuses seen {sorted(seen)}")


@suite.test
def the_option_modes_past_the_file_size_limit_end_with_1_and_a_message():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here")
    bad_lines = b"".join(b"         LDAxyz  %08d        \r\n" % n for n in range(200))
    cases = [
        ("assembla --check", ASSEMBLA, "--check", lambda d: prepared(d, bad_lines)),
        ("vedibit --bytes", VEDIBIT, "--bytes",
         lambda d: write_file(d, "macchin.dat", records([1, 0] * 8000))),
    ]
    for what, binary, option, make in cases:
        with scratch_dir() as drive:
            make(drive)
            with open(os.path.join(drive, "out"), "wb") as out:
                status, _, err = run_option(binary, option, drive, "--fsize=1000", stdout=out)
            expect_equal(status, 1, f"{what}: status")
            expect(err.startswith(f"{what}: ".encode()) and err.endswith(b"\n"),
                   f"{what}: the message {err!r}")
            expect(b"\x1b" not in read(drive, "out"), f"{what}: an escape byte")


# ---- Ctrl-C and a screen nobody reads ---------------------------------------------------------

def screen_full(fd_path):
    try:
        fd = os.open(fd_path, os.O_RDONLY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        held = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        return held >= 4096
    except OSError:
        return False
    finally:
        os.close(fd)


@suite.test
def ctrl_c_with_an_unread_screen_ends_within_one_budget():
    # Keys from nowhere, so the run goes on until the pipe is full; the way out gets half a
    # second in all (the "^C" line and the end share it), not half a second for each.
    with scratch_dir() as drive:
        prepared(drive, program_of(LINES_PER_PAGE * 400))
        read_end, write_end = os.pipe()
        process = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                                   stdout=write_end, env=program_env())
        os.close(write_end)
        try:
            until(lambda: screen_full(f"/proc/{process.pid}/fd/1"), "the screen full")
            time.sleep(0.1)
            started = time.monotonic()
            process.send_signal(signal.SIGINT)
            expect_equal(process.wait(timeout=5), 255, "status")
            took = time.monotonic() - started
            expect(took < 0.8, f"Ctrl-C's way out took {took:.2f} s")
        finally:
            os.close(read_end)


def hidden_proc_command():
    """A command prefix that runs a program with /proc hidden, or Skipped."""
    if shutil.which("unshare") is None:
        raise Skipped("no unshare here")
    prefix = ["unshare", "-r", "-m", "sh", "-c", 'mount -t tmpfs tmpfs /proc && exec "$0"']
    probe = subprocess.run(prefix + ["/bin/true"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=30)
    if probe.returncode != 0:
        raise Skipped("/proc cannot be hidden here: " + probe.stdout.decode(errors="replace"))
    return prefix


@suite.test
def ctrl_c_acts_on_a_stalled_socket_and_without_proc():
    cases = ["a stream socket nobody reads", "a pipe nobody reads, /proc hidden"]
    for what in cases:
        with scratch_dir() as drive:
            prepared(drive, program_of(LINES_PER_PAGE * 400))
            if what.startswith("a stream"):
                ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
                theirs.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)  # full at once
                command, screen = [ASSEMBLA], theirs.fileno()
            else:
                ours, theirs = os.pipe()
                command, screen = hidden_proc_command() + [ASSEMBLA], theirs
            process = subprocess.Popen(command, cwd=drive, stdin=subprocess.DEVNULL,
                                       stdout=screen, env=program_env())
            theirs.close() if hasattr(theirs, "close") else os.close(theirs)
            try:
                until(lambda: process_state(process.pid) == "S" and
                      os.path.exists(os.path.join(drive, "listing.txt")), f"{what}: running")
                time.sleep(0.5)  # the screen has filled: the run is held by it
                process.send_signal(signal.SIGINT)
                try:
                    status = process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                    raise AssertionError(f"{what}: still running 3 s after Ctrl-C")
                expect_equal(status, 255, f"{what}: status")
            finally:
                ours.close() if hasattr(ours, "close") else os.close(ours)


# ---- Two runs, one file ------------------------------------------------------------------------

@suite.test
def a_run_never_writes_a_file_that_another_run_writes():
    # In B the listing and the bit file are links to those of A, where a run waits at a prompt.
    source = program_of(LINES_PER_PAGE * 2)
    cases = [("assembla", ASSEMBLA), ("vedibit", VEDIBIT)]
    for what, second in cases:
        with scratch_dir() as a, scratch_dir() as b:
            prepared(a, source)
            prepared(b, source)
            for name in ("listing.txt", "macchin.dat"):
                os.symlink(os.path.join(a, name), os.path.join(b, name))
            with Pane(a, shlex.quote(ASSEMBLA)) as pane:
                pane.wait_until(lambda rows: rows[23].startswith(PROMPT), f"{what}: A's prompt")
                expect_refused(second, b, a, f"{what} in B")
                pane.keys("Enter")
                pane.wait_until(lambda rows: "00000036" in "".join(rows), f"{what}: A's page 2")
                pane.keys("Enter")
                expect_equal(pane.end(), 0, f"{what}: A's status")


# ---- A stack too small -------------------------------------------------------------------------

@suite.test
def a_stack_too_small_is_the_stop_for_lack_of_memory():
    if shutil.which("prlimit") is None:
        raise Skipped("no prlimit here")
    no_crash_signals_of_our_own(ASSEMBLA)
    cases = [
        ("assembla", ASSEMBLA, []),
        ("vedibit", VEDIBIT, []),
        ("assembla --check", ASSEMBLA, ["--check"]),
        ("vedibit --bytes", VEDIBIT, ["--bytes"]),
    ]
    for what, binary, options in cases:
        with scratch_dir() as drive:
            prepared(drive, program_of(3))
            write_file(drive, "macchin.dat", records([1, 0] * 8))
            completed = subprocess.run(["prlimit", "--stack=131072", binary] + options,
                                       cwd=drive, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       timeout=30, env=program_env())
            expect_equal(completed.returncode, 203, f"{what}: status")
            if options:
                expect_equal(completed.stdout, b"", f"{what}: standard output")
                expect_equal(completed.stderr, f"{what}: no memory is left (status 203)\n".encode(),
                             f"{what}: standard error")
            else:
                expect(re.fullmatch(rb"\r\nRuntime error 203 at 0001:[0-9A-F]{4}\.\r\n",
                                    completed.stdout), f"{what}: the screen {completed.stdout!r}")


suite.run()
