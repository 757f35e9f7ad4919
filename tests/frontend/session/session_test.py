#!/usr/bin/python3
"""Quvo in a real desktop session, typed into as a user types.

Starts a virtual X display (Xvfb), a private D-Bus session bus, Fcitx5 itself
with its X11 connection, classic user interface and tray menu, and the Quvo
addon, in a fresh home whose profile makes Quvo the active input method.
Then, for a GTK 3 window and a Qt 5 window in turn, it sends keys and mouse
clicks with xdotool and compares the text the window reports with the text
Quvo must give. The tray menu is read and clicked the way a desktop's tray
does it (the StatusNotifierItem protocol and its D-Bus menu), and the
settings the way the settings tool does (Fcitx5's D-Bus controller).

Every wait is on a condition with a deadline, never a fixed sleep; every
process started here is stopped by its id (and told to end with this one).
On a failure the test saves a screenshot of the display and the Fcitx5 log
in the artifact directory and names them.

usage: session_test.py --artifacts DIR
                       (--build-addon ADDON_DIR DATA_DIR SYSTEM_ADDON_DIR | --installed)
Exits 0 when every case passed, 1 otherwise, 77 when the test cannot run
here (a missing tool, or QUVO_TEST_SKIP set to the reason).
"""
import argparse
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SKIP = 77
HERE = Path(__file__).resolve().parent
# The whole run, including start and stop, stays below this.
RUN_LIMIT_SECONDS = 240
# One condition; generous for a loaded two-core machine.
WAIT_SECONDS = 20
# A window without a focused input context gets the focus again this often.
REFOCUS_SECONDS = 3
TOOLS = ["Xvfb", "xdotool", "dbus-daemon", "fcitx5", "import", "setpriv"]
FCITX_ADDONS = "keyboard,dbus,dbusfrontend,xcb,classicui,notificationitem,quvo"
QUVO_CONFIG_URI = "fcitx://config/inputmethod/quvo"

try:
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError) as error:  # reported as a skip in main()
    Gio = GLib = None
    GI_ERROR = str(error)


class Failure(Exception):
    """A case did not see what it expected."""


class OutOfTime(Exception):
    """The whole run took too long: no further case is tried."""


def pump():
    """Runs what is pending on the GLib main context (incoming D-Bus calls)."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, poll, timeout=WAIT_SECONDS):
    """Polls `poll` until it returns a true value and returns that value."""
    end = time.monotonic() + timeout
    while True:
        pump()
        result = poll()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.01)


class Processes:
    """Every process the test starts, stopped by its id in reverse order."""

    def __init__(self, env):
        self.env = env
        self.running = []

    def start(self, name, argv, **kwargs):
        # setpriv makes the kernel end the process when this test ends,
        # however it ends.
        process = subprocess.Popen(["setpriv", "--pdeathsig", "TERM", *argv], env=self.env,
                                   **kwargs)
        self.running.append((name, process))
        return process

    def stop(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=5)
        self.running = [(n, p) for n, p in self.running if p is not process]

    def stop_all(self):
        for _name, process in reversed(list(self.running)):
            self.stop(process)


class Bus:
    """A connection to the private session bus."""

    def __init__(self, address):
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def call(self, service, path, interface, method, parameters=None, reply=None):
        result = self.connection.call_sync(service, path, interface, method, parameters,
                                           GLib.VariantType(reply) if reply else None,
                                           Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack() if result is not None else None

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]

    def controller(self, method, parameters=None, reply=None):
        return self.call("org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1", method,
                         parameters, reply)


class Tray:
    """The desktop's side of the tray: a StatusNotifierWatcher that Fcitx5
    registers its item with, and a reader of the item's D-Bus menu."""

    XML = """<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
      <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
      <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
      <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      <property name="ProtocolVersion" type="i" access="read"/>
      <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    </interface></node>"""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        interface = Gio.DBusNodeInfo.new_for_xml(self.XML).interfaces[0]
        self.registration = bus.connection.register_object(
            "/StatusNotifierWatcher", interface, self._call, self._property, None)
        owned = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "RequestName", GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)),
                         "(u)")[0]
        if owned != 1:
            raise Failure("could not own org.kde.StatusNotifierWatcher")

    def _call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            self.items.append(service if not service.startswith("/") else sender)
        invocation.return_value(None)

    def _property(self, _connection, _sender, _path, _interface, name):
        values = {"RegisteredStatusNotifierItems": GLib.Variant("as", self.items),
                  "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                  "ProtocolVersion": GLib.Variant("i", 0)}
        return values[name]

    def _menu(self, method, parameters, reply=None):
        return self.bus.call(self.items[-1], "/MenuBar", "com.canonical.dbusmenu", method,
                             parameters, reply)

    def entries(self):
        """The top level of the menu as the tray shows it when opened:
        {icon name: (id, label)} for the entries that have an icon."""
        self._menu("AboutToShow", GLib.Variant("(i)", (0,)))
        _revision, (_id, _props, children) = self._menu(
            "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        found = {}
        for item_id, props, _children in children:
            if "icon-name" in props:
                found[props["icon-name"]] = (item_id, props.get("label", ""))
        return found

    def entry(self, prefix):
        """(id, label) of the entry whose icon name begins with `prefix`."""
        for icon, entry in self.entries().items():
            if icon.startswith(prefix):
                return entry
        return None

    def label(self, prefix):
        entry = self.entry(prefix)
        return entry[1] if entry else None

    def click(self, prefix):
        entry = self.entry(prefix)
        if entry is None:
            raise Failure(f"the tray menu has no entry {prefix}: {self.entries()}")
        self._menu("Event", GLib.Variant("(isvu)", (entry[0], "clicked", GLib.Variant("i", 0), 0)))

    def wait_label(self, prefix, label, after):
        wait_for(f"{label} in the tray after {after}", lambda: self.label(prefix) == label)

    def switch(self, prefix, new_prefix, new_label):
        """Clicks the entry `prefix` and waits until it reads `new_label`.
        The menu acts on one click at a time, so each is awaited."""
        self.click(prefix)
        self.wait_label(new_prefix, new_label, f"a click on {prefix}")


class App:
    """A test window in its own process, reporting its text as JSON lines."""

    def __init__(self, processes, kind, title):
        script = HERE / f"{kind}_window.py"
        self.kind = kind
        self.process = processes.start(kind, [sys.executable, str(script), title],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True, encoding="utf-8",
                                       bufsize=1)
        self.events = queue.Queue()
        self.text = ""
        self.window = None
        self.changed_at = 0.0
        self.output = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            try:
                self.events.put((time.monotonic(), json.loads(line)))
            except ValueError:
                self.output.append(line.rstrip())

    def _drain(self):
        while True:
            try:
                at, event = self.events.get_nowait()
            except queue.Empty:
                return
            if "window" in event:
                self.window = event["window"]
            if "text" in event:
                self.text = event["text"]
                self.changed_at = at

    def poll(self):
        self._drain()
        if self.process.poll() is not None:
            raise Failure(f"the {self.kind} window exited: " + "\n".join(self.output[-20:]))

    def wait_window(self):
        return wait_for(f"the {self.kind} window to be mapped",
                        lambda: (self.poll(), self.window)[1])

    def wait_text(self, expected):
        try:
            wait_for(f"the text {expected!r}", lambda: (self.poll(), self.text == expected)[1])
        except Failure as failure:
            raise Failure(f"{failure}; the window holds {self.text!r}") from None

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def clear(self):
        self.command("clear")
        self.wait_text("")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, env=os.environ.copy(), timeout=WAIT_SECONDS,
                   stdout=subprocess.PIPE)


# Key names for the characters the cases type.
KEY_NAMES = {",": "comma", ".": "period", '"': "quotedbl", " ": "space", ";": "semicolon"}


def keys(text):
    """xdotool key names for `text`: every character one key, except words in
    braces, which name a key or a chord ({ctrl+period})."""
    names = []
    i = 0
    while i < len(text):
        if text[i] == "{":
            end = text.index("}", i)
            names.append(text[i + 1:end])
            i = end + 1
        else:
            names.append(KEY_NAMES.get(text[i], text[i]))
            i += 1
    return names


class Session:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.home = work / "home"
        self.artifacts = Path(args.artifacts)
        self.failures = []
        self.passes = 0
        self.latencies = []
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "XDG_", "GTK_", "QT_", "WAYLAND", "FCITX"))}
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_DATA_HOME=str(self.home / ".local/share"),
                   XDG_CACHE_HOME=str(self.home / ".cache"),
                   XDG_RUNTIME_DIR=str(work / "runtime"), NO_AT_BRIDGE="1",
                   GSETTINGS_BACKEND="memory", GIO_USE_VFS="local", GTK_IM_MODULE="fcitx",
                   QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx", QT_QPA_PLATFORM="xcb",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        self.env = env
        self.processes = Processes(env)
        self.fcitx = None
        self.log = work / "fcitx5.log"

    # -- start ------------------------------------------------------------

    def write_profile(self):
        config = self.home / ".config/fcitx5"
        (config / "conf").mkdir(parents=True)
        (self.work / "runtime").mkdir(mode=0o700)
        # keyboard-us and Quvo, Quvo on for every new window; no popup
        # naming the input method, so the input window shows only Quvo's panel.
        (config / "profile").write_text(
            "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=quvo\n\n"
            "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
            "[Groups/0/Items/1]\nName=quvo\nLayout=\n\n[GroupOrder]\n0=Default\n")
        (config / "config").write_text(
            "[Behavior]\nActiveByDefault=True\nShowInputMethodInformation=False\n"
            "ShowFirstInputMethodInformation=False\n")
        # One candidate a line, so that a candidate's place can be found.
        (config / "conf/classicui.conf").write_text("Vertical Candidate List=True\n")

    def start_display(self):
        read_end, write_end = os.pipe()
        self.processes.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "1024x768x24", "-nolisten", "tcp"],
                             pass_fds=[write_end], stdout=subprocess.DEVNULL,
                             stderr=open(self.work / "xvfb.log", "w"))
        os.close(write_end)
        number = b""
        end = time.monotonic() + WAIT_SECONDS
        # Xvfb writes the display number once it accepts connections.
        while not number.endswith(b"\n"):
            if time.monotonic() > end:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb exited: " + (self.work / "xvfb.log").read_text())
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.env["DISPLAY"]

    def start_bus(self):
        # A bus without service files: nothing is started on demand, so no
        # call can start a second Fcitx5 while the first is starting.
        config = self.work / "bus.conf"
        config.write_text(
            '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
            ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
            f"<busconfig><type>session</type><listen>unix:dir={self.work}</listen>"
            "<auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n")
        daemon = self.processes.start("dbus-daemon",
                                      ["dbus-daemon", f"--config-file={config}", "--nofork",
                                       "--print-address=1"],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = daemon.stdout.readline().strip()
        if not address:
            raise Failure("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus = Bus(address)
        self.tray = Tray(self.bus)

    def start_fcitx(self):
        env = dict(self.env)
        if not self.args.installed:
            addon_dir, data_dir, system_addon_dir = self.args.build_addon
            env["FCITX_ADDON_DIRS"] = f"{addon_dir}:{system_addon_dir}"
            env["XDG_DATA_DIRS"] = f"{data_dir}:/usr/share"
        self.fcitx = subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", "fcitx5", "--disable=all", f"--enable={FCITX_ADDONS}"],
            env=env, stdout=open(self.log, "w"), stderr=subprocess.STDOUT)
        self.processes.running.append(("fcitx5", self.fcitx))
        # Owning its name is the end of Fcitx5's start; registering with the
        # tray comes after its user interface is up.
        wait_for("Fcitx5 to own org.fcitx.Fcitx5",
                 lambda: self.fcitx_alive() and self.bus.has_owner("org.fcitx.Fcitx5"))
        wait_for("Fcitx5 to register its tray item", lambda: self.fcitx_alive() and self.tray.items)

    def fcitx_alive(self):
        if self.fcitx.poll() is not None:
            raise Failure(f"Fcitx5 exited with {self.fcitx.returncode}")
        return True

    # -- one window -------------------------------------------------------

    def open(self, kind):
        app = App(self.processes, kind, f"quvo-session-{kind}")
        window = app.wait_window()
        xdotool("windowfocus", "--sync", str(window))
        # Quvo is active in the window once Fcitx5 has a focused input
        # context, created by the window's input method module, for which
        # Quvo is the current input method. On a loaded machine the module
        # may connect to Fcitx5 only after the window took the focus and
        # miss it: the focus is then given again, every few seconds.
        last_focus = [time.monotonic()]

        def focused():
            app.poll()
            if ("focus:1" in self.bus.controller("DebugInfo", reply="(s)")[0]
                    and self.bus.controller("CurrentInputMethod", reply="(s)")[0] == "quvo"):
                return True
            if time.monotonic() - last_focus[0] > REFOCUS_SECONDS:
                last_focus[0] = time.monotonic()
                xdotool("windowfocus", "--sync", str(window))
                app.command("refocus")
            return False

        wait_for(f"a focused input context of the {kind} window with Quvo", focused)
        return app

    def type(self, app, text, expected):
        """Types `text`, then waits until the window holds `expected`, which
        the last key completes. Records the time from sending that key
        (xdotool's start included) to the window's change."""
        names = keys(text)
        if len(names) > 1:
            xdotool("key", "--delay", "15", *names[:-1])
        sent = time.monotonic()
        xdotool("key", names[-1])
        app.wait_text(expected)
        self.latencies.append(max(0.0, app.changed_at - sent))

    def reset(self, app):
        """Nothing typed, an empty window, Wubi and full-width punctuation."""
        xdotool("key", "Escape")
        app.clear()
        if self.tray.label("quvo-pinyin"):
            self.tray.switch("quvo-pinyin", "quvo-wubi", "五笔")
        if self.tray.label("quvo-punc-half"):
            self.tray.switch("quvo-punc-half", "quvo-punc-full", "全角标点")

    def input_window_lines(self):
        """Rows of the visible input window with ink on them, as
        (screen x of the text's middle, screen y of the line's middle)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                "^Fcitx5 Input Window$"], env=os.environ.copy(),
                               stdout=subprocess.PIPE, text=True, timeout=WAIT_SECONDS).stdout.split()
        if not found:
            return []
        window = found[0]
        geometry = dict(line.split("=", 1) for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", window], env=os.environ.copy(),
            stdout=subprocess.PIPE, text=True, timeout=WAIT_SECONDS).stdout.split())
        x, y = int(geometry["X"]), int(geometry["Y"])
        width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        pixels = subprocess.run(["import", "-window", window, "-colorspace", "Gray", "-depth", "8",
                                 "gray:-"], env=os.environ.copy(), stdout=subprocess.PIPE,
                                timeout=WAIT_SECONDS).stdout
        if len(pixels) != width * height:
            return []
        # Text is drawn dark on a light panel; skip the frame.
        margin = 4
        lines, start = [], None
        for row in range(margin, height - margin):
            dark = [col for col in range(margin, width - margin)
                    if pixels[row * width + col] < 110]
            if dark and start is None:
                start, left, right = row, min(dark), max(dark)
            elif dark:
                left, right = min(left, min(dark)), max(right, max(dark))
            if not dark and start is not None:
                lines.append((x + (left + right) // 2, y + (start + row) // 2))
                start = None
        return lines

    def click_candidate(self, number, count):
        """Clicks candidate `number` (from 1) of a page of `count` shown one a
        line below the mode and preedit line."""
        lines = wait_for(f"the input window to show {count} candidates",
                         lambda: (lambda ls: ls if len(ls) == count + 1 else None)(
                             self.input_window_lines()))
        x, y = lines[number]
        xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def set_config(self, values):
        self.bus.controller("SetConfig", GLib.Variant("(sv)", (QUVO_CONFIG_URI, GLib.Variant(
            "a{sv}", {k: GLib.Variant("s", v) for k, v in values.items()}))))

    # -- the cases --------------------------------------------------------

    def case_wubi(self, app):
        """A Wubi code committed with space, then one selected by its number."""
        self.type(app, "a ", "工")
        self.type(app, "a2", "工式")
        self.type(app, "wq vb ", "工式你好")

    def case_association(self, app):
        """After a commit the association list offers the word's continuation;
        its number commits it. The word data arrive in the background after
        Fcitx5 starts: until then 1 goes to the window as a digit."""
        def attempt():
            xdotool("key", "--delay", "15", *keys("a 1"))
            try:
                wait_for("工人 or 工1", lambda: (app.poll(), app.text in ("工人", "工1"))[1])
            except Failure:
                return False
            if app.text == "工人":
                return True
            app.clear()
            return False
        wait_for("the association 人 after 工", attempt, timeout=WAIT_SECONDS * 2)

    def case_pinyin(self, app):
        """Alt+; switches to Pinyin: a word, then a sentence composed of two
        words; Alt+; again gives Wubi back."""
        self.type(app, "{alt+semicolon}nihao ", "你好")
        self.type(app, "nihaozhongguo ", "你好你好中国")
        self.type(app, "{alt+semicolon}a ", "你好你好中国工")

    def case_punctuation(self, app):
        """Full-width punctuation with alternating quotes; Ctrl+. switches to
        half width and back."""
        self.type(app, ",", "，")
        self.type(app, '"', "，“")
        self.type(app, '"', "，“”")
        self.type(app, "{ctrl+period},", "，“”,")
        self.type(app, "{ctrl+period}.", "，“”,。")

    def case_click(self, app):
        """A mouse click on the second candidate of the input window."""
        xdotool("key", "a")
        self.click_candidate(2, 5)
        app.wait_text("式")

    def case_tray(self, app):
        """The tray menu shows the mode and the punctuation width, a click on
        an entry toggles it for the next key, and the hotkeys keep the
        entries in step."""
        if self.tray.label("quvo-wubi") != "五笔" or self.tray.label("quvo-punc-full") != "全角标点":
            raise Failure(f"the tray menu shows {self.tray.entries()}")
        self.tray.switch("quvo-wubi", "quvo-pinyin", "拼音")
        self.type(app, "nihao ", "你好")
        self.tray.switch("quvo-pinyin", "quvo-wubi", "五笔")
        self.type(app, "a ", "你好工")
        self.tray.switch("quvo-punc-full", "quvo-punc-half", "半角标点")
        self.type(app, ",", "你好工,")
        self.tray.switch("quvo-punc-half", "quvo-punc-full", "全角标点")
        self.type(app, ",", "你好工,，")
        xdotool("key", "alt+semicolon")
        self.tray.wait_label("quvo-pinyin", "拼音", "Alt+;")
        xdotool("key", "ctrl+period")
        self.tray.wait_label("quvo-punc-half", "半角标点", "Ctrl+.")

    def case_settings(self, app):
        """The settings tool's view: the page size limited to 3 to 10; saving
        another starting mode switches the mode, and the tray follows."""
        _value, descriptions = self.bus.controller("GetConfig",
                                                   GLib.Variant("(s)", (QUVO_CONFIG_URI,)))
        options = {name: annotations for _type, fields in descriptions
                   for name, _kind, _label, _default, annotations in fields}
        page = options.get("PageSize", {})
        if page.get("IntMin") != "3" or page.get("IntMax") != "10":
            raise Failure(f"the page size is offered as {page}")
        try:
            self.set_config({"PageSize": "10", "DefaultMode": "Pinyin", "WubiScheme": "Wubi86"})
            self.tray.wait_label("quvo-pinyin", "拼音", "saving the settings")
            self.type(app, "nihao ", "你好")
        finally:
            self.set_config({"PageSize": "10", "DefaultMode": "Wubi", "WubiScheme": "Wubi86"})
        self.tray.wait_label("quvo-wubi", "五笔", "saving the settings again")
        self.type(app, "a ", "你好工")

    def case_installed(self, app):
        """The installed package on its own dictionaries: a Wubi word, a
        full-width comma, and the tray entries."""
        self.type(app, "wqvb ", "你好")
        self.type(app, ",", "你好，")
        if self.tray.label("quvo-wubi") != "五笔" or self.tray.label("quvo-punc-full") != "全角标点":
            raise Failure(f"the tray menu shows {self.tray.entries()}")

    # With the addon of the build tree and its fixture dictionaries.
    CASES = ["wubi", "association", "pinyin", "punctuation", "click", "tray", "settings"]
    # With the installed addon and dictionaries, whose content the fixture
    # cases cannot foresee.
    INSTALLED_CASES = ["installed"]

    # -- running ----------------------------------------------------------

    def record_failure(self, name, failure):
        picture = self.artifacts / f"{name}.png"
        subprocess.run(["import", "-window", "root", str(picture)], env=os.environ.copy(),
                       timeout=WAIT_SECONDS, stderr=subprocess.DEVNULL)
        self.failures.append(name)
        print(f"FAILED: {name}: {failure}\n  screenshot: {picture}", flush=True)

    def run_window(self, kind):
        started = time.monotonic()
        try:
            app = self.open(kind)
        except Failure as failure:
            self.record_failure(f"{kind}-start", failure)
            return
        cases = self.INSTALLED_CASES if self.args.installed else self.CASES
        for case in cases:
            name = f"{kind}-{case}"
            try:
                self.reset(app)
                getattr(self, f"case_{case}")(app)
            except (Failure, subprocess.SubprocessError, GLib.Error) as failure:
                self.record_failure(name, failure)
                if self.fcitx.poll() is not None:
                    return
            else:
                self.passes += 1
                print(f"ok: {name}", flush=True)
        app.command("quit")
        try:
            app.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            pass
        self.processes.stop(app.process)
        print(f"{kind}: {len(cases)} cases in {time.monotonic() - started:.1f} s", flush=True)

    def check_log(self):
        """Fcitx5 logged no error or warning about the addon."""
        bad = [line for line in self.log.read_text(errors="replace").splitlines()
               if line[:1] in ("E", "W") and "quvo" in line.lower()]
        if bad:
            self.failures.append("fcitx5-log")
            print("FAILED: fcitx5-log: " + "\n  ".join(bad), flush=True)
        else:
            self.passes += 1
            print("ok: fcitx5-log has no error or warning about the addon", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--artifacts", required=True)
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--build-addon", nargs=3,
                       metavar=("ADDON_DIR", "DATA_DIR", "SYSTEM_ADDON_DIR"))
    where.add_argument("--installed", action="store_true")
    parser.add_argument("--windows", default="gtk,qt")
    args = parser.parse_args()

    if os.environ.get("QUVO_TEST_SKIP"):
        print(f"skipped: {os.environ['QUVO_TEST_SKIP']}")
        return SKIP
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if Gio is None:
        missing.append(f"python3-gi ({GI_ERROR})")
    for kind, module in (("gtk", "gi.repository.Gtk"), ("qt", "PyQt5.QtWidgets")):
        if kind in args.windows and subprocess.run(
                [sys.executable, "-c", f"import gi; gi.require_version('Gtk', '3.0'); import {module}"
                 if kind == "gtk" else f"import {module}"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            missing.append(module)
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP

    artifacts = Path(args.artifacts)
    artifacts.mkdir(parents=True, exist_ok=True)
    for old in artifacts.glob("*"):
        old.unlink()

    def out_of_time(_signal, _frame):
        raise OutOfTime(f"the session test ran longer than {RUN_LIMIT_SECONDS} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.alarm(RUN_LIMIT_SECONDS)
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="quvo-session-") as scratch:
        session = Session(args, Path(scratch))
        try:
            session.write_profile()
            session.start_display()
            session.start_bus()
            session.start_fcitx()
            print(f"session up in {time.monotonic() - started:.1f} s", flush=True)
            for kind in args.windows.split(","):
                session.run_window(kind)
            session.check_log()
        except (Failure, OutOfTime, subprocess.SubprocessError, GLib.Error) as failure:
            session.record_failure("session", failure)
        finally:
            signal.alarm(0)
            session.processes.stop_all()
            if session.failures:
                shutil.copy(session.log, artifacts / "fcitx5.log")
                print(f"Fcitx5 log: {artifacts / 'fcitx5.log'}")
    if session.latencies:
        ordered = sorted(session.latencies)
        print(f"key to text: median {1000 * ordered[len(ordered) // 2]:.0f} ms, "
              f"slowest {1000 * ordered[-1]:.0f} ms over {len(ordered)} typed steps")
    print(f"whole run {time.monotonic() - started:.1f} s")
    print(f"{session.passes} passed, {len(session.failures)} failed")
    return 0 if not session.failures else 1


if __name__ == "__main__":
    sys.exit(main())
