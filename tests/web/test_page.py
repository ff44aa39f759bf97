"""The page in a real headless Chromium against the native programs: the findings of --check
under the editor, the screen at every wait of assembla and then vedibit, the three downloads,
Ctrl-C at a page, Tab in the editor and a reload that keeps the source.

Environment: ASSEMBLA, VEDIBIT (native builds), WEB_SITE (the built page's folder),
SOURCE_ROOT; WEB_SCREENSHOT=file.png also saves a picture of the page at the first wait of a
faulty source, with its findings."""

import os
import shutil
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from sources import (FAULTY, TABLE, examples, generated, native, native_screens, read_drive,
                     write_drive)
from browser import PageCalls, browser_errors, close_browser, serve, start_browser
from harness import Skipped, Suite, expect, expect_equal, program

ASSEMBLA = program("ASSEMBLA")
VEDIBIT = program("VEDIBIT")
SITE = os.environ["WEB_SITE"]
suite = Suite()


SERVER, URL = serve(SITE)
DOWNLOADS = tempfile.mkdtemp(prefix="assembla-downloads-")
SCRATCH = tempfile.mkdtemp(prefix="assembla-page-")
DRIVER = start_browser(DOWNLOADS)


CALLS = PageCalls(DRIVER, SCRATCH)
js, wait_until = CALLS.js, CALLS.wait_until
load_source = CALLS.load_source


def open_page():
    """The page afresh: nothing kept from an earlier test."""
    CALLS.open_afresh(URL)
    _keys_at[0] = None


def native_check(source):
    with tempfile.TemporaryDirectory() as drive:
        write_drive(drive, {"vessanto.txt": source, "dicotomi.txt": TABLE})
        status, out, err = native(ASSEMBLA, drive, ["--check"])
    return (out + err).decode("utf-8").splitlines()


def expect_findings(source, what):
    shown = js("return page.findings.concat([page.summary])")
    expect_equal(shown, native_check(source), f"{what}: findings")
    listed = len(DRIVER.find_elements(By.CSS_SELECTOR, "#findings li"))
    expect_equal(listed, len(shown) - 1, f"{what}: findings listed under the editor")


def native_run(source):
    """The native screens at every wait of assembla and then of vedibit, the run's files and
    the code's bytes."""
    with tempfile.TemporaryDirectory() as drive:
        write_drive(drive, {"vessanto.txt": source, "dicotomi.txt": TABLE})
        screens, status, _ = native_screens(ASSEMBLA, drive)
        expect_equal(status, 0, "native assembla's status")
        files = read_drive(drive)
        viewer, status, _ = native_screens(VEDIBIT, drive)
        expect_equal(status, 0, "native vedibit's status")
        _, code, _ = native(VEDIBIT, drive, ["--bytes"])
    return screens + viewer, files, code


# The count of the page's waits when keys last went to one: the next screen is that of a
# later wait, never the one the keys were typed at, however slowly the page takes them.
_keys_at = [None]


def at_wait():
    after = "" if _keys_at[0] is None else f" && page.screen.waits > {_keys_at[0]}"
    wait_until("return page.screen.waiting && page.screen.pendingWrites === 0" + after, "a wait")
    _keys_at[0] = None
    return js("return page.screen.rows()")


def press(*keys, chain=None):
    _keys_at[0] = js("return page.screen.waits")
    (chain or ActionChains(DRIVER).send_keys(*keys)).perform()


def press_interrupt():
    press(chain=ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL))


def downloaded(link, name):
    path = os.path.join(DOWNLOADS, name)
    if os.path.exists(path):
        os.unlink(path)
    DRIVER.find_element(By.ID, link).click()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            with open(path, "rb") as f:
                return f.read()
        time.sleep(0.02)
    raise AssertionError(f"{name} was not downloaded")


@suite.test
def findings_screens_and_downloads_as_native():
    open_page()
    shot = os.environ.get("WEB_SCREENSHOT")
    for name, source in examples() + generated()[:2] + [("faulty", FAULTY)]:
        load_source(name, source)
        expect_findings(source, name)
        screens, files, code = native_run(source)
        DRIVER.find_element(By.ID, "run").click()
        for index, screen in enumerate(screens):
            expect_equal(at_wait(), screen, f"{name}: the screen at wait {index + 1}")
            if shot and name == "faulty" and index == 0:
                DRIVER.save_screenshot(shot)
                shot = None
            press(Keys.ENTER)
        wait_until("return page.state === 'done'", f"{name}: the end of the run")
        expect_equal(js("return page.status"), 0, f"{name}: status")
        expect(downloaded("dl-listing", "listing.txt") == files["listing.txt"],
               f"{name}: listing.txt differs")
        expect(downloaded("dl-bits", "macchin.dat") == files["macchin.dat"],
               f"{name}: macchin.dat differs")
        expect(downloaded("dl-bytes", "code.bin") == code, f"{name}: code.bin differs")


@suite.test
def findings_show_their_blanks_and_the_page_its_help():
    open_page()
    # Fields quoted with their runs of blanks, and a comment line whose words cross column 18.
    source = b"".join(row + b"\r\n" for row in [
        b"         ldaimm  00",
        b"#PAGINA        $0600",
        b"FINE     ;       end of the code",
        b"         NOPimp"])
    load_source("blanks.txt", source)
    shown = js("return Array.from(document.querySelectorAll('#findings li'), (li) => li.innerText)")
    expect_equal(shown, [row.split(":", 1)[1] for row in native_check(source)[:-1]],
                 "the findings' text as shown, blanks included")
    expect_equal(js("return document.getElementById('source-name').textContent"), "blanks.txt",
                 "the header's name of an opened file")
    # The comment line's columns 18-33 are one remark, not an operand and a comment.
    remark = js("const line = document.querySelectorAll('#editor .cm-line')[2];"
                "return Array.from(line.children, (s) => [s.className, s.textContent])")
    expect_equal(remark, [["f-label", "FINE    "], ["f-mnemonic", ";  "], ["f-mode", "   "],
                          ["f-comment", "end of the code"]], "the comment line's colours")
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.END, " changed")
    expect_equal(js("return document.getElementById('source-name').textContent"),
                 "blanks.txt, changed", "the name of a changed file")
    area.send_keys(Keys.CONTROL, "a")
    area.send_keys(Keys.DELETE, "         RTSimp")
    expect_equal(js("return document.getElementById('source-name').textContent"), "vessanto.txt",
                 "the name once all of the file's text is replaced")
    # The help names the guide, which is served with the page.
    link = DRIVER.find_element(By.ID, "guide-link").get_attribute("href")
    guide = js("return fetch(arguments[0]).then((r) => r.text())", link)
    expect("Putting data into memory" in guide, "the guide served with the page")


@suite.test
def the_page_and_its_guide_load_without_an_error():
    browser_errors(DRIVER)
    open_page()
    expect_equal(browser_errors(DRIVER), [], "the browser's errors on the page")
    DRIVER.get(DRIVER.find_element(By.ID, "guide-link").get_attribute("href"))
    expect_equal(browser_errors(DRIVER), [], "the browser's errors on the guide")


@suite.test
def interrupt_at_a_page():
    source = dict(generated())["gen40"]
    with tempfile.TemporaryDirectory() as drive:
        write_drive(drive, {"vessanto.txt": source, "dicotomi.txt": TABLE})
        screens, status, final = native_screens(
            ASSEMBLA, drive, at_wait=lambda index: b"\r" if index == 0 else b"\x03")
    expect_equal(status, 255, "native status after Ctrl-C")
    open_page()
    load_source("gen40.txt", source)
    DRIVER.find_element(By.ID, "run").click()
    for index, screen in enumerate(screens):
        expect_equal(at_wait(), screen, f"the screen at wait {index + 1}")
        if index == 0:
            press(Keys.ENTER)
        else:
            press_interrupt()
    wait_until("return page.state === 'done' && page.screen.pendingWrites === 0", "the stop")
    expect_equal(js("return page.status"), 255, "status after Ctrl-C")
    expect_equal(js("return page.screen.rows()"), final, "the screen after Ctrl-C")
    expect_equal(js("return page.state"), "done", "no vedibit after a stop")


@suite.test
def run_shows_the_whole_screen_in_a_narrow_window():
    """In a window too narrow for the screen beside the editor, Run brings the screen under it
    into sight, its first row and its prompt."""
    DRIVER.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": 700, "height": 900, "deviceScaleFactor": 1, "mobile": False})
    try:
        open_page()
        DRIVER.find_element(By.ID, "run").click()
        at_wait()
        box = js("const box = document.getElementById('terminal').getBoundingClientRect();"
                 "return [box.top, box.bottom, innerHeight]")
        expect(box[0] >= 0 and box[1] <= box[2],
               f"the screen from {box[0]} to {box[1]} in a window {box[2]} high")
    finally:
        DRIVER.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


@suite.test
def tab_leaves_the_screen_and_shift_tab_comes_back():
    """The programs ignore Tab at a wait: on the screen it moves the keyboard on, as in the
    rest of the page, and Shift-Tab brings it back to the program that waits."""
    open_page()
    name, source = examples()[0]
    load_source(name, source)
    DRIVER.find_element(By.ID, "run").click()
    at_wait()
    on_screen = "return document.activeElement.classList.contains('xterm-helper-textarea')"
    expect(js(on_screen), "the keyboard on the screen as the run starts")
    waits = js("return page.screen.waits")
    ActionChains(DRIVER).send_keys(Keys.TAB).perform()
    expect(not js(on_screen), "the keyboard still on the screen after Tab")
    ActionChains(DRIVER).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    expect(js(on_screen), "the keyboard back on the screen after Shift-Tab")
    expect(js("return page.screen.waiting") and js("return page.screen.waits") == waits,
           "the program still at the same wait")
    press(Keys.ENTER)
    at_wait()
    expect_equal(js("return page.screen.waits"), waits + 1, "the waits after Enter")


@suite.test
def typing_in_a_long_source_echoes_at_once_while_the_findings_follow():
    lines = 100_000
    source = b"".join(b"         LDAimm  00\r\n" for _ in range(lines))
    middle = lines // 2
    end_of_middle = 20 * middle - 1  # each line is 19 columns and its LF
    open_page()
    # What a key takes in a small text area of the browser's own: how busy the machine is.
    small = js("const a = document.createElement('textarea'); a.style.cssText = 'position: fixed;"
               " left: 0; top: 0; width: 300px; height: 100px'; document.body.append(a);"
               " a.focus(); return a;")
    own = CALLS.echo_times(small, list("abcdefgh"))
    js("arguments[0].remove()", small)
    load_source("long.txt", source)
    CALLS.put_cursor(end_of_middle)
    area = DRIVER.find_element(By.ID, "source")
    # The end of a line in the middle: the remark columns; then a shift of the line after.
    typed = "       nota"
    echoes = CALLS.echo_times(area, list(typed) + [Keys.DOWN, Keys.HOME, "X"])
    median, own_median = echoes[len(echoes) // 2], own[len(own) // 2]
    expect(len(echoes) == len(typed) + 1, f"an echo for every key: {echoes}")
    # The findings follow the last key.
    edited = source.split(b"\r\n")
    edited[middle - 1] += typed.encode()
    edited[middle] = b"X" + edited[middle]
    edited = b"\r\n".join(edited)
    wait_until("return !page.checking", "the findings of the last key", timeout=60)
    expect_findings(edited, "the edited long source")
    if own_median > 30:
        # Then the page and its worker share too little of the machine to be timed at all.
        raise Skipped(f"a small text area alone takes {own_median:.0f} ms a key: the machine is "
                      "too loaded to time the page's keys (the findings followed them)")
    # The editor keeps only the lines in sight in the page, and the check runs beside it: every
    # key shows within 50 ms, but one, which a collection of the browser's garbage may hold up.
    expect(echoes[-2] <= 50, f"the keys take {median:.0f} ms to their echo (the median), "
           f"{echoes[-2]:.0f} ms (all but the slowest) (a small text area {own_median:.0f} ms): "
           f"{echoes}")


@suite.test
def line_numbers_of_a_long_source_are_whole():
    open_page()
    load_source("long.txt", b"".join(b"         NOPimp\r\n" for _ in range(100_000)))
    CALLS.put_cursor(len(CALLS.editor_text()))
    number = CALLS.line_number(100_001)
    width = js("return [arguments[0].scrollWidth, arguments[0].clientWidth]", number)
    expect(width[0] <= width[1], f"the number, {width[0]} pixels wide, fits its {width[1]}")
    # The ruler's columns stay over the text's, however wide the numbers.
    lefts = js("const ruler = document.getElementById('ruler').getBoundingClientRect().left;"
               "const line = document.querySelector('#editor .cm-line');"
               "const first = document.createTreeWalker(line, NodeFilter.SHOW_TEXT).nextNode();"
               "const text = document.createRange(); text.setStart(first, 0); text.setEnd(first, 1);"
               "return [ruler, text.getBoundingClientRect().left]")
    expect(abs(lefts[0] - lefts[1]) < 1, f"the ruler at {lefts[0]}, the text at {lefts[1]}")


# The left of the ruler's column 18 and of the text's on line 2, and how far the text is
# scrolled across.
RULER_AND_TEXT = """const view = page.editor.view, line = view.state.doc.line(2);
const ruler = document.getElementById('ruler').firstChild, column = document.createRange();
column.setStart(ruler, 17);
column.setEnd(ruler, 18);
return [column.getBoundingClientRect().left, view.coordsAtPos(line.from + 17).left,
        view.scrollDOM.scrollLeft];"""


@suite.test
def a_long_line_from_a_file_is_kept_until_edited_and_the_ruler_follows_it():
    """A file's line longer than the columns is kept until it is edited; the text scrolled
    across to read it takes the ruler along."""
    open_page()
    long_line = b"         LDAimm  01      " + b"remark " * 30
    load_source("long-line.txt", b"         NOPimp\r\n" + long_line + b"\r\n")
    expect_equal(js("return page.editor.view.state.doc.line(2).length"), len(long_line),
                 "the long line as the file has it")
    ruler, text, _ = js(RULER_AND_TEXT)
    expect(abs(ruler - text) < 1, f"column 18 of the ruler at {ruler}, of the text at {text}")
    js("page.editor.view.scrollDOM.scrollLeft = 5 * page.editor.view.defaultCharacterWidth")
    wait_until(f"const [ruler, text, across] = (() => {{ {RULER_AND_TEXT} }})();"
               "return across > 0 && Math.abs(ruler - text) < 1", "the ruler over the scrolled text")
    # A line broken above it moves it, whole; a key typed on it cuts it.
    length = "return page.editor.view.state.doc.line(arguments[0]).length"
    CALLS.put_cursor(js("return page.editor.view.state.doc.line(2).from"))
    ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
    expect_equal(js(length, 3), len(long_line), "the long line after Enter at its column 1")
    ActionChains(DRIVER).send_keys("X").perform()
    expect_equal(js(length, 3), 33, "the long line once a key is typed on it")
    expect_equal(DRIVER.find_element(By.ID, "note").text, "line 3 cut to 33 columns", "the note")


@suite.test
def a_pasted_source_of_long_lines_leaves_the_editor_in_sight():
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.CONTROL, "a")
    checks = js("return page.checks")
    pasted = "".join(f"         LDAimm  {i % 256:02X}      a remark far too long for it\n"
                     for i in range(3000))
    DRIVER.execute_cdp_cmd("Input.insertText", {"text": pasted})
    wait_until(f"return page.checks > {checks} && !page.checking", "the pasted source's findings")
    note = DRIVER.find_element(By.ID, "note").text
    expect(note.startswith("line 1, 2") and note.endswith("cut to 33 columns"), f"the note {note!r}")
    top = js("return document.getElementById('editor').getBoundingClientRect().top")
    expect(top < js("return window.innerHeight") / 2, f"the editor starts {top} pixels down")
    # A character of two halves at the last column is cut whole, not into a broken half.
    area.send_keys(Keys.CONTROL, "a")
    line = "START    LDAimm  01      abcdefg"
    DRIVER.execute_cdp_cmd("Input.insertText", {"text": line + "\U0001F600"})
    expect_equal(CALLS.editor_text(), line, "the line cut before the character")


@suite.test
def editor_columns_and_reload():
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.CONTROL, "a")
    area.send_keys(Keys.DELETE)
    # Tab goes to the next field's column with blanks; a line stops at 33 columns.
    area.send_keys("START", Keys.TAB, "LDAimm", Keys.TAB, "01", Keys.TAB, "commento", Keys.ENTER,
                   Keys.TAB, "RTSimp", Keys.TAB, Keys.TAB, "fine della riga lunga")
    typed = "START    LDAimm  01      commento\n         RTSimp          fine del"
    expect_equal(CALLS.editor_text(), typed, "the typed source")
    # Each key past the last column is cut at once, and said once.
    expect_equal(DRIVER.find_element(By.ID, "note").text, "line 2 cut to 33 columns",
                 "the note on the keys past column 33")
    area.send_keys(Keys.BACKSPACE, "l")
    expect_equal(DRIVER.find_element(By.ID, "note").text, "", "the note after edits that cut nothing")
    wait_until("return !page.checking && page.summary.includes('0 errors')", "a clean check")
    DRIVER.refresh()
    wait_until("return page && page.ready && !page.checking", "the reloaded page's findings")
    expect_equal(CALLS.editor_text(), typed, "the source after a reload")
    expect_findings(typed.replace("\n", "\r\n").encode() + b"\r\n", "the kept source")


@suite.test
def a_reload_keeps_the_name_of_the_file_in_the_editor():
    name, source = examples()[0]
    open_page()
    load_source("mine.txt", source)
    shown = lambda: DRIVER.find_element(By.ID, "source-name").text  # noqa: E731
    cases = [("unchanged", None, "mine.txt"), ("changed", "X", "mine.txt, changed")]
    for what, typed, expected in cases:
        if typed:
            checks = js("return page.checks")
            CALLS.put_cursor(0)
            ActionChains(DRIVER).send_keys(typed).perform()
            wait_until(f"return page.checks > {checks} && !page.checking", f"{what}: the check")
        expect_equal(shown(), expected, f"{what}: the name before the reload")
        DRIVER.refresh()
        wait_until("return page && page.ready && !page.checking", f"{what}: the reloaded page")
        expect_equal(shown(), expected, f"{what}: the name after the reload")


# Keys typed into an empty editor and the text they make: the fields stay in their columns,
# as in a plain text box with Tab to the next field. A tuple is a key with a modifier held.
RIGHT = Keys.ARROW_RIGHT
TYPED_COLUMNS = [
    ("Enter after a line without a label: Tab to the mnemonic again",
     [" " * 9, "LDAimm", Keys.TAB, "01", Keys.ENTER, Keys.TAB, "STApa0", Keys.TAB, "F0"],
     "         LDAimm  01\n         STApa0  F0"),
    ("Enter inside a line: its rest from column 1",
     ["         LDAimm  01      remark", Keys.HOME] + [RIGHT] * 17 + [Keys.ENTER],
     "         LDAimm  \n01      remark"),
    ("Backspace in the blanks before the mnemonic: one blank",
     ["          LDAimm  01", Keys.HOME] + [RIGHT] * 10 + [Keys.BACKSPACE],
     "         LDAimm  01"),
    ("Shift-Tab back by the operand and the mode to the mnemonic, End, Home to column 1",
     ["START", Keys.TAB, "LDAimm", Keys.TAB, "01"] + [(Keys.SHIFT, Keys.TAB)] * 3 +
     ["X", Keys.END, "Y", Keys.HOME, "Z"],
     "ZSTART    XLDAimm  01Y"),
    ("Ctrl-] and Ctrl-[ shift no line; Ctrl-Enter starts the line after at column 1",
     ["         LDAimm  01", (Keys.CONTROL, "]"), (Keys.CONTROL, "["), (Keys.CONTROL, Keys.ENTER),
      "X"],
     "         LDAimm  01\nX"),
]


@suite.test
def typed_fields_keep_their_columns():
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    area.click()
    for what, strokes, expected in TYPED_COLUMNS:
        area.send_keys(Keys.CONTROL, "a")
        area.send_keys(Keys.DELETE)
        for stroke in strokes:
            if isinstance(stroke, tuple):
                ActionChains(DRIVER).key_down(stroke[0]).send_keys(stroke[1]).key_up(stroke[0]).perform()
            else:
                ActionChains(DRIVER).send_keys(stroke).perform()
        expect_equal(CALLS.editor_text(), expected, what)


@suite.test
def the_screen_stays_put_as_findings_come_and_go():
    """A finding's long message below the editor moves neither the screen beside it nor what
    is below: the page does not jump at each key."""
    open_page()
    place = ("const pane = document.getElementById('run-pane').getBoundingClientRect();"
             "return [pane.left, pane.top]")
    load_source("clean.txt", b"         RTSimp\r\n")
    expect_equal(js("return page.findings"), [], "the clean source's findings")
    clean = js(place)
    load_source("faulty.txt", b"         STAass  NESSUNO\r\n")
    expect(len(js("return page.findings")) > 0, "a finding")
    expect_equal(js(place), clean, "the screen's place with a finding")


@suite.test
def ctrl_f_finds_a_line_out_of_sight():
    """The editor keeps only the lines in sight in the page, where the browser's own find
    cannot see the others: Ctrl-F finds in the whole text."""
    open_page()
    lines = [b"         NOPimp\r\n"] * 5000
    lines[3999] = b"TROVAMI  NOPimp\r\n"
    load_source("long.txt", b"".join(lines))
    CALLS.put_cursor(0)
    ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("f").key_up(Keys.CONTROL).perform()
    wait_until("return document.activeElement.name === 'search'", "the field to find in")
    ActionChains(DRIVER).send_keys("TROVAMI", Keys.ENTER, Keys.ESCAPE).perform()
    wait_until("return document.activeElement.id === 'source'", "the text again")
    expect_equal(js("const at = page.editor.cursor(); return [at.line, at.column]"), [4000, 8],
                 "the cursor after the label found")


@suite.test
def the_editor_answers_scripts_as_a_text_area():
    """A script or tool that knows the page's text as a text area's reads and sets it so."""
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    expect_equal(area.get_attribute("value"), CALLS.editor_text(), "the value read")
    checks = js("return page.checks")
    DRIVER.execute_script("arguments[0].value = arguments[1]", area, "         LDAimm  G1\n")
    wait_until(f"return page.checks > {checks} && !page.checking", "the findings of a value set")
    expect_findings(b"         LDAimm  G1\r\n", "a value set by a script")
    DRIVER.execute_script("arguments[0].focus(); arguments[0].setSelectionRange(18, 19)", area)
    expect_equal(js("return [arguments[0].selectionStart, arguments[0].selectionEnd]", area),
                 [18, 19], "the selection set")
    ActionChains(DRIVER).send_keys("0").perform()
    expect_equal(area.get_attribute("value"), "         LDAimm  G0\n", "the key typed over it")


@suite.test
def lf_files_faulty_lines_and_clicks():
    open_page()
    name, source = examples()[0]
    load_source("lf.txt", source.replace(b"\r\n", b"\n"))
    expect("LF" in DRIVER.find_element(By.ID, "note").text, "a word on the converted line ends")
    expect_findings(source, "a file with LF line ends")
    # A file dropped on the editor's text is opened the same way, not put into the text.
    checks = js("return page.checks")
    DRIVER.execute_script(
        "const file = new File([Uint8Array.from(arguments[0])], 'dropped.txt');"
        "const data = new DataTransfer(); data.items.add(file);"
        "const on = document.getElementById('source'), box = on.getBoundingClientRect();"
        "on.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true,"
        " clientX: box.left + 20, clientY: box.top + 30}));",
        list(FAULTY.replace(b"\r\n", b"\n")))
    wait_until(f"return page.checks > {checks} && !page.checking", "the findings of a dropped file")
    expect("dropped.txt: LF" in DRIVER.find_element(By.ID, "note").text, "the word on a drop")
    expect_findings(FAULTY, "a dropped file")
    expect(js("return page.editor.text.startsWith("
              "'INIZIO   LDAimm  G1      perch\u00e8\\n')"), "the dropped file's first line")
    expect_equal(CALLS.editor_text().count("INIZIO"), FAULTY.count(b"INIZIO"), "the file once")
    load_source("faulty.txt", FAULTY)
    findings = DRIVER.find_elements(By.CSS_SELECTOR, "#findings li")
    for item in findings:
        line, column = int(item.get_attribute("data-line")), int(item.get_attribute("data-column"))
        marked = CALLS.line_number(line)
        expect("mark-" in marked.get_attribute("class"), f"a mark on line {line}")
        item.click()
        at = js("const at = page.editor.cursor(); return [at.line, at.column]")
        expect_equal(at, [line, column], "the cursor after a click on a finding")


# The texts of the lines marked with an error at every change of the editor's marks, in
# window.markedAt.
MARKS_PROBE = """window.markedAt = [];
new MutationObserver(() => window.markedAt.push([...document.querySelectorAll(
  '#editor .cm-line.mark-error')].map((line) => line.textContent))).observe(
  document.getElementById('editor'), {subtree: true, childList: true, attributes: true,
                                      attributeFilter: ['class']});"""


@suite.test
def findings_marks_stay_on_the_lines_they_found():
    """Enter at the start of a faulty line takes its mark down with it; a check answered after
    the text has changed again marks the lines it found where they are now, not the lines
    that have their numbers now; a check of a text replaced since marks none."""
    open_page()
    load_source("one-fault.txt", b"         NOPimp\r\n         XYZimp\r\n         NOPimp\r\n")
    js(MARKS_PROBE)
    checks = js("return page.checks")
    CALLS.put_cursor(js("return page.editor.view.state.doc.line(2).from"))
    ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
    wait_until(f"return page.checks > {checks} && !page.checking", "the check of Enter")
    marked = js("return window.markedAt")
    expect(marked and all(lines == ["         XYZimp"] for lines in marked),
           f"the error's mark only on the faulty line after Enter at its start: {marked}")
    js("window.markedAt.length = 0")
    checks = js("return page.checks")
    # A key, and another while its check runs: a line above the faulty one.
    js("const view = page.editor.view;"
       "view.dispatch({changes: {from: view.state.doc.line(1).to, insert: ' '}, userEvent: 'input.type'});"
       "view.dispatch({changes: {from: 0, insert: '         NOPimp\\n'}, userEvent: 'input.type'});")
    wait_until(f"return page.checks >= {checks} + 2 && !page.checking", "the checks of both keys")
    marked = js("return window.markedAt")
    expect(marked and all(lines == ["         XYZimp"] for lines in marked),
           f"the error's mark only on the faulty line, at every change of the marks: {marked}")
    # A key, then another source opened while its check runs.
    checks = js("return page.checks")
    js("window.markedAt.length = 0; const view = page.editor.view;"
       "view.dispatch({changes: {from: 0, insert: '         XYZimp\\n'}, userEvent: 'input.type'});"
       "page.editor.text = '         NOPimp\\n         NOPimp\\n';")
    wait_until(f"return page.checks > {checks} && !page.checking", "the check of the key")
    marked = js("return window.markedAt")
    expect(all(lines == [] for lines in marked), f"no error marked on the new source: {marked}")


@suite.test
def the_keyboard_alone_leaves_the_editor_and_goes_to_a_finding():
    """Tab in the editor goes to the next field; Esc and then Tab leave it for the findings,
    one stop however many they are, the arrows go along them and Enter to a finding's line;
    Tab once more reaches Run."""
    open_page()
    load_source("faulty.txt", FAULTY)
    items = DRIVER.find_elements(By.CSS_SELECTOR, "#findings li")
    expect(len(items) > 2, "the findings")
    focused = lambda: js("return document.activeElement")  # noqa: E731
    CALLS.put_cursor(0)
    ActionChains(DRIVER).send_keys(Keys.ESCAPE, Keys.TAB).perform()
    expect_equal(focused(), items[0], "the focus after Esc and Tab")
    ActionChains(DRIVER).send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ARROW_UP).perform()
    expect_equal(focused(), items[1], "the focus after two arrows down and one up")
    ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
    at = [int(items[1].get_attribute("data-line")), int(items[1].get_attribute("data-column"))]
    expect_equal(js("const at = page.editor.cursor(); return [at.line, at.column]"), at,
                 "the cursor after Enter on a finding")
    expect_equal(focused(), DRIVER.find_element(By.ID, "source"), "the focus after Enter")
    ActionChains(DRIVER).send_keys(Keys.ESCAPE, Keys.TAB, Keys.TAB).perform()
    expect_equal(focused(), DRIVER.find_element(By.ID, "run"), "the focus after the findings")


@suite.test
def another_table():
    """A table opened from the computer is the one that --check and the run read."""
    name, source = examples()[1]
    table = TABLE.replace(b"LDAimm  10101001", b"LDAimm  11111111")
    expect(table != TABLE, "the changed table")
    path = os.path.join(SCRATCH, "altra.txt")
    with open(path, "wb") as f:
        f.write(table)
    open_page()
    load_source(name, source)
    checks = js("return page.checks")
    DRIVER.find_element(By.ID, "open-table").send_keys(path)
    wait_until(f"return page.checks > {checks} && !page.checking", "the findings with the table")
    with tempfile.TemporaryDirectory() as drive:
        write_drive(drive, {"vessanto.txt": source, "dicotomi.txt": table})
        _, out, err = native(ASSEMBLA, drive, ["--check"])
        native(ASSEMBLA, drive)
        listing = read_drive(drive)["listing.txt"]
    expect_equal(js("return page.findings.concat([page.summary])"),
                 (out + err).decode("utf-8").splitlines(), "findings with the other table")
    DRIVER.find_element(By.ID, "run").click()
    while js("return page.state") != "done":
        at_wait()
        waits = js("return page.screen.waits")
        press(Keys.ENTER)
        wait_until(f"return page.screen.waits > {waits} || page.state === 'done'", "the next step")
    expect(downloaded("dl-listing", "listing.txt") == listing, "listing.txt with the other table")
    DRIVER.find_element(By.ID, "shipped-table").click()
    wait_until("return !page.checking && document.getElementById('table-name').textContent "
               "=== 'dicotomi.txt'", "the shipped table again")


@suite.test
def keys_passing_over_the_examples_menu_leave_the_source():
    """An arrow or a letter on the closed menu of examples picks none: the source typed stays.
    An example is picked in the opened menu."""
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.CONTROL, "a")
    area.send_keys("         LDAimm  01      mine")
    menu = DRIVER.find_element(By.ID, "examples")
    js("arguments[0].focus()", menu)
    ActionChains(DRIVER).send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, "m", Keys.END).perform()
    expect_equal(CALLS.editor_text(), "         LDAimm  01      mine", "the source after the keys")
    name, source = examples()[0]
    checks = js("return page.checks")
    Select(menu).select_by_value(name)
    wait_until(f"return page.checks > {checks} && !page.checking", "the example's findings")
    expect_findings(source, f"{name} picked")


@suite.test
def a_file_or_an_example_opened_over_the_source_is_taken_back_by_ctrl_z():
    open_page()
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.CONTROL, "a")
    area.send_keys("         LDAimm  01      mine")
    checks = js("return page.checks")
    name, source = examples()[1]
    Select(DRIVER.find_element(By.ID, "examples")).select_by_value(name)
    wait_until(f"return page.checks > {checks} && !page.checking", "the example's findings")
    expect_findings(source, f"{name} opened")
    area.click()
    ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    wait_until("return page.editor.text === '         LDAimm  01      mine' && !page.checking"
               " && page.findings.length === 0", "the source typed back, and its findings")
    expect_findings(b"         LDAimm  01      mine\r\n", "the source typed, back")
    expect_equal(js("return document.getElementById('source-name').textContent"), "vessanto.txt",
                 "the name of the source typed")
    # A file opened over another edited one, taken back and brought again: each text with its
    # own name.
    name_shown = "document.getElementById('source-name').textContent"
    load_source("first.txt", examples()[0][1])
    CALLS.put_cursor(0)
    ActionChains(DRIVER).send_keys(Keys.ENTER).perform()
    wait_until(f"return {name_shown} === 'first.txt, changed'", "the first file's name, changed")
    load_source("second.txt", examples()[1][1])
    expect_equal(js("return " + name_shown), "second.txt", "the name of the file opened over it")
    CALLS.put_cursor(0)
    ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    wait_until("return page.editor.text.startsWith('\\n') && !page.checking",
               "the first file back")
    expect_equal(js("return " + name_shown), "first.txt, changed", "the name after Ctrl-Z")
    ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("y").key_up(Keys.CONTROL).perform()
    wait_until("return !page.editor.text.startsWith('\\n') && !page.checking",
               "the second file again")
    expect_equal(js("return " + name_shown), "second.txt", "the name after Ctrl-Y")
    # The first text of all has nothing before it to bring back.
    open_page()
    first = CALLS.editor_text()
    DRIVER.find_element(By.ID, "source").click()
    ActionChains(DRIVER).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    expect_equal(CALLS.editor_text(), first, "the first example after Ctrl-Z")


@suite.test
def offline_once_loaded():
    """With the network gone, an example from the menu is checked and run as natively."""
    open_page()
    DRIVER.set_network_conditions(offline=True, latency=0, download_throughput=0,
                                  upload_throughput=0)
    try:
        name, source = examples()[-1]
        checks = js("return page.checks")
        Select(DRIVER.find_element(By.ID, "examples")).select_by_value(name)
        wait_until(f"return page.checks > {checks} && !page.checking", "the example's findings")
        expect_findings(source, f"{name} offline")
        screens, _, _ = native_run(source)
        DRIVER.find_element(By.ID, "run").click()
        for index, screen in enumerate(screens):
            expect_equal(at_wait(), screen, f"{name} offline: the screen at wait {index + 1}")
            press(Keys.ENTER)
        wait_until("return page.state === 'done'", f"{name} offline: the end of the run")
    finally:
        DRIVER.delete_network_conditions()


@suite.test
def reload_without_the_server():
    """Once loaded the page reloads from its kept files with its server gone, and runs."""
    open_page()
    wait_until("return navigator.serviceWorker.controller !== null", "the service worker")
    SERVER.shutdown()
    SERVER.server_close()
    DRIVER.refresh()
    wait_until("return page && page.ready && !page.checking", "the page without its server")
    DRIVER.find_element(By.ID, "run").click()
    expect(at_wait()[0].startswith("    CODICE MNEMONICO"), "the first screen without the server")


try:
    suite.run()
finally:
    close_browser(DRIVER)
    shutil.rmtree(DOWNLOADS, ignore_errors=True)
    shutil.rmtree(SCRATCH, ignore_errors=True)
