"""Waiting for a desktop to answer: windows, menus and the accessibility bus react a little later
than the request that moved them."""

import subprocess
import time


def wait_for(condition, seconds):
    """Asks `condition` every tenth of a second until it gives a true value or `seconds` have
    passed, and returns its last answer."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def stop(process, seconds=10):
    """Asks `process` to end and waits `seconds` for it; a process that does not end is killed."""
    process.terminate()
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
