#!/usr/bin/python3
"""Measures the web page against its targets in headless Chromium and prints
one line per target: its size gzipped, its time to ready when opened from
disk, and the time from an edit of a 10 KB ringtone to its updated warnings
and marks. Run by hand or from bench/run.sh; no test asserts a time.

Usage: web_bench.py PAGE
"""

import gzip
import statistics
import sys
import tempfile
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

LOADS = 15
EDITS = 40

# One edit: change the text area's text and let the page update, then lay the
# page out, which the next frame would have to do before showing it. The
# marks are highlights, which that frame paints without further layout.
EDIT_JS = """
const text = document.getElementById('text');
const start = performance.now();
text.value = arguments[0];
text.dispatchEvent(new InputEvent('input', {bubbles: true}));
document.getElementById('marks').getBoundingClientRect();
document.body.offsetHeight;
const took = performance.now() - start;
return [took, convPage.marks().marks.length, document.querySelectorAll('#warnings li').length];
"""


def report(name, value, target, unit, detail=""):
    verdict = "met" if value <= target else "MISSED"
    print(f"{name}: {value:.1f} {unit} (target <= {target} {unit}) {verdict}{detail}", flush=True)


def ringtone_of_10_kb():
    """A ringtone of 10 KB written the ways that draw warnings, with a few
    lines: underscores, dotted pauses, dots after octaves, capitals, h, b#."""
    head = "Bench:d=8,o=5,b=140:"
    pattern = "e6,d_6,e6,p.,4c6.,A,h,b#,16g#6,32f,2d.,"
    body = (pattern * (10240 // len(pattern) + 1))[: 10240 - len(head) - 2]
    lines = [body[i:i + 2000] for i in range(0, len(body), 2000)]
    return head + "\n".join(lines)[: 10240 - len(head)]


def main():
    page = Path(sys.argv[1]).resolve()
    data = page.read_bytes()
    packed = len(gzip.compress(data, 9))
    report("web page size, gzipped", packed / 1000, 150, "KB",
           f"; {len(data) / 1000:.0f} KB as it is")

    options = webdriver.ChromeOptions()
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update"):
        options.add_argument(flag)
    with tempfile.TemporaryDirectory() as profile:
        options.add_argument(f"--user-data-dir={profile}")
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        try:
            ready = []
            for _ in range(LOADS):
                driver.get("about:blank")
                driver.get(page.as_uri())
                end = time.monotonic() + 10
                while not driver.execute_script("return window.convPage && convPage.readyMs"):
                    if time.monotonic() > end:
                        raise SystemExit("the page did not get ready")
                    time.sleep(0.02)
                ready.append(driver.execute_script("return convPage.readyMs"))
            report("web page, time to ready from disk (median)", statistics.median(ready), 500,
                   "ms", f"; fastest {min(ready):.0f} ms, slowest {max(ready):.0f} ms, "
                   f"{LOADS} loads")

            text = ringtone_of_10_kb()
            times = []
            for n in range(EDITS):
                edited = text + ("c" if n % 2 else "")
                took, marks, warnings = driver.execute_script(EDIT_JS, edited)
                times.append(took)
            size = len(text.encode())
            report(f"web page, edit of a {size:,}-byte ringtone to updated warnings and marks "
                   "(median)", statistics.median(times), 16, "ms",
                   f"; slowest {max(times):.1f} ms, {warnings} warnings, {marks} marks, "
                   f"{EDITS} edits")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
