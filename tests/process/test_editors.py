"""The editor files as an editor uses them: vim, headless, detects a source, runs :make and
finds every finding of assembla --check in its quickfix list at its line and column, notes
included; and writes the file back with CR LF."""

import os
import shutil
import subprocess

from harness import Skipped, Suite, expect_equal, program, scratch_dir, source_root, write_file

ASSEMBLA = program("ASSEMBLA")
ROOT = source_root()
with open(os.path.join(ROOT, "data", "dicotomi.txt"), "rb") as _f:
    TABLE = _f.read()
suite = Suite()


def line(label="", opcode="", operand=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + " " * 8).encode()


def vim(drive, file, commands):
    """Runs vim on file in drive with the project's vim files and no user setup."""
    binary = shutil.which("vim")
    if binary is None:
        raise Skipped("vim is missing")
    env = {"PATH": os.path.dirname(ASSEMBLA) + os.pathsep + os.environ.get("PATH", ""),
           "HOME": drive, "TERM": "dumb", "LANG": "C.UTF-8"}
    script = ["set nocompatible", "set rtp^=" + os.path.join(ROOT, "editors", "vim"),
              "filetype plugin on", "syntax on", "edit " + file] + commands + ["qall!"]
    subprocess.run([binary, "-N", "-u", "NONE", "-i", "NONE", "-n", "-Es"],
                   input="\n".join(script).encode(), cwd=drive, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


@suite.test
def make_puts_every_finding_in_the_quickfix_list_at_its_line_and_column():
    source = b"".join(text + b"\r\n" for text in [
        line("LOOP", "DEXimp"),
        line("", "LDAimm", "#$10"),     # not-hex, with a note of the digits to write
        line("", "NOPimp"),
        line("", "STYabx", "LOOP"),     # not in the table, with a note of STY's modes
    ])
    with scratch_dir() as drive:
        os.mkdir(os.path.join(drive, "sub"))
        write_file(drive, "sub/prog.vss", source)
        write_file(drive, "dicotomi.txt", TABLE)
        vim(drive, "sub/prog.vss", [
            "silent make!",
            "call writefile(['ft ' . &filetype, 'ff ' . &fileformat] + map(getqflist(),"
            " {_, e -> bufname(e.bufnr) . ':' . e.lnum . ':' . e.col . ':' . e.type . '\t' ."
            " e.text}), 'quickfix.txt')"])
        with open(os.path.join(drive, "quickfix.txt")) as f:
            listed = f.read().split("\n")
    expect_equal([row.split("\t")[0] for row in listed[:-1]], [
        "ft vessanto", "ff dos",
        "sub/prog.vss:2:18:e", "sub/prog.vss:2:18:n", "sub/prog.vss:4:10:e",
        "sub/prog.vss:4:10:n"], "the quickfix list")
    expect_equal(listed[3].split("\t")[1], "an imm or rel operand is two hexadecimal digits, "
                 "without '#' or '$': write 10 in columns 18-19 [not-hex]", "a note's text")


@suite.test
def the_syntax_colours_each_field_by_its_columns():
    source = b"".join(text + b"\r\n" for text in [
        line("CICLO", "STAabx", "PAGINA") + b"past 33",
        line("PAGINA", "", "   $0600"),
        b"LONGLABEL\tNOPimp  x",
        line("FINE", ";", "end of code"),
    ])
    # (line, column, the syntax group there)
    cases = [(1, 1, "vessantoLabel"), (1, 8, "vessantoLabel"), (1, 10, "vessantoMnemonic"),
             (1, 13, "vessantoMode"), (1, 15, "vessantoMode"), (1, 18, "vessantoOperand"),
             (1, 26, "vessantoNote"), (1, 34, "vessantoUnread"), (2, 18, "vessantoNumber"),
             (2, 25, "vessantoNumber"), (3, 9, "vessantoColumn9"), (3, 10, "vessantoTab"),
             (3, 16, "vessantoSpare"), (4, 1, "vessantoLabel"), (4, 10, "vessantoComment"),
             (4, 20, "vessantoComment")]
    with scratch_dir() as drive:
        write_file(drive, "vessanto.txt", source)
        probes = " + ".join(f"[synIDattr(synID({n}, {c}, 1), 'name')]" for n, c, _ in cases)
        vim(drive, "vessanto.txt", [f"call writefile({probes}, 'groups.txt')"])
        with open(os.path.join(drive, "groups.txt")) as f:
            groups = f.read().split("\n")[:-1]
    expect_equal(list(zip(cases, groups)), [(case, case[2]) for case in cases], "the groups")


@suite.test
def tab_and_shift_tab_go_to_the_fields_columns_with_blanks():
    # (keys typed on a new line in Insert mode, the line written)
    cases = [("<Tab>LDXimm<Tab>03<Tab>count", "         LDXimm  03      count"),
             ("LOOP<Tab>DEXimp", "LOOP     DEXimp"),
             ("<Tab>BNErel<Tab>FD", "         BNErel  FD"),
             # Within a line Tab and Shift-Tab move; blanks only where the line ends before.
             ("<Tab>NOPimp<Home><Tab><Tab><S-Tab><S-Tab>END<Del><Del><Del>", "END      NOPimp"),
             ("XYZ<Home><Tab>RTSimp", "XYZ      RTSimp"),
             # Past the last field's first column Tab does nothing.
             ("<Tab>RTSimp<Tab><Tab><Tab>done", "         RTSimp          done")]
    typed = [f'exe "normal Go{keys.replace("<", chr(92) + "<")}\\<Esc>"' for keys, _ in cases]
    with scratch_dir() as drive:
        write_file(drive, "dicotomi.txt", TABLE)
        vim(drive, "prog.vss", typed + ["1delete", "write"])
        with open(os.path.join(drive, "prog.vss"), "rb") as f:
            expect_equal(f.read().split(b"\r\n"), [row.encode() for _, row in cases] + [b""],
                         "the lines typed")
        done = subprocess.run([ASSEMBLA, "--check", "prog.vss"], cwd=drive, stdout=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, timeout=60)
    expect_equal((done.returncode, done.stdout.decode().split("\n")[-2]),
                 (0, "prog.vss: 0 errors, 0 warnings; 8 bytes of code from $0500 to $0507"),
                 "the check of the typed file")


@suite.test
def a_source_is_written_back_with_cr_lf():
    cases = [("vessanto.txt", line("", "NOPimp") + b"\r\n", line("", "NOPimp") + b"\r\n"),
             ("lf.vss", line("", "NOPimp") + b"\n", line("", "NOPimp") + b"\r\n"),
             # The end mark after the last line end stays.
             ("end.vss", line("", "NOPimp") + b"\r\n\x1a", line("", "NOPimp") + b"\r\n\x1a"),
             # Read as one line that holds its CR: kept, and the last line's LF added.
             ("cr.vss", line("", "NOPimp") + b"\r", line("", "NOPimp") + b"\r\n")]
    for name, before, after in cases:
        with scratch_dir() as drive:
            write_file(drive, name, before)
            vim(drive, name, ["call append(0, 'A')", "1delete", "write"])
            with open(os.path.join(drive, name), "rb") as f:
                expect_equal(f.read(), after, f"{name} written back")


suite.run()
