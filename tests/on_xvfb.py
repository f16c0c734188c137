"""Runs a command on an Xvfb server of its own, on a display number the server picks itself (so any
number of these can run at once), and exits with the command's status; fails when Xvfb cannot start."""

import os
import subprocess
import sys


def main(command):
    read, write = os.pipe()
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1280x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
    except FileNotFoundError:
        print("on_xvfb: Xvfb is not installed (Debian package xvfb)", file=sys.stderr)
        return 1
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    try:
        if not number:
            print(f"on_xvfb: Xvfb did not start (status {xvfb.wait()})", file=sys.stderr)
            return 1
        return subprocess.run(command, env=dict(os.environ, DISPLAY=":" + number)).returncode
    finally:
        xvfb.terminate()
        xvfb.wait(10)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
