"""What the screen reader tests share: a home of the test process's own,
child processes stopped by their own pid, a private Xvfb, the accessibility
bus launcher, opros, and synthetic input through XTEST."""

import atexit
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)

TIMEOUT = 10.0  # long enough for a loaded shared machine


def _private_home():
    """HOME, the XDG base directories and TMPDIR in one temporary folder, set
    in the environment before anything is started, so that whatever a test
    starts (Xvfb, the buses, opros, Orca) keeps its settings, caches and logs
    there and not in the user's home; removed, with all in it, at exit."""
    home = tempfile.mkdtemp(prefix="atspi-home-")
    for variable, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                          ("XDG_DATA_HOME", ".local/share"), ("XDG_STATE_HOME", ".local/state"),
                          ("XDG_RUNTIME_DIR", "runtime"), ("TMPDIR", "tmp")):
        path = os.path.join(home, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.environ[variable] = path
    os.environ["PYTHONDONTWRITEBYTECODE"] = "1"  # Orca is Python too
    tempfile.tempdir = None  # to take TMPDIR anew
    atexit.register(shutil.rmtree, home, True)
    return home


HOME = _private_home()


def wait_until(done, timeout=TIMEOUT, pump=None):
    """Polls `done` until it is true (True) or `timeout` has passed (False)."""
    end = time.monotonic() + timeout
    delay = 0.002
    while True:
        if pump:
            pump()
        if done():
            return True
        if time.monotonic() > end:
            return False
        time.sleep(delay)
        delay = min(delay * 2, 0.05)


def _die_with_parent():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    os.setpgid(0, 0)


class Process:
    """A child of the test, its output in files, stopped by its own pid."""

    def __init__(self, argv, env=None, pass_fds=()):
        self.argv = argv
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err,
                                      pass_fds=pass_fds, preexec_fn=_die_with_parent)
        self.pid = self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout=TIMEOUT):
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, grace=2.0):
        if self.running():
            os.kill(self.pid, signal.SIGTERM)
            if self.wait(grace) is None:
                os.kill(self.pid, signal.SIGKILL)
                self.popen.wait()
        self.out.close()
        self.err.close()

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode("utf-8", "replace")

    def stdout(self):
        self.out.seek(0)
        return self.out.read().decode("utf-8", "replace")

    def mapped(self, name):
        """Whether a shared object whose file name starts with `name` is
        mapped into the process."""
        with open("/proc/%d/maps" % self.pid) as f:
            return any(os.path.basename(line.split()[-1]).startswith(name)
                       for line in f if len(line.split()) >= 6)

    def children(self):
        pids = []
        for task in os.listdir("/proc/%d/task" % self.pid):
            with open("/proc/%d/task/%s/children" % (self.pid, task)) as f:
                pids += [int(p) for p in f.read().split()]
        return pids


class Stack:
    """Everything a test started, stopped in the reverse order, even when
    the test fails."""

    def __init__(self):
        self.items = []

    def push(self, proc):
        self.items.append(proc)
        return proc

    def close(self):
        while self.items:
            self.items.pop().stop()


def start_xvfb(stack):
    """Xvfb on a display it picks itself; -noreset, so that the server keeps
    the root window's AT_SPI_BUS when the bus launcher's connection goes."""
    r, w = os.pipe()
    xvfb = stack.push(Process(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(w,)))
    os.close(w)
    number = b""
    end = time.monotonic() + TIMEOUT
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([r], [], [], max(0.0, end - time.monotonic()))
        chunk = os.read(r, 16) if ready else b""
        if not chunk:
            os.close(r)
            raise RuntimeError("Xvfb gave no display number: " + xvfb.stderr())
        number += chunk
    os.close(r)
    return ":" + number.decode().strip()


def start_bus_launcher(stack, env):
    """at-spi2-core's launcher: an accessibility bus, named in AT_SPI_BUS on
    the root window; the registry starts on it when first called."""
    launcher = stack.push(Process(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env))
    x = XDisplay(env["DISPLAY"])
    try:
        if not wait_until(lambda: x.root_string("AT_SPI_BUS") is not None or not launcher.running()):
            raise RuntimeError("the bus launcher set no AT_SPI_BUS: " + launcher.stderr())
        if not launcher.running():
            raise RuntimeError("the bus launcher ended: " + launcher.stderr())
        return launcher, x.root_string("AT_SPI_BUS")
    finally:
        x.close()


# ---- X, through ctypes: no Python binding for Xlib is needed

class XDisplay:
    _x = ctypes.CDLL(ctypes.util.find_library("X11"))
    _xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    _x.XOpenDisplay.restype = ctypes.c_void_p
    _x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    _x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    _x.XFlush.argtypes = [ctypes.c_void_p]
    _x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    _x.XDefaultRootWindow.restype = ctypes.c_ulong
    _x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    _x.XInternAtom.restype = ctypes.c_ulong
    _x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    _x.XStringToKeysym.restype = ctypes.c_ulong
    _x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    _x.XKeysymToKeycode.restype = ctypes.c_ubyte
    _x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    _x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
    _x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                      ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    _x.XFree.argtypes = [ctypes.c_void_p]
    _xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    _xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]

    def __init__(self, name):
        self.dpy = self._x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + name)
        self.root = self._x.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self._x.XCloseDisplay(self.dpy)
            self.dpy = None

    def _property(self, window, name, pytype):
        atom = self._x.XInternAtom(self.dpy, name.encode(), 1)
        if not atom:
            return None
        type_, fmt, n, after, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                      ctypes.c_void_p())
        ok = self._x.XGetWindowProperty(self.dpy, window, atom, 0, 4096, 0, 0, ctypes.byref(type_),
                                        ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        try:
            if ok != 0 or not data.value or n.value == 0:
                return None
            if pytype is str:
                return ctypes.string_at(data.value, n.value).decode("utf-8", "replace")
            return ctypes.cast(data.value, ctypes.POINTER(ctypes.c_ulong))[0]
        finally:
            if data.value:
                self._x.XFree(data)

    def root_string(self, name):
        return self._property(self.root, name, str)

    def focus_window_pid(self):
        """The _NET_WM_PID of the window that has the keyboard, or None."""
        w, revert = ctypes.c_ulong(), ctypes.c_int()
        self._x.XGetInputFocus(self.dpy, ctypes.byref(w), ctypes.byref(revert))
        return self._property(w.value, "_NET_WM_PID", int) if w.value > 1 else None

    def key(self, name, modifiers=()):
        """Presses and lets go of a key, as a user would, holding the
        modifiers (key names too) meanwhile."""
        codes = [self._x.XKeysymToKeycode(self.dpy, self._x.XStringToKeysym(n.encode()))
                 for n in list(modifiers) + [name]]
        for c in codes:
            self._xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
        for c in reversed(codes):
            self._xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self._x.XSync(self.dpy, 0)

    def move_pointer(self, x, y):
        self._xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self._x.XSync(self.dpy, 0)


def opros_env(display, runtime_dir, **changes):
    """The test's environment for opros and the buses: DISPLAY set, and the
    changes (None removes a variable)."""
    env = dict(os.environ)
    env["DISPLAY"] = display
    env["XDG_RUNTIME_DIR"] = runtime_dir
    for k, v in changes.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


def program_from_argv():
    for a in sys.argv[1:]:
        if a.startswith("--program="):
            sys.argv.remove(a)
            return a.split("=", 1)[1]
    sys.exit("usage: atspi_test.py --program=PATH [unittest arguments]")
