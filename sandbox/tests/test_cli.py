"""The executable as a player starts it: options, listening, saving at exit."""

import asyncio
import os
import re
import signal
import subprocess

import pytest

from conftest import Client

EXE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "quillmere-sandbox")


def start(*args):
    return subprocess.Popen([EXE, "--port", "0", *args], stderr=subprocess.PIPE, text=True)


def listening_port(proc):
    for line in proc.stderr:
        m = re.search(r"listening on ws://127\.0\.0\.1:(\d+)", line)
        if m:
            return int(m.group(1))
    raise AssertionError(f"the server never listened (exit {proc.wait()})")


def test_runs_serves_and_saves_on_terminate(tmp_path):
    data = tmp_path / "data"
    proc = start("--data-dir", str(data), "--forms", "positional", "--tick-hz", "20", "--seed", "4",
                 "--island-size", "48")
    try:
        port = listening_port(proc)

        async def session():
            c = await Client.open(port, "ada")
            area = await c.new_colony()
            await c.expect("WorldClock", timeout=5)
            await c.close()
            return area

        area = asyncio.run(session())
    finally:
        proc.send_signal(signal.SIGTERM)
        rest = proc.communicate(timeout=20)[1]
    assert proc.returncode == 0, rest
    saved = (data / "world.json").read_text()
    assert f'"{area}"' in saved and '"ada"' in saved


def test_refuses_to_start_over_a_damaged_save(tmp_path):
    (tmp_path / "world.json").write_text("{half a world")
    proc = start("--data-dir", str(tmp_path))
    err = proc.communicate(timeout=20)[1]
    assert proc.returncode == 2
    assert "cannot load the saved world" in err and "damaged" in err
    assert (tmp_path / "world.json").read_text() == "{half a world"


@pytest.mark.parametrize("args", [["--forms", "compact"], ["--tick-hz", "0"], ["--port", "70000"]])
def test_rejects_bad_options(args, tmp_path):
    proc = subprocess.run([EXE, "--data-dir", str(tmp_path), *args],
                          capture_output=True, text=True, timeout=20)
    assert proc.returncode == 2 and "error" in proc.stderr
