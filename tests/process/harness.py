"""Shared helpers for the whole-process tests: scratch directories, runs, screens, results.

The programs' output is VT100 for an 80x25 terminal. screen_of() replays it in a detached
tmux pane of that size and reads back what the pane shows, so the tests check the screen
a user would see rather than the escape sequences that drew it.
"""

import contextlib
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import traceback

ROWS, COLUMNS = 25, 80


def program(name):
    """The path of a built program from the environment: program("VEDIBIT")."""
    path = os.environ.get(name)
    if not path or not os.access(path, os.X_OK):
        sys.exit(f"{name} must name the built program (got {path!r})")
    return path


def source_root():
    return os.environ.get("SOURCE_ROOT", os.path.join(os.path.dirname(__file__), "..", ".."))


@contextlib.contextmanager
def scratch_dir():
    """A fresh working directory that stands for drive A:, removed afterwards."""
    path = tempfile.mkdtemp(prefix="assembla-process-")
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def write_file(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def records(values):
    """The bytes of a bit file holding the given 16-bit signed values."""
    return struct.pack(f"<{len(values)}h", *values)


def run_program(binary, cwd, stdin_bytes=b"", timeout=60, user=None):
    """Runs binary in cwd with stdin from a pipe; returns (status, stdout_bytes).

    status is the exit status, or the negated signal number when a signal ended the run.
    user, when given, is a uid (with the same gid) to run as, for access tests run as root.
    """
    extra = {}
    if user is not None:
        extra = dict(user=user, group=user, extra_groups=[])
    completed = subprocess.run(
        [binary], cwd=cwd, input=stdin_bytes, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, timeout=timeout, env=_clean_env(), **extra)
    if completed.stderr:  # the programs write nothing there: show what a sanitizer said
        sys.stdout.write(completed.stderr.decode("utf-8", "replace"))
    return completed.returncode, completed.stdout


def read_if_file(drive, name):
    """A file's bytes, or None when there is no such regular file."""
    path = os.path.join(drive, name)
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def sanitized(binary):
    """True for a binary built with a sanitizer, which takes no address-space limit and keeps
    the crash signals for its own reports."""
    with open(binary, "rb") as f:
        code = f.read()
    return b"__asan_init" in code or b"__ubsan_handle" in code


def complete_run_files(assembla, source, table):
    """The listing and the bit file of a run of source on an ordinary disk and screen."""
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        write_file(drive, "dicotomi.txt", table)
        status, _ = run_program(assembla, drive)
        expect_equal(status, 0, "status of the reference run")
        return read_if_file(drive, "listing.txt"), read_if_file(drive, "macchin.dat")


def program_env():
    """The environment the programs run with: a UTF-8 locale, an xterm, nothing of the caller's."""
    return _clean_env()


def _clean_env():
    """The programs read no environment; keep only what running them and sanitizers need."""
    env = {key: value for key, value in os.environ.items()
           if key in ("PATH", "HOME") or key.endswith("SAN_OPTIONS")}
    env["LANG"] = "C.UTF-8"
    env["TERM"] = "xterm"
    return env


_replays = 0


def replay(stdout_bytes):
    """Shows the bytes in a detached 80x25 tmux pane: (rows, (column, row)).

    rows are the 25 screen rows, trailing blanks removed; the cursor is counted from 1.
    The pane is raw, as the programs' own terminal is, so LF is not turned into CR LF.
    """
    global _replays
    _replays += 1
    socket = f"assembla-harness-{os.getpid()}-{_replays}"
    with tempfile.NamedTemporaryFile(prefix="screen-", delete=False) as f:
        f.write(stdout_bytes)
        path = f.name
    tmux = ["tmux", "-u", "-L", socket, "-f", "/dev/null"]
    command = (f"stty raw -echo; cat {shlex.quote(path)}; "
               f"tmux -L {shlex.quote(socket)} wait-for -S shown; sleep 600")
    env = _clean_env()
    try:
        subprocess.run(tmux + ["new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), command],
                       check=True, env=env, timeout=30)
        subprocess.run(tmux + ["wait-for", "shown"], check=True, env=env, timeout=30)
        shown = subprocess.run(tmux + ["capture-pane", "-p"], check=True, env=env,
                               stdout=subprocess.PIPE, timeout=30).stdout
        cursor = subprocess.run(tmux + ["display-message", "-p", "#{cursor_x} #{cursor_y}"],
                                check=True, env=env, stdout=subprocess.PIPE,
                                timeout=30).stdout.split()
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        os.unlink(path)
    rows = [line.rstrip(" ") for line in shown.decode("utf-8").split("\n")[:ROWS]]
    rows += [""] * (ROWS - len(rows))
    return rows, (int(cursor[0]) + 1, int(cursor[1]) + 1)


def screen_of(stdout_bytes):
    """The 25 rows that the bytes leave on an 80x25 terminal, trailing blanks removed."""
    return replay(stdout_bytes)[0]


def spawn_in_terminal(binary, cwd):
    """The program on a pseudo-terminal of 80x25 (a pexpect child), or None without pexpect."""
    try:
        import pexpect
    except ImportError:
        return None
    return pexpect.spawn(binary, cwd=cwd, env=_clean_env(), dimensions=(ROWS, COLUMNS),
                         timeout=30)


def spawn_shell_in_terminal(script, cwd, rows=ROWS, columns=COLUMNS):
    """sh -c script on a pseudo-terminal (a pexpect child), or None without pexpect."""
    try:
        import pexpect
    except ImportError:
        return None
    return pexpect.spawn("/bin/sh", ["-c", script], cwd=cwd, env=_clean_env(),
                         dimensions=(rows, columns), timeout=30)


class Suite:
    """Collects test functions, runs them, prints 'N passed, M failed' and exits with it."""

    def __init__(self):
        self.tests = []

    def test(self, function):
        self.tests.append(function)
        return function

    def run(self):
        passed = failed = skipped = 0
        for function in self.tests:
            try:
                function()
            except Skipped as skip:
                skipped += 1
                print(f"SKIP {function.__name__}: {skip}")
            except Exception:  # a failed check or a broken run: report it and go on
                failed += 1
                print(f"FAIL {function.__name__}")
                traceback.print_exc(file=sys.stdout)
            else:
                passed += 1
                print(f"ok   {function.__name__}")
        tail = f", {skipped} skipped" if skipped else ""
        print(f"{passed} passed, {failed} failed{tail}")
        sys.exit(1 if failed else 0)


class Skipped(Exception):
    """Raised by a test that cannot run here; the reason is printed."""


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {actual!r}")


def shipped_table():
    """The opcode table as shipped in data/."""
    with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as f:
        return f.read()


def program_of(count):
    """count lines of code, three bytes each, all naming the first; each numbered in its note."""
    lines = [b"START    LDAass  START   %08d" % 1]
    lines += [b"         LDAass  START   %08d" % n for n in range(2, count + 1)]
    return b"".join(line + b"\r\n" for line in lines)


def prepared(drive, source, table=None):
    """drive holds source as vessanto.txt and the table (the shipped one unless given)."""
    write_file(drive, "vessanto.txt", source)
    write_file(drive, "dicotomi.txt", shipped_table() if table is None else table)


def expect_refused(binary, run_in, files_in, what):
    """binary started in run_in stops at once with Runtime error 005, and the listing and the
    bit file in files_in stay as they were."""
    names = ("listing.txt", "macchin.dat")
    before = {name: read_if_file(files_in, name) for name in names}
    status, out = run_program(binary, run_in, b"\r\r\r", timeout=20)
    expect_equal(status, 5, f"{what}: the second program's status")
    expect(b"Runtime error 005 at " in out, f"{what}: the second program's stop line")
    after = {name: read_if_file(files_in, name) for name in names}
    expect_equal(after, before, f"{what}: the first program's files")


def vim_session(drive, file, commands, assembla):
    """Runs vim on file in drive with the project's vim files and no user setup, assembla's
    folder first on the PATH; None when there is no vim."""
    binary = shutil.which("vim")
    if binary is None:
        return None
    env = {"PATH": os.path.dirname(assembla) + os.pathsep + os.environ.get("PATH", ""),
           "HOME": drive, "TERM": "dumb", "LANG": "C.UTF-8"}
    script = ["set nocompatible", "set rtp^=" + os.path.join(source_root(), "editors", "vim"),
              "filetype plugin on", "syntax on", "edit " + file] + commands + ["qall!"]
    return subprocess.run([binary, "-N", "-u", "NONE", "-i", "NONE", "-n", "-Es"],
                          input="\n".join(script).encode(), cwd=drive, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
