"""An X server (Xvfb) of the checks' own, on a display number that the server picks itself,
so that checks running side by side never share one."""

import contextlib
import subprocess
import tempfile
import time


@contextlib.contextmanager
def own_x_server(wait_seconds):
    """Starts Xvfb and yields its display name (":N"), or None when it did not start in time."""
    with tempfile.TemporaryFile() as display_file:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(display_file.fileno()), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[display_file.fileno()],
            stderr=subprocess.DEVNULL,
        )
        try:
            display = ""
            deadline = time.monotonic() + wait_seconds
            while not display.endswith("\n"):
                if xvfb.poll() is not None or time.monotonic() > deadline:
                    display = None
                    break
                time.sleep(0.05)
                display_file.seek(0)
                display = display_file.read().decode()
            yield ":" + display.strip() if display else None
        finally:
            xvfb.terminate()
            xvfb.wait()
