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
    wait_until("return !page.checking && page.summary.includes('0 errors')", "a clean check")
    DRIVER.refresh()
    wait_until("return page && page.ready && !page.checking", "the reloaded page's findings")
    expect_equal(CALLS.editor_text(), typed, "the source after a reload")
    expect_findings(typed.replace("\n", "\r\n").encode() + b"\r\n", "the kept source")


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
