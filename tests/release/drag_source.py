"""Another program's window holding a link to drag: what a user drags from a
browser or a file manager onto the Parcelwise window.

  drag_source.py URL
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

url = sys.argv[1]
window = Gtk.Window(title="Drag source")
window.set_default_size(240, 120)
window.move(1500, 0)
box = Gtk.EventBox()
box.add(Gtk.Label(label=url))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
box.drag_source_add_uri_targets()
box.drag_source_add_text_targets()


def on_drag_data_get(_widget, _context, data, info, _time):
    if not data.set_uris([url]):
        data.set_text(url, -1)


box.connect("drag-data-get", on_drag_data_get)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
