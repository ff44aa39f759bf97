"""The time from a click on Run to the first screen shown at its first wait, in the page on
headless Chromium, for one source: prints the milliseconds of each of a few runs.

    python3 bench/web_first_screen.py SITE_DIR SOURCE [RUNS]
"""

import functools
import http.server
import os
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def main():
    site, source = sys.argv[1], os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=1500,900",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="assembla-bench-chromium-")]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    page = "const page = window.assemblaPage; "

    def wait(script):
        deadline = time.monotonic() + 60
        while not driver.execute_script(page + script):
            if time.monotonic() > deadline:
                raise SystemExit("timed out: " + script)
            time.sleep(0.01)

    try:
        driver.get(f"http://127.0.0.1:{server.server_address[1]}/")
        wait("return page && page.ready && !page.checking")
        checks = driver.execute_script(page + "return page.checks")
        driver.find_element(By.ID, "open").send_keys(source)
        wait(f"return page.checks > {checks} && !page.checking")
        for _ in range(runs):
            driver.find_element(By.ID, "run").click()
            wait("return page.firstScreenMs !== null && page.state === 'assembla'")
            print(f"{driver.execute_script(page + 'return page.firstScreenMs'):.1f}")
            # Ctrl-C ends the run: the next starts afresh.
            driver.execute_script(page + "page.screen.term.input('\\x03')")
            wait("return page.state === 'done'")
            driver.execute_script(page + "page.firstScreenMs = null")
    finally:
        driver.quit()
        server.shutdown()


main()
