"""The time from a click on Run to the first screen shown at its first wait, in the page on
headless Chromium, for one source: prints the milliseconds of each of a few runs.

    python3 bench/web_first_screen.py SITE_DIR SOURCE [RUNS]
"""

import os
import sys
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import close_browser, serve, start_browser  # noqa: E402


def main():
    site, source = sys.argv[1], os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    server, url = serve(site)
    driver = start_browser()
    page = "const page = window.assemblaPage; "

    def wait(script):
        deadline = time.monotonic() + 60
        while not driver.execute_script(page + script):
            if time.monotonic() > deadline:
                raise SystemExit("timed out: " + script)
            time.sleep(0.01)

    try:
        driver.get(url)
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
        close_browser(driver)
        server.shutdown()


main()
