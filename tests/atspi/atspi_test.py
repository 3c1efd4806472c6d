"""End-to-end tests of opros with screen readers on Linux: its AT-SPI2 tree
read through pyatspi, as screen readers read it; keys routed through the
registry; no bridge (and no libdbus) without an accessibility bus; faults of
the bus and the registry; and what Orca speaks.

Run inside a private session bus, one suite per process:

  dbus-run-session --config-file=session.conf -- \\
      /usr/bin/python3 atspi_test.py --program=PATH Suite
"""

import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest
import warnings

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import TIMEOUT, Process, Stack, XDisplay, wait_until  # noqa: E402

PROGRAM = harness.program_from_argv()
HERE = os.path.dirname(os.path.abspath(__file__))
QUESTION = "Довольны ли Вы современной системой образования?"

# The designed layout, on the screen (the form at 353, 281).
FORM = (353, 281, 684, 176)
BUTTON1 = (353 + 217, 281 + 120, 75, 25)
BUTTON2 = (353 + 393, 281 + 120, 75, 25)
INT_MAX, INT_MIN, UINT_MAX = 2 ** 31 - 1, -2 ** 31, 2 ** 32 - 1

ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
TEXT = "org.a11y.atspi.Text"
ACTION = "org.a11y.atspi.Action"
PROPERTIES = "org.freedesktop.DBus.Properties"

_x, _xtst = XDisplay._x, XDisplay._xtst
_x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                          ctypes.POINTER(ctypes.c_uint)]
_x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


def _origin(x, window):
    root, v = ctypes.c_ulong(), [ctypes.c_int(), ctypes.c_int()] + [ctypes.c_uint() for _ in range(4)]
    _x.XGetGeometry(x.dpy, window, ctypes.byref(root), *[ctypes.byref(n) for n in v])
    return v[0].value, v[1].value


def no_place(x):
    """Where «Нет» is on the screen, from the X server: the second button
    window of the window that has the keyboard (no window manager runs)."""
    focus, revert = ctypes.c_ulong(), ctypes.c_int()
    _x.XGetInputFocus(x.dpy, ctypes.byref(focus), ctypes.byref(revert))
    root, parent, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if focus.value <= 1 or not _x.XQueryTree(x.dpy, focus.value, ctypes.byref(root), ctypes.byref(parent),
                                             ctypes.byref(children), ctypes.byref(n)):
        return None
    button = children[1] if n.value >= 2 else None
    if children:
        _x.XFree(children)
    if button is None:
        return None
    (fx, fy), (bx, by) = _origin(x, focus.value), _origin(x, button)
    return fx + bx, fy + by


def hover(x, timeout=TIMEOUT):
    """Moves the pointer onto «Нет»; whether it jumped within `timeout`."""
    place = no_place(x)
    if place is None:
        return False
    x.move_pointer(place[0] + 30, place[1] + 12)
    return wait_until(lambda: no_place(x) != place, timeout=timeout)


def press(x, key, down):
    _xtst.XTestFakeKeyEvent(x.dpy, _x.XKeysymToKeycode(x.dpy, _x.XStringToKeysym(key.encode())), int(down), 0)
    _x.XSync(x.dpy, 0)


def click(x, at):
    x.move_pointer(*at)
    for down in (1, 0):
        _xtst.XTestFakeButtonEvent(x.dpy, 1, down, 0)
    _x.XSync(x.dpy, 0)


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(next(line for line in f if line.startswith("VmRSS:")).split()[1])


def set_status(name, value):
    """Sets a property of org.a11y.Status, as a desktop's settings or a
    screen reader do."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", name, GLib.Variant("b", value))), None,
                  Gio.DBusCallFlags.NONE, 5000, None)


class Suite(unittest.TestCase):
    """A private Xvfb for the suite, with the accessibility bus launcher on
    it unless the suite says otherwise; pyatspi on that bus."""

    with_bus = True
    enabled = True  # assistive technology on, as org.a11y.Status says
    pyatspi = None

    @classmethod
    def setUpClass(cls):
        cls.stack = Stack()
        cls.runtime = tempfile.mkdtemp(prefix="atspi-run-")
        os.chmod(cls.runtime, 0o700)
        try:
            cls.display = harness.start_xvfb(cls.stack)
            cls.env = harness.opros_env(cls.display, cls.runtime)
            if cls.with_bus:
                # Settings in memory, where org.a11y.Status can turn them on.
                cls.launcher, cls.bus = harness.start_bus_launcher(cls.stack, dict(cls.env, GSETTINGS_BACKEND="memory"))
                if cls.enabled:
                    set_status("IsEnabled", True)
                # pyatspi finds the bus as opros does: DISPLAY's root window.
                os.environ["DISPLAY"] = cls.display
                import pyatspi
                from gi.repository import GLib
                cls.pyatspi = pyatspi
                cls.context = GLib.MainContext.default()
            cls.x = XDisplay(cls.display)
        except BaseException:
            cls.stack.close()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "x", None):
            cls.x.close()
        cls.stack.close()
        shutil.rmtree(cls.runtime, ignore_errors=True)

    def setUp(self):
        self.stack = Stack()
        self.addCleanup(self.stack.close)
        self.events = []

    # ---- helpers

    def pump(self):
        if self.context:
            while self.context.iteration(False):
                pass

    def start_opros(self, program=PROGRAM, **env):
        proc = self.stack.push(Process([program], env=harness.opros_env(self.display, self.runtime, **env)))
        self.assertTrue(wait_until(lambda: self.x.focus_window_pid() == proc.pid or not proc.running()),
                        "the window of opros did not get the keyboard; " + proc.stderr())
        self.assertTrue(proc.running(), proc.stderr())
        return proc

    def application(self, proc):
        """opros's application object on the desktop, once registered."""
        found = []

        def look():
            for app in self.pyatspi.Registry.getDesktop(0):
                try:
                    if app is not None and app.get_process_id() == proc.pid:
                        found.append(app)
                        return True
                except Exception:  # an application that is going away
                    pass
            return False

        self.assertTrue(wait_until(look, pump=self.pump), "opros did not appear on the accessibility desktop")
        return found[0]

    def listen(self, *kinds):
        def record(event):
            self.events.append((event.type, event.source, event.detail1, event.any_data))
        for kind in kinds:
            self.pyatspi.Registry.registerEventListener(record, kind)
            self.addCleanup(self.pyatspi.Registry.deregisterEventListener, record, kind)

    def heard(self, kind, source_name, detail1=None):
        return [e for e in self.events
                if str(e[0]).startswith(kind) and e[1] is not None and e[1].name == source_name
                and (detail1 is None or e[2] == detail1)]

    def states(self, acc):
        acc.clear_cache()
        return {self.pyatspi.stateToString(s) for s in acc.getState().getStates()}

    def focused(self, acc):
        return "focused" in self.states(acc)

    def ends_cleanly(self, proc):
        status = proc.wait()
        self.assertIsNotNone(status, "opros is still running")
        self.assertEqual(status, 0, proc.stderr())
        self.assertEqual(proc.stderr(), "")

    def still_running(self, proc, seconds=0.3):
        time.sleep(seconds)
        self.assertTrue(proc.running(), "opros ended: status %s; %s" % (proc.popen.returncode, proc.stderr()))

    def set_root(self, name, value):
        """Sets a STRING property of the root window, as any client may."""
        subprocess.run(["xprop", "-display", self.display, "-root", "-f", name, "8s", "-set", name, value],
                       check=True)
        self.addCleanup(subprocess.run, ["xprop", "-display", self.display, "-root", "-remove", name], check=True)

    def bus_daemon(self):
        """The pid of the accessibility bus's daemon, the launcher's child."""
        def command(pid):
            with open("/proc/%d/comm" % pid) as f:
                return f.read().strip()
        bus = [pid for pid in self.launcher.children() if command(pid) == "dbus-daemon"]
        self.assertEqual(len(bus), 1, "the launcher's bus daemon")
        return bus[0]

    def on_desktop(self):
        self.pump()
        return [a.get_process_id() for a in self.pyatspi.Registry.getDesktop(0) if a is not None]

    def keys_reach_the_form(self, proc):
        """Tab then Enter leave opros running (the focus went to «Нет»);
        Shift+Tab then Enter end it with status 0: keys reach the form, in
        order."""
        self.x.key("Tab")
        self.x.key("Return")
        self.still_running(proc)
        self.x.key("Tab", ["Shift_L"])
        self.x.key("Return")
        status = proc.wait()
        self.assertEqual(status, 0, "Shift+Tab, Enter did not end opros: " + proc.stderr())


def describe(acc, pyatspi, depth=0):
    """The tree under `acc`, one line an object, as the report shows it."""
    line = "  " * depth + "%s %r" % (acc.getRoleName(), acc.name)
    states = sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())
    line += " [%s]" % ", ".join(states)
    if "Component" in pyatspi.listInterfaces(acc):
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        line += " at %d,%d %dx%d" % (e.x, e.y, e.width, e.height)
    if "Action" in pyatspi.listInterfaces(acc):
        a = acc.queryAction()
        line += " actions: " + ", ".join(a.getName(i) for i in range(a.nActions))
    if "Text" in pyatspi.listInterfaces(acc):
        t = acc.queryText()
        line += " text: %r" % t.getText(0, -1)
    lines = [line]
    for child in acc:
        lines += describe(child, pyatspi, depth + 1)
    return lines


class Tree(Suite):
    """What a screen reader reads of the window, and what it can do."""

    def setUp(self):
        super().setUp()
        self.listen("object:state-changed:focused", "window:activate", "object:bounds-changed")
        self.proc = self.start_opros()
        self.app = self.application(self.proc)
        self.form = self.app[0]
        self.yes, self.no, self.label = self.form[0], self.form[1], self.form[2]

    def test_the_tree_holds_roles_names_states_text_and_places(self):
        P = self.pyatspi
        print("\n" + "\n".join(describe(self.app, P)))
        self.assertEqual((self.app.getRole(), self.app.name, self.app.childCount), (P.ROLE_APPLICATION, "opros", 1))
        self.assertEqual(self.form.parent, self.app)
        expected = [
            # object, role, name, states, index in its parent, place on the screen
            (self.form, P.ROLE_DIALOG, "Form1", {"active", "enabled", "sensitive", "showing", "visible"}, 0, FORM),
            (self.yes, P.ROLE_PUSH_BUTTON, "Да",
             {"enabled", "focusable", "focused", "sensitive", "showing", "visible"}, 0, BUTTON1),
            (self.no, P.ROLE_PUSH_BUTTON, "Нет",
             {"enabled", "focusable", "sensitive", "showing", "visible"}, 1, BUTTON2),
            (self.label, P.ROLE_LABEL, QUESTION, {"enabled", "sensitive", "showing", "visible"}, 2, None),
        ]
        for acc, role, name, states, index, place in expected:
            with self.subTest(name):
                self.assertEqual(acc.getRole(), role)
                self.assertEqual(acc.name, name)
                self.assertEqual(self.states(acc), states)
                self.assertEqual(acc.getIndexInParent(), index)
                if place:
                    e = acc.queryComponent().getExtents(P.DESKTOP_COORDS)
                    self.assertEqual((e.x, e.y, e.width, e.height), place)
        self.assertEqual(self.form.childCount, 3)
        # Within the window, the buttons are where the description puts them.
        e = self.no.queryComponent().getExtents(P.WINDOW_COORDS)
        self.assertEqual((e.x, e.y), (393, 120))
        text = self.label.queryText()
        self.assertEqual((text.getText(0, -1), text.characterCount), (QUESTION, len(QUESTION)))
        self.assertEqual(text.getText(0, 9), "Довольны ")
        self.assertEqual(text.getTextAtOffset(12, P.TEXT_BOUNDARY_WORD_START)[0], "Вы")
        for button in (self.yes, self.no):
            action = button.queryAction()
            self.assertEqual((action.nActions, action.getName(0)), (1, "click"))
        self.assertNotIn("Action", P.listInterfaces(self.label))
        self.assertNotIn("Text", P.listInterfaces(self.yes))
        # What is at a point of the window: the deepest object there.
        hit = self.form.queryComponent().getAccessibleAtPoint(BUTTON2[0] + 5, BUTTON2[1] + 5, P.DESKTOP_COORDS)
        self.assertEqual(hit, self.no)

    def test_start_up_announces_the_window_and_the_focus(self):
        self.assertTrue(wait_until(lambda: self.heard("window:activate", "Form1") and
                                   self.heard("object:state-changed:focused", "Да", 1), pump=self.pump),
                        "events heard: %s" % self.events)

    def test_the_focused_state_follows_tab_and_shift_tab(self):
        for keys, now, before in [(("Tab", []), self.no, self.yes), (("Tab", ["Shift_L"]), self.yes, self.no),
                                  (("ISO_Left_Tab", ["Shift_L"]), self.no, self.yes)]:
            with self.subTest(keys=keys):
                del self.events[:]
                self.x.key(*keys)
                self.assertTrue(wait_until(lambda: self.focused(now) and not self.focused(before), pump=self.pump))
                self.assertTrue(wait_until(lambda: self.heard("object:state-changed:focused", now.name, 1) and
                                           self.heard("object:state-changed:focused", before.name, 0),
                                           pump=self.pump), "events heard: %s" % self.events)

    def test_clicking_no_does_nothing_and_it_stays_in_place(self):
        P = self.pyatspi
        before = self.no.queryComponent().getExtents(P.DESKTOP_COORDS)
        self.assertTrue(self.no.queryAction().doAction(0))
        self.still_running(self.proc)
        after = self.no.queryComponent().getExtents(P.DESKTOP_COORDS)
        self.assertEqual((after.x, after.y), (before.x, before.y))
        self.assertTrue(self.focused(self.yes))  # the focus stays where it was

    def test_an_action_that_is_not_there_is_refused(self):
        with self.assertRaises(Exception):
            self.no.queryAction().getName(1)
        self.assertFalse(self.no.queryAction().doAction(1))
        self.still_running(self.proc)

    def test_clicking_yes_ends_the_program_with_status_0(self):
        self.assertTrue(self.yes.queryAction().doAction(0))
        self.ends_cleanly(self.proc)

    def test_no_reports_its_new_place_when_it_jumps(self):
        P = self.pyatspi
        self.x.move_pointer(BUTTON2[0] + 30, BUTTON2[1] + 12)
        self.assertTrue(wait_until(lambda: self.heard("object:bounds-changed", "Нет"), pump=self.pump),
                        "events heard: %s" % self.events)
        e = self.no.queryComponent().getExtents(P.DESKTOP_COORDS)
        self.assertNotEqual((e.x, e.y), BUTTON2[:2])
        self.assertTrue(FORM[0] + 5 <= e.x <= FORM[0] + FORM[2] - 5 - e.width)
        # One event a jump, at its final place: the move sets Left, then Top.
        time.sleep(0.3)
        self.pump()
        heard = self.heard("object:bounds-changed", "Нет")
        self.assertEqual(len(heard), 1, "events heard: %s" % heard)
        last = heard[-1][3]
        self.assertEqual((last.x, last.y, last.width, last.height), (e.x, e.y, e.width, e.height))

    def test_no_at_bridge_1_keeps_it_off(self):
        other = self.start_opros(NO_AT_BRIDGE="1")
        time.sleep(0.5)
        self.assertFalse(other.mapped("libdbus-1"))
        self.pump()
        pids = [a.get_process_id() for a in self.pyatspi.Registry.getDesktop(0) if a is not None]
        self.assertNotIn(other.pid, pids)
        self.assertIn(self.proc.pid, pids)


class Scaled(Suite):
    """At a desktop's scale of 1.5 (Xft.dpi 144 among the root window's
    resources), screen readers are told the screen's pixels."""

    # The designed layout, mapped: each place and size times 1.5, rounded
    # half away from zero, the form's place and the buttons' in it each on
    # its own.
    FORM = (530, 422, 1026, 264)
    BUTTON1 = (530 + 326, 422 + 180, 113, 38)
    BUTTON2 = (530 + 590, 422 + 180, 113, 38)

    def setUp(self):
        super().setUp()
        self.set_root("RESOURCE_MANAGER", "Xft.dpi:\t144\n")
        self.listen("object:bounds-changed")
        self.proc = self.start_opros()
        self.form = self.application(self.proc)[0]
        self.yes, self.no = self.form[0], self.form[1]

    def extents(self, acc, coords):
        e = acc.queryComponent().getExtents(coords)
        return e.x, e.y, e.width, e.height

    def test_places_are_device_pixels(self):
        P = self.pyatspi
        for acc, place in [(self.form, self.FORM), (self.yes, self.BUTTON1), (self.no, self.BUTTON2)]:
            with self.subTest(acc.name):
                self.assertEqual(self.extents(acc, P.DESKTOP_COORDS), place)
        self.assertEqual(self.extents(self.no, P.WINDOW_COORDS)[:2], (590, 180))
        # The last device pixel of «Нет» is in it.
        corner = (self.BUTTON2[0] + self.BUTTON2[2] - 1, self.BUTTON2[1] + self.BUTTON2[3] - 1)
        self.assertEqual(self.form.queryComponent().getAccessibleAtPoint(*corner, P.DESKTOP_COORDS), self.no)

    def test_a_jump_is_told_once_at_its_place_in_device_pixels(self):
        self.x.move_pointer(self.BUTTON2[0] + 5, self.BUTTON2[1] + 5)
        self.assertTrue(wait_until(lambda: self.heard("object:bounds-changed", "Нет"), pump=self.pump),
                        "events heard: %s" % self.events)
        time.sleep(0.3)
        self.pump()
        heard = self.heard("object:bounds-changed", "Нет")
        self.assertEqual(len(heard), 1, "events heard: %s" % heard)
        # The first draws put it at (333, 88) in the window: (500, 132) at 1.5.
        last = heard[0][3]
        self.assertEqual((last.x, last.y, last.width, last.height), (530 + 500, 422 + 132, 113, 38))
        self.assertEqual(self.extents(self.no, self.pyatspi.DESKTOP_COORDS), (530 + 500, 422 + 132, 113, 38))

    def test_a_change_of_scale_is_told_in_device_pixels(self):
        self.x.move_pointer(0, 0)
        self.set_root("RESOURCE_MANAGER", "Xft.dpi:\t192\n")
        at2 = (706 + 434, 562 + 240, 150, 50)
        self.assertTrue(wait_until(lambda: [e for e in self.heard("object:bounds-changed", "Да")
                                            if (e[3].x, e[3].y, e[3].width, e[3].height) == at2], pump=self.pump),
                        "events heard: %s" % self.events)
        self.assertEqual(self.extents(self.yes, self.pyatspi.DESKTOP_COORDS), at2)
        self.assertEqual(self.extents(self.form, self.pyatspi.DESKTOP_COORDS), (706, 562, 1368, 352))


class Keys(Suite):
    """Keys pass through the registry, where a screen reader may take them."""

    def listen_keys(self, consume):
        seen = []

        def on_key(event):
            seen.append((event.type, event.event_string, event.id))
            # A screen reader asks about the window while opros waits for
            # its answer: opros must go on serving meanwhile.
            self.yes.getState()
            return event.event_string in consume

        P = self.pyatspi
        P.Registry.registerKeystrokeListener(on_key, mask=P.allModifiers(),
                                             kind=(P.KEY_PRESSED_EVENT, P.KEY_RELEASED_EVENT), synchronous=True,
                                             preemptive=True)
        self.addCleanup(P.Registry.deregisterKeystrokeListener, on_key, mask=P.allModifiers(),
                        kind=(P.KEY_PRESSED_EVENT, P.KEY_RELEASED_EVENT))
        return seen

    def setUp(self):
        super().setUp()
        self.proc = self.start_opros()
        self.app = self.application(self.proc)
        self.yes, self.no = self.app[0][0], self.app[0][1]
        wait_until(lambda: self.focused(self.yes), pump=self.pump)

    def test_a_key_the_screen_reader_takes_does_nothing(self):
        seen = self.listen_keys(consume={"Tab"})
        self.x.key("Tab")
        # Had the Tab reached the form, Enter would press «Нет».
        self.x.key("Return")
        self.assertTrue(wait_until(lambda: not self.proc.running(), pump=self.pump),
                        "Enter after a taken Tab did not end opros; keys seen: %s" % seen)
        self.assertEqual(self.proc.wait(), 0)
        P = self.pyatspi
        self.assertEqual([(t, s) for t, s, _ in seen[:2]],
                         [(P.KEY_PRESSED_EVENT, "Tab"), (P.KEY_RELEASED_EVENT, "Tab")])
        self.assertEqual(seen[0][2], 0xFF09)  # XK_Tab

    def test_keys_the_screen_reader_passes_on_reach_the_form(self):
        seen = self.listen_keys(consume=set())
        self.x.key("Tab")
        self.assertTrue(wait_until(lambda: self.focused(self.no), pump=self.pump), "keys seen: %s" % seen)
        self.x.key("Tab", ["Shift_L"])
        self.assertTrue(wait_until(lambda: self.focused(self.yes), pump=self.pump), "keys seen: %s" % seen)
        self.x.key("Return")
        self.assertTrue(wait_until(lambda: not self.proc.running(), pump=self.pump))
        self.ends_cleanly(self.proc)
        self.assertIn("Return", [s for _, s, _ in seen])


class NoBus(Suite):
    """No accessibility bus: no bridge, and no libdbus in the process."""

    with_bus = False

    def test_without_any_bus_libdbus_is_not_loaded(self):
        proc = self.start_opros(DBUS_SESSION_BUS_ADDRESS=None)
        time.sleep(0.3)  # past the first paint, where the bridge looks
        self.assertFalse(proc.mapped("libdbus-1"), "libdbus was loaded with no accessibility bus")
        self.keys_reach_the_form(proc)
        self.assertEqual(proc.stderr(), "")

    def test_a_session_bus_that_knows_no_accessibility_bus_changes_nothing(self):
        proc = self.start_opros()  # the tests' session bus, which has no org.a11y.Bus
        self.keys_reach_the_form(proc)
        self.assertEqual(proc.stderr(), "")

    def test_an_autolaunch_session_address_is_not_followed(self):
        proc = self.start_opros(DBUS_SESSION_BUS_ADDRESS="autolaunch:")
        time.sleep(0.3)
        self.assertFalse(proc.mapped("libdbus-1"))
        self.keys_reach_the_form(proc)
        self.assertIn("autolaunch", proc.stderr())
        self.assertEqual(len(proc.stderr().splitlines()), 1, proc.stderr())


class Faults(Suite):
    """A bus that goes away, a registry that answers garbage or nothing: the
    window keeps working, and says so in one line at most."""

    def test_the_bus_going_away_leaves_the_window_working(self):
        proc = self.start_opros()
        self.application(proc)
        os.kill(self.bus_daemon(), 9)
        self.still_running(proc)
        self.keys_reach_the_form(proc)
        self.assertLessEqual(len(proc.stderr().splitlines()), 1, proc.stderr())

    def objects(self, proc):
        """A call on the accessibility bus through a connection of the test's
        own, opros's name there, and the paths of its objects."""
        from gi.repository import Gio, GLib
        conn = Gio.DBusConnection.new_for_address_sync(
            self.bus, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.addCleanup(conn.close_sync, None)

        def call(dest, path, iface, method, signature=None, args=None):
            return conn.call_sync(dest, path, iface, method, GLib.Variant(signature, args) if signature else None,
                                  None, Gio.DBusCallFlags.NONE, 3000, None).unpack()
        dbus = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
        name = [n for n in call(*dbus, "ListNames")[0] if n.startswith(":") and
                call(*dbus, "GetConnectionUnixProcessID", "(s)", (n,))[0] == proc.pid][0]
        root = "/org/a11y/atspi/accessible/root"

        def children(path):
            return [p for _, p in call(name, path, ACCESSIBLE, "GetChildren")[0]]
        form = children(root)[0]
        yes, no, label = children(form)
        return call, name, {"root": root, "form": form, "yes": yes, "no": no, "label": label}

    def test_hostile_calls_are_answered_and_the_program_lives(self):
        """Every number a client sends is checked before it takes part in
        arithmetic (the sanitizer build halts on an overflow)."""
        from gi.repository import Gio, GLib
        proc = self.start_opros()
        self.application(proc)
        call, name, paths = self.objects(proc)
        I, J, U = INT_MAX, INT_MIN, UINT_MAX
        rows = [
            # object, interface, method, signature, arguments
            ("no", COMPONENT, "GetAccessibleAtPoint", "(iiu)", (I, I, 0)),
            ("form", COMPONENT, "GetAccessibleAtPoint", "(iiu)", (I, I, 1)),
            ("no", COMPONENT, "GetAccessibleAtPoint", "(iiu)", (I, I, 1)),
            ("no", COMPONENT, "GetAccessibleAtPoint", "(iiu)", (J, J, 1)),
            ("no", COMPONENT, "GetAccessibleAtPoint", "(iiu)", (I, J, 2)),
            ("form", COMPONENT, "GetAccessibleAtPoint", "(iiu)", (J, I, U)),
            ("no", COMPONENT, "Contains", "(iiu)", (I, I, 2)),
            ("no", COMPONENT, "Contains", "(iiu)", (J, J, U)),
            ("no", COMPONENT, "GetExtents", "(u)", (U,)),
            ("label", TEXT, "GetOffsetAtPoint", "(iiu)", (I, I, 1)),
            ("label", TEXT, "GetOffsetAtPoint", "(iiu)", (J, J, 2)),
            ("label", TEXT, "GetCharacterExtents", "(iu)", (I, 1)),
            ("label", TEXT, "GetCharacterExtents", "(iu)", (J, U)),
            ("label", TEXT, "GetRangeExtents", "(iiu)", (J, I, 2)),
            ("label", TEXT, "GetText", "(ii)", (J, I)),
            ("label", TEXT, "GetText", "(ii)", (I, J)),
            ("label", TEXT, "GetTextAtOffset", "(iu)", (I, U)),
            ("label", TEXT, "GetTextBeforeOffset", "(iu)", (J, 1)),
            ("label", TEXT, "GetTextAfterOffset", "(iu)", (I, 2)),
            ("label", TEXT, "GetStringAtOffset", "(iu)", (J, U)),
            ("label", TEXT, "GetCharacterAtOffset", "(i)", (J,)),
            ("root", ACCESSIBLE, "GetChildAtIndex", "(i)", (J,)),
            ("form", ACCESSIBLE, "GetChildAtIndex", "(i)", (I,)),
            ("no", ACTION, "GetName", "(i)", (J,)),
            ("no", ACTION, "DoAction", "(i)", (I,)),
            ("no", ACCESSIBLE, "GetChildAtIndex", "(s)", ("x",)),  # not its signature
            ("/org/a11y/atspi/accessible/99999999999999999999", ACCESSIBLE, "GetRole", None, None),
            ("/org/a11y/atspi/accessible/0", ACCESSIBLE, "GetRole", None, None),
            ("no", PROPERTIES, "Get", "(ss)", ("org.a11y.atspi.Nothing", "Name")),
            ("root", PROPERTIES, "Set", "(ssv)", ("org.a11y.atspi.Application", "Id", GLib.Variant("s", "x"))),
            ("root", PROPERTIES, "GetAll", "(s)", ("",)),
        ]
        for obj, iface, method, signature, args in rows:
            with self.subTest(obj=obj, method=method, args=args):
                try:
                    call(name, paths.get(obj, obj), iface, method, signature, args)
                except GLib.Error as e:  # an error is an answer too; silence or a lost connection is not
                    self.assertTrue(Gio.DBusError.is_remote_error(e), e.message)
                    self.assertNotIn("NoReply", Gio.DBusError.get_remote_error(e))
                self.assertTrue(proc.running(), proc.stderr())
        self.keys_reach_the_form(proc)
        self.assertEqual(proc.stderr(), "")

    def test_a_program_name_that_is_not_utf8_is_read_with_replacement_characters(self):
        links = tempfile.mkdtemp(prefix="atspi-names-")
        self.addCleanup(shutil.rmtree, links, True)
        for name, spoken in [(b"\xff\xfe", "\ufffd\ufffd"), (b"op\x80ros", "op\ufffdros")]:
            with self.subTest(name=name):
                link = os.path.join(os.fsencode(links), name)
                os.symlink(PROGRAM, link)
                proc = self.start_opros(program=link)
                self.assertEqual(self.application(proc).name, spoken)
                self.still_running(proc)
                proc.stop()


class BadRegistry(Suite):
    """A registry that answers garbage, or nothing, on a session bus that
    names itself the accessibility bus (the root window names none)."""

    with_bus = False

    def output(self, proc):
        proc.out.seek(0)
        return proc.out.read().decode()

    def test_a_registry_answering_garbage_or_nothing_leaves_the_window_working(self):
        for mode, call, lines in [("garbage-embed", "Embed", 1), ("garbage-keys", "NotifyListenersSync", 1),
                                  ("silent-keys", "NotifyListenersSync", 0)]:
            with self.subTest(mode):
                fake = self.stack.push(Process(["/usr/bin/python3", os.path.join(HERE, "fake_registry.py"), mode]))
                self.assertTrue(wait_until(lambda: "ready" in self.output(fake) or not fake.running()),
                                "the fake registry did not start: " + fake.stderr())
                proc = self.start_opros()
                self.assertTrue(wait_until(lambda: "Embed" in self.output(fake)), self.output(fake))
                self.keys_reach_the_form(proc)
                self.assertIn(call, self.output(fake))
                self.assertEqual(len(proc.stderr().splitlines()), lines, proc.stderr())
                fake.stop()

    def test_a_slow_registry_keeps_the_order_of_input(self):
        """Space pressed on «Да», a click on the form, Space released: the
        click comes after the press, and gives it up; nothing is clicked."""
        fake = self.stack.push(Process(["/usr/bin/python3", os.path.join(HERE, "fake_registry.py"), "slow-keys"]))
        self.assertTrue(wait_until(lambda: "ready" in self.output(fake) or not fake.running()),
                        "the fake registry did not start: " + fake.stderr())
        proc = self.start_opros()
        self.assertTrue(wait_until(lambda: "Embed" in self.output(fake)), self.output(fake))
        press(self.x, "space", True)
        click(self.x, (FORM[0] + 30, FORM[1] + 30))
        press(self.x, "space", False)
        self.still_running(proc, 3.0)  # past the registry's answers
        self.keys_reach_the_form(proc)
        self.assertEqual(proc.stderr(), "")


def listening_socket(directory, backlog=16, name="bus"):
    """A unix socket that takes connections into its queue and never
    accepts one: a bus daemon that stopped, or something that is no bus."""
    path = os.path.join(directory, name)
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(path)
    s.listen(backlog)
    return s, path


def fill_queue(path):
    """Connections to `path` until its listen queue takes no more."""
    held = []
    for _ in range(4096):
        c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        c.setblocking(False)
        try:
            c.connect(path)
        except BlockingIOError:
            c.close()
            return held
        held.append(c)
    raise RuntimeError("the listen queue of %s never filled" % path)


class Peers(Suite):
    """A bus that never answers or takes no connections, as the session bus
    or as the root window's AT_SPI_BUS: the window works as without one."""

    with_bus = False

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="atspi-peer-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def peer(self, kind, where, tag=""):
        """Makes the peer; the environment that names it to opros."""
        s, path = listening_socket(self.dir, backlog=0 if kind == "full" else 16, name=kind + where + tag)
        self.addCleanup(s.close)
        if kind == "full":
            for c in fill_queue(path):
                self.addCleanup(c.close)
        address = "unix:path=" + path
        if where == "session":
            return {"DBUS_SESSION_BUS_ADDRESS": address}
        self.set_root("AT_SPI_BUS", address)
        return {"DBUS_SESSION_BUS_ADDRESS": None}

    def test_a_silent_or_full_bus_costs_the_window_nothing(self):
        for kind in ("silent", "full"):
            for where in ("session", "root"):
                for ending in ("Return", "SIGTERM"):
                    with self.subTest(kind=kind, where=where, ending=ending):
                        proc = self.start_opros(**self.peer(kind, where, ending))
                        self.assertTrue(hover(self.x, timeout=1.0), "«Нет» did not jump within a second; " +
                                        proc.stderr())
                        if ending == "Return":
                            self.x.key("Return")  # on «Да», which has the focus
                        else:
                            os.kill(proc.pid, signal.SIGTERM)
                        self.assertEqual(proc.wait(1.0), 0, "%s did not end opros within a second; %s" %
                                         (ending, proc.stderr()))
                        proc.stop()
                        subprocess.run(["xprop", "-display", self.display, "-root", "-remove", "AT_SPI_BUS"])

    def test_a_bus_that_never_answers_is_given_up_with_one_line(self):
        proc = self.start_opros(**self.peer("silent", "root"))
        self.assertTrue(wait_until(lambda: proc.stderr(), timeout=3 + TIMEOUT), "no line on stderr")
        self.assertIn("did not answer", proc.stderr())
        self.assertEqual(len(proc.stderr().splitlines()), 1, proc.stderr())
        self.keys_reach_the_form(proc)


class Addresses(Suite):
    """AT_SPI_BUS is the root window's, which any client may set: only a
    socket on this machine is connected to, and nothing is run or started."""

    with_bus = False

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="atspi-addr-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_addresses_that_would_run_or_start_something_are_refused_with_one_line(self):
        marker = os.path.join(self.dir, "ran")
        command = "unixexec:path=/bin/sh,argv1=-c,argv2=touch%20" + marker
        for address, said in [(command, "unixexec"), ("autolaunch:", "autolaunch"),
                              ("launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", "launchd"),
                              ("nonce-tcp:host=127.0.0.1,port=9,noncefile=/nonce", "nonce-tcp"),
                              ("tcp:host=example.com,port=9", "example.com"),
                              ("unix:path=/nowhere;" + command, "unixexec")]:
            with self.subTest(address=address):
                self.set_root("AT_SPI_BUS", address)
                proc = self.start_opros(DBUS_SESSION_BUS_ADDRESS=None)
                self.still_running(proc)
                self.assertEqual(proc.children(), [])
                self.assertFalse(proc.mapped("libdbus-1"))
                self.keys_reach_the_form(proc)
                self.assertIn(said, proc.stderr())
                self.assertEqual(len(proc.stderr().splitlines()), 1, proc.stderr())
                self.assertFalse(os.path.exists(marker), "the address ran a command")

    def test_escaped_addresses_reach_the_socket_they_name(self):
        s, path = listening_socket(self.dir, name="a,b c")
        self.addCleanup(s.close)
        s.settimeout(TIMEOUT)
        for address in ["unix:path=" + path.replace(",", "%2c").replace(" ", "%20"),
                        "unix:path=%s;unix:path=/nowhere" % path.replace(",", "%2C").replace(" ", "%20")]:
            with self.subTest(address=address):
                self.set_root("AT_SPI_BUS", address)
                proc = self.start_opros(DBUS_SESSION_BUS_ADDRESS=None)
                peer, _ = s.accept()
                self.addCleanup(peer.close)
                peer.settimeout(TIMEOUT)
                self.assertTrue(peer.recv(16).startswith(b"\0AUTH"))
                os.kill(proc.pid, signal.SIGTERM)
                self.assertEqual(proc.wait(1.0), 0, proc.stderr())


class Activation(Suite):
    """A session bus that could start the accessibility service, which is
    not running: opros asks, starts nothing and lets libdbus go again."""

    with_bus = False

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="atspi-act-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        services = os.path.join(self.dir, "services")
        os.mkdir(services)
        self.marker = os.path.join(self.dir, "started")
        with open(os.path.join(services, "org.a11y.Bus.service"), "w") as f:
            f.write("[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/bin/touch %s\n" % self.marker)
        config = os.path.join(self.dir, "session.conf")
        with open(os.path.join(HERE, "session.conf")) as f:
            text = f.read()
        with open(config, "w") as f:
            f.write(text.replace("<listen>unix:tmpdir=/tmp</listen>",
                                 "<listen>unix:dir=%s</listen><servicedir>%s</servicedir>" % (self.dir, services)))
        r, w = os.pipe()
        self.stack.push(Process(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=%d" % w],
                                pass_fds=(w,)))
        os.close(w)
        with os.fdopen(r) as f:
            self.address = f.readline().strip()
        self.assertTrue(self.address, "the session bus gave no address")

    def test_no_service_is_started_and_libdbus_is_let_go(self):
        proc = self.start_opros(DBUS_SESSION_BUS_ADDRESS=self.address)
        self.assertTrue(wait_until(lambda: not proc.mapped("libdbus-1")), "libdbus is still loaded")
        self.keys_reach_the_form(proc)
        self.assertEqual(proc.stderr(), "")
        self.assertFalse(os.path.exists(self.marker), "opros had org.a11y.Bus started")
        # The service file does start it for a call that asks for that.
        subprocess.run(["dbus-send", "--bus=" + self.address, "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, timeout=TIMEOUT)
        self.assertTrue(wait_until(lambda: os.path.exists(self.marker)), "the fixture starts nothing")


class Status(Suite):
    """org.a11y.Status says no assistive technology is on: opros waits,
    and registers once a screen reader or the desktop turns it on."""

    enabled = False

    def test_registration_waits_until_assistive_technology_is_on(self):
        for setting in ("IsEnabled", "ScreenReaderEnabled"):
            with self.subTest(setting):
                proc = self.start_opros()
                time.sleep(0.5)
                self.assertNotIn(proc.pid, self.on_desktop())
                set_status(setting, True)
                self.addCleanup(set_status, setting, False)
                self.application(proc)
                self.keys_reach_the_form(proc)
                self.assertEqual(proc.stderr(), "")
                set_status(setting, False)


class StoppedBus(Suite):
    """The accessibility bus stops reading after registration: hovers go on,
    memory stays flat, and SIGTERM ends opros at once."""

    def test_a_stopped_bus_costs_neither_memory_nor_the_exit(self):
        proc = self.start_opros()
        self.application(proc)
        bus = self.bus_daemon()
        os.kill(bus, signal.SIGSTOP)
        self.addCleanup(os.kill, bus, signal.SIGCONT)
        # Until the socket's buffers and the bridge's own queue are full.
        for _ in range(300):
            self.assertTrue(hover(self.x), proc.stderr())
        before = resident_kb(proc.pid)
        for _ in range(500):
            self.assertTrue(hover(self.x), proc.stderr())
        after = resident_kb(proc.pid)
        print("\nVmRSS before and after 500 hovers: %d kB, %d kB" % (before, after))
        # The sanitizers' allocator holds freed memory back and keeps every
        # allocation's stack: there resident memory says nothing of leaks.
        if not proc.mapped("libasan"):
            self.assertLess(after - before, 128, "resident memory grew from %d to %d kB" % (before, after))
        os.kill(proc.pid, signal.SIGTERM)
        self.assertEqual(proc.wait(1.0), 0, "SIGTERM did not end opros within a second; " + proc.stderr())


# The last line Orca logs before it enters its event loop: Orca 43, Orca 48.
ORCA_STARTED = ("ORCA: Starting registry", "ORCA: Starting Atspi main event loop")


def private_pgrep(folder):
    """A folder with a pgrep that looks only in the caller's own process
    group: Orca refuses to start while `pgrep -u UID -x orca` finds another
    Orca of the user, and a test's Orca must not see the desktop's."""
    os.makedirs(folder, exist_ok=True)
    real = shutil.which("pgrep")
    with open(os.path.join(folder, "pgrep"), "w") as f:
        f.write("#!/bin/sh\n" + ('exec %s --pgroup 0 "$@"\n' % real if real else "exit 1\n"))
    os.chmod(os.path.join(folder, "pgrep"), 0o755)
    return folder


class Speech(Suite):
    """What Orca speaks, from its debug log (no speech server is needed), on
    the suite's own bus and display, whatever else runs on the machine."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            folder = private_pgrep(os.path.join(harness.HOME, "orca-bin"))
            env = dict(cls.env, PATH=folder + os.pathsep + cls.env.get("PATH", os.defpath),
                       # The private bus starts no dconf service to store settings in.
                       GSETTINGS_BACKEND="memory")
            # Another Orca of the same user, as a desktop may run, while
            # this one looks for one: a process of that name.
            decoy = os.path.join(harness.HOME, "decoy", "orca")
            os.makedirs(os.path.dirname(decoy))
            os.symlink(shutil.which("sleep"), decoy)
            other = cls.stack.push(Process([decoy, "60"]))
            # Orca buffers its log in a file but writes a terminal line by
            # line: it gets a pseudo-terminal, read here as it writes.
            cls.master, cls.slave = os.openpty()
            tty.setraw(cls.slave)
            cls.log = []
            threading.Thread(target=cls.read_log, daemon=True).start()
            # Without speech and braille Orca starts no speech server, and
            # its log still says what it would speak.
            cls.orca = cls.stack.push(Process(["/usr/bin/orca", "--disable=speech", "--disable=braille",
                                               "--debug-file=" + os.ttyname(cls.slave)], env=env))
            started = wait_until(lambda: any(s in "".join(cls.log) for s in ORCA_STARTED) or not cls.orca.running(),
                                 timeout=3 * TIMEOUT)
            other.stop()
            if not started or not cls.orca.running():
                raise RuntimeError("Orca did not start%s\n%s\nits log ends:\n%s" % (
                    "" if cls.orca.running() else " (it ended with status %s)" % cls.orca.popen.returncode,
                    cls.orca_output(), "".join(cls.log)[-3000:]))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def orca_output(cls):
        """What Orca wrote to its standard output and error."""
        return "Orca's standard output:\n%s\nOrca's standard error:\n%s" % (cls.orca.stdout(), cls.orca.stderr())

    @classmethod
    def read_log(cls):
        while True:
            try:
                data = os.read(cls.master, 65536)
            except OSError:
                return
            if not data:
                return
            cls.log.append(data.decode("utf-8", "replace"))

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        for fd in (getattr(cls, "slave", None), getattr(cls, "master", None)):
            if fd is not None:
                os.close(fd)

    def spoken(self):
        lines = [l for l in "".join(self.log).splitlines() if "SPEECH OUTPUT:" in l]
        return [l.split("SPEECH OUTPUT:", 1)[1].strip().rsplit("'{", 1)[0].rsplit("' {", 1)[0].strip("'")
                for l in lines]

    def button(self, caption, said):
        """How Orca announced the push button `caption` since `said`, or
        None: "push button" by Orca 43, "button" by Orca 48."""
        for role in ("push button", "button"):
            if "%s %s." % (caption, role) in self.spoken()[said:]:
                return "%s %s." % (caption, role)
        return None

    def test_orca_speaks_the_question_then_the_focused_button(self):
        said = len(self.spoken())
        proc = self.start_opros()
        window = "Form1 dialog " + QUESTION
        self.assertTrue(wait_until(lambda: self.button("Да", said), timeout=3 * TIMEOUT),
                        "Orca said: %s\n%s" % (self.spoken()[said:], self.orca_output()))
        heard = self.spoken()[said:]
        self.assertIn(window, heard)
        self.assertLess(heard.index(window), heard.index(self.button("Да", said)))
        # Orca hears the key on its way to the form, and then the new focus.
        self.x.key("Tab")
        self.assertTrue(wait_until(lambda: self.button("Нет", said), timeout=3 * TIMEOUT),
                        "Orca said: %s\n%s" % (self.spoken()[said:], self.orca_output()))
        print("\nOrca said:\n  " + "\n  ".join(self.spoken()[said:]))
        self.assertIn("tab", [s.strip() for s in self.spoken()[said:]])
        self.assertTrue(proc.running())


if __name__ == "__main__":
    for noise in (DeprecationWarning, ImportWarning):  # pyatspi's own calls and imports
        warnings.filterwarnings("ignore", category=noise)
    unittest.main(verbosity=2)
