"""The native dialogs of the release build. Under automation WebKit answers
the page's confirm() and prompt() with its own in-page dialog; the program a
user runs shows the shell's GTK dialogs instead. Here the Listings screen
asks its real questions (delete, sold price), the dialogs are read through
the accessibility bus and answered with real key presses, and what the page
made of the answer is read back from the listing service."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    PRODUCT,
    CheckFailed,
    application,
    find_all,
    focus,
    key,
    main,
    name,
    role,
    say,
    text_of,
    type_text,
    wait_for_text,
    within,
)
from listings_screen import choose, open_listings  # noqa: E402


def top_level_dialog():
    app = application()
    for i in range(app.get_child_count() if app else 0):
        child = app.get_child_at_index(i)
        if role(child) in ("alert", "dialog"):
            return child
    return None


def native_dialog(session):
    """The shell's dialog: its X window and what it shows, read through the
    accessibility bus."""
    window = within(10, session.dialog_window, f"a dialog window titled {PRODUCT} appears")
    # GTK names a question dialog's accessible after its kind ("Question").
    node = within(10, top_level_dialog, "the dialog is on the accessibility bus")
    labels = [name(n) for n in find_all(lambda n: role(n) == "label" and name(n), node)]
    buttons = [name(n) for n in find_all(lambda n: role(n) == "push button", node)]
    fields = [text_of(n) for n in find_all(lambda n: role(n) == "text", node)]
    return window, {"labels": labels, "buttons": buttons, "fields": fields}


def answer(session, keys, typed=None):
    """Answers the open dialog from the keyboard and waits until it is gone."""
    window, _ = native_dialog(session)
    focus(window)
    if typed is not None:
        key("ctrl+a", "BackSpace")
        if typed:
            type_text(typed)
    key(*keys)
    within(10, lambda: session.dialog_window() is None, "the dialog closes")


def stored(session, listing):
    status, record = session.api(f"/listings/{listing['id']}")
    return (status, record and record["status"], record and record.get("soldPrice"))


def check(session):
    price = 249
    listings = {
        tag: session.add_listing(f"Native dialog check {tag}", f"PWIDDLG{tag}", price=price, active=True)
        for tag in ("KEEP", "GONE", "SOLDTYPED", "SOLDSHOWN", "EMPTIED")
    }
    session.start_shell()
    session.wait_for_window()
    wait_for_text(["Dashboard", "Total Listings"], 60)
    open_listings(session)

    question = "Are you sure you want to delete this listing?"
    prompt = "Enter sold price:"
    # listing, menu entry, the dialog's question, keys (and text typed
    # first), what the service then holds.
    cases = [
        ("KEEP", "Delete", question, ["Escape"], None, (200, "ACTIVE", None)),
        ("GONE", "Delete", question, ["Return"], None, (404, None, None)),
        ("KEEP", "Mark as Sold", prompt, ["Escape"], None, (200, "ACTIVE", None)),
        ("SOLDTYPED", "Mark as Sold", prompt, ["Return"], "230.5", (200, "SOLD", 230.5)),
        # OK on the prefilled field sells at the listed price.
        ("SOLDSHOWN", "Mark as Sold", prompt, ["Return"], None, (200, "SOLD", price)),
        # An emptied field answers "" (not null), which the page takes as no.
        ("EMPTIED", "Mark as Sold", prompt, ["Return"], "", (200, "ACTIVE", None)),
        # Cancel from its button, reached with Tab, is Cancel too.
        ("KEEP", "Delete", question, ["shift+Tab", "space"], None, (200, "ACTIVE", None)),
    ]
    for tag, entry, message, keys, typed, expected in cases:
        listing = listings[tag]
        choose(listing["pwid"], entry)
        _, shown = native_dialog(session)
        is_prompt = message == prompt
        want = {
            "labels": [message],
            "buttons": ["Cancel", "OK"],
            "fields": [str(price)] if is_prompt else [],
        }
        if shown != want:
            raise CheckFailed(f"{entry} on {tag}: the dialog shows {shown}, not {want}")
        answer(session, keys, typed)
        within(10, lambda: stored(session, listing) == expected,
               f"{entry} on {tag} answered with {keys} typed={typed!r}: the service holds {expected}"
               f" (it holds {stored(session, listing)})")
        say(f"{entry}, {' '.join(keys)}{'' if typed is None else f' after typing {typed!r}'}: {expected}")

    # A cancelled question must not act later either: by now every request
    # the page made on an answer has long been answered.
    for tag, expected in (("KEEP", (200, "ACTIVE", None)), ("EMPTIED", (200, "ACTIVE", None))):
        if stored(session, listings[tag]) != expected:
            raise CheckFailed(f"{tag} changed after its questions were cancelled: {stored(session, listings[tag])}")


if __name__ == "__main__":
    sys.exit(main(check))
