#!/usr/bin/python3
"""Checks Kolvaro's two windows as a window manager sees them, under openbox in an X server
of its own.

Usage: window-manager-check.py PROGRAM

Starts Xvfb and PROGRAM on the xcb platform, once alone and once under openbox, and checks:

- the main window asks for a system menu, a minimise button and a close box and no maximise
  button (Motif decoration and function hints), and the window manager allows it to be
  minimised and closed but not maximised or resized (_NET_WM_ALLOWED_ACTIONS);
- the About window asks for a title without any button and allows only moving, and the window
  manager draws its title bar but neither a minimise nor a maximise button: it allows it to be
  neither minimised nor maximised nor resized;
- both windows name themselves for window lists (_NET_WM_ICON_NAME);
- a minimise request minimises the main window, while the About window is still there, not
  minimised, after one;
- "About", chosen while the About window lies behind the main window, brings it to the front,
  active, with the focus on "Schließen" (the space bar then hides it);
- started where openbox does not run, the About window keeps the normal window type and the
  program's window group, which it gives up for openbox alone.

Prints the problems it finds and exits with 1 if there are any, 0 otherwise.
"""

import os
import shlex
import subprocess
import sys
import tempfile
import time

import polling
from own_x_server import own_x_server

WAIT_SECONDS = 20  # for the server, the window manager and the program, slow under the sanitizers
REACTION_SECONDS = 4  # for a window to answer a request

MAIN_TITLE = r'^Kolvaro 1\.1    \(made 4 "Wendavir"\)$'  # as regular expressions for xdotool
ABOUT_TITLE = r"^About Kolvaro$"
ABOUT_ICON_NAME = "About Kolvaro"

# _MOTIF_WM_HINTS: flags, functions, decorations.
HINTS_FUNCTIONS, HINTS_DECORATIONS = 1 << 0, 1 << 1
FUNCTION_NAMES = {"resize": 1 << 1, "minimise": 1 << 3, "maximise": 1 << 4, "close": 1 << 5}
DECORATION_NAMES = {"title": 1 << 3, "system menu": 1 << 4, "minimise": 1 << 5, "maximise": 1 << 6}

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def wait_for(condition, seconds=REACTION_SECONDS):
    return polling.wait_for(condition, seconds)


def tool(*argv):
    result = subprocess.run(list(argv), capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else ""


def prop(window, name):
    """The property's value as xprop prints it after '=', or None when it is not set."""
    out = tool("xprop", *(["-root"] if window == "-root" else ["-id", str(window)]), "-notype", name)
    rest = out[len(name):].lstrip()
    if not rest.startswith(("=", ":")) or "not found" in rest:
        return None
    return rest[1:].strip()


def visible_window(title):
    out = tool("xdotool", "search", "--onlyvisible", "--name", title)
    return int(out.split()[0]) if out else None


def motif_hints(window):
    value = prop(window, "_MOTIF_WM_HINTS")
    if value is None:
        return None
    fields = [int(field, 0) for field in value.split(",")]
    return fields[0], fields[1], fields[2]


def allowed_actions(window):
    value = prop(window, "_NET_WM_ALLOWED_ACTIONS") or ""
    return {action.strip().replace("_NET_WM_ACTION_", "") for action in value.split(",") if action.strip()}


def wm_state(window):
    out = tool("xprop", "-id", str(window), "WM_STATE")
    for line in out.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return None


def is_mapped(window):
    return "IsViewable" in tool("xwininfo", "-id", str(window))


def active_window():
    value = prop("-root", "_NET_ACTIVE_WINDOW") or ""
    return int(value.split()[-1], 16) if "#" in value else None


def topmost(*windows):
    """Which of the windows lies highest in the window manager's stacking order."""
    value = prop("-root", "_NET_CLIENT_LIST_STACKING") or ""
    order = [int(word.strip(" ,"), 16) for word in value.split("#")[-1].split(",") if word.strip(" ,")]
    placed = [w for w in order if w in windows]
    return placed[-1] if placed else None


def check_hints(label, window, decorations_wanted, decorations_unwanted, functions_unwanted):
    hints = motif_hints(window)
    if hints is None:
        fail(f"{label}: no _MOTIF_WM_HINTS")
        return
    flags, functions, decorations = hints
    if not flags & HINTS_DECORATIONS:
        fail(f"{label}: the Motif hints name no decorations (flags {flags:#x}), so every button is drawn")
    else:
        for name in decorations_wanted:
            if not decorations & DECORATION_NAMES[name]:
                fail(f"{label}: the Motif decorations ({decorations:#x}) lack the {name}")
        for name in decorations_unwanted:
            if decorations & DECORATION_NAMES[name]:
                fail(f"{label}: the Motif decorations ({decorations:#x}) ask for the {name}")
    if not flags & HINTS_FUNCTIONS:
        fail(f"{label}: the Motif hints name no functions (flags {flags:#x})")
    else:
        for name in functions_unwanted:
            if functions & FUNCTION_NAMES[name]:
                fail(f"{label}: the Motif functions ({functions:#x}) allow {name}")


def choose_about(main):
    """Alt, then the arrow to "About" beside "Datei", then Return: as a keyboard user would."""
    tool("xdotool", "windowactivate", "--sync", str(main))
    wait_for(lambda: active_window() == main)
    for key in ("alt", "Right", "Return"):
        tool("xdotool", "key", key)
        time.sleep(0.4)


def check(main):
    check_hints("main window", main, ["title", "system menu", "minimise"], ["maximise"], ["maximise"])
    actions = allowed_actions(main)
    for action in ("MINIMIZE", "CLOSE", "MOVE"):
        if action not in actions:
            fail(f"main window: the window manager does not allow {action}: {sorted(actions)}")
    for action in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        if action in actions:
            fail(f"main window: the window manager allows {action}")
    if prop(main, "_NET_WM_ICON_NAME") != '"Kolvaro"':
        fail(f"main window: _NET_WM_ICON_NAME is {prop(main, '_NET_WM_ICON_NAME')}, expected \"Kolvaro\"")

    choose_about(main)
    about = wait_for(lambda: visible_window(ABOUT_TITLE))
    if about is None:
        fail("About did not show the About window")
        return
    check_hints("About window", about, ["title"], ["system menu", "minimise", "maximise"],
                ["minimise", "maximise", "close", "resize"])
    actions = allowed_actions(about)
    for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
        if action in actions:
            fail(f"About window: the window manager allows {action}")
    extents = [int(n) for n in (prop(about, "_NET_FRAME_EXTENTS") or "0, 0, 0, 0").split(",")]
    if extents[2] <= extents[3]:
        fail(f"About window: no title bar drawn (frame extents {extents})")
    if prop(about, "_NET_WM_ICON_NAME") != f'"{ABOUT_ICON_NAME}"':
        fail(f"About window: _NET_WM_ICON_NAME is {prop(about, '_NET_WM_ICON_NAME')}, expected \"{ABOUT_ICON_NAME}\"")

    # The same request minimises the main window, so the About window's answer is its own.
    tool("xdotool", "windowminimize", str(main))
    if not wait_for(lambda: wm_state(main) == "Iconic"):
        fail(f"main window: a minimise request left it {wm_state(main)}")
    tool("xdotool", "windowactivate", "--sync", str(main))
    wait_for(lambda: wm_state(main) == "Normal")

    tool("xdotool", "windowminimize", str(about))
    wait_for(lambda: wm_state(about) == "Iconic", 1)
    time.sleep(0.5)
    if not wait_for(lambda: wm_state(about) == "Normal" and is_mapped(about)):
        fail(f"About window: stayed {wm_state(about)} after a minimise request, out of reach")

    tool("xdotool", "windowactivate", "--sync", str(main))
    if not wait_for(lambda: topmost(main, about) == main):
        fail("the main window could not be brought in front of the About window")
        return
    choose_about(main)
    if not wait_for(lambda: topmost(main, about) == about and active_window() == about):
        fail("About left the About window behind the main window or inactive")
        return
    tool("xdotool", "key", "space")
    if not wait_for(lambda: not is_mapped(about)):
        fail("the space bar did not hide the About window: the focus was not on \"Schließen\"")


def check_as_others_see_it(main):
    """Without openbox the About window keeps the normal type and the program's window group."""
    found = tool("xdotool", "search", "--name", ABOUT_TITLE)
    if not found:
        fail("without openbox: the About window was not made at start")
        return
    about = int(found.split()[0])
    window_type = prop(about, "_NET_WM_WINDOW_TYPE") or ""
    if "TOOLBAR" in window_type:
        fail(f"without openbox: the About window is typed {window_type}")
    hints = tool("xprop", "-id", str(about), "WM_HINTS")
    if "group leader" not in hints:
        fail(f"without openbox: the About window left the program's window group: {hints}")


def with_program(program, checks):
    """Starts PROGRAM and runs `checks` on its main window; the program ends after them."""
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    with tempfile.TemporaryFile() as log:
        child = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            main = wait_for(lambda: visible_window(MAIN_TITLE), WAIT_SECONDS)
            if main is None:
                log.seek(0)
                fail("the main window did not appear: " + log.read().decode(errors="replace"))
            else:
                checks(main)
        finally:
            polling.stop(child)


def run(program):
    with own_x_server(WAIT_SECONDS) as display, tempfile.TemporaryDirectory() as runtime_dir:
        if display is None:
            print("window-manager-check: Xvfb did not start", file=sys.stderr)
            return 1
        # No configuration of the user's: openbox and Qt read the system's defaults; and no state
        # of the user's, where a journal left behind would make the program ask at start.
        os.environ.update(
            DISPLAY=display,
            XDG_RUNTIME_DIR=runtime_dir,
            XDG_CONFIG_HOME=runtime_dir,
            XDG_STATE_HOME=os.path.join(runtime_dir, "state"),
        )
        with_program(program, check_as_others_see_it)
        # openbox names itself on the root window before it has started, and drops a window
        # mapped in between (the window never shows, whichever program it is), so the program
        # starts only once openbox runs its start-up command.
        started = os.path.join(runtime_dir, "openbox-started")
        openbox = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(started)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: os.path.exists(started), WAIT_SECONDS):
                print("window-manager-check: openbox did not start", file=sys.stderr)
                return 1
            with_program(program, check)
        finally:
            polling.stop(openbox)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    sys.exit(run(os.path.abspath(sys.argv[1])))
