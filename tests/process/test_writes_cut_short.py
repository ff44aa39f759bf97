"""Writes that stop part way: a FIFO whose reader leaves during the run, and a file size limit
that falls inside a record of the bit file."""

import os
import select
import subprocess

from harness import (Suite, expect, expect_equal, program, program_env, read_if_file as read,
                     scratch_dir, source_root, write_file)

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()

with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
STOP = b"Runtime error "


def program_of(count):
    lines = [b"START    LDAass  START           "]
    lines += [b"         LDAass  START           "] * (count - 1)
    return b"".join(text + b"\r\n" for text in lines)


def prepared(drive, lines):
    write_file(drive, "vessanto.txt", program_of(lines))
    write_file(drive, "dicotomi.txt", TABLE)


def stop_code(screen):
    at = screen.rfind(STOP)
    expect(at >= 0, f"a 'Runtime error' line; the screen ends {screen[-120:]!r}")
    return int(screen[at + len(STOP):at + len(STOP) + 3])


@suite.test
def a_fifo_whose_reader_leaves_is_a_drive_not_ready():
    # Each is more than a FIFO holds, so the run is still writing when the reader leaves.
    for name in ("macchin.dat", "listing.txt"):
        with scratch_dir() as drive:
            prepared(drive, 3000)
            path = os.path.join(drive, name)
            os.mkfifo(path)
            reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
            run = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=program_env())
            select.select([reader], [], [], 30)
            os.read(reader, 4096)
            os.close(reader)  # gone, with the rest unread
            screen, errors = run.communicate(timeout=60)
            expect_equal(errors, b"", f"{name}: standard error")
            expect_equal((run.returncode, stop_code(screen)), (152, 152),
                         f"{name}: the status and the stop line")


@suite.test
def a_size_limit_inside_a_record_leaves_whole_records():
    for limit in (1001, 4095, 16385, 40001):
        with scratch_dir() as drive:
            prepared(drive, 3000)  # 288,000 bytes of records
            done = subprocess.run(["prlimit", f"--fsize={limit}", ASSEMBLA], cwd=drive,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=program_env(), timeout=60)
            expect_equal((done.returncode, stop_code(done.stdout)), (101, 101),
                         f"limit {limit}: the status and the stop line")
            bits = read(drive, "macchin.dat")
            expect_equal(len(bits), limit - 1, f"limit {limit}: the records that fit")
            expect(set(bits[1::2]) <= {0} and set(bits[0::2]) <= {0, 1},
                   f"limit {limit}: every record 0 or 1")
            # The viewer shows every record of it; a half record would stop it with 100.
            viewer = subprocess.run([VEDIBIT], cwd=drive, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env=program_env(), timeout=60)
            expect_equal(viewer.returncode, 0, f"limit {limit}: the viewer's status")


suite.run()
