#!/usr/bin/python3
"""Checks the Debian packages tools/package.sh wrote into dist/, as a player's machine would meet them:
their file lists and fields, lintian's errors, the desktop entry, the sandbox's --help, and the client
unpacked into a folder of its own and started from another on an Xvfb display, where its title screen
must show the six splash sprites cell for cell: drawn from the package's sheet, and, with that sheet
removed, from the copy built into the program, saying so in one line.

usage: check_packages.py [DIST]   (default: dist/ of the repository)
Screenshots, item logs and the client's logs are kept in build-package/check/."""

import asyncio
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:0] = [os.path.join(ROOT, "sandbox"), os.path.join(ROOT, "sandbox", "tests")]
from e2e_support import WINDOW, Display, ItemLog, Screen, client_window, wait_for  # noqa: E402

KEPT = os.path.join(ROOT, "build-package", "check")
FALLBACK_LINE = "quillmere: gfx.png not found; drawing from the sheet built into the program"
SPLASHES = 6
CLIENT_FILES = {
    "usr/bin/quillmere",
    "usr/bin/qm-wire",
    "usr/share/quillmere/gfx.png",
    "usr/share/applications/quillmere.desktop",
    "usr/share/icons/hicolor/16x16/apps/quillmere.png",
    "usr/share/icons/hicolor/32x32/apps/quillmere.png",
    "usr/share/icons/hicolor/64x64/apps/quillmere.png",
    "usr/share/man/man6/quillmere.6.gz",
    "usr/share/man/man1/qm-wire.1.gz",
    "usr/share/doc/quillmere/copyright",
    "usr/share/doc/quillmere/changelog.gz",
}
SANDBOX_HOME = "usr/share/quillmere-sandbox"


def sandbox_files():
    """The launcher and the Python package as the repository has them, the cell map, and the docs."""
    package = os.path.join(ROOT, "sandbox", "quillmere_sandbox")
    modules = {os.path.relpath(p, os.path.join(ROOT, "sandbox"))
               for p in glob.glob(os.path.join(package, "**", "*.py"), recursive=True)}
    return ({"usr/bin/quillmere-sandbox", f"{SANDBOX_HOME}/sandbox/quillmere-sandbox",
             f"{SANDBOX_HOME}/assets/cells.json", "usr/share/doc/quillmere-sandbox/copyright",
             "usr/share/doc/quillmere-sandbox/changelog.gz"}
            | {f"{SANDBOX_HOME}/sandbox/{m}" for m in modules})


def output(*args, cwd=None):
    return subprocess.run(args, cwd=cwd, check=True, capture_output=True, text=True).stdout


def field(deb, name):
    return output("dpkg-deb", "--field", deb, name).strip()


def check_contents(deb, expected):
    """Every file and link (not folders) of the package, exactly `expected`, all under /usr."""
    entries = [line.split()[5] for line in output("dpkg-deb", "--contents", deb).splitlines()]
    outside = [e for e in entries if not (e == "./" or e.startswith("./usr/"))]
    assert not outside, f"{deb} installs outside /usr: {outside}"
    files = {e[2:] for e in entries if not e.endswith("/")}
    assert files == expected, (f"{deb}: missing {sorted(expected - files)}, unexpected {sorted(files - expected)}")


def check_fields(client_deb, sandbox_deb, version):
    arch = output("dpkg", "--print-architecture").strip()
    assert os.path.basename(client_deb) == f"quillmere_{version}_{arch}.deb", client_deb
    assert os.path.basename(sandbox_deb) == f"quillmere-sandbox_{version}_all.deb", sandbox_deb
    assert field(sandbox_deb, "Version") == version, "the two packages have different versions"
    # dpkg-shlibdeps wrote these: the window's library among them means it read the program.
    depends = field(client_deb, "Depends")
    assert "libsdl2-2.0-0" in depends and "libc6" in depends, f"the client's Depends: {depends!r}"
    # Chinese, Japanese and Korean come from a system font, found through fontconfig at start-up.
    assert "libfontconfig1" in depends, f"the client's Depends: {depends!r}"
    assert field(client_deb, "Recommends") == "fonts-wqy-microhei | fonts-noto-cjk", field(client_deb, "Recommends")
    assert field(sandbox_deb, "Depends") == "python3, python3-websockets, python3-msgpack"


def check_desktop_entry(tree):
    entry = os.path.join(tree, "usr/share/applications/quillmere.desktop")
    subprocess.run(["desktop-file-validate", entry], check=True)
    keys = dict(line.split("=", 1) for line in open(entry, encoding="utf-8") if "=" in line)
    assert keys["Exec"].strip() == "quillmere", keys["Exec"]
    assert {"Game", "StrategyGame"} <= set(keys["Categories"].strip().split(";")), keys["Categories"]
    icon = keys["Icon"].strip()
    assert os.path.exists(os.path.join(tree, f"usr/share/icons/hicolor/64x64/apps/{icon}.png")), icon


def check_sandbox(tree, elsewhere):
    command = os.path.join(tree, "usr/bin/quillmere-sandbox")
    help_text = output(command, "--help", cwd=elsewhere)
    for option in ("--port", "--host", "--data-dir", "--seed"):
        assert option in help_text, f"quillmere-sandbox --help does not list {option}:\n{help_text}"
    # The package reads its cell map from the tree it was unpacked into, and its help says which.
    home = os.path.join(tree, SANDBOX_HOME)
    # argparse wraps long words at their hyphens too: the lines are joined back before looking.
    unwrapped = "".join(line.strip() for line in help_text.splitlines())
    assert os.path.join(home, "assets", "cells.json") in unwrapped, help_text
    cells = output("/usr/bin/python3", "-c", "import sys; sys.path.insert(0, sys.argv[1]); "
                   "from quillmere_sandbox import sprites; print(sprites.DEFAULT_PATH)",
                   os.path.join(home, "sandbox"), cwd=elsewhere).strip()
    assert cells == os.path.join(home, "assets", "cells.json"), cells


def check_qm_wire(tree, elsewhere):
    """The installed inspector encodes an order and reads it back as the server would see it."""
    qm_wire = os.path.join(tree, "usr/bin/qm-wire")
    move = '{"Move": {"entity_id": "e7", "x": -3, "y": 200, "area_id": "a1"}}'
    encoded = subprocess.run([qm_wire, "encode"], input=move, cwd=elsewhere, capture_output=True, text=True)
    assert encoded.returncode == 0 and encoded.stdout.strip() == "81a44d6f766594a26537fdccc8a26131", encoded
    usage = subprocess.run([qm_wire], cwd=elsewhere, capture_output=True, text=True)
    assert usage.returncode == 2 and "qm-wire dump" in usage.stderr, usage


def check_command_line(client, version, elsewhere):
    assert output(client, "--version", cwd=elsewhere) == f"quillmere {version}\n"
    assert "--version" in output(client, "--help", cwd=elsewhere)
    refused = subprocess.run([client, "--fullscreen"], cwd=elsewhere, capture_output=True, text=True)
    assert refused.returncode == 2 and refused.stdout == "", refused
    assert len(refused.stderr.splitlines()) == 1, refused.stderr


def sheet_pixels(png):
    raw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    assert len(raw) == 256 * 256 * 4, "the sheet is not 256 x 256"
    return raw


def point(raw, x, y):
    """The (r, g, b) bytes of a window point in a screenshot."""
    i = (y * WINDOW + x) * 3
    return raw[i:i + 3]


def splash_cell(raw, rect, panel, sheet):
    """The sheet cell the splash sprite in `rect` (48 x 48 points, a 6 x 6 block per sheet pixel) shows,
    or None: every opaque pixel of the cell in its colour, every transparent one showing the panel."""
    x0, y0 = int(rect[0]), int(rect[1])
    seen = [point(raw, x0 + px * 6 + 3, y0 + py * 6 + 3) for py in range(8) for px in range(8)]
    for cy in range(32):
        for cx in range(32):
            opaque, matches = 0, True
            for i, shown in enumerate(seen):
                s = ((cy * 8 + i // 8) * 256 + cx * 8 + i % 8) * 4
                alpha = sheet[s + 3]
                if alpha not in (0, 255):
                    continue
                opaque += alpha == 255
                want = sheet[s:s + 3] if alpha == 255 else panel
                if any(abs(a - b) > 2 for a, b in zip(shown, want)):
                    matches = False
                    break
            if matches and opaque:
                return cx, cy
    return None


async def drawn_cells(screen, shot, rects, sheet, timeout=30.0):
    """The cell each splash rectangle shows, from screenshots taken until all of them show one: the
    item log is written as a frame is drawn, a moment before the window presents it."""
    end = time.monotonic() + timeout
    while True:
        raw = await screen.shot(shot)
        panel = point(raw, int(rects[0][0]) - 3, int(rects[0][1]) + 3)  # beside the first sprite
        cells = [splash_cell(raw, r, panel, sheet) for r in rects]
        if None not in cells or time.monotonic() > end:
            return cells
        await asyncio.sleep(0.1)


async def title_screen(client, elsewhere, sheet, name):
    """Starts the client from `elsewhere` on a display of its own and checks the splash row; returns
    what the client wrote."""
    os.makedirs(KEPT, exist_ok=True)
    items = ItemLog(os.path.join(KEPT, name + ".items.json"))
    if os.path.exists(items.path):
        os.remove(items.path)
    log_path = os.path.join(KEPT, name + ".log")
    display = Display()
    try:
        with open(log_path, "wb") as log:
            proc = await asyncio.create_subprocess_exec(client, "--item-log", items.path, cwd=elsewhere,
                                                        stdout=log, stderr=log, env=display.env())
            try:
                window = await client_window(display)
                names = [f"splash{i}" for i in range(SPLASHES)]
                await wait_for(lambda: all(n in items.now() for n in names), "the title screen's splash row", 60.0)
                rects = [items.now()[n] for n in names]
                screen, shot = Screen(display, window), os.path.join(KEPT, name + ".png")
                cells = await drawn_cells(screen, shot, rects, sheet)
                assert None not in cells, f"{name}: splash sprites not drawn from the sheet: {cells}"
                print(f"{name}: the splash row shows cells {cells}")
            finally:
                if proc.returncode is None:
                    proc.terminate()
                await proc.wait()
    finally:
        display.close()
    with open(log_path, encoding="utf-8", errors="replace") as f:
        return f.read()


def main(dist):
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"^project\(quillmere VERSION ([0-9.]+)", f.read(), re.M).group(1)
    [client_deb] = glob.glob(os.path.join(dist, "quillmere_*.deb"))
    [sandbox_deb] = glob.glob(os.path.join(dist, "quillmere-sandbox_*.deb"))

    print("== file lists and fields")
    check_contents(client_deb, CLIENT_FILES)
    check_contents(sandbox_deb, sandbox_files())
    check_fields(client_deb, sandbox_deb, version)

    print("== lintian")
    subprocess.run(["lintian", "--fail-on", "error", client_deb, sandbox_deb], check=True)

    work = tempfile.mkdtemp(prefix="quillmere-packages-")
    try:
        tree, elsewhere = os.path.join(work, "unpacked"), os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        for deb in (client_deb, sandbox_deb):
            subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)

        print("== desktop entry")
        check_desktop_entry(tree)
        print("== the sandbox, unpacked")
        check_sandbox(tree, elsewhere)
        print("== qm-wire, unpacked")
        check_qm_wire(tree, elsewhere)
        print("== the client, unpacked")
        client = os.path.join(tree, "usr/bin/quillmere")
        check_command_line(client, version, elsewhere)
        installed_sheet = os.path.join(tree, "usr/share/quillmere/gfx.png")
        sheet = sheet_pixels(installed_sheet)
        log = asyncio.run(title_screen(client, elsewhere, sheet, "installed_sheet"))
        assert FALLBACK_LINE not in log, f"the unpacked client did not find its sheet:\n{log}"
        os.remove(installed_sheet)
        log = asyncio.run(title_screen(client, elsewhere, sheet, "built_in_sheet"))
        assert log.count(FALLBACK_LINE) == 1, f"no single line on the built-in sheet:\n{log}"
    finally:
        shutil.rmtree(work)
    print("== packages good")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "dist"))
