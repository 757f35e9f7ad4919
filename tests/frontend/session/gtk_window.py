"""A GTK 3 window with one text entry, for the desktop session test.

Prints one JSON object a line on standard output: {"window": XID} once the
window is mapped, then {"text": ...} each time the entry's text changes.
Reads commands on standard input: "clear" empties the entry, "refocus" takes
the keyboard focus from the entry and gives it back, "quit" ends.
Run with GTK_IM_MODULE=fcitx so that keys reach Fcitx5 through its GTK module.
"""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402


def report(**fields):
    print(json.dumps(fields, ensure_ascii=False), flush=True)


def main():
    window = Gtk.Window(title=sys.argv[1] if len(sys.argv) > 1 else "quvo-session-gtk")
    window.set_default_size(480, 60)
    window.move(40, 40)
    entry = Gtk.Entry()
    window.add(entry)
    entry.connect("changed", lambda e: report(text=e.get_text()))
    window.connect("map-event",
                   lambda w, _e: report(window=GdkX11.X11Window.get_xid(w.get_window())))
    window.connect("destroy", Gtk.main_quit)

    def on_command(channel, _condition):
        line = channel.readline()
        if not line or line.strip() == "quit":
            Gtk.main_quit()
            return False
        if line.strip() == "clear":
            entry.set_text("")
        elif line.strip() == "refocus":
            window.set_focus(None)
            entry.grab_focus()
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      on_command)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
