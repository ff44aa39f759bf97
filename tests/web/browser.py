"""The page served on 127.0.0.1 and Debian's headless Chromium through its driver, as the page's
tests and its benchmark start them; the browser's profile goes with it."""

import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def serve(site):
    """A server of the static folder site on a free port of 127.0.0.1, and its address."""
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def start_browser(downloads=None):
    """A headless Chromium with a fresh profile; close_browser ends it and removes the profile."""
    profile = tempfile.mkdtemp(prefix="assembla-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1500,900", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    # Chromium will not start as root without it; a person's browser keeps its sandbox.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # for browser_errors
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.assembla_profile = profile
    if downloads is not None:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    return driver


def close_browser(driver):
    driver.quit()
    shutil.rmtree(driver.assembla_profile, ignore_errors=True)


def browser_errors(driver):
    """The errors in the browser's log since it was last read: the console's and the network's."""
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


# The time from each key (its event's own time) to the first frame drawn after the key changed
# what the element shows (its text, or a text area's value), in window.echoes.
ECHO_PROBE = """
const area = arguments[0];
window.echoes = [];
let typedAt = null;
const echoed = () => {
  if (typedAt === null) return;
  const at = typedAt;
  typedAt = null;
  requestAnimationFrame(() => setTimeout(() => window.echoes.push(performance.now() - at), 0));
};
area.addEventListener('keydown', (event) => { typedAt = event.timeStamp; }, true);
area.addEventListener('input', echoed);
new MutationObserver(echoed).observe(area, { subtree: true, childList: true, characterData: true });
"""
# Keys that move the cursor: they show no echo.
MOVES = (Keys.DOWN, Keys.UP, Keys.HOME, Keys.END, Keys.LEFT, Keys.RIGHT)


class PageCalls:
    """What the page's tests ask of the page in one browser: a script run with `page` bound to
    the state the page keeps for them, a wait for a state (never for a time), a file opened
    through the page's own file input as a person picks it."""

    def __init__(self, driver, scratch):
        self.driver, self.scratch = driver, scratch

    def js(self, script, *arguments):
        return self.driver.execute_script("const page = window.assemblaPage; " + script,
                                          *arguments)

    def wait_until(self, script, what, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.js(script):
                return
            time.sleep(0.01)
        raise AssertionError(f"timed out waiting for {what}")

    def echo_times(self, area, keys):
        """The keys typed into area as a person types, one every tenth of a second whatever
        the page is doing: the times from each to its echo, sorted."""
        self.js(ECHO_PROBE, area)
        for key in keys:
            area.send_keys(key)
            time.sleep(0.1)
        echoed = len([key for key in keys if key not in MOVES])
        self.wait_until(f"return window.echoes.length >= {echoed}", "the echo of every key")
        return sorted(self.js("return window.echoes"))

    def open_afresh(self, site, url=None):
        """The page at url (site, the page's own address, by default) with nothing kept from an
        earlier visit. The storage is emptied with no page of the site open: a page kept its
        source as it went, which an emptying from inside it would race with."""
        self.driver.get("about:blank")
        self.driver.execute_cdp_cmd("Storage.clearDataForOrigin", {
            "origin": site.rstrip("/"), "storageTypes": "local_storage"})
        self.driver.get(url or site)
        self.wait_until("return page && page.ready && !page.checking", "the page")

    def editor_text(self):
        """The editor's text, its lines ended with LF."""
        return self.js("return page.editor.text")

    def put_cursor(self, position, scroll=True):
        """The editor's cursor at a position of its text, in sight, as a click there puts it."""
        self.js("const view = page.editor.view; view.focus(); view.dispatch({selection: "
                "{anchor: arguments[0]}, scrollIntoView: arguments[1]})", position, scroll)

    def line_number(self, line):
        """The element of a line's number in the editor's gutter."""
        return self.driver.find_element(
            By.XPATH, "//*[@id='editor']//*[contains(@class, 'cm-lineNumbers')]"
            f"/*[contains(@class, 'cm-gutterElement') and text()='{line}']")

    def load_source(self, name, data):
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(data)
        checks = self.js("return page.checks")
        self.driver.find_element(By.ID, "open").send_keys(path)
        self.wait_until(f"return page.checks > {checks} && !page.checking",
                        f"the findings of {name}")
