"""A bit file reached under another name (a symlink or a hard link from another directory)
while a run writes it: vedibit --bytes never reads it then, it ends with 5 and writes nothing."""

import os
import subprocess

from harness import (Suite, complete_run_files, expect, expect_equal, program, program_env,
                     scratch_dir, source_root, write_file)

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()
# Longer storms: TEST_STORM_FACTOR=10 runs ten times the trials.
FACTOR = max(1, int(os.environ.get("TEST_STORM_FACTOR", "1")))

with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()


def program_of(count):
    lines = [b"START    LDAass  START           "]
    lines += [b"         LDAass  START           "] * (count - 1)
    return b"".join(text + b"\r\n" for text in lines)


def code_of(bit_file):
    """The bytes that vedibit --bytes makes of a whole bit file."""
    bits = bit_file[0::2]
    return bytes(int("".join(str(b) for b in bits[i:i + 8]), 2) for i in range(0, len(bits), 8))


def bytes_from(directory):
    done = subprocess.run([VEDIBIT, "--bytes"], cwd=directory, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=program_env(),
                          timeout=60)
    return done.returncode, done.stdout, done.stderr


def link_symbolic(target, name):
    os.symlink(target, name)


LINKS = [("a symlink", link_symbolic), ("a hard link", os.link)]


@suite.test
def a_bit_file_that_a_run_holds_open_is_not_read_under_another_name():
    source = program_of(40)  # more than a page: the run waits at its first one
    _, bits = complete_run_files(ASSEMBLA, source, TABLE)
    for what, link in LINKS:
        with scratch_dir() as drive, scratch_dir() as elsewhere:
            write_file(drive, "vessanto.txt", source)
            write_file(drive, "dicotomi.txt", TABLE)
            write_file(drive, "macchin.dat", bits)  # an earlier run's, whole
            link(os.path.join(drive, "macchin.dat"), os.path.join(elsewhere, "macchin.dat"))
            keys_read, keys = os.pipe()
            run = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=keys_read,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   env=program_env())
            os.close(keys_read)
            try:
                run.stdout.read1(1)  # the screen has begun: the bit file is open
                status, out, err = bytes_from(elsewhere)
            finally:
                os.close(keys)  # the keys end: every wait ends, the run completes
                run.communicate(timeout=60)
            expect_equal((status, out), (5, b""), f"{what}: status and output during the run")
            expect(err.startswith(b"vedibit --bytes: "), f"{what}: said on standard error")
            expect_equal(run.returncode, 0, f"{what}: the run")
            expect_equal(bytes_from(elsewhere)[:2], (0, code_of(bits)), f"{what}: after the run")


@suite.test
def beside_a_run_in_its_directory_the_other_programs_touch_nothing():
    source = program_of(40)
    listing, bits = complete_run_files(ASSEMBLA, source, TABLE)
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        write_file(drive, "dicotomi.txt", TABLE)
        keys_read, keys = os.pipe()
        run = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=keys_read, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=program_env())
        os.close(keys_read)
        try:
            run.stdout.read1(1)  # the run holds the drive and waits at its first page
            for name, arguments in (("vedibit --bytes", [VEDIBIT, "--bytes"]),
                                    ("vedibit", [VEDIBIT]), ("assembla", [ASSEMBLA]),
                                    ("assembla --check", [ASSEMBLA, "--check"])):
                done = subprocess.run(arguments, cwd=drive, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env=program_env(), timeout=60)
                # --check reads only the source and the table: it takes no lock.
                expect_equal(done.returncode, 0 if name == "assembla --check" else 5, name)
                if name == "vedibit --bytes":  # the directory's lock, before the file's
                    expect(b"works in this directory" in done.stderr, f"{name}: {done.stderr!r}")
        finally:
            os.close(keys)
            run.communicate(timeout=60)
        expect_equal(run.returncode, 0, "the run beside them")
        with open(os.path.join(drive, "macchin.dat"), "rb") as f:
            expect(f.read() == bits, "the run's bit file whole")
        with open(os.path.join(drive, "listing.txt"), "rb") as f:
            expect(f.read() == listing, "the run's listing whole")


@suite.test
def vedibit_bytes_beside_runs_reads_whole_bit_files_or_nothing():
    source = program_of(3000)
    _, bits = complete_run_files(ASSEMBLA, source, TABLE)
    code = code_of(bits)
    for what, link in LINKS:
        for _ in range(20 * FACTOR):
            with scratch_dir() as drive, scratch_dir() as elsewhere:
                write_file(drive, "vessanto.txt", source)
                write_file(drive, "dicotomi.txt", TABLE)
                write_file(drive, "macchin.dat", bits)
                link(os.path.join(drive, "macchin.dat"), os.path.join(elsewhere, "macchin.dat"))
                run = subprocess.Popen([ASSEMBLA], cwd=drive, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=program_env())
                while True:  # at least once, while the run starts
                    status, out, _ = bytes_from(elsewhere)
                    expect((status, out) in ((5, b""), (0, code)),
                           f"{what}: status {status} with {len(out)} bytes of {len(code)}")
                    if run.poll() is not None:
                        break
                # A reader that came first makes the run stop at its bit file, untouched.
                expect(run.returncode in (0, 5), f"{what}: the run's status {run.returncode}")


suite.run()
