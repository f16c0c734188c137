"""Quillmere sandbox world: a local authoritative game server."""
