"""assembla and vedibit as a person at a terminal sees them, in a detached tmux pane: the pages
cell for cell, typing at the prompt, Ctrl-C at a prompt, mid-run and during pass 1, every way
out giving the terminal back below what the program left, larger terminals, and the bell.

Each run has a tmux server of its own. Inside the pane sh records stty -g before and after the
program and its status, then waits until the test has looked at the screen the program left
before it prints its own two lines; the pane's raw output stream is kept too.
"""

import os
import re
import shlex
import signal
import time

from harness import (COLUMNS, ROWS, Skipped, Suite, expect, expect_equal, program, records,
                     scratch_dir, source_root, write_file)
from pane import WAIT_S, Pane, expect_rows

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
suite = Suite()

LONG_WAIT_S = 60    # for a run of many pages, or of a million-line pass 1

# ---- What the screen must show ---------------------------------------------------------------

HEADING = "    CODICE MNEMONICO                           CODICE MACCHINA"
COLUMN_WORDS = "label    c.o.    operandi "
PROMPT = "premi invio per continuare"
HORIZONTAL, VERTICAL = "\u2500", "\u2551"  # ─ and ║
LINES_PER_PAGE = 18


def read_table():
    """The shipped opcode table: its bytes and its rows as (key, eight binary digits)."""
    with open(os.path.join(source_root(), "data", "dicotomi.txt"), "rb") as f:
        data = f.read()
    rows = [row.decode("ascii") for row in data.split(b"\r\n") if row]
    return data, [(row[:8], row[8:16]) for row in rows]


TABLE_BYTES, TABLE_ROWS = read_table()
# The rows whose code needs no label: implied and accumulator, immediate and relative.
PLAIN_ROWS = [(key, bits) for key, bits in TABLE_ROWS if key[3:6] in ("imp", "acc", "imm", "rel")]


def source_line(number):
    """Line number (from 1) of a source that cycles through the plain rows of the table, with
    the number in its comment columns: (33 columns of text, the 24 characters of its code)."""
    key, bits = PLAIN_ROWS[(number - 1) % len(PLAIN_ROWS)]
    has_operand = key[3:6] in ("imm", "rel")
    text = " " * 9 + key + ("AA" if has_operand else "  ") + " " * 6 + f"{number:08d}"
    return text, bits + ("10101010" if has_operand else " " * 8) + " " * 8


def numbered_lines(count):
    return (source_line(number) for number in range(1, count + 1))


def source_bytes(lines):
    return b"".join(text.encode("latin-1") + b"\r\n" for text, _ in lines)


def bit_file_of(lines):
    """The bit file that the lines' code makes: one record per binary digit."""
    return records([int(digit) for _, code in lines for digit in code if digit != " "])


class Screen:
    """The 80x25 screen as the programs write it: cells, cursor, wrap at column 80, scrolling."""

    def __init__(self):
        self.clear()

    def clear(self):
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.column, self.row = 1, 1

    def copy(self):
        other = Screen()
        other.cells = [row[:] for row in self.cells]
        other.column, other.row = self.column, self.row
        return other

    def go_to(self, column, row):
        if 1 <= column <= COLUMNS and 1 <= row <= ROWS:
            self.column, self.row = column, row

    def write(self, text):
        for glyph in text:
            if glyph == "\a":
                continue
            if glyph == "\b":
                self.column = max(1, self.column - 1)
            elif glyph == "\r":
                self.column = 1
            elif glyph == "\n":
                self._down()
            else:
                self.cells[self.row - 1][self.column - 1] = glyph
                if self.column < COLUMNS:
                    self.column += 1
                else:
                    self.column = 1
                    self._down()

    def _down(self):
        if self.row < ROWS:
            self.row += 1
        else:
            del self.cells[0]
            self.cells.append([" "] * COLUMNS)

    def rows(self):
        return ["".join(row) for row in self.cells]


def page_top(first):
    yield ("line", HEADING + (" " if first else ""))
    yield ("line", " ")
    yield ("line", COLUMN_WORDS)
    for column in range(1, COLUMNS + 1):
        yield from (("goto", column, 4), ("write", HORIZONTAL),
                    ("goto", column, 23), ("write", HORIZONTAL))
    for row in range(1, 24):
        yield from (("goto", 36, row), ("write", VERTICAL))
    yield ("goto", 1, 5)


def assembla_ops(lines, summary=()):
    """assembla's screen operations over lines of (text, code); ("done", n) once the records of
    the first n lines are written."""
    yield ("clear",)
    yield from page_top(first=True)
    for index, (text, code) in enumerate(lines):
        if index and index % LINES_PER_PAGE == 0:
            yield from (("goto", 1, 24), ("write", PROMPT), ("wait",), ("clear",))
            yield from page_top(first=False)
        row = 5 + index % LINES_PER_PAGE
        yield from (("write", text), ("goto", 38, row), ("done", index + 1),
                    ("write", code[:8]), ("write", code[8:]), ("goto", 1, row + 1))
    yield ("line", " ")
    for message in summary:
        yield ("line", message)
    yield ("wait",)


def vedibit_ops(values):
    yield ("clear",)
    for start in range(0, len(values), 72):
        for value in values[start:start + 72]:
            yield ("write", str(value))
        yield ("wait",)
    yield ("wait",)


def play(ops, answers=(), screen=None):
    """Plays ops on a Screen. Yields ("wait", screen, done) as each wait begins, and
    ("point", screen, done) wherever the interrupt key can act: after every write and at every
    wait, before its first key and after each byte of its echo. answers are typed one per wait
    (nothing when they run out), each followed by Enter."""
    screen = screen if screen is not None else Screen()
    done, answers = 0, iter(answers)
    for op in ops:
        kind = op[0]
        if kind == "write":
            screen.write(op[1])
        elif kind == "line":
            screen.write(op[1] + "\r\n")
        elif kind == "goto":
            screen.go_to(op[1], op[2])
            continue
        elif kind == "clear":
            screen.clear()
            continue
        elif kind == "done":
            done = op[1]
            continue
        elif kind == "wait":
            yield "wait", screen, done
            yield "point", screen, done
            for byte in next(answers, "") + "\r\n":
                screen.write(byte)
                yield "point", screen, done
            continue
        yield "point", screen, done


def played(ops, answers=()):
    """The screen once all of ops are played."""
    screen = Screen()
    for _ in play(ops, answers, screen):
        pass
    return screen


def screens_at_waits(ops, answers=()):
    """The screen, copied, and its cursor as each wait begins."""
    return [(screen.copy(), (screen.column, screen.row))
            for kind, screen, _ in play(ops, answers) if kind == "wait"]


def left_behind(screen, pane_rows):
    """What a pane of pane_rows shows once the program ended with screen on it, and the row on
    which the shell goes on: column 1 of the first row below every shown cell and not above the
    cursor. On a pane of 25 rows a screen shown down to row 25 moves up one row for it."""
    rows = screen.rows()
    last = max((number for number, row in enumerate(rows, 1) if row.strip()), default=0)
    fresh = max(last + 1, screen.row)
    if fresh > ROWS and pane_rows == ROWS:
        rows, fresh = rows[1:] + [" " * COLUMNS], ROWS
    return rows, fresh


def expect_left_and_shell_below(pane, screen, status):
    """The program ended with screen on it: the pane shows it, and the shell's next lines start
    at column 1 of the first row below it (the second one on the row after)."""
    rows, fresh = left_behind(screen, pane.rows)
    expect_rows(pane.screen(), pane.full(rows), "the screen the program left")
    expect_equal(pane.cursor(), (1, fresh), "where the shell goes on")
    after, row = pane.full(rows), fresh
    for line in (f"status={status}", "next line"):
        after[row - 1] = line.ljust(pane.columns)
        if row < pane.rows:
            row += 1
        else:  # its line feed scrolls the pane
            after = after[1:] + [" " * pane.columns]
    expect_rows(pane.resume(), after, "the shell's lines below the program's screen")


def interrupted_at(pane, ops, answers=()):
    """The point of ops at which the interrupt key left the pane as it shows (once the program
    ended): its screen with ^C written at the cursor and the line end after it, and the count of
    lines whose records were written."""
    shown = pane.screen()
    carets = {(column, row) for row, text in enumerate(shown, 1)
              for column, glyph in enumerate(text, 1) if glyph == "^"}
    for kind, screen, done in play(ops, answers):
        if kind != "point":
            continue
        at = (screen.column, screen.row)
        if at not in carets and (at[0], at[1] - 1) not in carets:
            continue
        after = screen.copy()
        after.write("^C\r\n")
        if pane.full(left_behind(after, pane.rows)[0]) == shown:
            return after, done
    raise AssertionError("no point of the run leaves this screen with ^C at its cursor:\n"
                         + "\n".join(shown))


def prepare(drive, lines, table=True):
    write_file(drive, "vessanto.txt", source_bytes(lines))
    if table:
        write_file(drive, "dicotomi.txt", TABLE_BYTES)


def read(drive, name):
    with open(os.path.join(drive, name), "rb") as f:
        return f.read()


def prompt_echo(typed):
    """Rows 24 and 25 while typed follows the prompt, and the cursor."""
    text = PROMPT + typed
    cursor = (len(text) % COLUMNS + 1, 24 + len(text) // COLUMNS)
    return [text[:COLUMNS].ljust(COLUMNS), text[COLUMNS:2 * COLUMNS].ljust(COLUMNS)], cursor


# ---- The tests -----------------------------------------------------------------------------


@suite.test
def pages_show_cell_for_cell_and_enter_goes_on():
    lines = list(numbered_lines(40))
    waits = screens_at_waits(assembla_ops(lines))
    expect_equal(len(waits), 3, "waits of a 40-line run")
    with scratch_dir() as drive:
        prepare(drive, lines)
        with Pane(drive, shlex.quote(ASSEMBLA)) as pane:
            for number, (screen, cursor) in enumerate(waits, 1):
                pane.wait_for(screen, cursor, f"wait {number}")
                pane.keys("Enter")
            status = pane.end()
            expect_equal(status, 0, "status after the last Enter")
            expect_equal(read(drive, "macchin.dat"), bit_file_of(lines), "the bit file")
            final = waits[-1][0].copy()
            final.write("\r\n")
            expect_left_and_shell_below(pane, final, status)


# Each case is typed at a prompt of its own; every case ends with something shown, so that the
# screen proves that its keys were all read.
LONG_ANSWER = "".join(chr(ord("A") + i % 26) for i in range(130))
TYPING = [
    ("letters are echoed after the prompt", [("type", "abc")], "abc"),
    ("DEL, the terminal's Backspace, erases the last one", [("type", "abcd"), ("keys", "BSpace")],
     "abc"),
    ("Ctrl-H erases it too", [("type", "abcd"), ("keys", "C-h")], "abc"),
    ("Backspace on an empty line leaves the prompt alone",
     [("keys", "BSpace", "C-h", "BSpace"), ("type", "x")], "x"),
    ("cursor, editing and function keys show nothing",
     [("type", "a"), ("keys", "Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC",
                      "DC", "F1", "F2", "F5", "F12", "C-Up", "S-F3", "M-Left"), ("type", "b")],
     "ab"),
    ("other terminals' sequences for them show nothing",
     [("type", "a"),
      ("bytes", b"\x1b[[A\x1b[[E\x1b[11~\x1b[1;5D\x1b[Z\x1bOA\x1bOP\x1b[24;2~\x1b[3;5~"),
      ("type", "b")], "ab"),
    ("control keys show nothing and stop nothing",
     [("type", "a"), ("keys", "C-a", "C-g", "Tab", "C-\\", "C-q", "C-o", "C-v", "C-d",
                      "C-u", "C-w", "C-r", "C-y", "C-s"), ("type", "b")], "ab"),  # Ctrl-S last
    ("è and é show as themselves, a sign with no glyph shows nothing", [("type", "è€é")], "èé"),
    ("Backspace erases è whole", [("type", "aè"), ("keys", "BSpace"), ("type", "b")], "ab"),
    ("the 127th and later characters are neither kept nor shown",
     [("type", LONG_ANSWER), ("keys", "BSpace")], LONG_ANSWER[:125]),
]


@suite.test
def typing_at_the_prompt():
    lines = list(numbered_lines(LINES_PER_PAGE * len(TYPING) + 1))
    answers = [shown for _, _, shown in TYPING]
    waits = screens_at_waits(assembla_ops(lines), answers)
    with scratch_dir() as drive:
        prepare(drive, lines)
        with Pane(drive, shlex.quote(ASSEMBLA)) as pane:
            for (what, keys, shown), (screen, cursor) in zip(TYPING, waits):
                pane.wait_for(screen, cursor, f"the page before: {what}")
                for how, *what_to_send in keys:
                    if how == "type":
                        pane.type(what_to_send[0])
                    elif how == "bytes":
                        pane.send_bytes(what_to_send[0])
                    else:
                        pane.keys(*what_to_send)
                bottom, typed_cursor = prompt_echo(shown)
                pane.wait_for(screen.rows()[:23] + bottom, typed_cursor, what)
                pane.keys("Enter")
            final, cursor = waits[-1]
            pane.wait_for(final, cursor, "the last page after all the answers")
            pane.keys("Enter")
            expect_equal(pane.end(), 0, "status after the last Enter")
            raw = pane.raw()
    expect_equal(raw.count(b"\a"), 0, "BEL bytes after typing Ctrl-G")


# Whatever the shell made its interrupt character, only Ctrl-C interrupts the run.
SHELL_SETTINGS = [
    ("the interrupt character on DEL", "stty intr '^?'"),
    ("the interrupt character on Ctrl-X", "stty intr '^X'"),
    ("no interrupt character", "stty intr undef"),
]


@suite.test
def only_ctrl_c_interrupts_whatever_the_shell_set():
    lines = list(numbered_lines(LINES_PER_PAGE + 1))
    screen, cursor = screens_at_waits(assembla_ops(lines))[0]
    for what, settings in SHELL_SETTINGS:
        with scratch_dir() as drive:
            prepare(drive, lines)
            with Pane(drive, shlex.quote(ASSEMBLA), before=settings) as pane:
                pane.wait_for(screen, cursor, f"{what}: the first page")
                pane.type("AbCd")
                pane.keys("BSpace", "C-x")
                pane.type("e")
                bottom, typed_cursor = prompt_echo("AbCe")
                pane.wait_for(screen.rows()[:23] + bottom, typed_cursor,
                              f"{what}: typing, DEL and Ctrl-X")
                pane.keys("C-c")
                status = pane.end()
                expect_equal(status, 255, f"{what}: status after Ctrl-C")
                stopped = screen.copy()
                stopped.write("AbCe^C\r\n")
                expect_left_and_shell_below(pane, stopped, status)


@suite.test
def ctrl_c_at_a_prompt_shows_at_the_cursor():
    lines = list(numbered_lines(40))
    values = [int(digit) for digit in "110" * 50]
    cases = [
        ("assembla at its second page", ASSEMBLA, lambda drive: prepare(drive, lines),
         assembla_ops(lines), ["", "ab"], 2, bit_file_of(lines[:36])),
        ("vedibit at its second row", VEDIBIT,
         lambda drive: write_file(drive, "macchin.dat", records(values)),
         vedibit_ops(values), ["a", "xy"], 2, records(values)),
    ]
    for what, binary, make, ops, answers, wait, bit_file in cases:
        ops = list(ops)
        screen, cursor = screens_at_waits(ops, answers)[wait - 1]
        with scratch_dir() as drive:
            make(drive)
            with Pane(drive, shlex.quote(binary)) as pane:
                for answer, (page, at) in zip(answers[:wait - 1], screens_at_waits(ops, answers)):
                    pane.wait_for(page, at, f"{what}: an earlier wait")
                    pane.type(answer)
                    pane.keys("Enter")
                pane.wait_for(screen, cursor, f"{what}: the wait")
                pane.type(answers[wait - 1])
                typed = screen.copy()
                typed.write(answers[wait - 1])
                pane.wait_for(typed, (typed.column, typed.row), f"{what}: the typed letters")
                pane.keys("C-c")
                status = pane.end()
                expect_equal(status, 255, f"{what}: status after Ctrl-C")
                stopped, _ = interrupted_at(pane, ops, answers)
                expect_equal(read(drive, "macchin.dat"), bit_file, f"{what}: the bit file")
                expect_left_and_shell_below(pane, stopped, status)
                raw = pane.raw()
                expect(re.search(re.escape(answers[wait - 1][-1].encode()) + rb"\^C\r+\n", raw),
                       f"{what}: ^C and CR LF do not follow the typed letters in the output")
                expect(b"Runtime error" not in raw, f"{what}: a Runtime error line after Ctrl-C")


def numbered_rows(rows):
    """Bit-file values: rows of 72, each starting with its number in 16 binary digits."""
    values = []
    for number in range(rows):
        values += [int(digit) for digit in f"{number:016b}"] + [1, 0, 0] * 18 + [1] * 2
    return values


def shown_page(rows):
    """The line number that row 5 shows, 0 when none."""
    number = rows[4][25:33]
    return int(number) if number.isdigit() else 0


def shown_row_number(rows):
    """The number of the last full row of digits that vedibit shows, -1 when none."""
    numbers = [int(row[:16], 2) for row in rows if re.match(r"[01]{72}", row)]
    return max(numbers, default=-1)


# Enter is typed ahead page after page; Ctrl-C is typed behind sixty more Enters, so the
# program is mid-run when it arrives and has keys pending that it must throw away.
LEFTOVER_KEYS = ("stty -icanon -echo min 0 time 3; dd bs=4096 count=1 of=leftover.bin "
                 "2>/dev/null; stty \"$(cat before.stty)\"")


@suite.test
def ctrl_c_mid_run_with_enters_typed_ahead():
    lines = list(numbered_lines(LINES_PER_PAGE * 150))
    values = numbered_rows(200)

    def assembla_stopped(drive, stopped, done):
        expect(done < len(lines), "assembla: the run went to its end")
        expect_equal(read(drive, "macchin.dat"), bit_file_of(lines[:done]), "assembla: bit file")

    def vedibit_stopped(drive, stopped, _):
        expect(shown_row_number(stopped.rows()) < 199, "vedibit: the run went to its end")
        expect_equal(read(drive, "macchin.dat"), records(values), "vedibit: the bit file")

    cases = [
        ("assembla paging", ASSEMBLA, lambda drive: prepare(drive, lines), assembla_ops(lines),
         lambda rows: shown_page(rows) > LINES_PER_PAGE * 10, assembla_stopped),
        ("vedibit scrolling", VEDIBIT,
         lambda drive: write_file(drive, "macchin.dat", records(values)), vedibit_ops(values),
         lambda rows: shown_row_number(rows) >= 30, vedibit_stopped),
    ]
    for what, binary, make, ops, far_enough, check_stop in cases:
        ops = list(ops)
        with scratch_dir() as drive:
            make(drive)
            with Pane(drive, shlex.quote(binary), after_program=LEFTOVER_KEYS) as pane:
                pane.wait_until(lambda rows: rows[0].strip() != "", f"{what}: the first screen")
                pane.keys(*["Enter"] * 40)
                pane.wait_until(far_enough, f"{what}: forty Enters on", LONG_WAIT_S)
                pane.keys(*["Enter"] * 60, "C-c")
                status = pane.end(LONG_WAIT_S)
                expect_equal(status, 255, f"{what}: status after Ctrl-C")
                stopped, done = interrupted_at(pane, ops)
                check_stop(drive, stopped, done)
                expect_equal(read(drive, "leftover.bin"), b"", f"{what}: keys left for the shell")
                expect_left_and_shell_below(pane, stopped, status)
                expect(b"Runtime error" not in pane.raw(), f"{what}: a Runtime error line")


def signal_mask(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1], 16)
    return 0


def until(condition, what, timeout=WAIT_S):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.001)


def open_files(pid):
    names = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            names.append(os.path.basename(os.readlink(f"/proc/{pid}/fd/{fd}")))
        except OSError:
            pass
    return names


def in_pass_1(drive, pid):
    """Pass 1 is reading: the table is not open yet and pass 2 has not created the listing."""
    opened = open_files(pid)
    return ("vessanto.txt" in opened and "dicotomi.txt" not in opened
            and not os.path.exists(os.path.join(drive, "listing.txt")))


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


@suite.test
def ctrl_c_during_pass_1_shows_at_the_first_write_of_pass_2():
    count = 1_000_000
    interrupt = 1 << (signal.SIGINT - 1)
    with scratch_dir() as drive:
        prepare(drive, numbered_lines(count))
        for _ in range(3):
            for name in ("listing.txt", "macchin.dat", "status.txt"):
                if os.path.exists(os.path.join(drive, name)):
                    os.unlink(os.path.join(drive, name))
            # Not a job: the shell would take the program's stop for the job's.
            with Pane(drive, shlex.quote(ASSEMBLA), job_control=False) as pane:
                pid = pane.program_pid(ASSEMBLA)
                # Stopped as soon as pass 1 opens the source, the program is held in pass 1.
                until(lambda: "vessanto.txt" in open_files(pid), "pass 1 reading")
                os.kill(pid, signal.SIGSTOP)
                until(lambda: process_state(pid) == "T", "the program stopped")
                caught = in_pass_1(drive, pid)
                if caught:
                    pane.keys("C-c")
                    until(lambda: signal_mask(pid, "ShdPnd") & interrupt, "Ctrl-C pending")
                os.kill(pid, signal.SIGCONT)
                if not caught:
                    pane.wait_until(lambda rows: PROMPT in rows[23], "the first page")
                    pane.keys("C-c")
                    pane.end(LONG_WAIT_S)
                    continue
                status = pane.end(LONG_WAIT_S)
                expect_equal(status, 255, "status after Ctrl-C in pass 1")
                stopped, done = interrupted_at(pane, assembla_ops(numbered_lines(LINES_PER_PAGE)))
                first = Screen()
                first.write(HEADING + " \r\n^C\r\n")
                expect_equal(stopped.rows(), first.rows(), "the screen: the heading, then ^C")
                expect_equal(done, 0, "lines of pass 2 done")
                expect_equal(read(drive, "macchin.dat"), b"", "the bit file")
                expect_equal(read(drive, "listing.txt"), b"", "the listing")
                expect_left_and_shell_below(pane, stopped, status)
                return
    raise Skipped("pass 1 of a million lines ended before the program could be stopped in it")


@suite.test
def fatal_stops_give_the_terminal_back():
    values = [int(digit) for digit in "101" * 25]
    cases = [
        ("assembla without its table", ASSEMBLA,
         lambda drive: prepare(drive, numbered_lines(3), table=False), [], [("clear",)], 2),
        ("vedibit at half a record", VEDIBIT,
         lambda drive: write_file(drive, "macchin.dat", records(values) + b"\x01"), ["a"],
         list(vedibit_ops(values))[:-2], 100),
    ]
    for what, binary, make, keys, ops, code in cases:
        with scratch_dir() as drive:
            make(drive)
            with Pane(drive, shlex.quote(binary)) as pane:
                for typed in keys:
                    pane.wait_until(lambda rows: rows[0].strip(), f"{what}: the first row")
                    pane.type(typed)
                    pane.keys("Enter")
                status = pane.end()
                expect_equal(status, code, f"{what}: status")
                found = re.search(r"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.",
                                  "".join(row[:COLUMNS] for row in pane.screen()))
                expect(found and int(found.group(1)) == code, f"{what}: the Runtime error line")
                screen = played(ops, keys)
                screen.write(found.group(0) + "\r\n")
                expect_left_and_shell_below(pane, screen, status)


ERROR_LINES = [  # a duplicate label, an unknown instruction with an unknown mode
    "DUP      NOPimp                  ",
    "DUP      NOPimp                  ",
    "         LDAxyz                  ",
]
SUMMARY = [
    "errore: nel listato sono presenti almeno due etichette uguali",
    "errore: nel listato è presente almeno un c.o. inesistente",
    "errore: nel listato non è conosciuto nel c.o.,l indirizzamento",
    "        almeno in un c.o. non sono conosciute le ultime tre lettere",
]


@suite.test
def the_screen_stands_at_the_top_left_also_after_scrolling():
    # 80x25 itself, and larger. Page 2 holds the faulty lines (their code is not compared);
    # page 3 is full, so the summary scrolls the screen; vedibit's 30 rows scroll it too.
    lines = list(numbered_lines(LINES_PER_PAGE * 3))
    lines[20:23] = [(text, "?" * 24) for text in ERROR_LINES]
    ops = list(assembla_ops(lines, SUMMARY))
    waits = screens_at_waits(ops)
    values = numbered_rows(30)
    letters = [chr(ord("a") + i % 26) for i in range(30)]
    viewer = screens_at_waits(vedibit_ops(values), letters)
    for columns, rows in ((80, 25), (100, 40), (81, 26)):
        with scratch_dir() as drive:
            prepare(drive, lines)
            with Pane(drive, shlex.quote(ASSEMBLA), columns, rows) as pane:
                pane.wait_for(*waits[0], f"{columns}x{rows}: the first page")
                pane.keys("Enter")
                pane.wait_until(lambda shown: shown_page(shown) == 19,
                                f"{columns}x{rows}: the second page")
                pane.keys("Enter")
                pane.wait_for(*waits[2], f"{columns}x{rows}: the last page and the summary")
                pane.keys("Enter")
                status = pane.end()
                expect_equal(status, 0, f"{columns}x{rows}: assembla's status")
                final = waits[2][0].copy()
                final.write("\r\n")
                expect_left_and_shell_below(pane, final, status)
        with scratch_dir() as drive:
            write_file(drive, "macchin.dat", records(values))
            with Pane(drive, shlex.quote(VEDIBIT), columns, rows) as pane:
                pane.wait_for(*viewer[0], f"{columns}x{rows}: vedibit's first row")
                for letter in letters:
                    pane.type(letter)
                    pane.keys("Enter")
                pane.wait_for(*viewer[-1], f"{columns}x{rows}: vedibit scrolled")
                pane.keys("Enter")
                status = pane.end()
                expect_equal(status, 0, f"{columns}x{rows}: vedibit's status")
                final = viewer[-1][0].copy()
                final.write("\r\n")
                expect_left_and_shell_below(pane, final, status)


@suite.test
def every_way_out_gives_a_larger_terminal_its_whole_height():
    lines = list(numbered_lines(LINES_PER_PAGE + 1))

    def kill(number):
        return lambda pane: os.kill(pane.program_pid(ASSEMBLA), number)

    cases = [
        ("a normal end", True, lambda pane: pane.keys("Enter"), 0),
        ("Ctrl-C", True, lambda pane: pane.keys("C-c"), 255),
        ("a fatal stop", False, None, 2),
        ("SIGTERM", True, kill(signal.SIGTERM), 128 + signal.SIGTERM),
        ("SIGHUP", True, kill(signal.SIGHUP), 128 + signal.SIGHUP),
        ("SIGQUIT", True, kill(signal.SIGQUIT), 128 + signal.SIGQUIT),
    ]
    for what, table, act, code in cases:
        with scratch_dir() as drive:
            prepare(drive, lines, table)
            with Pane(drive, shlex.quote(ASSEMBLA), 100, 40, after="seq 1 40") as pane:
                if act:
                    pane.wait_until(lambda rows: rows[23].startswith(PROMPT), f"{what}: a prompt")
                    if code == 0:
                        pane.keys("Enter")
                        pane.wait_until(lambda rows: shown_page(rows) == 19, f"{what}: page 2")
                    act(pane)
                expect_equal(pane.end(), code, f"{what}: status")
                pane.tmux("wait-for", "-S", "resume")
                shown = pane.wait_until(lambda rows: rows[-2].rstrip() == "40",
                                        f"{what}: the shell's lines scrolling the whole height")
                expect_equal([row.rstrip() for row in shown[-5:]], ["37", "38", "39", "40", ""],
                             f"{what}: the last rows")


@suite.test
def the_bell_is_one_bel_byte_and_moves_nothing():
    lines = list(numbered_lines(3))
    text, code = lines[1]
    lines[1] = (text[:26] + "\a" + text[26:32], code)  # the BEL stands in the comment columns
    # On row 6 the text after the BEL stands one column left: it took no cell.
    screen, cursor = screens_at_waits(assembla_ops(lines))[0]
    with scratch_dir() as drive:
        prepare(drive, lines)
        with Pane(drive, shlex.quote(ASSEMBLA)) as pane:
            pane.wait_for(screen, cursor, "the page with the BEL's line")
            pane.keys("Enter")
            status = pane.end()
            expect_equal(status, 0, "status")
            screen.write("\r\n")
            expect_left_and_shell_below(pane, screen, status)
            raw = pane.raw()
    expect_equal(raw.count(b"\a"), 1, "BEL bytes in the output")


suite.run()
