"""A small client of Firefox's remote protocol, Marionette: enough to drive
the page's tests in Firefox ESR, for which no WebDriver is packaged here.

Firefox started with --marionette listens on 127.0.0.1 at the port its
profile names. Each message either way is its length in decimal, a colon,
and that many bytes of JSON: a command is [0, id, name, parameters], its
answer [1, id, error, result].
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

PREFERENCES = {
    "browser.download.folderList": 2,
    "browser.download.useDownloadDir": True,
    "browser.download.always_ask_before_handling_new_types": False,
    "browser.download.start_downloads_in_tmp_dir": False,
    "browser.download.alwaysOpenPanel": False,
    "browser.helperApps.neverAsk.saveToDisk": "audio/midi,audio/wav,application/octet-stream",
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "media.autoplay.default": 0,
    "media.autoplay.blocking_policy": 0,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False,
}


class MarionetteError(Exception):
    pass


class Firefox:
    """A headless Firefox with a profile of its own, driven by Marionette."""

    def __init__(self, downloads, binary="firefox-esr", width=1000, height=900):
        self.profile = tempfile.mkdtemp(prefix="conv-firefox-")
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        preferences = dict(PREFERENCES, **{"marionette.port": port, "browser.download.dir": downloads})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in preferences.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        env = dict(os.environ, MOZ_HEADLESS="1", MOZ_HEADLESS_WIDTH=str(width), MOZ_HEADLESS_HEIGHT=str(height))
        self.process = subprocess.Popen(
            [binary, "--headless", "--marionette", "--no-remote", "--profile", self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        self.socket = None
        end = time.monotonic() + 60
        while self.socket is None:
            try:
                self.socket = socket.create_connection(("127.0.0.1", port), timeout=120)
            except OSError:
                if time.monotonic() > end or self.process.poll() is not None:
                    self.quit()
                    raise MarionetteError("Firefox did not open its Marionette port")
                time.sleep(0.2)
        self.buffer = b""
        self.next_id = 0
        self.receive()  # the server's greeting
        self.command("WebDriver:NewSession", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        self.command("WebDriver:SetWindowRect", {"width": width, "height": height})

    def receive(self):
        while b":" not in self.buffer:
            self.read_more()
        length, _, rest = self.buffer.partition(b":")
        size = int(length)
        while len(rest) < size:
            self.buffer = length + b":" + rest
            self.read_more()
            length, _, rest = self.buffer.partition(b":")
        self.buffer = rest[size:]
        return json.loads(rest[:size])

    def read_more(self):
        chunk = self.socket.recv(1 << 16)
        if not chunk:
            raise MarionetteError("Firefox closed the connection")
        self.buffer += chunk

    def command(self, name, parameters=None):
        self.next_id += 1
        message = json.dumps([0, self.next_id, name, parameters or {}]).encode()
        self.socket.sendall(str(len(message)).encode() + b":" + message)
        while True:
            answer = self.receive()
            if answer[0] == 1 and answer[1] == self.next_id:
                break
        if answer[2]:
            raise MarionetteError(f"{name}: {answer[2].get('error')}: {answer[2].get('message')}")
        result = answer[3]
        return result.get("value") if isinstance(result, dict) and "value" in result else result

    # The WebDriver commands the tests use.

    def get(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def execute_script(self, script, *args):
        return self.unwrap(self.command("WebDriver:ExecuteScript", {"script": script, "args": self.wrap(args)}))

    def execute_async_script(self, script, *args):
        return self.unwrap(self.command("WebDriver:ExecuteAsyncScript",
                                        {"script": script, "args": self.wrap(args)}))

    def find_element(self, by, value):
        """`by` as WebDriver names it: "css selector", "tag name", "id"..."""
        return Element(self, self.command("WebDriver:FindElement", {"using": by, "value": value})[ELEMENT])

    def find_elements(self, by, value):
        return [Element(self, e[ELEMENT])
                for e in self.command("WebDriver:FindElements", {"using": by, "value": value})]

    def screenshot(self):
        return base64.b64decode(self.command("WebDriver:TakeScreenshot", {"full": False}))

    @property
    def current_url(self):
        return self.command("WebDriver:GetCurrentURL")

    def wrap(self, args):
        return [{ELEMENT: a.id} if isinstance(a, Element) else a for a in args]

    def unwrap(self, value):
        if isinstance(value, dict) and ELEMENT in value:
            return Element(self, value[ELEMENT])
        if isinstance(value, list):
            return [self.unwrap(v) for v in value]
        return value

    def quit(self):
        try:
            if self.socket:
                self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (OSError, MarionetteError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Element:
    def __init__(self, firefox, id_):
        self.firefox = firefox
        self.id = id_

    def click(self):
        self.firefox.command("WebDriver:ElementClick", {"id": self.id})

    def send_keys(self, *keys):
        self.firefox.command("WebDriver:ElementSendKeys", {"id": self.id, "text": "".join(keys)})

    def clear(self):
        self.firefox.command("WebDriver:ElementClear", {"id": self.id})

    def get_property(self, name):
        return self.firefox.command("WebDriver:GetElementProperty", {"id": self.id, "name": name})

    def get_attribute(self, name):
        return self.firefox.command("WebDriver:GetElementAttribute", {"id": self.id, "name": name})

    def find_element(self, by, value):
        return Element(self.firefox, self.firefox.command(
            "WebDriver:FindElement", {"using": by, "value": value, "element": self.id})[ELEMENT])

    @property
    def text(self):
        return self.firefox.command("WebDriver:GetElementText", {"id": self.id})
