"""Reads the running Parcelwise window through the accessibility bus, as a
screen reader would, for the package check (a release build has no WebDriver).

  read_window.py wait TEXT... [--timeout S]   waits until every TEXT is shown;
                                              prints the window's text
  read_window.py value LABEL                  prints the text shown after LABEL
  read_window.py quit                         chooses Quit in the app's menu
Exit status 1 when the window or the text does not appear in time.
"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP = "parcelwise"


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == APP:
            return app
    return None


def nodes(node, depth=0):
    """Every accessible below node, depth first, in reading order."""
    if node is None or depth > 80:
        return
    yield node
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for i in range(count):
        yield from nodes(node.get_child_at_index(i), depth + 1)


def shown_text(node):
    if "Text" in node.get_interfaces():
        value = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)).strip()
        if value:
            return value
    return (node.get_name() or "").strip()


def lines():
    app = application()
    if app is None:
        return []
    found = []
    for node in nodes(app):
        try:
            value = shown_text(node)
        except gi.repository.GLib.Error:
            continue
        if value and (not found or found[-1] != value):
            found.append(value)
    return found


def wait(texts, timeout):
    deadline = time.monotonic() + timeout
    shown = []
    while time.monotonic() < deadline:
        shown = lines()
        if all(any(text in line for line in shown) for text in texts):
            print("\n".join(shown))
            return 0
        time.sleep(0.25)
    print("\n".join(shown) or "(no window)")
    print("not shown: " + ", ".join(t for t in texts if not any(t in line for line in shown)), file=sys.stderr)
    return 1


def value(label):
    shown = lines()
    for i, line in enumerate(shown[:-1]):
        if line == label:
            print(shown[i + 1])
            return 0
    return 1


def quit_app():
    app = application()
    for node in nodes(app):
        if node.get_name() == "Quit Parcelwise" and "Action" in node.get_interfaces():
            Atspi.Action.do_action(node, 0)
            return 0
    print("no Quit entry in the menu", file=sys.stderr)
    return 1


def main(argv):
    timeout = 30.0
    if "--timeout" in argv:
        at = argv.index("--timeout")
        timeout = float(argv[at + 1])
        del argv[at : at + 2]
    command, args = argv[1], argv[2:]
    if command == "wait":
        return wait(args, timeout)
    if command == "value":
        return value(args[0])
    if command == "quit":
        return quit_app()
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
