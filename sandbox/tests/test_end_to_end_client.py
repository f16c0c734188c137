"""End to end with the real game client in a window (to be written once the
client builds): run the client under Xvfb against a sandbox server, play a
whole first session with real input events from xdotool (type a name, connect,
embark, reach the map), check the orders the server received, and keep a
screenshot of the map as a test artefact."""

import os
import shutil

import pytest

CLIENT_CANDIDATES = ["build/client/quillmere", "build/quillmere", "out/quillmere"]


def client_binary():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    explicit = os.environ.get("QUILLMERE_CLIENT")
    paths = [explicit] if explicit else [os.path.join(root, p) for p in CLIENT_CANDIDATES]
    return next((p for p in paths if p and os.access(p, os.X_OK)), None)


def test_first_session_in_the_real_client():
    if client_binary() is None:
        pytest.skip("the game client has not been built yet")
    if not (shutil.which("xvfb-run") and shutil.which("xdotool")):
        pytest.skip("xvfb-run and xdotool are needed")
    pytest.skip("the client exists now: write this test against its title and embark screens")
