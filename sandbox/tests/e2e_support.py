"""What the end-to-end tests share: the client in a window of an Xvfb display of its own, a hand on
its mouse and keyboard (xdotool), screenshots, the client's log and its item log, the orders the
server received, and the map's geometry as the client draws it.

Points on the chrome's fixed layout come from tests/e2e/click_points.json (the GUI tests check each
lies on its widget); widgets whose place depends on what they show are found in the item log the
client writes given --item-log. Points on the map follow the client's camera rules: an area is first
shown centred on its middle, a tile is 8 points wide per zoom step, and the zoom starts at 3."""

import asyncio
import json
import os
import shutil
import subprocess
import time

from quillmere_sandbox import codec
from quillmere_sandbox.pathfinding import find_path

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILT_CLIENT = os.path.join(ROOT, "build", "client", "quillmere")   # the README's build folder
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick", "convert": "imagemagick"}
POINTS = json.load(open(os.path.join(ROOT, "tests", "e2e", "click_points.json")))
SHOTS = os.path.join(ROOT, "build", "e2e")

WINDOW = 1200                  # the client's window, in points; Xvfb shows one pixel per point
SELECTION = (252, 250, 0)      # the outline the client draws round the selected entity
# Where the tests put things on the map at the first zoom: clear of the HUD bar, the toolbar, the
# Population window and the windows at the top right, and still inside the window at the next zoom.
MAP_SPOTS = (440, 300, 880, 860)


def client_under_test():
    """The game client to drive: QUILLMERE_CLIENT, which CTest sets to the client it built, or else the
    one in the README's build folder. A test that cannot run fails: a missing client or tool is an error."""
    missing = [f"{tool} (Debian package {package})" for tool, package in TOOLS.items() if not shutil.which(tool)]
    assert not missing, f"the end-to-end tests need {', '.join(missing)}; tools/setup.sh installs them"
    client = os.environ.get("QUILLMERE_CLIENT") or BUILT_CLIENT
    assert os.access(client, os.X_OK), (f"no game client at {client}: build it (cmake --build build) or set "
                                        "QUILLMERE_CLIENT to its path")
    return client


def qm_wire_under_test():
    """The protocol inspector: QM_WIRE, which CTest sets to the one it built, or else the one in the
    README's build folder; a missing one fails the test."""
    tool = os.environ.get("QM_WIRE") or os.path.join(ROOT, "build", "tools", "qm-wire", "qm-wire")
    assert os.access(tool, os.X_OK), f"no qm-wire at {tool}: build it (cmake --build build) or set QM_WIRE to its path"
    return tool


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


async def run(display, *args, check=True, binary=False):
    proc = await asyncio.create_subprocess_exec(*args, env=display.env(), stdout=asyncio.subprocess.PIPE,
                                                stderr=asyncio.subprocess.PIPE)
    out, err = await proc.communicate()
    if check and proc.returncode != 0:
        raise AssertionError(f"{args} failed: {err.decode()}")
    return out if binary else out.decode()


async def wait_for(pred, what, timeout=30.0):
    end = time.monotonic() + timeout
    while not pred():
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        await asyncio.sleep(0.05)


async def until_done(act, pred, what, timeout=60.0, patience=8.0):
    """Do `act` until `pred` holds: for actions that are harmless to repeat, whose first try may
    come before the client is ready for it (a frame late, an update not yet applied)."""
    end = time.monotonic() + timeout
    while True:
        await act()
        try:
            await wait_for(pred, what, min(patience, max(end - time.monotonic(), 0.1)))
            return
        except AssertionError:
            if time.monotonic() > end:
                raise


async def client_window(display, timeout=60.0):
    """The client's window, once it is there. A search can fail while the client starts: a window it
    lists may be gone before it reads that window's name (X error BadWindow)."""
    end = time.monotonic() + timeout
    while True:
        found = (await run(display, "xdotool", "search", "--name", "^Quillmere$", check=False)).split()
        if found:
            return found[0]
        if time.monotonic() > end:
            raise AssertionError("the client's window did not appear")
        await asyncio.sleep(0.1)


class Camera:
    """Where the client draws an area it has just entered: centred on the area's middle, a tile
    8 points wide per zoom step (client/src/state/camera.*)."""

    def __init__(self, area, zoom=3.0):
        self.cx, self.cy = area.width / 2, area.height / 2
        self.zoom = zoom

    @property
    def tile(self):
        return 8 * self.zoom

    def corner(self, t):
        return WINDOW / 2 + (t[0] - self.cx) * self.tile, WINDOW / 2 + (t[1] - self.cy) * self.tile

    def centre(self, t):
        x, y = self.corner(t)
        return round(x + self.tile / 2), round(y + self.tile / 2)


class Screen:
    """Screenshots of the client's window as RGB rows."""

    def __init__(self, display, window):
        self.display, self.window = display, window

    async def shot(self, path):
        await run(self.display, "import", "-window", self.window, path)
        raw = await run(self.display, "convert", path, "-depth", "8", "rgb:-", binary=True)
        assert len(raw) == WINDOW * WINDOW * 3, f"the window is not {WINDOW} x {WINDOW}"
        return raw

    @staticmethod
    def selection_box(raw, around):
        """The bounds (left, top, right, bottom; exclusive) of the selection colour within `around`."""
        x0, y0, x1, y1 = (max(0, min(WINDOW, int(v))) for v in around)
        xs, ys = [], []
        for y in range(y0, y1):
            row = y * WINDOW * 3
            for x in range(x0, x1):
                r, g, b = raw[row + 3 * x:row + 3 * x + 3]
                if abs(r - SELECTION[0]) + abs(g - SELECTION[1]) + abs(b - SELECTION[2]) <= 12:
                    xs.append(x)
                    ys.append(y)
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


    @staticmethod
    def mean(raw, box):
        """The mean (r, g, b) over `box` (left, top, right, bottom; exclusive)."""
        x0, y0, x1, y1 = box
        total, n = [0, 0, 0], 0
        for y in range(y0, y1):
            row = y * WINDOW * 3
            for x in range(x0, x1):
                for i in range(3):
                    total[i] += raw[row + 3 * x + i]
                n += 1
        return tuple(t / n for t in total)

    @staticmethod
    def count(raw, box, near, within):
        """How many points of `box` have a colour within `within` (summed over r, g, b) of `near`."""
        x0, y0, x1, y1 = box
        hits = 0
        for y in range(y0, y1):
            row = y * WINDOW * 3
            for x in range(x0, x1):
                r, g, b = raw[row + 3 * x:row + 3 * x + 3]
                hits += abs(r - near[0]) + abs(g - near[1]) + abs(b - near[2]) <= within
        return hits


def outlined(camera, tile):
    """The selection outline round a one-tile entity: 2 points wide, just outside the tile."""
    x, y = camera.corner(tile)
    return round(x - 2), round(y - 2), round(x + camera.tile + 2), round(y + camera.tile + 2)


async def outline_on_screen(screen, expected, path, timeout=30.0):
    """Takes screenshots until one shows the selection outline at `expected` (to a point), since the
    client draws what it has received a frame or more later. The last one stays at `path`."""
    x0, y0, x1, y1 = expected
    margin = x1 - x0
    end = time.monotonic() + timeout
    while True:
        box = Screen.selection_box(await screen.shot(path), (x0 - margin, y0 - margin, x1 + margin, y1 + margin))
        if box is not None and all(abs(a - b) <= 1 for a, b in zip(box, expected)):
            return
        if time.monotonic() > end:
            raise AssertionError(f"the selection outline is at {box} on the screen, not at {expected}")
        await asyncio.sleep(0.1)


def hold_colonists_still(server, player_id):
    """From now on the player's colonists take up no work and no need of their own accord, so the
    test can point at them; orders still move them. Each drops what it was doing."""
    sim = server.sim
    held = {e.id for e in server.world.colonists_of(player_id)}
    own_choice = sim.choose_job
    sim.choose_job = lambda e: False if e.id in held else own_choice(e)
    for e in server.world.colonists_of(player_id):
        sim.release(e)
        sim.activity(e, "Idle")


def chebyshev(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def free_in_view(area, camera, t, avoid, distance):
    """Whether tile t is passable and empty, shown inside MAP_SPOTS, and at least `distance` tiles
    from every tile of `avoid`."""
    left, top, right, bottom = MAP_SPOTS
    x, y = camera.centre(t)
    return (left <= x <= right and top <= y <= bottom and area.inside(*t) and area.passable(*t)
            and not area.ids_at(*t) and all(chebyshev(t, o) >= distance for o in avoid))


def tiles_nearest(area, middle):
    """Every tile of the area, nearest `middle` first."""
    return sorted(((x, y) for y in range(area.height) for x in range(area.width)),
                  key=lambda t: (chebyshev(t, middle), t))


def free_block(area, camera, width, height, avoid):
    """The top-left tile of a width x height block of free, passable tiles, all inside MAP_SPOTS, none
    within two tiles of `avoid`, nearest the middle of the view."""
    for t in tiles_nearest(area, (int(camera.cx), int(camera.cy))):
        block = [(t[0] + i, t[1] + j) for j in range(height) for i in range(width)]
        if all(free_in_view(area, camera, b, avoid, 2) for b in block):
            return t
    raise AssertionError(f"no free block of {width}x{height} tiles in view")


def colonist_set_to_walk(server, area, camera, player_id):
    """The player's first colonist, held still with the others (hold_colonists_still) and put on a
    tile from which it can walk to another in view: (colonist, start, goal)."""
    hold_colonists_still(server, player_id)
    world = server.world
    colonist = sorted(world.colonists_of(player_id), key=lambda e: e.id)[0]
    others = [(e.pos["x"], e.pos["y"]) for e in world.colonists_of(player_id) if e is not colonist]
    start, goal = spots_for_a_walk(area, camera, others)
    world.move(colonist, *start)
    return colonist, start, goal


def fresh_shots(*names):
    """The paths of `names` in SHOTS, with what an earlier run left there removed, so nothing old
    passes for what this run writes."""
    os.makedirs(SHOTS, exist_ok=True)
    paths = [os.path.join(SHOTS, name) for name in names]
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    return paths


def spots_for_a_walk(area, camera, others):
    """A free tile to stand on and another a few steps away that a colonist reaches in a straight
    line (each step one tile nearer), both inside MAP_SPOTS and away from the other colonists."""
    def usable(t):
        return free_in_view(area, camera, t, others, 3)

    tiles = tiles_nearest(area, (int(camera.cx) - 2, int(camera.cy) - 2))
    for start in filter(usable, tiles):
        for dx, dy in ((5, 3), (-5, 3), (5, -3), (-5, -3), (4, 4), (-4, 4), (6, 0), (0, 6), (-6, 0), (0, -6)):
            goal = (start[0] + dx, start[1] + dy)
            if usable(goal):
                path = find_path(area, start, {goal})
                if path is not None and len(path) == chebyshev(start, goal):
                    return start, goal
    raise AssertionError("no free, reachable pair of tiles near the middle of the map")


def trees_in(area, x0, y0, x1, y1):
    """The ids of the trees not yet designated that stand on tiles x0..x1, y0..y1."""
    found = set()
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            for e in area.entities_at(x, y):
                if "choppable" in e.c and "designated" not in e.c:
                    found.add(e.id)
    return found


def tree_block(area, camera):
    """A 3 x 3 block of tiles inside MAP_SPOTS holding at least two trees, with those trees."""
    left, top, right, bottom = MAP_SPOTS
    for y in range(area.height - 2):
        for x in range(area.width - 2):
            (ax, ay), (bx, by) = camera.centre((x, y)), camera.centre((x + 2, y + 2))
            if left <= ax and bx <= right and top <= ay and by <= bottom:
                trees = trees_in(area, x, y, x + 2, y + 2)
                if len(trees) >= 2:
                    return (x, y), trees
    raise AssertionError("no two trees near each other in view")


class Orders(list):
    """The orders a server received, decoded, as (name, fields) in arrival order."""

    def named(self, name):
        return [m for n, m in self if n == name]


def record_orders(server, received):
    """Appends the orders the server receives from now on to `received`."""
    handle = server.handle

    def recording(conn, data):
        try:
            received.append(codec.decode_client(data))
        except Exception:
            received.append(("undecodable", None))
        return handle(conn, data)

    server.handle = recording
    return received


class Hand:
    """A player's mouse and keyboard on the client's window."""

    def __init__(self, display, window):
        self.display, self.window = display, window

    async def point_at(self, x, y):
        """A plain absolute move, as remote desktops, tablets and XTEST give it."""
        await run(self.display, "xdotool", "mousemove", "--window", self.window, "--sync", str(round(x)), str(round(y)))

    async def rest_at(self, x, y):
        """Moves the pointer and leaves it there while the client draws a few frames (for a screenshot
        in which nothing is lit up by the pointer)."""
        await self.point_at(x, y)
        await asyncio.sleep(0.3)

    async def click_at(self, x, y, button=1):
        await self.point_at(x, y)
        await run(self.display, "xdotool", "click", str(button))
        await asyncio.sleep(0.3)

    async def click(self, name):
        """Clicks a point of the chrome's fixed layout."""
        await self.click_at(*POINTS[name])

    async def key(self, name):
        await run(self.display, "xdotool", "key", name)
        await asyncio.sleep(0.3)

    async def replace_text(self, name, text):
        await self.click(name)
        # Quick taps, as a typist makes them: a key may go down and up within one frame.
        await run(self.display, "xdotool", "key", "ctrl+a", "BackSpace")
        await run(self.display, "xdotool", "type", "--delay", "30", text)
        await asyncio.sleep(0.3)

    async def drag(self, points):
        """Presses on the first point, passes over the others one frame or more each, and lets go on
        the last."""
        await self.point_at(*points[0])
        await run(self.display, "xdotool", "mousedown", "1")
        for p in points[1:]:
            await asyncio.sleep(0.1)
            await self.point_at(*p)
        await run(self.display, "xdotool", "mouseup", "1")
        await asyncio.sleep(0.3)


class ItemLog:
    """The client's item log: the rectangle of every marked widget and text line of its last frame,
    by name; a text line is named "text:" and its text."""

    def __init__(self, path):
        self.path = path

    def now(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return {}

    def shows(self, text):
        return "text:" + text in self.now()

    def texts(self, prefix=""):
        return [n[5:] for n in self.now() if n.startswith("text:" + prefix)]

    async def rect(self, name, timeout=30.0):
        await wait_for(lambda: name in self.now(), f"the widget {name!r}", timeout)
        return self.now()[name]

    async def centre(self, name, timeout=30.0):
        x0, y0, x1, y1 = await self.rect(name, timeout)
        return (x0 + x1) / 2, (y0 + y1) / 2


class ClientRun:
    """The client running in `display`, its log at build/e2e/<name>.log and its item log beside it,
    started with `args` and `env` added to its environment."""

    def __init__(self, display, binary, name, args=(), env=None):
        os.makedirs(SHOTS, exist_ok=True)
        self.display, self.binary = display, binary
        self.args, self.extra_env = list(args), dict(env or {})
        self.log_path = os.path.join(SHOTS, name + ".log")
        self.items = ItemLog(os.path.join(SHOTS, name + ".items.json"))
        if os.path.exists(self.items.path):
            os.remove(self.items.path)
        self.proc = None

    async def __aenter__(self):
        self.log_file = open(self.log_path, "wb")
        env = dict(self.display.env(), **self.extra_env)
        self.proc = await asyncio.create_subprocess_exec(self.binary, "--item-log", self.items.path, *self.args, env=env, stderr=self.log_file,
                                                         stdout=self.log_file)
        self.window = await client_window(self.display)
        await run(self.display, "xdotool", "windowfocus", "--sync", self.window)
        await asyncio.sleep(1.0)  # a few frames, so the title screen is laid out
        self.hand = Hand(self.display, self.window)
        self.screen = Screen(self.display, self.window)
        return self

    async def __aexit__(self, *exc):
        if self.proc.returncode is None:
            self.proc.terminate()
            await self.proc.wait()
        self.log_file.close()

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def running(self):
        return self.proc.returncode is None

    async def click_item(self, name, timeout=30.0):
        await self.hand.click_at(*await self.items.centre(name, timeout))

    async def first_session(self, port, player, island, received):
        """From the title screen to the map: the address, a new player's name, the island's name."""
        await self.hand.replace_text("server_address", f"127.0.0.1:{port}")
        await self.hand.replace_text("player_name", player)
        await self.hand.click("Connect")
        await wait_for(lambda: any(n == "CheckPlayer" for n, _ in received), "CheckPlayer")
        await asyncio.sleep(1.0)  # the embark screen
        await self.hand.replace_text("island_name", island)
        await self.hand.click("Embark!")
        await wait_for(lambda: any(n == "GetMyColonists" for n, _ in received), "the first area snapshot")
        await asyncio.sleep(2.0)  # the map is drawn and the colonists wander
