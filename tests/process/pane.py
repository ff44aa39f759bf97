"""A program under sh in a detached tmux pane, as a person at a terminal runs it.

Inside the pane sh records stty -g before and after the program and its status, then waits until
the test has looked at the screen the program left before it prints its own two lines; the
pane's raw output stream is kept too.
"""

import itertools
import os
import shlex
import shutil
import subprocess
import time

from harness import COLUMNS, ROWS, Skipped, expect, expect_equal, program_env

WAIT_S = 10         # for a screen that follows a key at once

_panes = itertools.count(1)


def require_tmux():
    if shutil.which("tmux") is None:
        raise Skipped("tmux is not installed (scripts/setup.sh installs it)")


class Pane:
    """command under sh in a detached tmux pane of columns x rows, in drive."""

    def __init__(self, drive, command, columns=COLUMNS, rows=ROWS, before="", after_program="",
                 after="", job_control=True):
        require_tmux()
        self.drive, self.columns, self.rows = drive, columns, rows
        self.socket = f"assembla-pty-{os.getpid()}-{next(_panes)}"
        self.base = ["tmux", "-u", "-L", self.socket, "-f", "/dev/null"]
        self.raw_path = os.path.join(drive, "raw.out")
        tmux = shlex.join(self.base)
        script = "\n".join([
            "trap : INT",  # the shell outlives Ctrl-C; the program gets the default action back
            # As at a person's shell the program runs as a job of its own in the foreground, so
            # that Ctrl-Z or Ctrl-\ reaching it as signals would stop it.
            "set -m" if job_control else "",
            before,
            "stty -g > before.stty",
            f"{tmux} wait-for go",
            command,
            "code=$?",
            "stty -g > after.stty",
            after_program,
            "echo $code > status.new && mv status.new status.txt",
            f"{tmux} wait-for resume",
            'echo "status=$code"',
            "echo next line",
            after,
            "exec sleep 600",
        ])
        try:
            self.tmux("new-session", "-d", "-s", "pane", "-x", str(columns), "-y", str(rows),
                      "-c", drive, "exec /bin/sh -c " + shlex.quote(script))
            size = self.tmux("display-message", "-p", "-t", "pane",
                             "#{pane_width}x#{pane_height}")
            expect_equal(size.strip(), f"{columns}x{rows}".encode(), "the pane's size")
            # Kept from before the program starts: the shell waits for "go".
            self.tmux("pipe-pane", "-o", "-t", "pane", f"cat > {shlex.quote(self.raw_path)}")
            self.tmux("wait-for", "-S", "go")
        except BaseException:
            self.__exit__()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        subprocess.run(self.base + ["kill-server"], env=program_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)

    def tmux(self, *arguments):
        return subprocess.run(self.base + list(arguments), check=True, env=program_env(),
                              stdout=subprocess.PIPE, timeout=30).stdout

    def keys(self, *names):
        self.tmux("send-keys", "-t", "pane", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "pane", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "pane", "-H", *(f"{byte:02x}" for byte in data))

    def screen(self):
        """The pane's rows, each as wide as the pane."""
        shown = self.tmux("capture-pane", "-p", "-t", "pane").decode("utf-8").split("\n")
        rows = [row.rstrip().ljust(self.columns) for row in shown[:self.rows]]
        return rows + [" " * self.columns] * (self.rows - len(rows))

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "pane", "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def full(self, rows):
        """rows of the 80x25 screen as this pane shows them: at its top-left, blank around."""
        return ([row.ljust(self.columns) for row in rows] +
                [" " * self.columns] * (self.rows - len(rows)))

    def wait_until(self, check, what, timeout=WAIT_S):
        """Polls the screen until check(rows) holds; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if check(rows):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: not shown within {timeout} s; the pane shows\n"
                                     + "\n".join(rows))
            time.sleep(0.05)

    def wait_for(self, screen, cursor, what, timeout=WAIT_S):
        """Polls until the pane shows screen (80x25 rows) with the cursor at cursor."""
        expected = self.full(screen.rows() if hasattr(screen, "rows") else screen)
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if rows == expected and self.cursor() == cursor:
                return
            if time.monotonic() > deadline:
                expect_rows(rows, expected, what)
                expect_equal(self.cursor(), cursor, f"{what}: the cursor")
                return
            time.sleep(0.05)

    def program_pid(self, binary):
        """The pid of binary, the shell's child."""
        shell = int(self.tmux("display-message", "-p", "-t", "pane", "#{pane_pid}"))
        target = os.path.realpath(binary)
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline:
            with open(f"/proc/{shell}/task/{shell}/children") as f:
                for pid in f.read().split():
                    try:
                        if os.path.realpath(f"/proc/{pid}/exe") == target:
                            return int(pid)
                    except OSError:
                        pass
            time.sleep(0.01)
        raise AssertionError(f"{binary} is not running under the pane's shell")

    def end(self, timeout=WAIT_S):
        """Waits for the program's end and returns its status; the terminal's settings must be
        as they were before it started."""
        path = os.path.join(self.drive, "status.txt")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError(f"the program did not end within {timeout} s; the pane "
                                     "shows\n" + "\n".join(self.screen()))
            time.sleep(0.05)
        settings = []
        for name in ("before.stty", "after.stty"):
            with open(os.path.join(self.drive, name)) as f:
                settings.append(f.read().strip())
        expect(settings[0] != "", "stty -g printed nothing before the program")
        expect_equal(settings[1], settings[0], "the terminal's settings after the program")
        with open(path) as f:
            return int(f.read())

    def resume(self):
        """Lets the shell go on after the program; returns the pane once its lines are shown."""
        self.tmux("wait-for", "-S", "resume")
        return self.wait_until(lambda rows: any(row.startswith("next line") for row in rows),
                               "the shell's lines after the program")

    def raw(self):
        """Everything the pane received, once the shell's lines have come through."""
        deadline = time.monotonic() + WAIT_S
        while True:
            with open(self.raw_path, "rb") as f:
                data = f.read()
            if b"next line" in data or time.monotonic() > deadline:
                return data
            time.sleep(0.05)


def expect_rows(actual, expected, what):
    wrong = [f"row {number}:\n  shown    {got!r}\n  expected {want!r}"
             for number, (got, want) in enumerate(zip(actual, expected), 1) if got != want]
    if wrong:
        raise AssertionError(f"{what}: {len(wrong)} rows differ\n" + "\n".join(wrong[:6]))


def until(condition, what, timeout=WAIT_S, step=0.02):
    """condition's first true value, asked every step seconds; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(step)


def program_below(pane, binary):
    """The pid of binary anywhere below the pane's shell."""
    shell = int(pane.tmux("display-message", "-p", "-t", "pane", "#{pane_pid}"))
    target = os.path.realpath(binary)

    def find(pid):
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = f.read().split()
        except OSError:
            return None
        for child in children:
            try:
                if os.path.realpath(f"/proc/{child}/exe") == target:
                    return int(child)
            except OSError:
                pass
            found = find(child)
            if found:
                return found
        return None

    return until(lambda: find(shell), f"{binary} below the pane's shell")
