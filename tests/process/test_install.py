"""The installed tree: programs, table, examples, editors' files and manuals land under the
prefix and work."""

import filecmp
import os
import shutil
import subprocess

from harness import (Suite, expect, expect_equal, program, run_program, scratch_dir,
                     source_root)

ASSEMBLA = program("ASSEMBLA")
BUILD = os.path.dirname(os.path.dirname(ASSEMBLA))
ROOT = source_root()
suite = Suite()


def install_into(prefix):
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)


@suite.test
def everything_lands_under_the_prefix():
    with scratch_dir() as prefix:
        install_into(prefix)
        for name in ("assembla", "vedibit", "esegui"):
            path = os.path.join(prefix, "bin", name)
            expect(os.access(path, os.X_OK), f"{path} is an installed program")
        share = os.path.join(prefix, "share", "assembla")
        expect(filecmp.cmp(os.path.join(share, "dicotomi.txt"),
                           os.path.join(ROOT, "data", "dicotomi.txt"), shallow=False),
               "the installed table is the shipped one, byte for byte")
        for example in sorted(os.listdir(os.path.join(ROOT, "examples"))):
            expect(filecmp.cmp(os.path.join(share, "examples", example),
                               os.path.join(ROOT, "examples", example), shallow=False),
                   f"examples/{example} is installed byte for byte")
        editors = os.path.join(ROOT, "editors")
        for folder, _, names in os.walk(editors):
            for name in names:
                relative = os.path.relpath(os.path.join(folder, name), editors)
                expect(filecmp.cmp(os.path.join(share, "editors", relative),
                                   os.path.join(editors, relative), shallow=False),
                       f"editors/{relative} is installed byte for byte")
        expect(os.path.isfile(os.path.join(share, "editors", "vim", "compiler", "assembla.vim")),
               "the vim files are installed")
        for page in ("assembla.1", "vedibit.1", "esegui.1"):
            path = os.path.join(prefix, "share", "man", "man1", page)
            expect(os.path.isfile(path), f"the manual page {page} is installed")
            with open(path) as f:
                text = f.read()
            expect("@" not in text, f"{page}: every placeholder filled")
        with open(os.path.join(prefix, "share", "man", "man1", "assembla.1")) as f:
            text = f.read()
        expect(f"{share}/dicotomi.txt" in text and "/usr/share" not in text,
               "the manual names the table under the prefix")


@suite.test
def the_installed_program_assembles_an_installed_example():
    with scratch_dir() as prefix, scratch_dir() as drive:
        install_into(prefix)
        share = os.path.join(prefix, "share", "assembla")
        shutil.copy(os.path.join(share, "examples", "riempi.txt"),
                    os.path.join(drive, "vessanto.txt"))
        shutil.copy(os.path.join(share, "dicotomi.txt"), drive)
        status, _ = run_program(os.path.join(prefix, "bin", "assembla"), drive)
        expect_equal(status, 0, "exit status")
        fixture = os.path.join(ROOT, "tests", "fixtures", "examples", "riempi.macchin.dat")
        expect(filecmp.cmp(os.path.join(drive, "macchin.dat"), fixture, shallow=False),
               "the bit file equals the example's expected one")


if __name__ == "__main__":
    suite.run()
