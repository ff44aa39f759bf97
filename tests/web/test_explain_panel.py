"""The page's explanation panel in a headless Chromium against the native assembla --explain:
for a program with each kind of line, the line under the editor's cursor is explained beside
the screen with what the text form says, section by section; the panel follows the cursor and
the typing.

Environment: ASSEMBLA (native build), WEB_SITE (the built page's folder), SOURCE_ROOT;
EXPLAIN_SCREENSHOT=file.png also saves a picture of the page with the panel of a store."""

import os
import re
import shutil
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from browser import PageCalls, close_browser, serve, start_browser
from sources import TABLE, native, write_drive
from harness import Suite, expect, expect_equal, program

ASSEMBLA = program("ASSEMBLA")
SITE = os.environ["WEB_SITE"]
suite = Suite()
SERVER, URL = serve(SITE)
SCRATCH = tempfile.mkdtemp(prefix="assembla-explain-")
DRIVER = start_browser()


def fixed(label, opcode="", operand="", remark=""):
    return (label.ljust(8) + " " + opcode.ljust(8) + operand.ljust(8) + remark).ljust(33)


# One line of each kind: a constant, immediate, an absolute indexed store, page zero, implied,
# branches back and forth, a jump, a faulty operand, a blank one, an unknown instruction.
LINES = [
    fixed("#PAGINA", "", "   $0600", "page"),
    fixed("#ZERO", "", "     $F0"),
    fixed("", "LDAimm", "AA", "value"),
    fixed("", "LDXimm", "00"),
    fixed("CICLO", "STAabx", "#PAGINA", "store"),
    fixed("", "STApa0", "#ZERO"),
    fixed("", "INXimp"),
    fixed("", "BNErel", "F8", "256x"),
    fixed("", "BEQrel", "02"),
    fixed("", "JMPass", "CICLO"),
    fixed("", "LDAimm", "CICLO"),
    fixed("", "STAass", ""),
    fixed("", "MOVimp"),
    fixed("", "RTSimp"),
]
SOURCE = "".join(line + "\r\n" for line in LINES).encode()


CALLS = PageCalls(DRIVER, SCRATCH)
js, wait_until = CALLS.js, CALLS.wait_until


def native_explain(source, line, table=TABLE):
    with tempfile.TemporaryDirectory() as drive:
        write_drive(drive, {"vessanto.txt": source, "dicotomi.txt": table})
        status, out, err = native(ASSEMBLA, drive, ["--explain", str(line)])
    expect_equal(err, b"", "the native explanation's errors")
    return status, out.decode("utf-8")


SECTION = re.compile(r"^  (\S+)")


def sections(text):
    """The text form by its sections: {name: {"notes": words, "groups": [(name, bits, words)]}},
    the words with their blanks collapsed; and the head and the source line."""
    rows = text.rstrip("\n").split("\n")
    found, current = {}, None
    for row in rows[2:]:
        head = SECTION.match(row)
        if head and row[2] != " ":
            current = found.setdefault(head.group(1), {"notes": [], "groups": []})
            current["notes"].append(row[11:])
        elif row.startswith("    ") and row[4] != " ":
            current["groups"].append([row[4:18].strip(), row[18:28].strip(), row[28:]])
        elif row.startswith(" " * 28) and current["groups"] and row[:11].strip() == "":
            current["groups"][-1][2] += " " + row.strip()
        else:
            current["notes"].append(row.strip())
    for section in found.values():
        section["notes"] = " ".join(" ".join(section["notes"]).split())
        section["groups"] = [(n, b, " ".join(w.split())) for n, b, w in section["groups"]]
    return rows[0], rows[1][2:], found


def panel():
    """What the panel shows, read back from the page, in the same shape as sections()."""
    return js("""
      const panel = document.getElementById('explanation');
      const text = (node) => node ? node.textContent : '';
      const words = (selector) => Array.from(panel.querySelectorAll(selector)).map(
        (node) => node.textContent.split(/\\s+/).filter(Boolean).join(' ')).join(' ');
      const groups = (selector) => {
        const terms = Array.from(panel.querySelectorAll(selector + ' dt'));
        return terms.map((dt) => [dt.textContent, dt.nextElementSibling.textContent]);
      };
      const cells = Array.from(panel.querySelectorAll('.strip .bits')).map((box) => [
        box.dataset.name, Array.from(box.querySelectorAll('.cell')).map(text).join('')]);
      return { head: text(panel.querySelector('h2')), source: text(panel.querySelector('pre.source')),
        digits: text(panel.querySelector('.digits')), memory: text(panel.querySelector('.memory')), cells,
        opcode: words('.opcode-notes li'), operand: words('.operand-notes li'),
        opcodeGroups: groups('.meanings:nth-of-type(1)'), branch: words('ul.branch li'),
        records: text(panel.querySelector('p.records')), line: words('.line-notes li'),
        check: words('.line-findings li') || text(panel.querySelector('p.line-findings')),
        meanings: Array.from(panel.querySelectorAll('.meanings dt')).map((dt) => [dt.textContent,
          dt.nextElementSibling.textContent]) };
    """)


def to_line(number):
    """The editor's cursor on a line, as a person moves it: Ctrl+Home, then Down."""
    area = DRIVER.find_element(By.ID, "source")
    area.click()
    area.send_keys(Keys.CONTROL, Keys.HOME)
    for _ in range(number - 1):
        area.send_keys(Keys.DOWN)
    wait_until(f"return !page.explaining && page.explained && page.explained.lines"
               f" && page.explained.lines.length && page.explained.lines[0].line === {number}",
               f"the explanation of line {number}")


def expect_panel_says(number, source, what, table=TABLE):
    status, text = native_explain(source, number, table)
    expect_equal(js("return page.explained.lines[0].text"), text, f"{what}: the core's text")
    expect_equal(js("return page.explained.errors > 0 ? 1 : 0"), status, f"{what}: the status")
    head, line, found = sections(text)
    shown = panel()
    collapse = lambda words: " ".join(words.split())  # noqa: E731
    expect_equal(collapse(shown["source"]), collapse(line), f"{what}: the source line")
    expect(head.split("  ")[1] in shown["head"], f"{what}: the address in {shown['head']!r}")
    if "digits" in found:
        expect_equal(collapse(shown["digits"]), found["digits"]["notes"], f"{what}: the digits")
    if "memory" in found:
        expect_equal(collapse(shown["memory"]), found["memory"]["notes"], f"{what}: the memory")
    groups = found.get("opcode", {"groups": []})["groups"] + found.get("operand", {"groups": []})["groups"]
    expect_equal([[n, b.strip()] for n, b in shown["cells"]], [[n, b] for n, b, _ in groups],
                 f"{what}: the cells and their labels")
    expect_equal([[collapse(t), collapse(m)] for t, m in shown["meanings"]],
                 [[f"{n} {b}".strip(), w] for n, b, w in groups], f"{what}: the meanings")
    for name, key in (("opcode", "opcode"), ("operand", "operand"), ("branch", "branch"),
                      ("records", "records"), ("line", "line"), ("check", "check")):
        expected = found.get(name, {"notes": ""})["notes"]
        expect_equal(collapse(shown[key]), expected, f"{what}: the {name} section")


@suite.test
def every_kind_of_line_is_explained_as_the_text_form_says():
    CALLS.open_afresh(URL)
    path = os.path.join(SCRATCH, "kinds.txt")
    with open(path, "wb") as f:
        f.write(SOURCE)
    DRIVER.find_element(By.ID, "open").send_keys(path)
    wait_until("return !page.checking && !page.explaining", "the page's first explanation")
    for number in range(1, len(LINES) + 1):
        to_line(number)
        expect_panel_says(number, SOURCE, f"line {number}")
    if os.environ.get("EXPLAIN_SCREENSHOT"):
        # The store's panel under the run's first screen, the window tall enough for both.
        DRIVER.set_window_size(1500, 1700)
        DRIVER.find_element(By.ID, "run").click()
        wait_until("return page.state === 'assembla' && page.screen.waits > 0"
                   " && page.screen.pendingWrites === 0", "the run's first screen")
        to_line(5)
        DRIVER.save_screenshot(os.environ["EXPLAIN_SCREENSHOT"])
        DRIVER.set_window_size(1500, 900)


@suite.test
def the_panel_follows_what_is_typed_on_the_line():
    to_line(8)  # BNErel F8: back to CICLO
    expect("$0504 - ($050A + 2) = -8" in js("return page.explained.lines[0].branch.sum"),
           "the branch before typing")
    area = DRIVER.find_element(By.ID, "source")
    area.send_keys(Keys.HOME)
    for _ in range(18):
        area.send_keys(Keys.RIGHT)
    area.send_keys(Keys.DELETE, "A")  # F8 becomes FA
    wait_until("return !page.explaining && page.explained.lines[0].branch"
               " && page.explained.lines[0].branch.sum.endsWith('= -6')", "the typed displacement")
    edited = SOURCE.replace(b"BNErel  F8", b"BNErel  FA")
    expect_panel_says(8, edited, "after typing")


@suite.test
def a_source_opened_is_explained_from_its_first_line():
    """Where a file or an example is opened, the cursor and the view are at its start, and the
    panel explains its first line, however far down the source before it was seen."""
    CALLS.put_cursor(len(CALLS.editor_text()))
    js("const box = page.editor.view.scrollDOM; box.scrollTop = box.scrollHeight")
    path = os.path.join(SCRATCH, "kinds.txt")
    explained = js("return page.explanations")
    DRIVER.find_element(By.ID, "open").send_keys(path)
    wait_until(f"return page.explanations > {explained} && !page.explaining && !page.checking",
               "the opened file's explanation")
    expect_equal(js("return [page.explained.lines.length && page.explained.lines[0].line,"
                    "page.editor.view.state.selection.main.head,"
                    "page.editor.view.scrollDOM.scrollTop]"), [1, 0, 0],
                 "the line explained, the cursor and the view")
    expect_panel_says(1, SOURCE, "the first line")


@suite.test
def the_panel_follows_another_table():
    """The line is explained again with the table opened, and with the shipped one back."""
    to_line(3)  # LDAimm AA
    table = TABLE.replace(b"LDAimm  10101001", b"LDAimm  11111111")
    path = os.path.join(SCRATCH, "altra.txt")
    with open(path, "wb") as f:
        f.write(table)
    DRIVER.find_element(By.ID, "open-table").send_keys(path)
    wait_until("return !page.explaining && page.explained.lines[0].digits.startsWith('11111111')",
               "the line explained with the other table")
    source = CALLS.editor_text().replace("\n", "\r\n").encode()
    expect_panel_says(3, source, "with the other table", table)
    DRIVER.find_element(By.ID, "shipped-table").click()
    wait_until("return !page.explaining && page.explained.lines[0].digits.startsWith('10101001')",
               "the line explained with the shipped table again")
    expect_panel_says(3, source, "with the shipped table again")


try:
    suite.run()
finally:
    close_browser(DRIVER)
    shutil.rmtree(SCRATCH, ignore_errors=True)
