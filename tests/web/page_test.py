#!/usr/bin/python3
"""Browser tests of the web page: opens build/web/conv.html in headless
Chromium, once from disk and once from a local server, with the network
offline, and checks what it shows, writes and plays against the built conv.

Usage: page_test.py CONV PAGE [SCREENSHOT_FOLDER]
Prints one line per test and then "N passed, N failed"; exits 1 on any
failure.
"""

import base64
import io
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import wave
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ROOT = Path(__file__).resolve().parents[2]
MAX_BYTES = 1 << 20
CHROME_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
    "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--autoplay-policy=no-user-gesture-required",
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  page: {actual!r}\n  want: {expected!r}")


def wait_for(predicate, what, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def b64url(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def from_b64url(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


# ----- What conv says -----

class ConvRun:
    """conv run on a copy of a file in a folder of its own."""

    def __init__(self, conv, folder, name, data):
        self.name = name
        path = Path(folder) / name
        path.write_bytes(data)
        written = path.with_name(path.stem + ".MID")
        written.unlink(missing_ok=True)  # what an earlier run of the name wrote
        run = subprocess.run([conv, name], cwd=folder, capture_output=True)
        self.status = run.returncode
        out = run.stdout.decode("utf-8", "replace")
        start = out.find("\nConvert ")
        check(start >= 0, f"conv printed no Convert line for {name}: {out!r}")
        self.printed = out[out.index("\n", start + 1) + 1:]
        self.warnings = []
        self.more = 0
        self.error = None
        quoted = re.escape(name)
        # conv gives each place of a warning a line of its own, further
        # places as "note:" lines; the page lists a warning once, with the
        # number of its places.
        places = []
        for line in run.stderr.decode("utf-8", "replace").splitlines():
            if m := re.fullmatch(rf"(?:conv: )?{quoted}:(\d+):(\d+): warning: (.*) \[[a-z0-9-]+\]", line):
                self.warnings.append(f"{m[1]}:{m[2]}: {m[3]}")
                places.append(1)
            elif re.fullmatch(rf"{quoted}:\d+:\d+: note: the same here", line):
                places[-1] += 1
            elif m := re.fullmatch(rf"{quoted}: note: (\d+) more places? of this warning left out", line):
                places[-1] += int(m[1])
            elif m := re.fullmatch(rf"(?:conv: )?{quoted}: warning: (\d+) more warnings? left out", line):
                self.more = int(m[1])
            elif m := re.fullmatch(rf"conv: {quoted}: (.*)", line):
                self.error = m[1]
            else:
                raise Failure(f"unexpected line from conv on {name}: {line!r}")
        self.warnings = [w + (f" (first of {n})" if n > 1 else "")
                         for w, n in zip(self.warnings, places)]
        self.midi = written.read_bytes() if written.exists() else None


def midi_length_seconds(data):
    """The length of a format 0 file as conv writes it: every delta time up
    to the end of the track, at the file's one tempo."""
    division = int.from_bytes(data[12:14], "big")
    pos, end = 22, len(data)
    ticks, tempo = 0, 500000
    while pos < end:
        delta = 0
        while True:
            byte = data[pos]
            pos += 1
            delta = (delta << 7) | (byte & 0x7F)
            if byte < 0x80:
                break
        ticks += delta
        status = data[pos]
        if status == 0xFF:
            kind, size = data[pos + 1], data[pos + 2]
            if kind == 0x51:
                tempo = int.from_bytes(data[pos + 3:pos + 6], "big")
            pos += 3 + size
            if kind == 0x2F:
                break
        else:
            pos += 3
    return ticks * tempo / division / 1e6


def note_on_count(data):
    count, pos = 0, 22
    while pos < len(data):
        while data[pos] >= 0x80:
            pos += 1
        pos += 1
        if data[pos] == 0xFF:
            if data[pos + 1] == 0x2F:
                break
            pos += 3 + data[pos + 2]
        else:
            count += (data[pos] & 0xF0) == 0x90
            pos += 3
    return count


# ----- Where the page should show bytes of the text -----

def shown(data):
    """The text a text area holds for the bytes: UTF-8, line feeds only."""
    text = data.decode("utf-8", "replace")
    return text.replace("\r\n", "\n").replace("\r", "\n")


def units(text):
    return len(text.encode("utf-16-le")) // 2


def shown_range(data, offset, length):
    """Where a span of bytes stands in the text area, in UTF-16 units: the
    whole characters it touches (a CR LF pair is one)."""
    size = len(data)
    if length == 0:
        at = units(shown(data[:min(offset, size)]))
        return at, at
    first, last = min(offset, size), min(offset + length, size)
    while 0 < first < size and ((data[first] & 0xC0) == 0x80 or
                                (data[first] == 10 and data[first - 1] == 13)):
        first -= 1
    while 0 < last < size and (data[last] & 0xC0) == 0x80:
        last += 1
    start, end = units(shown(data[:first])), units(shown(data[:last]))
    if end > start:
        return start, end
    total = units(shown(data))
    return max(0, total - 1), total


def position(data, offset):
    """conv's LINE:COLUMN of a byte: a CR, an LF or the pair ends a line;
    columns count bytes."""
    line, start, i = 1, 0, 0
    while i < offset:
        if data[i] == 13:
            if i + 1 < len(data) and data[i + 1] == 10:
                if i + 1 == offset:
                    break
                i += 1
        elif data[i] != 10:
            i += 1
            continue
        i += 1
        line += 1
        start = i
    return f"{line}:{offset - start + 1}"


def merged(ranges):
    out = []
    for start, end in sorted(ranges):
        if out and start <= out[-1][1]:
            out[-1][1] = max(out[-1][1], end)
        else:
            out.append([start, end])
    return out


# ----- The browser -----

class Page:
    def __init__(self, url, downloads, screenshots):
        self.url = url
        self.downloads = downloads
        self.screenshots = screenshots
        options = webdriver.ChromeOptions()
        for flag in CHROME_FLAGS:
            options.add_argument(flag)
        self.profile = tempfile.mkdtemp(prefix="conv-chromium-")
        options.add_argument(f"--user-data-dir={self.profile}")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_window_size(1000, 900)
        self.cdp("Network.enable", {})
        self.cdp("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        self.console = []
        self.requests = []
        self.open(url)

    def cdp(self, command, args):
        return self.driver.execute_cdp_cmd(command, args)

    def offline(self, yes):
        self.cdp("Network.emulateNetworkConditions", {
            "offline": yes, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

    def open(self, url):
        """Loads the page afresh; the network is offline but while loading
        (a page from the local server needs it for that)."""
        self.offline(False)
        self.driver.get("about:blank")
        self.driver.get(url)
        wait_for(lambda: self.js("return document.documentElement.dataset.ready"), "the page")
        self.offline(True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args):
        return self.driver.execute_async_script(script, *args)

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def collect_logs(self):
        self.console += [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])

    def open_file(self, path):
        self.element("open").send_keys(str(path))

    def take_file(self, path):
        data = Path(path).read_bytes()
        self.open_file(path)
        wait_for(lambda: self.js("return convPage.bytes()") == b64url(data), f"{path} in the page")

    def type_text(self, text):
        self.js("const t = document.getElementById('text'); t.value = arguments[0];"
                "t.dispatchEvent(new InputEvent('input', {bubbles: true}));", text)

    def download(self, button, name):
        for entry in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, entry))
        self.element(button).click()
        path = os.path.join(self.downloads, name)
        wait_for(lambda: os.path.exists(path) and not any(
            f.endswith(".crdownload") for f in os.listdir(self.downloads)), f"download {name}", 60)
        return Path(path).read_bytes()

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


# ----- The tests -----

def ringtone_files():
    files = []
    for pattern in ("examples/*.txt", "examples/warnings/*.txt", "tests/fixtures/*.txt"):
        files += sorted(ROOT.glob(pattern))
    return files


def check_conversion(page, data, run, stem):
    """What the page shows and writes for the ringtone it holds, against
    conv's run on the same bytes."""
    equal(page.element("text").get_property("value"), shown(data), "text area")
    equal(page.js("return document.getElementById('messages').textContent"), run.printed,
          "messages")
    error = page.js("const e = document.getElementById('error'); return e.hidden ? null : e.textContent")
    equal(error, run.error, "failure")
    warnings = page.js("return convPage.warnings()")
    lines = [w["line"] for w in warnings]
    if run.status == 0 or run.warnings:
        equal(lines[:20], run.warnings, "warnings")
        def places(line):
            m = re.search(r" \(first of (\d+)\)$", line)
            return int(m[1]) if m else 1
        equal(sum(map(places, lines)), sum(map(places, run.warnings)) + run.more,
              "number of places")
    listed = page.js("return [...document.querySelectorAll('#warnings button')].map(b => b.textContent)")
    equal(listed, lines, "listed warnings")

    # The marks stand where the records say, and the first place is where
    # conv's line and column say.
    shown_marks = page.js("return convPage.marks()")
    check(shown_marks["onText"], "marks not on the layer's text")
    equal(shown_marks["text"], shown(data) + " ", "text of the marks' layer")
    marks = shown_marks["marks"]
    for n, warning in enumerate(warnings):
        places = warning["places"]
        check(places, f"warning {n} has no place")
        equal(position(data, places[0]), warning["line"].split(": ")[0],
              f"line and column of warning {n}'s first place")
        want = merged(shown_range(data, places[p], places[p + 1]) for p in range(0, len(places), 2))
        got = merged((s, e) for s, e, ws in marks if str(n) in ws.split())
        equal(got, [list(r) for r in want if r[1] > r[0]], f"marks of warning {n}")
    check(all(ws for _, _, ws in marks), "a mark without a warning")

    if run.midi is None:
        check(page.element("download-mid").get_property("disabled"), "download offered on failure")
    else:
        equal(page.download("download-mid", f"{stem}.MID"), run.midi, "downloaded .MID")
        notes = page.js("return convPage.notes()")
        equal(len(notes) // 2, note_on_count(run.midi), "number of note places")


def test_ringtone(path):
    def test(page, conv, folder):
        data = path.read_bytes()
        run = ConvRun(conv, folder, path.name, data)
        page.take_file(path)
        check_conversion(page, data, run, path.stem)
    return test


def test_typed_text(page, conv, folder):
    # Characters of one to four bytes before and inside the notes, so that the
    # places' byte offsets differ from the text area's indices.
    text = "Für Élise 🎵 ♪:d=8,o=5,b=140:e6,d_6,e6,ü,b,d6,c6,4a,p.,c,e,a,🎵,4b,p,e,g_6"
    data = text.encode()
    run = ConvRun(conv, folder, "typed.txt", data)
    page.type_text(text)
    check_conversion(page, data, run, page.js("return convPage.fileStem()"))
    # Real keystrokes reach the page too.
    page.element("text").send_keys(",c_")
    typed = (text + ",c_").encode()
    wait_for(lambda: page.js("return convPage.bytes()") == b64url(typed), "typed keys")
    run = ConvRun(conv, folder, "typed2.txt", typed)
    equal([w["line"] for w in page.js("return convPage.warnings()")][:20], run.warnings,
          "warnings after typing")


def test_failures(page, conv, folder):
    """Texts nothing can be written for: the page says why, as conv does,
    and offers nothing to play or download."""
    for n, text in enumerate(("no colons at all", "Only one:d=4,o=5,b=120",
                              "Deep:d=4,o=-1,b=120:c", "High:d=1,o=12,b=120:b",
                              "Rests:d=1,o=5,b=60:" + "p," * 140000 + "c")):
        data = text.encode()
        run = ConvRun(conv, folder, f"failure{n}.txt", data)
        check(run.status == 1 and run.error, f"conv converted {text[:30]!r}")
        page.type_text(text)
        check_conversion(page, data, run, page.js("return convPage.fileStem()"))
        for button in ("play", "download-mid", "download-wav"):
            check(page.element(button).get_property("disabled"), f"{button} offered for {text[:30]!r}")


def test_choosing_a_warning_selects_its_place(page, conv, folder):
    path = ROOT / "examples/warnings/underscore.txt"
    data = path.read_bytes()
    page.take_file(path)
    warnings = page.js("return convPage.warnings()")
    check(len(warnings) >= 1, "no warnings to choose")
    for n, warning in enumerate(warnings):
        page.driver.find_elements(By.CSS_SELECTOR, "#warnings button")[n].click()
        selection = page.js("const t = document.getElementById('text');"
                            "return [t.selectionStart, t.selectionEnd, document.activeElement === t]")
        start, end = shown_range(data, warning["places"][0], warning["places"][1])
        equal(selection, [start, end, True], f"selection for warning {n}")
        chosen = page.js("return convPage.chosenMarks()")
        want = merged(shown_range(data, warning["places"][p], warning["places"][p + 1])
                      for p in range(0, len(warning["places"]), 2))
        equal(merged((s, e) for s, e, _ in chosen), want, f"marks shown chosen for warning {n}")


def test_marks_as_elements(page, conv, folder):
    """Where the browser has no highlights, the page marks with elements."""
    check(page.js("return convPage.highlights()"), "Chromium paints no highlights")
    page.js("convPage.useMarkElements()")
    for name in ("examples/warnings/underscore.txt", "examples/warnings/other.txt"):
        path = ROOT / name
        data = path.read_bytes()
        page.take_file(path)
        check_conversion(page, data, ConvRun(conv, folder, path.name, data), path.stem)
    test_choosing_a_warning_selects_its_place(page, conv, folder)
    test_play_and_stop(page, conv, folder)
    page.open(page.url)


def note_texts(data):
    """The notes of a ringtone in the usual form, as written, pauses left out."""
    notes = data.decode().split(":", 2)[2]
    elements = [e.strip(" \r\n") for e in notes.split(",")]
    return [e for e in elements if e and not re.fullmatch(r"\d*p\.?", e)]


def test_play_and_stop(page, conv, folder):
    path = ROOT / "examples/ode.txt"
    data = path.read_bytes()
    page.take_file(path)
    notes = page.js("return convPage.notes()")
    texts = [shown(data)[slice(*shown_range(data, notes[i], notes[i + 1]))]
             for i in range(0, len(notes), 2)]
    equal(texts, note_texts(data), "the notes' places")
    page.element("play").click()
    state = wait_for(lambda: (lambda s: s if s["transport"] == "started" and s["note"] >= 1 else None)(
        page.js("return convPage.playing()")), "the second note to play")
    equal(state["context"], "running", "audio context")
    marked = page.js("return convPage.playingMarks()")
    check(len(marked) == 1, f"{len(marked)} notes marked as playing")
    now = page.js("return convPage.playing().note")
    start, end = shown_range(data, notes[2 * now], notes[2 * now + 1])
    check(marked[0][:2] in ([start, end], list(shown_range(data, notes[2 * now - 2], notes[2 * now - 1]))),
          f"playing mark {marked[0][:2]} is not note {now} at {[start, end]}")
    check(not page.element("stop").get_property("hidden"), "no Stop while playing")
    page.element("stop").click()
    state = page.js("return convPage.playing()")
    equal((state["transport"], state["note"]), ("stopped", -1), "after Stop")
    equal(page.js("return convPage.playingMarks()"), [], "playing mark after Stop")

    # Nothing scheduled before Stop shows a note after it, even where notes
    # follow each other faster than the page hands them to the synth.
    page.type_text("Fast:d=32,o=5,b=240:" + "c,d,e,f," * 50)
    page.element("play").click()
    wait_for(lambda: page.js("return convPage.playing().note") >= 3, "the fast tune")
    page.element("stop").click()
    time.sleep(0.6)
    equal(page.js("return [convPage.playing().note, convPage.playingMarks()]"), [-1, []],
          "playing note a while after Stop")
    check(not page.element("play").get_property("hidden"), "no Play after Stop")

    # A tune ends by itself.
    page.type_text("Blip:d=16,o=6,b=200:c,e")
    page.element("play").click()
    wait_for(lambda: page.js("return convPage.playing().transport") == "started", "playing")
    wait_for(lambda: page.js("return convPage.playing().transport") == "stopped"
             and not page.element("play").get_property("hidden"), "the end of the tune", 5)


def render(page, sound):
    return from_b64url(page.js_async(
        "const done = arguments[arguments.length - 1];"
        "convPage.renderWav(arguments[0]).then(done, e => done('error: ' + e));", sound))


def read_wav(data):
    with wave.open(io.BytesIO(data)) as w:
        check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, 44100),
              f"WAV format {w.getparams()}")
        frames = w.readframes(w.getnframes())
    return [int.from_bytes(frames[i:i + 2], "little", signed=True) / 32768
            for i in range(0, len(frames), 2)]


def pitch(samples, rate=44100):
    """Frequency by counting upward zero crossings of the middle half."""
    part = samples[len(samples) // 4: 3 * len(samples) // 4]
    ups = [i for i in range(1, len(part)) if part[i - 1] < 0 <= part[i]]
    check(len(ups) > 10, "no tone in the render")
    return (len(ups) - 1) * rate / (ups[-1] - ups[0])


def test_render_has_the_notes_pitch(page, conv, folder):
    for sound in ("square", "soft"):
        for text, note, hz in (("C:d=4,o=5,b=120:c", 60, 261.63), ("A:d=4,o=5,b=120:a", 69, 440.0),
                               ("Low:d=2,o=3,b=120:a", 45, 110.0)):
            page.type_text(text)
            samples = read_wav(render(page, sound))
            run = ConvRun(conv, folder, "pitch.txt", text.encode())
            equal(len(samples), round(midi_length_seconds(run.midi) * 44100), f"frames of {text}")
            measured = pitch(samples)
            check(abs(measured - hz) < hz * 0.005,
                  f"{sound} {text}: {measured:.1f} Hz, note {note} is {hz} Hz")
            loudness = (sum(s * s for s in samples) / len(samples)) ** 0.5
            check(loudness > 0.05, f"{sound} {text} is nearly silent ({loudness:.3f})")


def test_wav_download(page, conv, folder):
    path = ROOT / "examples/minuet.txt"
    data = path.read_bytes()
    page.take_file(path)
    page.js("document.querySelector('input[value=soft]').click()")
    samples = read_wav(page.download("download-wav", "minuet.wav"))
    page.js("document.querySelector('input[value=square]').click()")
    run = ConvRun(conv, folder, path.name, data)
    equal(len(samples), round(midi_length_seconds(run.midi) * 44100), "frames of minuet.wav")
    check(max(abs(s) for s in samples) > 0.1, "minuet.wav is silent")


def midi_inputs(conv, folder):
    ode = ConvRun(conv, folder, "ode.txt", (ROOT / "examples/ode.txt").read_bytes()).midi
    sharps = ConvRun(conv, folder, "sharps.txt", (ROOT / "examples/sharps.txt").read_bytes()).midi
    return {
        "ode.mid": ode,
        "SHARPS.MID": sharps,
        "cut.mid": ode[:40],
        "other.mid": ode[:22] + bytes([0, 0xC0, 5, 0, 0xB0, 7, 100, 0, 0xFF, 0x01, 2, 65, 66]),
        "text.mid": b"Not a MIDI file at all",
    }


def expected_listing(conv, folder, name, data):
    """What `conv NAME` prints after its Convert line."""
    (Path(folder) / name).write_bytes(data)
    out = subprocess.run([conv, name], cwd=folder, capture_output=True).stdout.decode("utf-8", "replace")
    start = out.index("\nConvert ")
    return out[out.index("\n", start + 1) + 1:]


def test_midi_listing_opened(page, conv, folder):
    for name, data in midi_inputs(conv, folder).items():
        want = expected_listing(conv, folder, name, data)
        page.open_file(Path(folder) / name)
        wait_for(lambda: page.js("return document.getElementById('listing-name').textContent") == name,
                 f"listing of {name}")
        check(not page.element("listing-section").get_property("hidden"), "listing hidden")
        equal(page.js("return document.getElementById('listing').textContent"), want,
              f"listing of {name}")


def drop(page, name, data):
    page.js("""
        const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], arguments[0]));
        document.getElementById('editor').dispatchEvent(
            new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        """, name, base64.b64encode(data).decode())


def test_files_dropped(page, conv, folder):
    inputs = midi_inputs(conv, folder)
    before = page.js("return convPage.bytes()")
    for name in ("ode.mid", "cut.mid"):
        want = expected_listing(conv, folder, name, inputs[name])
        drop(page, name, inputs[name])
        wait_for(lambda: page.js("return document.getElementById('listing-name').textContent") == name,
                 f"listing of dropped {name}")
        equal(page.js("return document.getElementById('listing').textContent"), want,
              f"listing of dropped {name}")
    equal(page.js("return convPage.bytes()"), before, "ringtone after listing")
    # A dropped ringtone is converted as one opened.
    data = (ROOT / "examples/sharps.txt").read_bytes()
    drop(page, "Sharps.TXT", data)
    wait_for(lambda: page.js("return convPage.bytes()") == b64url(data), "the dropped ringtone")
    check_conversion(page, data, ConvRun(conv, folder, "Sharps.TXT", data), "Sharps")


def test_link_restores_the_tune(page, conv, folder):
    # Carriage returns and characters of several bytes must come back as they were.
    path = ROOT / "examples/warnings/other.txt"
    data = path.read_bytes()
    page.take_file(path)
    before = (page.js("return document.getElementById('messages').textContent"),
              page.js("return convPage.warnings()"))
    page.element("make-link").click()
    link = page.element("link").get_property("value")
    check(link.startswith(page.url.split("#")[0] + "#t="), f"link {link[:80]}")
    equal(page.driver.current_url, link, "address after making the link")
    page.open(link)
    equal(page.js("return convPage.bytes()"), b64url(data), "tune from the link")
    equal(page.element("text").get_property("value"), shown(data), "text from the link")
    equal((page.js("return document.getElementById('messages').textContent"),
           page.js("return convPage.warnings()")), before, "conversion from the link")
    page.element("play").click()
    wait_for(lambda: page.js("return convPage.playing().transport") == "started", "playing from the link")
    page.element("stop").click()
    page.open(page.url)


def test_too_large_is_refused(page, conv, folder):
    page.take_file(ROOT / "examples/ode.txt")
    head = b"Big:d=32,o=5,b=200:"
    exact = head + b"c," * ((MAX_BYTES - len(head)) // 2)
    exact += b"c" * (MAX_BYTES - len(exact))
    big = Path(folder) / "big.txt"
    big.write_bytes(exact + b"c")
    state = lambda: (page.js("return convPage.bytes()"), page.element("text").get_property("value"),
                     page.js("return document.getElementById('messages').textContent"))
    before = state()
    page.open_file(big)
    notice = wait_for(lambda: page.element("notice").text, "the refusal of big.txt")
    check("1,048,577 bytes" in notice and "1,048,576" in notice, f"notice: {notice}")
    equal(state(), before, "page after refusing a file")

    page.type_text(before[1] + "x" * (MAX_BYTES))
    notice = page.element("notice").text
    check("would be" in notice and "1,048,576" in notice, f"notice: {notice}")
    equal(state(), before, "page after refusing a text")

    # The limit itself is taken.
    big.write_bytes(exact)
    page.open_file(big)
    wait_for(lambda: page.js("return document.getElementById('messages').textContent")
             .startswith("Name: Big"), "the largest text", 30)
    equal(page.element("notice").text, "", "notice for the largest text")
    page.take_file(ROOT / "examples/ode.txt")


FUR_ELISE = ("Fur Elise:d=8,o=5,b=140:e6,d_6,e6,d_6,e6,b,d6,c6,4a,p,c,e,a,4b,p,e,g_6,b,4c6,p.,"
             "e,e6,d_6")


def test_phone_width(page, conv, folder):
    page.type_text(FUR_ELISE)
    page.cdp("Emulation.setDeviceMetricsOverride",
             {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
    try:
        width = page.js("return document.documentElement.scrollWidth")
        check(width <= 390, f"the page is {width} pixels wide at 390")
        outside = page.js("return [...document.querySelectorAll('button, textarea, label, pre, h2')]"
                          ".filter(e => e.offsetParent && e.getBoundingClientRect().right > 390.5)"
                          ".map(e => e.id || e.tagName)")
        equal(outside, [], "elements wider than the screen")
        check(page.js("return convPage.marks()")["marks"], "no marks at a phone's width")
        check_layers_fit(page)
        if page.screenshots:
            page.driver.save_screenshot(os.path.join(page.screenshots, "conv-page-phone.png"))
    finally:
        page.cdp("Emulation.clearDeviceMetricsOverride", {})


def test_licences_are_in_the_page(page, conv, folder):
    page.driver.find_element(By.CSS_SELECTOR, "#licences summary").click()
    text = page.element("licences").text
    license = (ROOT / "LICENSE").read_text()
    check(license.split("\n\n")[1].split("\n")[0] in text, "conv's licence is not shown")
    package = json.loads((ROOT / "web/package.json").read_text())
    for name in package["dependencies"]:
        version = package["dependencies"][name]
        check(f"{name} {version}" in text, f"no licence of {name} {version}")
    page.driver.find_element(By.CSS_SELECTOR, "#licences summary").click()


def check_layers_fit(page):
    """The layers behind the text area wrap its text as it does."""
    sizes = page.js("return ['text', 'marks', 'playing'].map(id => {"
                    "const e = document.getElementById(id);"
                    "return [e.clientWidth, e.scrollHeight]; })")
    check(sizes[0] == sizes[1] == sizes[2], f"text area and layers differ: {sizes}")


def test_screenshot(page, conv, folder):
    page.type_text(FUR_ELISE)
    page.driver.find_elements(By.CSS_SELECTOR, "#warnings button")[-1].click()
    check_layers_fit(page)
    if page.screenshots:
        page.driver.save_screenshot(os.path.join(page.screenshots, "conv-page.png"))


def final_checks(page, results, mode):
    # A probe shows that the browser's log reaches the test at all.
    page.js("console.error('conv-test-probe')")
    page.collect_logs()
    probes = [e for e in page.console if "conv-test-probe" in e["message"]]
    errors = [e["message"] for e in page.console if e not in probes]
    if not probes:
        errors.append("the browser's log never showed the probe error")
    results.record(f"{mode}: no console error", None if not errors else "\n  ".join(errors))
    own = page.url.split("#")[0]
    # Only the page itself may come from a file or a server; the browser's
    # own chrome:// pages, the page's blob: downloads and data: are no
    # network traffic.
    foreign = [u for u in page.requests if u.split("#")[0] != own
               and re.match(r"(https?|wss?|ftp|file):", u)]
    if not any(u.split("#")[0] == own for u in page.requests):
        foreign.append(f"the request log does not even hold the page, {own}")
    results.record(f"{mode}: no network request", None if not foreign else "\n  ".join(foreign))


class Results:
    def __init__(self):
        self.passed = self.failed = 0

    def record(self, name, failure):
        if failure is None:
            self.passed += 1
            print(f"ok    {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL  {name}: {failure}", flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    conv, page_path = os.path.abspath(sys.argv[1]), Path(sys.argv[2]).resolve()
    screenshots = sys.argv[3] if len(sys.argv) > 3 else None
    tests = [(f"ringtone {p.relative_to(ROOT)}", test_ringtone(p)) for p in ringtone_files()]
    tests += [(t.__name__[5:].replace("_", " "), t) for t in (
        test_typed_text, test_failures, test_choosing_a_warning_selects_its_place, test_play_and_stop,
        test_marks_as_elements,
        test_render_has_the_notes_pitch, test_wav_download, test_midi_listing_opened,
        test_files_dropped, test_link_restores_the_tune, test_too_large_is_refused,
        test_licences_are_in_the_page, test_phone_width, test_screenshot)]
    results = Results()
    port = free_port()
    server = subprocess.Popen(
        [sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
         "--directory", str(page_path.parent)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: socket.socket().connect_ex(("127.0.0.1", port)) == 0, "the server")
        modes = [("file", page_path.as_uri(), screenshots),
                 ("http", f"http://127.0.0.1:{port}/{page_path.name}", None)]
        for mode, url, shots in modes:
            with tempfile.TemporaryDirectory() as downloads, tempfile.TemporaryDirectory() as folder:
                try:
                    page = Page(url, downloads, shots)
                except Exception as error:  # noqa: BLE001  any failure to start is one result
                    results.record(f"{mode}: open the page", repr(error))
                    continue
                try:
                    for name, test in tests:
                        try:
                            test(page, conv, folder)
                            failure = None
                        except Failure as error:
                            failure = str(error)
                        except Exception:  # noqa: BLE001  a broken test is a failure too
                            failure = traceback.format_exc()
                        results.record(f"{mode}: {name}", failure)
                        page.collect_logs()
                    final_checks(page, results, mode)
                finally:
                    page.quit()
    finally:
        server.kill()
        server.wait()
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
