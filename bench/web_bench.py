#!/usr/bin/python3
"""Measures the web page against its targets in headless Chromium and prints
one line per target: its size gzipped, its time to ready when opened from
disk, and the time from an edit of a 10 KB ringtone to the painted frame
that shows its warnings and marks, for a text with thousands of marks and
for one with none. Run by hand or from bench/run.sh; no test asserts a time.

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

# One edit, timed from the edit to the end of the frame that shows it: the
# edit is made at the start of a frame (in an animation frame callback), so
# the browser's style, layout and paint of that frame follow it in the same
# task; a message posted from the callback is handled right after them.
EDIT_JS = """
const done = arguments[arguments.length - 1];
const edited = arguments[0];
requestAnimationFrame(() => {
  const text = document.getElementById('text');
  const start = performance.now();
  text.value = edited;
  text.dispatchEvent(new InputEvent('input', {bubbles: true}));
  const script = performance.now() - start;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => done([performance.now() - start, convPage.allMarks().length,
                                        document.querySelectorAll('#warnings li').length, script]);
  channel.port2.postMessage(0);
});
"""


def report(name, value, target, unit, detail=""):
    verdict = "met" if value <= target else "MISSED"
    print(f"{name}: {value:.1f} {unit} (target <= {target} {unit}) {verdict}{detail}", flush=True)


def ringtone_of_10_kb(pattern):
    """A ringtone of 10 KB of `pattern`, in lines of about 2,000 bytes."""
    head = "Bench:d=8,o=5,b=140:"
    body = (pattern * (10240 // len(pattern) + 1))[: 10240 - len(head) - 2]
    lines = [body[i:i + 2000] for i in range(0, len(body), 2000)]
    return head + "\n".join(lines)[: 10240 - len(head)]


# Elements that draw warnings, most of them (underscores, dotted pauses,
# capitals, h), and a text of the same notes written as they should be.
MARKED = "d_6,e,4p.,A,g,h,"
CLEAN = "d#6,e,4p,a,g,b,"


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

            for what, pattern in (("with thousands of marks", MARKED), ("with no warning", CLEAN)):
                text = ringtone_of_10_kb(pattern)
                times = []
                scripts = []
                for n in range(EDITS):
                    edited = text + ("c" if n % 2 else "")
                    took, marks, warnings, script = driver.execute_async_script(EDIT_JS, edited)
                    times.append(took)
                    scripts.append(script)
                size = len(text.encode())
                report(f"web page, edit of a {size:,}-byte ringtone {what} to its painted frame "
                       "(median)", statistics.median(times), 16, "ms",
                       f"; fastest {min(times):.1f} ms, slowest {max(times):.1f} ms, the page's script {statistics.median(scripts):.1f} ms "
                       f"of it, {warnings} warnings, {marks} marks, {EDITS} edits")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
