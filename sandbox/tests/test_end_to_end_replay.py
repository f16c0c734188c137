"""End to end: a session recorded with --record, then played back with --replay, without any server.

The recorded session is played in the real client against the sandbox world: a new player founds a
colony, walks a colonist to another tile and has trees chopped. Then the world stops and sends one last
message, which marks the end: once the client has applied it, it has applied everything before it,
and it is closed. The recording is read with qm-wire dump: every order the server received is there,
in order, with the player's marker (K) and the marker message as the last one in. Played back at ten
times its pace, the client goes through the same screens to the same mirror of the world (the area in
view, every entity with its position) as the live client had when it was closed; an order given during
the replay is only logged. The recording cut inside the marker message's record plays up to the record
before and says so, and Escape then leaves for the title screen. The replay bar, driven with plain
absolute pointer moves, pauses, jumps where the timeline is clicked and dragged, and the keys step back
and jump to the marker. Files that are not recordings end the client before any window opens, with one
line naming the file and the reason."""

import asyncio
import json
import os
import re
import subprocess

from e2e_support import (ClientRun, Camera, Display, Orders, client_under_test, free_block,
                         colonist_set_to_walk, fresh_shots, qm_wire_under_test, record_orders, tree_block,
                         until_done, wait_for)

MARK = "the live session ends here"


def name_of(message):
    return message if isinstance(message, str) else next(iter(message))


def test_a_recorded_session_replays_to_the_mirror_the_live_one_left(world_server):
    client, qm_wire = client_under_test(), qm_wire_under_test()
    recording, cut, live_mirror, replay_mirror = fresh_shots(
        "session.qmrec", "session-cut.qmrec", "recorded.mirror.json", "replayed.mirror.json")
    display = Display()
    received = Orders()
    played = {}

    async def live(server):
        record_orders(server, received)
        async with ClientRun(display, client, "recorded", args=["--record", recording, "--mirror-log", live_mirror]) as c:
            hand = c.hand
            await c.first_session(server.port, "Ada", "Testholm", received)
            world = server.world
            home = world.players["Ada"].home_area
            area = world.areas[home]
            camera = Camera(area)

            # A colonist walks to another tile.
            colonist, start, goal = colonist_set_to_walk(server, area, camera, "Ada")
            selected = f'[input] Selected: Some("{colonist.id}")'
            await until_done(lambda: hand.click_at(*camera.centre(start)), lambda: selected in c.log(),
                             "the colonist's selection", patience=3.0)
            await hand.click_at(*camera.centre(goal), button=3)
            await wait_for(lambda: (colonist.pos["x"], colonist.pos["y"]) == goal, "the colonist's walk")

            # Trees marked for chopping with C and a drag, after a click on free ground has cleared the
            # selection.
            colonist_tiles = [(e.pos["x"], e.pos["y"]) for e in world.colonists_of("Ada")]
            (tx, ty), trees = tree_block(area, camera)
            ground = free_block(area, camera, 1, 1, colonist_tiles)
            await hand.click_at(*camera.centre(ground))
            await wait_for(lambda: c.log().rstrip().endswith("[input] Selected: None at ({}, {})".format(*ground)),
                           "the selection cleared")
            await hand.key("c")
            await wait_for(lambda: "[input] Bulk Chop: drag rectangle on map" in c.log(), "the Chop tool")
            await hand.drag([camera.centre(t) for t in ((tx, ty), (tx + 1, ty + 1), (tx + 2, ty + 2))])
            await wait_for(lambda: all("designated" in world.entity(t).c for t in trees), "designated trees")

            # "Something looked wrong here": K drops a marker, and the HUD says when.
            await hand.key("k")
            await wait_for(lambda: c.items.texts("Marked "), "the marker's note in the HUD")
            played["marked"] = c.items.texts("Marked ")[0][len("Marked "):]
            assert f"[record] Marked {played['marked']}" in c.log()

            # The world stops, sends what changed since its last tick, and then one last message.
            server.tick_task.cancel()
            server.broadcast_deltas()
            conn = next(k for k in server.conns.values() if k.player_id == "Ada")
            conn.send(("Error", {"message": MARK}))
            await wait_for(lambda: f"[client] Server error: {MARK}" in c.log(), "the last message applied")
            played.update(home=home, colonist=colonist.id, goal=list(goal))
        # Leaving the block ends the client as a closed window does: it writes its mirror and the rest
        # of the recording on the way out.
        assert c.proc.returncode == 0, c.log()

    async def replays():
        async with ClientRun(display, client, "replayed", args=["--replay", recording, "--speed", "10",
                                                                     "--mirror-log", replay_mirror]) as r:
            await wait_for(lambda: r.items.shows("Replay ended"), "the end of the replay", timeout=120)
            log = r.log()
            assert f"[client] Server error: {MARK}" in log
            assert '[replay] not sent: "CheckPlayer"' in log, log
            # An order given now goes nowhere, and says so.
            await r.click_item("toolbar.tb:save")  # above the replay bar
            await wait_for(lambda: '[replay] not sent: "SaveGame"' in r.log(), "the unsent save")
            assert r.running()
        assert r.proc.returncode == 0, r.log()

        # Cut inside the marker message's record, the recording plays every message before it: the
        # longest start of the file whose dump does not reach the marker message.
        with open(recording, "rb") as f:
            data = f.read()

        def reaches_marker(length):
            with open(cut, "wb") as f:
                f.write(data[:length])
            dump = subprocess.run([qm_wire, "dump", cut], capture_output=True, text=True, check=True)
            return MARK in dump.stdout

        low, high = 12, len(data)  # the header alone does not reach it; the whole file does
        while high - low > 1:
            middle = (low + high) // 2
            low, high = (low, middle) if reaches_marker(middle) else (middle, high)
        assert not reaches_marker(low)
        dump = subprocess.run([qm_wire, "dump", cut], capture_output=True, text=True, check=True)
        whole = sum(1 for line in dump.stdout.splitlines() if json.loads(line)["dir"] in ("in", "out"))
        async with ClientRun(display, client, "replayed_cut", args=["--replay", cut, "--speed", "100"]) as r:
            await wait_for(lambda: r.items.shows("Replay ended"), "the end of the cut replay", timeout=120)
            log = r.log()
            notes = [line for line in log.splitlines() if line.startswith("[replay] ") and "not sent" not in line]
            assert notes == [f"[replay] {cut} is cut in the middle of a record: replaying its {whole} whole messages"]
            assert MARK not in log
            await r.hand.key("Escape")
            await wait_for(lambda: "Connect" in r.items.now(), "the title screen")

        # The replay bar: paused, then a click a quarter along the timeline and a drag to halfway, each
        # a plain absolute move of the pointer; J steps 5 s back, "." jumps to the marker.
        length = played["length"]

        def shown_time():
            times = [t for t in r.items.texts() if re.fullmatch(r"\d+:\d\d / \d+:\d\d", t)]
            if not times:
                return None
            m, s = times[0].split(" / ")[0].split(":")
            return int(m) * 60 + int(s)

        start = int(length * 0.75)  # on the map, whose HUD says when the replay is paused
        async with ClientRun(display, client, "replay_bar",
                             args=["--replay", recording, "--at", f"{start // 60}:{start % 60:02d}"]) as r:
            await r.click_item("replay_bar.pause")
            await wait_for(lambda: any("(paused)" in t for t in r.items.texts("Replay ")), "the paused replay")
            x0, y0, x1, y1 = await r.items.rect("replay_bar.timeline")
            y = (y0 + y1) / 2
            await r.hand.click_at(x0 + (x1 - x0) * 0.25, y)
            await wait_for(lambda: shown_time() is not None and abs(shown_time() - length * 0.25) <= 1.5,
                           "the time a quarter along")
            await r.hand.drag([(x0 + (x1 - x0) * f, y) for f in (0.3, 0.4, 0.5)])
            await wait_for(lambda: abs(shown_time() - length * 0.5) <= 1.5, "the time halfway along")
            # The map halfway through, the marker ahead of the playhead.
            await r.hand.rest_at(x1 - 5, y0 - 120)
            await r.screen.shot(os.path.join(os.path.dirname(cut), "replay_bar.png"))
            before = shown_time()
            await r.hand.key("j")
            await wait_for(lambda: shown_time() == max(before - 5, 0) or shown_time() == max(before - 6, 0),
                           "five seconds back")
            await r.hand.key("period")
            m, s = played["marked"].split(":")
            marked = int(m) * 60 + int(s)
            if marked > shown_time():
                await wait_for(lambda: shown_time() == marked, "the marker")
            assert "Replay ended" not in r.items.now()
        assert r.proc.returncode == 0, r.log()

    try:
        world_server(live)

        # qm-wire dump reads the recording: every order the server received, in order, and the marker
        # as the last message in.
        dump = subprocess.run([qm_wire, "dump", recording], capture_output=True, text=True, check=True)
        assert dump.stderr == ""
        records = [json.loads(line) for line in dump.stdout.splitlines()]
        played["records"] = records
        # The connection's marks around its messages: where it began, and (if the client heard it before
        # it ended) that the player left.
        assert records[0] == {"t": records[0]["t"], "dir": "began"}, records[0]
        marks = [r for r in records if r["dir"] in ("began", "ended")]
        assert marks[1:] in ([], [{"t": records[-1]["t"], "dir": "ended", "cause": "Left", "reason": "the player left"}])
        messages = [r for r in records if r["dir"] in ("in", "out")]
        assert all("message" in r for r in messages), [r for r in messages if "message" not in r]
        times = [r["t"] for r in records]
        assert times == sorted(times) and times[0] >= 0
        # The player's marker, at the time the HUD said.
        markers = [r for r in records if r["dir"] == "marker"]
        assert len(markers) == 1, markers
        m, s = played["marked"].split(":")
        assert int(markers[0]["t"]) == int(m) * 60 + int(s)
        played["length"] = times[-1]
        sent = [r["message"] for r in messages if r["dir"] == "out"]
        assert sent[0] == {"Connect": {"player_name": "Ada"}}
        assert [name_of(m) for m in sent] == [name for name, _ in received]
        assert [r["message"] for r in messages if r["dir"] == "in"][-1] == {"Error": {"message": MARK}}

        asyncio.run(replays())
    finally:
        display.close()

    with open(live_mirror, encoding="utf-8") as f:
        live_state = json.load(f)
    with open(replay_mirror, encoding="utf-8") as f:
        replayed_state = json.load(f)
    home = played["home"]
    assert live_state["active_area_id"] == home
    assert live_state["areas"][home][played["colonist"]] == played["goal"] + [home]
    assert replayed_state == live_state


def test_a_file_that_cannot_be_played_or_written_ends_the_client_with_the_reason(tmp_path):
    client = client_under_test()
    header = b"\x89QMREC\r\n"
    cases = [
        ("empty.qmrec", b"", "not a Quillmere recording"),
        ("picture.png", b"\x89PNG\r\n\x1a\n" + bytes(8), "not a Quillmere recording"),
        ("future.qmrec", header + (9).to_bytes(4, "little"),
         "recording format version 9 is not supported (this client reads versions 1 to 3)"),
    ]
    runs = []
    for name, data, reason in cases:
        (tmp_path / name).write_bytes(data)
        runs.append((["--replay", str(tmp_path / name)], f"quillmere: {tmp_path / name}: {reason}\n"))
    missing = tmp_path / "missing.qmrec"
    runs.append((["--replay", str(missing)], f"quillmere: {missing}: No such file or directory\n"))
    nowhere = tmp_path / "no-such-folder" / "session.qmrec"
    runs.append((["--record", str(nowhere)], f"quillmere: {nowhere}: No such file or directory\n"))
    runs.append((["--frame-stats", str(nowhere)], f"quillmere: {nowhere}: No such file or directory\n"))
    # No display: the files are tried before any window opens.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for args, stderr in runs:
        done = subprocess.run([client, *args], capture_output=True, text=True, env=env, timeout=60)
        assert (done.returncode, done.stderr, done.stdout) == (1, stderr, ""), args
