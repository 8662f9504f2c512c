"""A smoke test of the release build, the program as it ships: it starts and
shows the page with the store's data; its menu bar holds the entries of the
shell's menu table with their accelerators, and each accelerator does its
entry's work; a link to a file dropped on the window is not downloaded; a
web page's link goes to the system browser (a stand-in that records what it
is given); a second launch raises the first window instead of opening one.

The expected menu is read from the table in the shell's source, so a new
entry is checked without touching this file. What an accelerator does is
known here per action; an entry this file does not know is still checked
for its place and its accelerator in the menu, and named in the output."""

import http.server
import os
import re
import subprocess
import sys
import threading
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    PRODUCT,
    ROOT,
    Atspi,
    CheckFailed,
    click,
    find,
    find_all,
    focus,
    has_state,
    heading,
    key,
    main,
    name,
    role,
    run,
    say,
    text_of,
    type_text,
    wait_for_text,
    window_size,
    window_state,
    within,
    xdotool,
)
from listings_screen import choose, open_listings, show_only  # noqa: E402

SEPARATOR = "----"


# --- the menu table, as the shell's source writes it ---------------------------

ENTRY = re.compile(
    r'MenuEntry\{\s*"([^"]*)"\s*,\s*(\d+)\s*,\s*(nullptr|"[^"]*")\s*,\s*(nullptr|"[^"]*")\s*,\s*(nullptr|"[^"]*")'
)


def unquote(text):
    return None if text == "nullptr" else text.strip('"')


def menu_table():
    """[(menu, section, action, label, accelerator)] from the shell's source."""
    entries = []
    for source in sorted((ROOT / "shell" / "platform").rglob("*.cpp")):
        for match in ENTRY.finditer(source.read_text()):
            menu, section, action, label, accelerator = match.groups()
            entries.append(
                (menu.replace("{product}", PRODUCT), int(section), unquote(action),
                 (unquote(label) or "").replace("{product}", PRODUCT), unquote(accelerator))
            )
    if len(entries) < 5:
        raise CheckFailed(f"found only {len(entries)} menu entries in shell/platform: has the table moved?")
    return entries


def expected_menus(entries):
    """[(menu, [label + accelerator, or a separator between sections])] in order."""
    menus = []
    for menu, section, action, label, accelerator in entries:
        if not menus or menus[-1][0] != menu:
            menus.append((menu, [], [section]))
        items, sections = menus[-1][1], menus[-1][2]
        if section != sections[-1]:
            sections.append(section)
            if items:
                items.append(SEPARATOR)
        if action:
            items.append(f"{label} {accelerator or ''}".strip())
    return [(menu, items) for menu, items, _ in menus]


def shown_menus():
    """The same, read from the window's menu bar on the accessibility bus."""
    bar = within(10, lambda: find(lambda n: role(n) == "menu bar"), "the window has a menu bar")
    menus = []
    for i in range(bar.get_child_count()):
        menu = bar.get_child_at_index(i)
        items = []
        for j in range(menu.get_child_count()):
            item = menu.get_child_at_index(j)
            if role(item) == "separator":
                items.append(SEPARATOR)
                continue
            # GTK gives "mnemonic;sequence;accelerator" in its own notation.
            binding = Atspi.Action.get_key_binding(item, 0) if "Action" in item.get_interfaces() else ""
            items.append(f"{name(item)} {binding.split(';')[-1]}".strip())
        menus.append((name(menu), items))
    return menus


def xdotool_keys(accelerator):
    """A GTK accelerator ("<Primary><Shift>z") as xdotool's key ("ctrl+shift+z")."""
    modifiers = {"primary": "ctrl", "control": "ctrl", "ctrl": "ctrl", "shift": "shift", "alt": "alt"}
    parts = [modifiers[m.lower()] for m in re.findall(r"<([^>]+)>", accelerator)]
    return "+".join(parts + [re.sub(r"<[^>]+>", "", accelerator)])


# --- what each accelerator does -----------------------------------------------


def search_text():
    field = find(lambda n: role(n) == "entry" and name(n) == "Search listings")
    return text_of(field) if field else None


def selected_text():
    field = find(lambda n: role(n) == "entry" and name(n) == "Search listings")
    if not field or Atspi.Text.get_n_selections(field) == 0:
        return ""
    selection = Atspi.Text.get_selection(field, 0)
    return Atspi.Text.get_text(field, selection.start_offset, selection.end_offset)


def expect_search(press, text, what):
    press()
    within(10, lambda: search_text() == text, f"{what}: the search field holds {text!r} (it holds {search_text()!r})")


def check_editing(session, accelerators):
    """Undo, Redo, Cut, Copy, Paste and Select All, in the Listings search field."""
    open_listings(session)
    show_only("PWIDSMOKE1")
    field = find(lambda n: role(n) == "entry" and name(n) == "Search listings")
    click(field)
    key("ctrl+a", "BackSpace")
    type_text("lamp")
    within(10, lambda: search_text() == "lamp", "typing reaches the search field")
    press = {action: (lambda k=xdotool_keys(accelerators[action]): key(k)) for action in accelerators}
    press["select-all"]()
    within(10, lambda: selected_text() == "lamp", "Select All selects the field's text")
    expect_search(press["copy"], "lamp", "Copy")
    expect_search(press["cut"], "", "Cut")
    expect_search(press["paste"], "lamp", "Paste (of the cut text)")
    key("End")
    expect_search(press["paste"], "lamplamp", "Paste (of the copied text) at the end")
    expect_search(press["undo"], "lamp", "Undo")
    expect_search(press["redo"], "lamplamp", "Redo")
    key("ctrl+a", "BackSpace")


def check_screen(label):
    def check(session, accelerator):
        key(xdotool_keys(accelerator))
        within(15, lambda: heading(label), f"{accelerator} shows the {label} screen")

    return check


def check_new_listing(session, accelerator):
    key(xdotool_keys(accelerator))
    within(15, lambda: heading("Create New Listing"), f"{accelerator} opens the new listing form")
    click(within(10, lambda: find(lambda n: role(n) == "push button" and name(n) == "Close"), "the form's Close"))
    within(10, lambda: not heading("Create New Listing"), "Close closes the new listing form")
    # While the dialog is open the page behind it is out of the accessibility
    # tree (it is modal), so the screen it opened on is read once it closed.
    within(10, lambda: heading("Listings"), f"{accelerator} opened the form on the Listings screen")


def check_find(session, accelerator):
    open_listings(session)
    key(xdotool_keys(accelerator))
    within(10, lambda: find(lambda n: role(n) == "entry" and name(n) == "Search listings"
                        and has_state(n, Atspi.StateType.FOCUSED)), f"{accelerator} puts the keys into the search field")


def check_shortcut_sheet(session, accelerator):
    key(xdotool_keys(accelerator))
    within(10, lambda: heading("Keyboard Shortcuts"), f"{accelerator} shows the keyboard shortcuts")
    key("Escape")
    within(10, lambda: not heading("Keyboard Shortcuts"), "Escape closes the keyboard shortcuts")


def check_full_screen(session, accelerator):
    window = session.main_window()
    before = window_size(window)
    key(xdotool_keys(accelerator))
    within(10, lambda: "_NET_WM_STATE_FULLSCREEN" in window_state(window) and window_size(window) == (1920, 1080),
           f"{accelerator} fills the screen")
    focus(window)
    key(xdotool_keys(accelerator))
    within(10, lambda: "_NET_WM_STATE_FULLSCREEN" not in window_state(window) and window_size(window) == before,
           f"{accelerator} again gives the window back its size {before}")


def check_hidden(session, accelerator):
    window = session.main_window()
    key(xdotool_keys(accelerator))
    within(10, lambda: "_NET_WM_STATE_HIDDEN" in window_state(window), f"{accelerator} hides the window")
    xdotool("windowactivate", str(window))
    within(10, lambda: "_NET_WM_STATE_HIDDEN" not in window_state(window), "the hidden window comes back")


def check_ends_program(session, accelerator, shell):
    focus(session.wait_for_window())
    key(xdotool_keys(accelerator))
    status = session.ended(shell)
    if status != 0:
        raise CheckFailed(f"{accelerator} ended the program with status {status}")


EDITING = ("undo", "redo", "cut", "copy", "paste", "select-all")
CHECKS = {
    "toggle-fullscreen": check_full_screen,
    "hide": check_hidden,
    "minimize": check_hidden,
    "new-listing": check_new_listing,
    "find": check_find,
    "show-shortcuts": check_shortcut_sheet,
}
# These end the program; each is pressed last, in a run of its own.
ENDING = ("close-window", "quit")


# --- the rest of the smoke test ------------------------------------------------


class FileServer(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):  # noqa: N802
        FileServer.requests.append(self.path)
        body = b"id,title\n1,Lamp\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/csv")
        self.send_header("Content-Disposition", 'attachment; filename="report.csv"')
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def check_link_to_browser(session, listing):
    open_listings(session)
    choose(listing["pwid"], "View on eBay")
    record = session.browser_record
    within(15, lambda: record.exists() and record.read_text().strip(), "the stand-in browser is started")
    if record.read_text().split() != [listing["externalUrl"]]:
        raise CheckFailed(f"the system browser was given {record.read_text().split()}, not {listing['externalUrl']}")
    if session.main_window() is None:
        raise CheckFailed("the window went away while handing over the link")


def window_position(window):
    geometry = run("xdotool", "getwindowgeometry", str(window))
    return tuple(map(int, re.search(r"Position: (\d+),(\d+)", geometry).groups()))


def check_dropped_file_link(session, shell):
    """A link to a file dragged from another program onto the window."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FileServer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/report.csv"
    try:
        source = session.spawn(["/usr/bin/python3", str(Path(__file__).with_name("drag_source.py")), url],
                               "drag-source")
        source_window = within(15, lambda: (run("xdotool", "search", "--onlyvisible", "--name",
                                                "^Drag source$", check=False).split() or [None])[0],
                               "the drag source's window appears")
        window = session.main_window()
        sx, sy = window_position(source_window)
        mx, my = window_position(window)

        def refused():
            log = session.log(shell)
            return f"Refused navigation to {url}" in log or f"download of {url}" in log

        # A drag is a conversation between two programs; on a loaded machine
        # the first press can be taken for a click, so the user tries again.
        for _ in range(3):
            xdotool("mousemove", "--sync", str(sx + 60), str(sy + 30), "mousedown", "1")
            for step in range(1, 13):
                # Paced like a hand, so that the source sees a drag begin.
                xdotool("sleep", "0.05", "mousemove", "--sync", str(sx + 60 - step * 20), str(sy + 30 + step * 20))
            xdotool("mousemove", "--sync", str(mx + 700), str(my + 400), "sleep", "0.2",
                    "mousemove", "--sync", str(mx + 710), str(my + 410), "sleep", "0.2", "mouseup", "1")
            try:
                within(10, refused, "")
                break
            except CheckFailed:
                continue
        else:
            raise CheckFailed(f"a link to {url} dropped on the window three times was never refused")
        downloads = [p for p in Path(session.env["HOME"]).rglob("*report*")]
        if FileServer.requests or downloads:
            raise CheckFailed(f"the dropped link was fetched ({FileServer.requests}) or saved ({downloads})")
        source.terminate()
    finally:
        server.shutdown()


def check_second_launch(session, shell):
    window = session.main_window()
    cover = session.spawn(["xmessage", "-title", "Covering window", "-geometry", "1280x825+0+0", "Another program"],
                          "cover")
    cover_window = within(10, lambda: (run("xdotool", "search", "--onlyvisible", "--name", "^Covering window$",
                                           check=False).split() or [None])[0], "the covering window appears")

    def on_top():
        stacking = re.findall(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))
        ids = [int(w, 16) for w in stacking]
        return ids.index(window) > ids.index(int(cover_window)) if window in ids and int(cover_window) in ids else None

    within(10, lambda: on_top() is False, "the covering window is above the program's")
    second = session.start_shell("shell-second")
    status = session.ended(second, 30)
    if status != 0:
        raise CheckFailed(f"the second launch ended with status {status}: {session.log(second)}")
    within(10, on_top, "a second launch raises the first window above the covering one")
    if len(run("xdotool", "search", "--onlyvisible", "--name", "^Parcelwise \\| Meridex$").split()) != 1:
        raise CheckFailed("a second launch opened a second window")
    if shell.poll() is not None:
        raise CheckFailed("the first program ended on the second launch")
    cover.terminate()


def check(session):
    listing = session.add_listing("Smoke check Lamp", "PWIDSMOKE1", active=True,
                                  external_url="https://www.ebay.com/itm/1234567890")
    session.add_listing("Smoke check Turntable", "PWIDSMOKE2")

    shell = session.start_shell()
    window = session.wait_for_window()
    wait_for_text(["Dashboard", "Total Listings", "Smoke check Lamp"], 60)
    if find(lambda n: "showing sample data" in (text_of(n) or "")):
        raise CheckFailed("the Dashboard shows sample data, not the service's")
    say("the window shows the Dashboard with the service's listings")

    entries = menu_table()
    expected, shown = expected_menus(entries), shown_menus()
    if shown != expected:
        raise CheckFailed(f"the menu bar shows\n  {shown}\nbut the table gives\n  {expected}")
    say(f"the menu bar holds the table's {len(expected)} menus and their entries with accelerators")

    accelerators = {}
    for _, _, action, _, accelerator in entries:
        if action and accelerator:
            accelerators.setdefault(action, accelerator)
    checked, unchecked = [], []
    editing_done = False
    for action, accelerator in accelerators.items():
        if action in ENDING:
            continue
        focus(window)
        if action in EDITING:
            if not editing_done:
                check_editing(session, {a: accelerators[a] for a in EDITING})
                editing_done = True
        elif action in CHECKS:
            CHECKS[action](session, accelerator)
        elif action.startswith("go-"):
            label = next(label for _, _, a, label, _ in entries if a == action)
            check_screen(label)(session, accelerator)
        else:
            unchecked.append(action)
            continue
        checked.append(action)
    say(f"accelerators that did their work: {', '.join(checked)}")
    if unchecked:
        say(f"accelerators in the menu with no check of their work here: {', '.join(unchecked)}")

    focus(window)
    check_link_to_browser(session, listing)
    say("a link to a web page went to the system browser")
    check_dropped_file_link(session, shell)
    say("a link to a file dropped on the window was refused, nothing fetched or saved")
    check_second_launch(session, shell)
    say("a second launch raised the first window and opened none")

    # The accelerators that end the program, each in a run of its own.
    for action in ENDING:
        if action not in accelerators:
            continue
        if shell.poll() is not None:
            shell = session.start_shell(f"shell-{action}")
            session.wait_for_window()
            wait_for_text(["Dashboard"], 60)
        check_ends_program(session, accelerators[action], shell)
        say(f"{accelerators[action]} ({action}) ended the program")


if __name__ == "__main__":
    sys.exit(main(check))
