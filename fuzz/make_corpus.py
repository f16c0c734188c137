#!/usr/bin/python3
"""Writes the seed corpus of the decoder's fuzz target: one valid payload of every server message, in
positional and named form, produced with python3-msgpack by the cross-check's message model."""
import os
import random
import sys

import msgpack

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'tests', 'crosscheck'))
import msgpack_crosscheck as model  # noqa: E402

out = os.path.join(os.path.dirname(__file__), 'corpus', 'decode_server_message')
os.makedirs(out, exist_ok=True)
rng = random.Random(1)
names = [n for n, _ in model.SERVER_MESSAGES]
for round_ in range(2):
    for i, (name, fields) in enumerate(model.SERVER_MESSAGES):
        g = model.Gen(rng, depth=2)  # shallow: seeds should be small
        payload = g.tag(names, i, allow_map=True) if fields is None else {g.tag(names, i): g.record(fields)[0]}
        with open(os.path.join(out, f'{name}-{round_}.bin'), 'wb') as f:
            f.write(msgpack.packb(payload, use_bin_type=True))
