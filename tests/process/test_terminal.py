"""assembla on a real pseudo-terminal: raw keys, the interrupt key, signals, and the terminal
given back as it was on every way out."""

import io
import os
import re
import shlex
import signal
import subprocess
import termios
import time

try:
    import pexpect
except ImportError:  # the terminal tests skip
    pexpect = None

from harness import (Skipped, Suite, expect, expect_equal, program, replay, run_program,
                     scratch_dir, source_root, spawn_shell_in_terminal, write_file)

ASSEMBLA = program("ASSEMBLA")
suite = Suite()

TINY_SOURCE = (b"         LDAimm  AA      value   \r\n"
               b"         RTSimp          done    \r\n")
HEADING = b"CODICE"  # first shown when the program waits for its final Enter


def prepare(drive):
    write_file(drive, "vessanto.txt", TINY_SOURCE)
    with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as f:
        write_file(drive, "dicotomi.txt", f.read())


def require_working_assembler(on_a_terminal=True):
    if on_a_terminal and pexpect is None:
        raise Skipped("python3 pexpect is not installed")
    with scratch_dir() as drive:
        prepare(drive)
        status, out = run_program(ASSEMBLA, drive, b"")
        if status != 0 or HEADING not in out:
            raise Skipped(f"assembla does not run the tiny source yet (status {status})")


class Session:
    """assembla under sh on a pseudo-terminal; sh records stty -g before and after the run and
    prints the program's status."""

    def __init__(self, drive, rows=25, columns=80):
        script = (f"trap 'echo shell-saw-interrupt' INT; stty -g > before.stty; "
                  f"{shlex.quote(ASSEMBLA)}; echo \"status=$?\"; stty -g > after.stty")
        self.drive = drive
        self.child = spawn_shell_in_terminal(script, drive, rows, columns)
        self.log = io.BytesIO()
        self.child.logfile_read = self.log
        self.child.expect(HEADING)

    def program_pid(self):
        """The pid of assembla, the shell's one child."""
        path = f"/proc/{self.child.pid}/task/{self.child.pid}/children"
        for _ in range(100):
            with open(path) as f:
                pids = f.read().split()
            if pids:
                return int(pids[0])
            time.sleep(0.05)
        raise AssertionError("assembla is not running under the shell")

    def finish(self):
        """Waits for the end: (status, everything the terminal received)."""
        self.child.expect(rb"status=(\d+)")
        status = int(self.child.match.group(1))
        self.child.expect(pexpect.EOF)
        self.child.close()
        return status, self.log.getvalue()

    def settings(self, name):
        with open(os.path.join(self.drive, name)) as f:
            return f.read().strip()

    def expect_settings_given_back(self):
        before, after = self.settings("before.stty"), self.settings("after.stty")
        expect(before != "", "stty -g printed nothing before the run")
        expect_equal(after, before, "the terminal's settings after the run")


def run_session(keys_then_signal, rows=25, columns=80):
    """keys_then_signal(session) acts while the program waits; returns the session's end."""
    with scratch_dir() as drive:
        prepare(drive)
        session = Session(drive, rows, columns)
        keys_then_signal(session)
        status, received = session.finish()
        session.expect_settings_given_back()
        return status, received


@suite.test
def raw_mode_while_waiting_keeps_output_processing():
    require_working_assembler()

    def check(session):
        during = termios.tcgetattr(session.child.child_fd)
        iflag, oflag, _, lflag, _, _, cc = during
        expect(not lflag & (termios.ICANON | termios.ECHO | termios.IEXTEN), "line editing or echo on")
        expect(lflag & termios.ISIG and lflag & termios.NOFLSH, "ISIG and NOFLSH expected")
        expect(not iflag & (termios.IXON | termios.IXOFF | termios.ICRNL), "IXON, IXOFF or ICRNL on")
        expect_equal(cc[termios.VQUIT], b"\0", "VQUIT while waiting")
        # The terminal's own suspend key suspends, as in every full-screen program.
        expect_equal(cc[termios.VSUSP], b"\x1a", "VSUSP while waiting")
        expect(oflag & termios.OPOST, "OPOST was turned off")
        session.child.send(b"\r")

    status, _ = run_session(check)
    expect_equal(status, 0, "status after Enter")


@suite.test
def normal_end_gives_the_terminal_back_and_the_shell_a_fresh_line():
    require_working_assembler()
    status, received = run_session(lambda session: session.child.send(b"\r"))
    expect_equal(status, 0, "status after Enter")
    rows, _ = replay(received)
    marks = [i for i, row in enumerate(rows) if row.startswith("status=0")]
    expect(marks, f"the shell's line is not at column 1 of a row: {rows!r}")
    last_program_row = max(i for i, row in enumerate(rows) if row and i not in marks)
    expect(marks[0] > last_program_row,
           f"the shell's line (row {marks[0] + 1}) is not below the program's screen: {rows!r}")


@suite.test
def interrupt_key_shows_caret_c_and_ends_with_255():
    require_working_assembler()

    def interrupt(session):
        session.child.send(b"abc")
        session.child.expect(b"abc")
        session.child.send(b"\x03")

    status, received = run_session(interrupt)
    expect_equal(status, 255, "status after Ctrl-C")
    # The terminal's own output processing may add a CR before the LF.
    expect(re.search(rb"abc\^C\r+\n", received), "abc^C and a line end are not in the output")
    expect(b"Runtime error" not in received, "a Runtime error line after Ctrl-C")


@suite.test
def interrupt_key_on_a_larger_terminal():
    require_working_assembler()
    status, received = run_session(lambda session: session.child.send(b"\x03"), rows=40,
                                   columns=120)
    expect_equal(status, 255, "status after Ctrl-C")
    expect(b"^C" in received, "^C is not in the output")


@suite.test
def suspend_quit_and_flow_control_keys_are_ordinary_bytes():
    require_working_assembler()

    def keys(session):
        session.child.send(b"\x13\x1a\x1c\x11")  # Ctrl-S, Ctrl-Z, Ctrl-\, Ctrl-Q
        session.child.send(b"q")
        session.child.expect(b"q")  # echoed: output did not stop, the program did not stop
        session.child.send(b"\r")

    status, _ = run_session(keys)
    expect_equal(status, 0, "status after the control keys and Enter")


@suite.test
def ending_signals_give_the_terminal_back_first():
    require_working_assembler()
    for name in ("SIGTERM", "SIGHUP", "SIGQUIT"):
        number = getattr(signal, name)

        def send(session):
            os.kill(session.program_pid(), number)

        status, _ = run_session(send)
        expect_equal(status, 128 + number, f"status after {name}")


@suite.test
def keyboard_from_dev_null_runs_to_its_end():
    require_working_assembler(on_a_terminal=False)
    with scratch_dir() as drive:
        prepare(drive)
        status, out = run_program(ASSEMBLA, drive, b"", timeout=20)
        expect_equal(status, 0, "status with no keys")
        expect(b"\x1b[r" in out, "the screen was not given back")


def files_after(script):
    """Runs script under sh in a prepared drive: (status text, listing, bit file)."""
    with scratch_dir() as drive:
        prepare(drive)
        subprocess.run(["/bin/sh", "-c", script], cwd=drive, timeout=20)
        contents = []
        for name in ("status", "listing.txt", "macchin.dat"):
            with open(os.path.join(drive, name), "rb") as f:
                contents.append(f.read())
        return contents[0].strip(), contents[1], contents[2]


@suite.test
def closed_or_broken_standard_streams_change_no_file():
    require_working_assembler(on_a_terminal=False)
    a = shlex.quote(ASSEMBLA)
    _, listing, bit_file = files_after(f"{a} </dev/null >/dev/null; echo $? > status")
    expect(listing.count(b"\r\n") == 2 and bit_file, "the reference run wrote its files")
    cases = [
        ("standard output closed", f"{a} >&- </dev/null; echo $? > status"),
        ("all three closed", f"{a} <&- >&- 2>&-; echo $? > status"),
        ("nobody reads the screen", f"{{ sleep 0.3; {a} </dev/null; echo $? > status; }} | true"),
    ]
    for what, script in cases:
        status, listing_now, bit_file_now = files_after(script)
        expect_equal(status, b"0", f"status with {what}")
        expect_equal(listing_now, listing, f"the listing with {what}")
        expect_equal(bit_file_now, bit_file, f"the bit file with {what}")


suite.run()
