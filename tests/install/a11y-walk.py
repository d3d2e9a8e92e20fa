#!/usr/bin/python3
"""Walks Kolvaro's accessibility tree as a screen reader sees it, over AT-SPI.

Usage: a11y-walk.py PROGRAM [REGISTER_FILE]

Starts its own X server (Xvfb) and session bus (dbus-run-session), then PROGRAM on the xcb
platform with Qt's accessibility bridge switched on, and checks:

- every control of the main window and of the About window has a role and a name that
  holds a letter or a digit (a button called ">>" tells a listener nothing);
- Tab, starting from the control that has the focus at start, reaches every enabled control
  of the main window and comes back to the first: none is skipped and none keeps the focus;
- Alt moves the keyboard to the menu bar, the arrow keys reach every item and open each
  menu, and Return runs the About item;
- from the start state, the Tab order is the window's design order, beginning at the date box;
- the About window, opened from the menu bar by keyboard, has the focus on a button, and
  pressing that button with the space bar hides the window again;
- with REGISTER_FILE, that the program opens it at start: no error box, lines in the title list.
  The Tab order is then compared with the start state's only in what it reaches.

Prints the problems it finds and exits with 1 if there are any, 0 otherwise.
"""

import ctypes
import os
import re
import subprocess
import sys
import tempfile
import time

import polling
from own_x_server import own_x_server

INNER = "KOLVARO_A11Y_WALK_INNER"  # set to the file that the walk inside the session reports to
WAIT_SECONDS = 15  # for the program to start, slow under the sanitizers
REACTION_SECONDS = 3  # for a window or menu to answer a key


def run_outer(argv):
    """Gives the walk an X server and a session bus of its own."""
    with own_x_server(WAIT_SECONDS) as display:
        if display is None:
            print("a11y-walk: Xvfb did not start", file=sys.stderr)
            return 1
        with tempfile.TemporaryDirectory() as runtime_dir, tempfile.TemporaryFile() as bus_log:
            report = os.path.join(runtime_dir, "report.txt")
            # A state folder of the walk's own: a journal left in the tester's would make the
            # program ask at start.
            state_home = os.path.join(runtime_dir, "state")
            env = dict(
                os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime_dir, XDG_STATE_HOME=state_home, **{INNER: report}
            )
            # The session bus starts the accessibility bus and its registry on demand. Their
            # chatter is shown only when the walk fails.
            status = subprocess.run(
                ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__)] + argv[1:],
                env=env,
                stdout=bus_log,
                stderr=subprocess.STDOUT,
            ).returncode
            text = ""
            if os.path.exists(report):
                with open(report, encoding="utf-8") as report_file:
                    text = report_file.read()
            sys.stdout.write(text)
            if status != 0 and "FAIL:" not in text:  # the walk itself broke
                bus_log.seek(0)
                sys.stdout.write(bus_log.read().decode(errors="replace"))
            return status


class X11:
    """The two things AT-SPI cannot do here: give a window the input focus, and map key names to
    key codes. Without a window manager no window becomes active by itself."""

    def __init__(self):
        lib = ctypes.cdll.LoadLibrary("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [
            ctypes.c_void_p,
            ctypes.c_ulong,
            ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
            ctypes.POINTER(ctypes.c_uint),
        ]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        lib.XStringToKeysym.restype = ctypes.c_ulong
        lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XFree.argtypes = [ctypes.c_void_p]
        # A window that is not mapped yet refuses the focus with an X error, whose default
        # handler would end this process; the caller just tries again.
        error_handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = error_handler(lambda display, event: 0)
        lib.XSetErrorHandler.argtypes = [error_handler]
        lib.XSetErrorHandler(self.ignore_errors)
        self.lib = lib
        self.display = lib.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def focus_window(self, title):
        """Gives the input focus to the top-level window with this title; False if there is none."""
        root = self.lib.XDefaultRootWindow(self.display)
        root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.lib.XQueryTree(
            self.display, root, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)
        )
        found = False
        for i in range(count.value):
            name = ctypes.c_char_p()
            if self.lib.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value is not None:
                if name.value.decode("latin-1") == title:
                    self.lib.XSetInputFocus(self.display, children[i], 2, 0)  # RevertToParent, CurrentTime
                    found = True
                self.lib.XFree(name)
        if children:
            self.lib.XFree(children)
        self.lib.XFlush(self.display)
        return found

    def keycode(self, key_name):
        return self.lib.XKeysymToKeycode(self.display, self.lib.XStringToKeysym(key_name.encode()))


# The Tab cycle of the main window right after start, when the navigation buttons and "Löschen"
# are disabled: role and announced name; None where the window gives the control no caption.
START_TAB_CYCLE = [
    ("text", "Datum"),
    ("text", "Kategorie"),
    ("text", "Titel"),
    ("text", "Stichworte"),
    ("text", "Beschreibung"),
    ("push button", "Neu"),
    ("push button", "Übernehmen"),
    ("list", None),
    ("push button", "Alle Datensätze"),
    ("push button", "Allgemeine"),
    ("combo box", "Spezielle"),
    ("combo box", "Datum"),
    ("combo box", "Titel"),
    ("combo box", "Stichwort"),
    ("text", None),
    ("push button", "Suchen"),
]


def run_inner(program, register_file):
    import pyatspi  # only inside the session that has the accessibility bus

    control_roles = {
        pyatspi.ROLE_PUSH_BUTTON,
        pyatspi.ROLE_TOGGLE_BUTTON,
        pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON,
        pyatspi.ROLE_TEXT,
        pyatspi.ROLE_ENTRY,
        pyatspi.ROLE_PASSWORD_TEXT,
        pyatspi.ROLE_SPIN_BUTTON,
        pyatspi.ROLE_COMBO_BOX,
        pyatspi.ROLE_LIST,
        pyatspi.ROLE_LIST_BOX,
        pyatspi.ROLE_TABLE,
        pyatspi.ROLE_MENU,
        pyatspi.ROLE_MENU_ITEM,
        pyatspi.ROLE_PAGE_TAB,
        pyatspi.ROLE_SLIDER,
        pyatspi.ROLE_LINK,
    }
    # Their children are lines of the register's data, not labels.
    data_holders = {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TABLE}
    menu_roles = {pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM}

    x11 = X11()
    problems = []

    def press(key):
        pyatspi.Registry.generateKeyboardEvent(x11.keycode(key), None, pyatspi.KEY_PRESSRELEASE)
        time.sleep(0.15)

    def wait_for(condition, seconds=REACTION_SECONDS):
        return polling.wait_for(condition, seconds)

    def children(obj):
        return [c for c in (obj.getChildAtIndex(i) for i in range(obj.childCount)) if c is not None]

    def has(obj, state):
        return obj.getState().contains(state)

    def walk(obj):
        for child in children(obj):
            yield child
            if child.getRole() not in data_holders:
                yield from walk(child)

    def path(obj):
        """Identifies an object by the indexes from its window down."""
        parts = []
        while obj is not None and obj.getRole() != pyatspi.ROLE_APPLICATION:
            parts.append(obj.getIndexInParent())
            obj = obj.parent
        return tuple(reversed(parts))

    def spoken_name(obj):
        """What a screen reader announces: the control's name, else the labels that name it. Qt
        names a drop-down list after its current line on Linux, so there only the label counts."""
        labels = []
        for relation in obj.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                labels += [relation.getTarget(i).name or "" for i in range(relation.getNTargets())]
        label = " ".join(labels).strip()
        if obj.getRole() == pyatspi.ROLE_COMBO_BOX:
            return label
        return (obj.name or "").strip() or label

    def describe(obj):
        return f"{obj.getRoleName()} '{spoken_name(obj)}'" if obj else "nothing"

    def find_app(pid):
        for app in children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:  # an application that left the bus while we asked
                pass
        return None

    def windows(app):
        # Qt gives a QMainWindow the role frame, a QDialog dialog and a plain top-level QWidget filler.
        return [w for w in children(app) if has(w, pyatspi.STATE_SHOWING)]

    def focused(window):
        return next(
            (o for o in walk(window) if has(o, pyatspi.STATE_FOCUSED) and o.getRole() not in menu_roles), None
        )

    def focused_menu_item(bar):
        return next((i for i in children(bar) if has(i, pyatspi.STATE_FOCUSED)), None)

    def check_register_opened(main, app):
        """The register named on the command line is open: no error box, and the title list has lines."""
        time.sleep(1)  # an error box comes up after the main window
        for window in windows(app):
            if window.name != main.name:
                text = " ".join(o.name for o in walk(window) if o.getRole() == pyatspi.ROLE_LABEL and o.name)
                problems.append(f"opening {register_file} shows the window '{window.name}': {text}")
        lists = [o for o in walk(main) if o.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX)]
        if not any(o.childCount > 0 for o in lists):
            problems.append(f"after opening {register_file} the title list is empty")

    def check_names(window):
        for obj in walk(window):
            role = obj.getRole()
            if role in (pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID):
                problems.append(f"{window.name}: an object has no role (name '{obj.name}', path {path(obj)})")
            elif role in control_roles and not re.search(r"[^\W_]", spoken_name(obj)):
                problems.append(f"{window.name}: {describe(obj)} has no name a person understands")

    def check_tab_cycle(main):
        start = wait_for(lambda: x11.focus_window(main.name) and focused(main), WAIT_SECONDS)
        if not start:
            problems.append("no control of the main window has the focus at start")
            return
        reachable = {
            path(o): o
            for o in walk(main)
            if o.getRole() in control_roles - menu_roles
            and all(has(o, s) for s in (pyatspi.STATE_FOCUSABLE, pyatspi.STATE_ENABLED, pyatspi.STATE_SHOWING))
        }
        cycle = [start]
        for _ in range(len(reachable) + 1):
            press("Tab")
            now = wait_for(lambda: (lambda f: f if f and path(f) != path(cycle[-1]) else None)(focused(main)))
            if now is None:
                problems.append(f"Tab from {describe(cycle[-1])} reaches no other control of the main window")
                break
            if path(now) == path(start):
                break
            cycle.append(now)
        else:
            problems.append("Tab does not come back to the control it started from")
        print("Tab order: " + ", ".join(describe(o) for o in cycle))
        visited = {path(o) for o in cycle}
        for key, obj in reachable.items():
            if key not in visited:
                problems.append(f"Tab never reaches {describe(obj)}")
        if register_file is None:
            found = [(o.getRoleName(), spoken_name(o)) for o in cycle]

            def matches(rotation):
                return len(rotation) == len(START_TAB_CYCLE) and all(
                    role == want_role and want_name in (None, name)
                    for (role, name), (want_role, want_name) in zip(rotation, START_TAB_CYCLE)
                )

            if matches(found):
                return
            first_role, first_name = START_TAB_CYCLE[0]
            if any(matches(found[i:] + found[:i]) for i in range(len(found))):
                problems.append(
                    f"the Tab order is right, but the focus starts on {describe(start)}, "
                    f"not on {first_role} '{first_name}'"
                )
            else:
                want = ", ".join(f"{r} '{n or '…'}'" for r, n in START_TAB_CYCLE)
                problems.append(f"the Tab order at start is not the window's design order: {want}")

    def check_menu_bar(main, app):
        """Alt puts the menu bar under the keyboard; arrows move and open, Return runs an item.
        Returns the About window, opened this way, or None."""
        bar = next((o for o in walk(main) if o.getRole() == pyatspi.ROLE_MENU_BAR), None)
        items = children(bar) if bar is not None else []
        if not items:
            problems.append("the main window has no menu bar")
            return None
        press("Alt_L")
        if wait_for(lambda: focused_menu_item(bar)) is None:
            problems.append("Alt does not move the keyboard to the menu bar")
            return None
        about_index = None
        for index, item in enumerate(items):
            if index > 0:
                press("Right")
            current = wait_for(lambda: (lambda f: f if f is not None and path(f) == path(item) else None)(
                focused_menu_item(bar)))
            if current is None:
                problems.append(f"the arrow keys do not reach the menu bar item '{item.name}'")
                break
            popups = children(item)
            if popups:
                press("Down")
                if not wait_for(lambda: has(popups[0], pyatspi.STATE_SHOWING)):
                    problems.append(f"Down does not open the menu '{item.name}'")
                press("Escape")
            elif "About" in item.name:
                about_index = index
        press("Escape")
        press("Escape")
        if about_index is None:
            problems.append("the menu bar has no About item")
            return None
        press("Alt_L")
        for _ in range(about_index):
            press("Right")
        press("Return")
        about = wait_for(lambda: next((w for w in windows(app) if w.name != main.name), None))
        if about is None:
            problems.append("Alt, the arrow keys and Return do not open the About window")
        return about

    def check_about(about, app):
        check_names(about)
        button = wait_for(lambda: x11.focus_window(about.name) and focused(about))
        if not button or button.getRole() != pyatspi.ROLE_PUSH_BUTTON:
            problems.append(f"the About window opens with the focus on {describe(button)}, not on its button")
            return
        press("space")
        if not wait_for(lambda: not any(w.name == about.name for w in windows(app))):
            problems.append(f"pressing {describe(button)} with the space bar leaves the About window open")

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(
        [program] + ([register_file] if register_file else []), env=env, stdout=log, stderr=subprocess.STDOUT
    )
    try:
        app = wait_for(lambda: find_app(proc.pid), WAIT_SECONDS)
        main = app and wait_for(lambda: next(iter(windows(app)), None), WAIT_SECONDS)
        if main is None:
            problems.append("the main window did not appear on the accessibility bus")
        else:
            if register_file:
                check_register_opened(main, app)
            check_names(main)
            check_tab_cycle(main)
            about = check_menu_bar(main, app)
            if about is not None:
                check_about(about, app)
        if proc.poll() is not None:
            problems.append(f"the program ended during the walk with status {proc.returncode}")
    finally:
        if proc.poll() is None:
            polling.stop(proc, 5)
        if problems:
            log.seek(0)
            output = log.read().decode(errors="replace").strip()
            if output:
                print("program output:\n" + output)
        log.close()

    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    if not os.environ.get(INNER):
        return run_outer(argv)
    with open(os.environ[INNER], "w", encoding="utf-8") as report:
        sys.stdout = report
        return run_inner(argv[1], argv[2] if len(argv) == 3 else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
