"""End to end with the real game client in a window: the client runs under Xvfb against a sandbox
server, and xdotool plays a whole first session with real mouse and keyboard events (type the address
and a name, connect, name the island, embark, reach the map). The test checks the orders the server
received, in order, and keeps a screenshot of the map.

The points clicked are those of the client's fixed layout in its 1200 x 1200 window; the GUI tests
check that each point lies on its widget (tests/e2e/click_points.json)."""

import asyncio
import json
import os
import shutil
import subprocess
import time

import pytest

from quillmere_sandbox import codec

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CLIENT_CANDIDATES = ["build/client/quillmere", "build/quillmere", "out/quillmere"]
POINTS = json.load(open(os.path.join(ROOT, "tests", "e2e", "click_points.json")))
SCREENSHOT = os.path.join(ROOT, "build", "e2e", "first_session.png")


def client_binary():
    explicit = os.environ.get("QUILLMERE_CLIENT")
    paths = [explicit] if explicit else [os.path.join(ROOT, p) for p in CLIENT_CANDIDATES]
    return next((p for p in paths if p and os.access(p, os.X_OK)), None)


class Display:
    """An Xvfb server of its own, on a display number it picks itself."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1280x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()

    def env(self):
        return dict(os.environ, DISPLAY=self.name)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


async def run(display, *args, check=True):
    proc = await asyncio.create_subprocess_exec(*args, env=display.env(), stdout=asyncio.subprocess.PIPE,
                                                stderr=asyncio.subprocess.PIPE)
    out, err = await proc.communicate()
    if check and proc.returncode != 0:
        raise AssertionError(f"{args} failed: {err.decode()}")
    return out.decode()


async def wait_for(pred, what, timeout=30.0):
    end = time.monotonic() + timeout
    while not pred():
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        await asyncio.sleep(0.05)


def test_first_session_in_the_real_client(world_server):
    client = client_binary()
    if client is None:
        pytest.skip("the game client has not been built")
    if not (shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("import")):
        pytest.skip("Xvfb, xdotool and ImageMagick's import are needed")

    display = Display()
    received = []

    async def body(server):
        handle = server.handle

        def recording(conn, data):
            try:
                received.append(codec.decode_client(data))
            except Exception:
                received.append(("undecodable", None))
            return handle(conn, data)

        server.handle = recording
        log_path = os.path.join(os.path.dirname(SCREENSHOT), "client.log")
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        with open(log_path, "wb") as log:
            proc = await asyncio.create_subprocess_exec(client, env=display.env(), stderr=log, stdout=log)
            try:
                window = (await run(display, "xdotool", "search", "--sync", "--name", "^Quillmere$")).split()[0]
                await run(display, "xdotool", "windowfocus", "--sync", window)
                await asyncio.sleep(1.0)  # a few frames, so the title screen is laid out

                async def click(name):
                    x, y = POINTS[name]
                    await run(display, "xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")
                    await asyncio.sleep(0.3)

                async def replace_text(name, text):
                    await click(name)
                    # Quick taps, as a typist makes them: a key may go down and up within one frame.
                    await run(display, "xdotool", "key", "ctrl+a", "BackSpace")
                    await run(display, "xdotool", "type", "--delay", "30", text)
                    await asyncio.sleep(0.3)

                await replace_text("server_address", f"127.0.0.1:{server.port}")
                await replace_text("player_name", "Ada")
                await click("Connect")
                await wait_for(lambda: any(n == "CheckPlayer" for n, _ in received), "CheckPlayer")
                await asyncio.sleep(1.0)  # the embark screen

                await replace_text("island_name", "Testholm")
                await click("Embark!")
                await wait_for(lambda: any(n == "GetMyColonists" for n, _ in received), "the first area snapshot")
                await asyncio.sleep(2.0)  # the map is drawn and the colonists wander
                await run(display, "import", "-window", "root", SCREENSHOT)
                assert proc.returncode is None, "the client ended during the session"
            finally:
                if proc.returncode is None:
                    proc.terminate()
                    await proc.wait()

        names = [n for n, _ in received]
        assert names[:2] == ["Connect", "CheckPlayer"], names
        assert received[0][1] == {"player_name": "Ada"}
        founding = dict(received)["InitializeNewPlayer"]
        assert founding["island_name"] == "Testholm"
        assert len(founding["colonists"]) == 3
        for c in founding["colonists"]:
            assert c["name_first"] and 10 <= c["sprite_x"] <= 14 and 1 <= c["sprite_y"] <= 7
        home = server.world.players["Ada"].home_area
        assert names[names.index("InitializeNewPlayer") + 1:][:3] == ["SubscribeToArea", "FetchAreaState", "GetMyColonists"]
        assert dict(received)["FetchAreaState"] == {"area_id": home}
        assert server.world.players["Ada"].island_name == "Testholm"

    try:
        world_server(body)
    finally:
        display.close()

    # The map is on screen: many colours of terrain and sprites, not the single colour of an empty window.
    histogram = subprocess.run(["convert", SCREENSHOT, "-crop", "1200x1200+0+0", "-format", "%k", "info:"],
                               capture_output=True, text=True, check=True).stdout
    assert int(histogram) > 20, f"the screenshot shows only {histogram} colours"
