"""The page's stepping in a headless Chromium against the native esegui: every step's registers,
flags and line as esegui --trace gives them, a breakpoint set by clicking a line number, Run to
it and to the end, Reset, the memory view's last write, and the share link that opens the source.

Environment: ASSEMBLA, ESEGUI (native builds), WEB_SITE, SOURCE_ROOT; WEB_STEP_SCREENSHOT=file.png
also saves a picture of the page stopped at the breakpoint."""

import base64
import json
import os
import re
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from sources import TABLE, examples, native, write_drive
from browser import PageCalls, close_browser, serve, start_browser
from harness import Suite, expect, expect_equal, program

ASSEMBLA = program("ASSEMBLA")
ESEGUI = program("ESEGUI")
SITE = os.environ["WEB_SITE"]
suite = Suite()

SERVER, URL = serve(SITE)
SCRATCH = tempfile.mkdtemp(prefix="assembla-stepping-")
DRIVER = start_browser()


CALLS = PageCalls(DRIVER, SCRATCH)
js, wait_until = CALLS.js, CALLS.wait_until
load_source = CALLS.load_source


def open_page(url=URL):
    CALLS.open_afresh(URL, url)


def native_trace(source):
    """esegui --trace of the source, assembled natively: one (line, registers) an instruction,
    and the stop."""
    with tempfile.TemporaryDirectory() as drive:
        write_drive(drive, {"vessanto.txt": source, "dicotomi.txt": TABLE})
        status, _, _ = native(ASSEMBLA, drive)
        expect_equal(status, 0, "native assembla's status")
        status, out, err = native(ESEGUI, drive, ["--trace"])
        expect_equal((status, err), (0, b""), "native esegui --trace")
    lines = out.decode().splitlines()
    steps = []
    for text in lines[1:-1]:
        m = re.search(r"A=(..) X=(..) Y=(..) S=(..) P=(\d{8}) .*  line (\d+)$", text)
        steps.append((int(m.group(6)), m.group(1), m.group(2), m.group(3), m.group(4), m.group(5)))
    return steps, lines[-1]


def shown():
    """What the page shows of the stepping: the line of PC and the registers and flags drawn."""
    s = js("return page.stepper")
    drawn = {}
    for row in DRIVER.find_elements(By.CSS_SELECTOR, "#step-registers .reg"):
        name = row.get_attribute("data-name")
        bits = "".join(cell.text for cell in row.find_elements(By.CSS_SELECTOR, ".step-bits:not(.names) span"))
        drawn[name] = (row.find_element(By.CSS_SELECTOR, ".hex").text, bits)
    return s, drawn


def gutter(line):
    return CALLS.line_number(line)


def run_assembler():
    DRIVER.find_element(By.ID, "run").click()
    while not js("return page.stepper !== undefined && page.stepper.loaded"):
        if js("return page.screen.waiting && page.screen.pendingWrites === 0"):
            ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
        time.sleep(0.02)


def run_to_the_end():
    """Enter at every wait of the programs until the Run is done."""
    while js("return page.state") != "done":
        if js("return page.screen.waiting && page.screen.pendingWrites === 0"):
            ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
        time.sleep(0.02)


@suite.test
def steps_as_the_native_program_traces_them():
    source = dict(examples())["moltipli.txt"]
    steps, stop = native_trace(source)
    open_page()
    load_source("moltipli.txt", source)
    run_assembler()
    s, _ = shown()
    expect_equal((s["line"], s["instructions"]), (11, 0), "the start")
    expect("pc" in gutter(11).get_attribute("class"), "line 11 marked as PC's")
    for index, (line, a, x, y, sp, p) in enumerate(steps[:20]):
        DRIVER.find_element(By.ID, "step").click()
        wait_until(f"return page.stepper.instructions === {index + 1}", f"step {index + 1}")
        s, drawn = shown()
        expect_equal((drawn["A"], drawn["X"], drawn["Y"], drawn["S"]),
                     (("$" + a, format(int(a, 16), "08b")), ("$" + x, format(int(x, 16), "08b")),
                      ("$" + y, format(int(y, 16), "08b")), ("$" + sp, format(int(sp, 16), "08b"))),
                     f"step {index + 1}: the registers drawn")
        expect_equal(drawn["P"][1], p, f"step {index + 1}: the flags drawn")
        if index + 1 < len(steps):
            expect_equal(s["line"], steps[index + 1][0], f"step {index + 1}: the line of PC")
    # The last step stored into page zero: its byte is coloured there.
    written = DRIVER.find_elements(By.CSS_SELECTOR, "#step-memory .view[data-name='page zero'] .wrote")
    last = js("return page.stepper.last")
    expect(("wrote -" in last) == (len(written) == 0), f"the coloured bytes after {last!r}")

    # A breakpoint by its line number, then Run at full speed to it, and on to the end.
    gutter(21).click()
    wait_until("return page.stepper.breakpoints.includes(21)", "the breakpoint")
    expect("bp" in gutter(21).get_attribute("class"), "line 21 marked as a breakpoint")
    Select(DRIVER.find_element(By.ID, "step-speed")).select_by_value("0")
    DRIVER.find_element(By.ID, "step-run").click()
    wait_until("return page.stepper.atBreakpoint && page.stepper.line === 21", "the breakpoint's stop")
    expect("pc" in gutter(21).get_attribute("class"), "line 21 marked as PC's")
    shot = os.environ.get("WEB_STEP_SCREENSHOT")
    if shot:
        DRIVER.save_screenshot(shot)
    gutter(21).click()
    wait_until("return page.stepper.breakpoints.length === 0", "the breakpoint cleared")
    # F9 sets and clears one on the cursor's line, as a click on its number.
    CALLS.put_cursor(js("return page.editor.view.state.doc.line(22).from"))
    ActionChains(DRIVER).send_keys(Keys.F9).perform()
    wait_until("return page.stepper.breakpoints.includes(22)", "the breakpoint set by F9")
    expect_equal(marked("bp"), [22], "the breakpoint's mark set by F9")
    ActionChains(DRIVER).send_keys(Keys.F9).perform()
    wait_until("return page.stepper.breakpoints.length === 0", "the breakpoint cleared by F9")
    DRIVER.find_element(By.ID, "step-run").click()
    wait_until("return page.stepper.ended", "the end")
    numbers = re.search(r"the final RTS at \$(\w+) after (\d+) instructions and (\d+) cycles", stop)
    expect_equal(js("return page.stepper.end"),
                 f"ended (status 0): the final RTS at ${numbers.group(1)}; {numbers.group(2)} "
                 f"instructions, {numbers.group(3)} cycles", "the end as esegui says it")
    expect(DRIVER.find_element(By.ID, "step").get_attribute("disabled") is not None,
           "Step is off after the end")
    DRIVER.find_element(By.ID, "step-reset").click()
    wait_until("return page.stepper.instructions === 0 && !page.stepper.ended", "the reset")
    expect_equal(js("return page.stepper.line"), 11, "the line after Reset")
    # One step is counted in the singular, in the core's own words, blanks kept.
    DRIVER.find_element(By.ID, "step").click()
    wait_until("return page.stepper.instructions === 1", "one step")
    status = DRIVER.find_element(By.ID, "step-status").text
    expect(", 1 instruction, " in status or ": 1 instruction, " in status, f"one step in words: {status!r}")


# Speed, and what a Run stopped at a breakpoint shows: a stop between the ticks of the timer
# (one instruction a tick at 10 a second, five at 100) as well as within one.
RUN_TO_A_BREAKPOINT = [
    ("10", "1 instruction a tick"),
    ("100", "the breakpoint at a tick's last instruction"),
    ("0", "full speed"),
]


@suite.test
def run_stops_at_a_breakpoint_at_every_speed():
    source = dict(examples())["moltipli.txt"]
    steps, _ = native_trace(source)
    first = next(index for index, step in enumerate(steps) if step[0] == 21)
    open_page()
    load_source("moltipli.txt", source)
    run_assembler()
    for speed, what in RUN_TO_A_BREAKPOINT:
        DRIVER.find_element(By.ID, "step-reset").click()
        wait_until("return page.stepper.instructions === 0 && page.stepper.breakpoints.length === 0",
                   f"{what}: the reset")
        gutter(21).click()
        wait_until("return page.stepper.breakpoints.includes(21)", f"{what}: the breakpoint")
        Select(DRIVER.find_element(By.ID, "step-speed")).select_by_value(speed)
        DRIVER.find_element(By.ID, "step-run").click()
        wait_until("return document.getElementById('step-run').textContent === 'Run'",
                   f"{what}: the pause", timeout=30)
        expect_equal((js("return page.stepper.line"), js("return page.stepper.instructions")),
                     (21, first), f"{what}: where Run stopped")


def marked(kind):
    """The numbers of the lines whose number carries a mark of kind ("pc", "bp")."""
    return js("return Array.from(document.querySelectorAll('#editor .cm-lineNumbers "
              f".cm-gutterElement.{kind}'), (e) => Number(e.textContent))")


@suite.test
def the_stepping_marks_stay_on_their_lines_as_the_source_is_edited():
    source = dict(examples())["moltipli.txt"]
    open_page()
    load_source("moltipli.txt", source)
    run_assembler()
    expect_equal(marked("pc"), [11], "PC's line at the start")
    # A line typed above them all: the program stepped is the one assembled, its lines one down.
    area = DRIVER.find_element(By.ID, "source")
    area.click()
    area.send_keys(Keys.CONTROL, Keys.HOME)
    area.send_keys("NUOVA", Keys.ENTER)
    wait_until("return page.editor.text.startsWith('NUOVA\\n')", "the line typed")
    expect_equal(marked("pc"), [12], "PC's line once a line is typed above it")
    gutter(22).click()
    wait_until("return page.stepper.breakpoints.includes(21)", "the breakpoint on line 21 as assembled")
    expect_equal(marked("bp"), [22], "the breakpoint's mark on the line clicked")
    DRIVER.find_element(By.ID, "step").click()
    wait_until("return page.stepper.instructions === 1", "a step")
    expect_equal(marked("pc"), [js("return page.stepper.line") + 1], "PC's line after a step")
    # A line broken at its first column: the mark goes down with its text.
    for kind in ("pc", "bp"):
        before, broken = marked("pc") + marked("bp"), marked(kind)[0]
        CALLS.put_cursor(js(f"return page.editor.view.state.doc.line({broken}).from"))
        ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
        expect_equal(marked("pc") + marked("bp"), [line + (line >= broken) for line in before],
                     f"the marks once the line of the {kind} mark is broken at its start")
    # A line typed since the Run is not in the program stepped: no breakpoint goes on it, nor
    # on the line it was typed after.
    typed = marked("pc")[0] + 1
    CALLS.put_cursor(js(f"return page.editor.view.state.doc.line({typed - 1}).to"))
    ActionChains(DRIVER).send_keys(Keys.ENTER, "         NOPimp").perform()
    before = js("return page.stepper.breakpoints")
    gutter(typed).click()
    expect_equal(js("return page.stepper.breakpoints"), before, "the breakpoints after a click on a line typed")
    # A new Run ends the session of the last one, also when it is stopped before its end.
    interrupt = lambda: ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()  # noqa: E731
    DRIVER.find_element(By.ID, "terminal").click()
    interrupt()  # vedibit, still showing the bit file
    wait_until("return page.state === 'done'", "vedibit's stop")
    DRIVER.find_element(By.ID, "run").click()
    wait_until("return page.state === 'assembla' && page.screen.waiting", "the new run's first page")
    expect(not DRIVER.find_element(By.ID, "step-pane").is_displayed(), "the old session put away")
    interrupt()
    wait_until("return page.state === 'done'", "the stop")
    expect_equal((marked("pc"), marked("bp")), ([], []), "no marks of the old session")
    expect(not DRIVER.find_element(By.ID, "step-pane").is_displayed(), "no session after the stop")


@suite.test
def another_source_opened_puts_the_stepping_away():
    open_page()
    load_source("moltipli.txt", dict(examples())["moltipli.txt"])
    run_assembler()
    expect(DRIVER.find_element(By.ID, "step-pane").is_displayed(), "the session after the Run")
    load_source("riempi.txt", dict(examples())["riempi.txt"])
    expect(not DRIVER.find_element(By.ID, "step-pane").is_displayed(),
           "the session of the other program put away")
    expect_equal((marked("pc"), marked("bp")), ([], []), "no marks of it")
    # Opened while the Run waits: the program the Run assembles is not the editor's.
    run_to_the_end()
    DRIVER.find_element(By.ID, "run").click()
    wait_until("return page.state === 'assembla' && page.screen.waiting"
               " && page.screen.pendingWrites === 0", "assembla's first wait")
    load_source("moltipli.txt", dict(examples())["moltipli.txt"])
    DRIVER.find_element(By.ID, "terminal").click()
    run_to_the_end()
    expect(not DRIVER.find_element(By.ID, "step-pane").is_displayed(),
           "no session of the program the Run assembled, opened over")
    expect_equal((marked("pc"), marked("bp")), ([], []), "no marks of it after the Run")


@suite.test
def a_share_link_opens_its_source():
    source = dict(examples())["somma16.txt"]
    open_page()
    load_source("somma16.txt", source)
    text = CALLS.editor_text()
    DRIVER.find_element(By.ID, "share").click()
    link = DRIVER.find_element(By.ID, "share-link").get_attribute("value")
    expect(link.startswith(URL) and "#source=" in link, f"the link {link!r}")
    DRIVER.find_element(By.ID, "share-copy").click()
    # A page opened from the link, and the open page sent to it.
    open_page(link)
    expect_equal(CALLS.editor_text(), text,
                 "the source the link opens")
    open_page()
    expect(CALLS.editor_text() != text, "another source")
    DRIVER.execute_script("window.location.hash = arguments[0]", link.split("#", 1)[1])
    wait_until(f"return page.editor.text === {json.dumps(text)}",
               "the source of the link in the open page")


@suite.test
def a_source_opened_from_a_link_keeps_its_edits_on_a_reload():
    open_page()
    DRIVER.find_element(By.ID, "share").click()
    link = DRIVER.find_element(By.ID, "share-link").get_attribute("value")
    open_page(link)
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.CONTROL, Keys.END)
    area.send_keys("         NOPimp")
    edited = CALLS.editor_text()
    wait_until("return !page.checking && page.findings !== undefined", "the edit's check")
    DRIVER.refresh()
    wait_until("return page && page.ready && !page.checking", "the reloaded page")
    expect_equal(CALLS.editor_text(), edited,
                 "the source after a reload")


def source_shown_in_link():
    """The source that the link shown carries, or None when no link is shown."""
    field = DRIVER.find_element(By.ID, "share-link")
    if not field.is_displayed():
        return None
    carried = field.get_attribute("value").split("#source=", 1)[1]
    return base64.urlsafe_b64decode(carried + "=" * (-len(carried) % 4)).decode()


@suite.test
def a_source_too_long_for_a_link_is_said_so():
    """A link as long as a browser opens (2 MB exactly) carries its source; one character
    longer is not made, and the note says why, where it would open an empty page. The page's
    address is padded with a query to bring the link to the edge."""
    text = "         LDAimm  00\n" * 78_000
    encoded = -(-4 * len(text.encode()) // 3)  # its base64 without padding
    edge = 2 * 1024 * 1024 - len(URL + "?" + "#source=") - encoded
    for pad, made in [(edge, True), (edge + 1, False)]:
        what = f"a link of {2 * 1024 * 1024 + pad - edge} characters"
        open_page(URL + "?" + "x" * pad)
        load_source("long.txt", text.replace("\n", "\r\n").encode())
        DRIVER.find_element(By.ID, "share").click()
        field = DRIVER.find_element(By.ID, "share-link")
        note = DRIVER.find_element(By.ID, "note").text
        expect_equal(field.is_displayed(), made, f"{what}: shown")
        if not made:
            expect("longer than a browser opens" in note and "share the file" in note,
                   f"{what}: the note {note!r}")
            continue
        link = field.get_attribute("value")
        expect_equal(len(link), 2 * 1024 * 1024, f"{what}: its length")
        open_page(link)
        expect_equal(CALLS.editor_text(), text, f"{what}: the source it opens")


@suite.test
def the_link_shown_is_always_of_the_source_in_the_editor():
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    DRIVER.find_element(By.ID, "share").click()
    expect_equal(source_shown_in_link(), CALLS.editor_text(), "the link made")
    # A key, another file and an example each change the source: an older link is no longer shown.
    changes = [
        ("a key", lambda: (area.send_keys(Keys.CONTROL, Keys.END), area.send_keys("X"))),
        ("a file opened", lambda: load_source("riempi.txt", dict(examples())["riempi.txt"])),
        ("an example", lambda: Select(DRIVER.find_element(By.ID, "examples"))
         .select_by_value("somma16.txt")),
    ]
    for what, change in changes:
        DRIVER.find_element(By.ID, "share").click()
        change()
        wait_until("return !page.checking", f"{what}: the check")
        shown = source_shown_in_link()
        expect(shown is None or shown == CALLS.editor_text(),
               f"after {what}: the link shown carries {shown!r}")


if __name__ == "__main__":
    try:
        suite.run()
    finally:
        close_browser(DRIVER)
        SERVER.shutdown()
