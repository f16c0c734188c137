#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets: for the decoder, one valid payload of every server
message, in positional and named form, produced with python3-msgpack by the cross-check's message
model; for the recording reader, recordings made of such payloads."""
import os
import random
import struct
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

# The recording reader's seeds: a session with every server message and a few orders, the same cut in
# its last record, and a recording without records. The layout is shared/recording.hpp's.
HEADER = b'\x89QMREC\r\n' + struct.pack('<I', 1)


def record(direction, micros, payload):
    return struct.pack('<BQI', direction, micros, len(payload)) + payload


out = os.path.join(os.path.dirname(__file__), 'corpus', 'read_recording')
os.makedirs(out, exist_ok=True)
rng = random.Random(2)
orders = [{'Connect': ['Ada']}, 'CheckPlayer', {'Move': ['c1', 3, -4, 'a1']}]
session = HEADER + record(1, 0, msgpack.packb(orders[0]))
for i, (name, fields) in enumerate(model.SERVER_MESSAGES):
    g = model.Gen(rng, depth=2)
    payload = g.tag(names, i, allow_map=True) if fields is None else {g.tag(names, i): g.record(fields)[0]}
    session += record(0, 1000 * (i + 1), msgpack.packb(payload, use_bin_type=True))
    if i % 8 == 0:
        session += record(1, 1000 * (i + 1) + 1, msgpack.packb(orders[1 + i % 2]))
for name, data in (('session', session), ('cut', session[:-5]), ('empty', HEADER)):
    with open(os.path.join(out, f'{name}.qmrec'), 'wb') as f:
        f.write(data)
