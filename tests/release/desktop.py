"""A desktop session for the release build's checks: the shipped program
(built without WebDriver) on a display of its own with a window manager, a
fresh home folder, its listing service on the shipped port, a stand-in
system browser, and the means to read the window through the accessibility
bus (as a screen reader would) and to type into it with real key events
(XTEST, through xdotool).

Runs inside tests/release/run.sh, which provides the display and the session
bus. Only processes started here are ever ended, by their id.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build-release-check"
SHELL = BUILD / "shell" / "parcelwise"
SERVICE = BUILD / "service" / "parcelwise-service"
# The port the release build is made for (PW_SERVICE_ORIGIN's default).
SERVICE_PORT = 8787
SERVICE_ORIGIN = f"http://127.0.0.1:{SERVICE_PORT}"
WINDOW_TITLE = "Parcelwise | Meridex"
PRODUCT = "Parcelwise"


class CheckFailed(Exception):
    pass


def say(text):
    print(f"release check: {text}", flush=True)


def within(limit, probe, what):
    """Polls probe every 0.1 s until it gives a true value, which is returned."""
    deadline = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CheckFailed(f"{what} (waited {limit} s)")
        time.sleep(0.1)


def run(*command, check=True):
    result = subprocess.run(command, capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise CheckFailed(f"{' '.join(command)} ended with {result.returncode}: {result.stderr.strip()}")
    return result.stdout


# --- keyboard and windows (X) -------------------------------------------------


def xdotool(*args, check=True):
    return run("xdotool", *args, check=check).strip()


def key(*keys):
    """Real key presses (XTEST) into whichever window has the keyboard focus."""
    xdotool("key", "--clearmodifiers", "--delay", "60", *keys)


def type_text(text):
    xdotool("type", "--delay", "40", text)


def windows_named(pattern):
    out = xdotool("search", "--onlyvisible", "--name", pattern, check=False)
    return [int(line) for line in out.split()]


def focused_window():
    return int(xdotool("getwindowfocus", "-f"))


def active_window():
    out = xdotool("getactivewindow", check=False)
    return int(out) if out else None


def window_state(window):
    """The window manager's state atoms of a window (_NET_WM_STATE)."""
    out = run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))


def window_size(window):
    out = xdotool("getwindowgeometry", str(window))
    width, height = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
    return int(width), int(height)


def focus(window):
    """Gives a window the keyboard focus, as clicking it would."""
    xdotool("windowactivate", "--sync", str(window))
    within(5, lambda: focused_window() == window or active_window() == window, f"window {window} takes the focus")


# --- the window through the accessibility bus ----------------------------------


def application(name="parcelwise"):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def nodes(node, depth=0, skip_hidden_menus=False):
    """Every accessible below node, depth first, in reading order."""
    if node is None or depth > 80:
        return
    yield node
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        yield from nodes(child, depth + 1)


def role(node):
    try:
        return node.get_role_name()
    except GLib.Error:
        return ""


def name(node):
    try:
        return (node.get_name() or "").strip()
    except GLib.Error:
        return ""


def text_of(node):
    try:
        if "Text" in node.get_interfaces():
            return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except GLib.Error:
        pass
    return None


def shown_text(node):
    value = (text_of(node) or "").strip()
    return value or name(node)


def find(predicate, root=None):
    root = root or application()
    if root is None:
        return None
    for node in nodes(root):
        try:
            if predicate(node):
                return node
        except GLib.Error:
            continue
    return None


def find_all(predicate, root=None):
    root = root or application()
    found = []
    if root is None:
        return found
    for node in nodes(root):
        try:
            if predicate(node):
                found.append(node)
        except GLib.Error:
            continue
    return found


def shown_lines(root=None):
    found = []
    for node in find_all(lambda n: True, root):
        value = shown_text(node)
        if value and (not found or found[-1] != value):
            found.append(value)
    return found


def wait_for_text(texts, limit=30):
    def all_shown():
        lines = shown_lines()
        return all(any(text in line for line in lines) for text in texts)

    try:
        within(limit, all_shown, "")
    except CheckFailed:
        lines = shown_lines()
        missing = [t for t in texts if not any(t in line for line in lines)]
        raise CheckFailed(f"the window does not show {missing}; it shows: {lines[:60]}")


def heading(text):
    return find(lambda n: role(n) == "heading" and shown_text(n) == text)


def has_state(node, state):
    try:
        return node.get_state_set().contains(state)
    except GLib.Error:
        return False


def centre(node):
    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(node):
    """A real pointer click in the middle of what node shows."""
    x, y = centre(node)
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("click", "1")


# --- the session ---------------------------------------------------------------

STANDIN_BROWSER = """#!/bin/sh
# Stands in for the system browser: records what it was asked to open.
for argument in "$@"; do printf '%s\\n' "$argument" >> "$PW_STANDIN_BROWSER_RECORD"; done
"""


def port_answers(port):
    import socket

    with socket.socket() as probe:
        probe.settimeout(0.5)
        return probe.connect_ex(("127.0.0.1", port)) == 0


class Session:
    """A fresh home folder, the listing service on the shipped port, a
    window manager and a stand-in browser; ended (and cleaned) by close()."""

    def __init__(self):
        for program in (SHELL, SERVICE):
            if not os.access(program, os.X_OK):
                raise CheckFailed(f"{program} is missing: tests/release/run.sh builds it")
        if port_answers(SERVICE_PORT):
            raise CheckFailed(
                f"port {SERVICE_PORT} is in use (is ./run open?): the release build talks to the service there"
            )
        self.processes = []
        self.scratch = Path(tempfile.mkdtemp(prefix="pw-release-check-"))
        home = self.scratch / "home"
        bin_dir = self.scratch / "bin"
        bin_dir.mkdir()
        self.browser_record = self.scratch / "browser-record.txt"
        env = dict(os.environ)
        for variable in ("PARCELWISE_DEMO_DATA", "GTK_USE_PORTAL", "BROWSER", "NO_AT_BRIDGE"):
            env.pop(variable, None)
        env.update(
            HOME=str(home),
            XDG_CONFIG_HOME=str(home / ".config"),
            XDG_DATA_HOME=str(home / ".local/share"),
            XDG_CACHE_HOME=str(home / ".cache"),
            XDG_STATE_HOME=str(home / ".local/state"),
            XDG_DOWNLOAD_DIR=str(home / "Downloads"),
            PATH=f"{bin_dir}:{env.get('PATH', '/usr/bin:/bin')}",
            PW_STANDIN_BROWSER_RECORD=str(self.browser_record),
            G_MESSAGES_DEBUG="parcelwise",
        )
        self.env = env
        for folder in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOWNLOAD_DIR"):
            Path(env[folder]).mkdir(parents=True, exist_ok=True)

        # The system browser, as the desktop finds it: the default handler of
        # web addresses (mimeapps.list) is a desktop entry whose program is
        # found on PATH.
        browser = bin_dir / "pw-standin-browser"
        browser.write_text(STANDIN_BROWSER)
        browser.chmod(0o755)
        applications = home / ".local/share/applications"
        applications.mkdir(parents=True)
        (applications / "pw-standin-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
            "Exec=pw-standin-browser %u\nNoDisplay=true\n"
            "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n"
        )
        (home / ".config/mimeapps.list").write_text(
            "[Default Applications]\n"
            "x-scheme-handler/http=pw-standin-browser.desktop\n"
            "x-scheme-handler/https=pw-standin-browser.desktop\n"
            "text/html=pw-standin-browser.desktop\n"
        )

        # A window manager, so that raising, full screen and hiding mean what
        # they mean on a desktop.
        self.spawn(["openbox", "--sm-disable"], "openbox")
        within(30, lambda: "_NET_SUPPORTING_WM_CHECK" in run("xprop", "-root", check=False), "openbox manages the display")

        self.service = self.spawn(
            [str(SERVICE), "--port", str(SERVICE_PORT), "--db", ":memory:", "--seed", "none"], "service"
        )
        within(10, lambda: port_answers(SERVICE_PORT), "the listing service listens")

    def spawn(self, argv, label):
        log = open(self.scratch / f"{label}.log", "w")
        process = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT, cwd=self.scratch)
        process.label = label
        process.log_path = self.scratch / f"{label}.log"
        self.processes.append(process)
        return process

    def api(self, path, method="GET", body=None):
        request = urllib.request.Request(
            f"{SERVICE_ORIGIN}/api{path}",
            method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json"},
        )
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, json.loads(response.read() or b"null")
        except urllib.error.HTTPError as error:
            return error.code, None

    def add_listing(self, title, pwid, price=249, active=False, external_url=None):
        record = {"title": title, "pwid": pwid, "marketplace": "EBAY", "condition": "GOOD", "price": price}
        if external_url:
            record["externalUrl"] = external_url
        status, listing = self.api("/listings", "POST", record)
        if status != 201:
            raise CheckFailed(f"could not add a listing: {status}")
        if active:
            status, _ = self.api(f"/listings/{listing['id']}/publish", "POST")
            if status != 200:
                raise CheckFailed(f"could not publish a listing: {status}")
        return listing

    def start_shell(self, label="shell"):
        return self.spawn([str(SHELL)], label)

    def main_window(self):
        windows = windows_named(f"^{re.escape(WINDOW_TITLE)}$")
        return windows[0] if len(windows) == 1 else None

    def wait_for_window(self):
        return within(60, self.main_window, "the main window appears")

    def dialog_window(self):
        windows = windows_named(f"^{PRODUCT}$")
        return windows[0] if len(windows) == 1 else None

    @staticmethod
    def log(process):
        return process.log_path.read_text(errors="replace")

    def ended(self, process, limit=15):
        try:
            return process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise CheckFailed(f"{process.label} did not end within {limit} s")

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


def main(check):
    """Runs check(session) in a fresh session; prints the shell's log on failure."""
    started = time.monotonic()
    session = None
    try:
        session = Session()
        check(session)
    except CheckFailed as failure:
        print(f"release check: FAILED: {failure}", file=sys.stderr)
        if session:
            for process in session.processes:
                if process.label.startswith("shell"):
                    print(f"--- {process.label} log:\n{Session.log(process)[-4000:]}", file=sys.stderr)
        return 1
    finally:
        if session:
            session.close()
    say(f"passed in {time.monotonic() - started:.1f} s")
    return 0
