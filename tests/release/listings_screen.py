"""The Listings screen of the release build, worked as a user works it: keys
to get there, a search typed into its field, pointer clicks on a listing's
menu. Shared by the release checks."""

from desktop import CheckFailed, click, shown_text, find, find_all, focus, heading, key, name, role, type_text, within


def open_listings(session):
    focus(session.wait_for_window())
    key("ctrl+2")
    within(15, lambda: heading("Listings"), "Ctrl+2 shows the Listings screen")


def search_field():
    return find(lambda n: role(n) == "entry" and name(n) == "Search listings")


def show_only(pwid):
    """Narrows the Listings screen to the one listing with this PWID."""
    field = within(15, search_field, "the Listings screen has its search field")
    click(field)
    key("ctrl+a", "BackSpace")
    type_text(pwid)

    def one_card():
        # The menu's button is announced as a pop-up button ("combo box").
        buttons = find_all(lambda n: role(n) in ("push button", "combo box") and name(n) == "Listing actions")
        return buttons[0] if len(buttons) == 1 and find(lambda n: shown_text(n) == pwid) else None

    return within(15, one_card, f"the search for {pwid} leaves its one listing")


def choose(pwid, entry):
    """Opens the listing's menu and chooses `entry` with the pointer."""
    click(show_only(pwid))
    item = within(10, lambda: find(lambda n: role(n) in ("menu item", "link") and name(n) == entry),
                  f"the listing's menu offers {entry}")
    click(item)


def menu_entries():
    return [name(n) for n in find_all(lambda n: role(n) in ("menu item", "link") and n.get_parent() is not None
                                      and role(n.get_parent()) == "menu")]


__all__ = ["open_listings", "show_only", "choose", "menu_entries", "CheckFailed"]
