"""The sources that the web tests run, the native runs they are compared with, and the screens
of a native run at each of its waits."""

import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get("SOURCE_ROOT", os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "process"))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))
import genprog  # noqa: E402
from harness import ROWS, COLUMNS, program_env, replay  # noqa: E402

with open(os.path.join(ROOT, "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()

# Lines that set every kind of error flag and a few warnings, 33 columns or less, and a code
# page 437 letter (byte 138, e grave) that the editor shows and writes back.
FAULTY = (b"INIZIO   LDAimm  G1      perch\x8a\r\n"
          b"         STAass  NESSUNO\r\n"
          b"         XYZimp\r\n"
          b"INIZIO   NOPimp\r\n"
          b"         LDApa0  INIZIO\r\n"
          b"         LDAzzz  01\r\n"
          b"\tETI     LDAimm  01\r\n")


def examples():
    folder = os.path.join(ROOT, "examples")
    out = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            out.append((name, f.read()))
    return out


def generated():
    """A few programs of several pages: 40 lines (three pages), exactly one page, a label on
    every line, and every opcode-and-mode pair."""
    return [
        ("gen40", genprog.generate(lines=40, seed=3).fixed),
        ("gen18", genprog.generate(lines=18, seed=4).fixed),
        ("every30", genprog.generate(lines=30, labels="every", seed=5).fixed),
        ("oracle", genprog.oracle_program().fixed),
    ]


def write_drive(drive, files):
    for name, data in files.items():
        with open(os.path.join(drive, name), "wb") as f:
            f.write(data)


def read_drive(drive):
    out = {}
    for name in sorted(os.listdir(drive)):
        with open(os.path.join(drive, name), "rb") as f:
            out[name] = f.read()
    return out


def native(binary, drive, arguments=(), keys=b""):
    """A native run with the keys from a pipe: (status, stdout, stderr)."""
    done = subprocess.run([binary, *arguments], cwd=drive, input=keys, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=program_env(), timeout=60)
    return done.returncode, done.stdout, done.stderr


def _blocked(pid):
    """True while the process sleeps in a wait (for a key), not running or writing."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/wchan") as f:
            channel = f.read()
    except OSError:
        return False
    return state == "S" and any(word in channel for word in ("poll", "select", "wait_woken",
                                                             "n_tty_read"))


def native_screens(binary, drive, at_wait=lambda index: b"\r", timeout=30):
    """Runs binary on an 80x25 pseudo-terminal that is its controlling terminal, as at a
    person's shell. At every wait for a key the screen is taken (replayed from the bytes so
    far) and at_wait(index) is typed (None: nothing more, the run is left to end or be
    killed). Returns (screens, status, final screen): screens as lists of 25 rows. timeout is
    how long the program may go without showing anything: however slowly a loaded machine
    replays the screens, the run is never cut at a moment of the clock."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))

    def controlling_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # As a shell starts a job in the foreground: the interrupt key at its default, even
        # when these tests run in the background of a shell without job control (test.sh &),
        # which starts them with it ignored; the program keeps an ignored one ignored.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)

    process = subprocess.Popen([binary], cwd=drive, stdin=slave, stdout=slave, stderr=slave,
                               env=program_env(), start_new_session=True,
                               preexec_fn=controlling_terminal)
    # Kept open to see whether the program has taken the keys typed: a wait is a state (keys
    # taken, the program asleep in a read, nothing more shown), not a quiet moment.
    stream = bytearray()
    screens = []
    deadline = time.monotonic() + timeout
    quiet = 0
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.03)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                stream += chunk
                quiet = 0
                deadline = time.monotonic() + timeout
                continue
            if process.poll() is not None:
                quiet += 1
                if quiet >= 2:
                    break
                continue
            keys_left = struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0" * 4))[0]
            quiet = quiet + 1 if keys_left == 0 and _blocked(process.pid) else 0
            if quiet >= 3:  # ~90 ms asleep in a wait with nothing more to show
                screens.append(replay(bytes(stream))[0])
                keys = at_wait(len(screens) - 1)
                if keys is None:
                    break
                os.write(master, keys)
                quiet = 0
        status = process.wait(timeout=10)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(slave)
        os.close(master)
    return screens, status, replay(bytes(stream))[0]
