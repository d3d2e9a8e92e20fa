#!/usr/bin/python3
"""Stands in for a screen reader on the session's accessibility bus: listens to the events a
reader listens to and, as a reader does, asks the object each event is about for its name, role
and text. Runs until it is terminated; prints "ready" once it listens, and at the end the number
of events it heard on stderr.

Usage: screen-reader.py
"""

import signal
import sys

import pyatspi
from gi.repository import GLib

EVENTS = [
    "focus:",
    "object:state-changed:focused",
    "object:state-changed:selected",
    "object:active-descendant-changed",
    "object:selection-changed",
    "object:text-changed",
    "object:text-caret-moved",
    "object:children-changed",
    "object:property-change:accessible-name",
    "window:activate",
]


heard = [0]


def on_event(event):
    heard[0] += 1
    try:
        source = event.source
        source.name
        source.getRoleName()
        text = source.queryText()
        text.getText(0, min(text.characterCount, 200))
    except Exception:  # an object gone or without text, as a reader meets them all the time
        pass


def main():
    # The main loop runs in C, where a Python signal handler would never get its turn.
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    print("ready", flush=True)
    pyatspi.Registry.start()
    # Shows that the bridge was on: a run without events measured no screen reader.
    print(f"screen-reader.py: {heard[0]} events", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
