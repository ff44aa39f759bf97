"""The time from a key to its echo in the page's editor on headless Chromium, in sources of a
few lengths, the page checking beside the typing as it does for a person: prints, for each
length, the median and the slowest of the keys typed at the end of its middle line.

    python3 bench/web_keys.py SITE_DIR [LINES ...]
"""

import os
import sys
import tempfile

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser import PageCalls, close_browser, serve, start_browser  # noqa: E402

LINE = b"         LDAimm  00\r\n"


def main():
    site = sys.argv[1]
    lengths = [int(n) for n in sys.argv[2:]] or [1_000, 100_000, 1_000_000]
    server, url = serve(site)
    driver = start_browser()
    scratch = tempfile.mkdtemp(prefix="assembla-keys-")
    calls = PageCalls(driver, scratch)
    try:
        for lines in lengths:
            calls.open_afresh(url)
            calls.load_source("long.txt", LINE * lines)
            calls.put_cursor((len(LINE) - 1) * (lines // 2) - 1)
            echoes = calls.echo_times(driver.find_element(By.ID, "source"), list("       nota"))
            print(f"{lines} {echoes[len(echoes) // 2]:.1f} {echoes[-1]:.1f}")
    finally:
        close_browser(driver)
        server.shutdown()


main()
