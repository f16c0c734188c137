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

# The recording reader's seeds: a run of two connections with every server message and a few orders
# between the marks of their beginnings and ends, the same cut in its last record, a recording without
# records, and one connection as the first format wrote it. The layout is shared/recording.hpp's.
IN, OUT, BEGAN, ENDED = 0, 1, 2, 3


def header(version):
    return b'\x89QMREC\r\n' + struct.pack('<I', version)


def record(kind, micros, payload=b''):
    return struct.pack('<BQI', kind, micros, len(payload)) + payload


def records(entries, after=0):
    return b''.join(record(kind, after + micros, payload) for kind, micros, payload in entries)


out = os.path.join(os.path.dirname(__file__), 'corpus', 'read_recording')
os.makedirs(out, exist_ok=True)
rng = random.Random(2)
orders = [{'Connect': ['Ada']}, 'CheckPlayer', {'Move': ['c1', 3, -4, 'a1']}]
messages = [(OUT, 0, msgpack.packb(orders[0]))]
for i, (name, fields) in enumerate(model.SERVER_MESSAGES):
    g = model.Gen(rng, depth=2)
    payload = g.tag(names, i, allow_map=True) if fields is None else {g.tag(names, i): g.record(fields)[0]}
    messages.append((IN, 1000 * (i + 1), msgpack.packb(payload, use_bin_type=True)))
    if i % 8 == 0:
        messages.append((OUT, 1000 * (i + 1) + 1, msgpack.packb(orders[1 + i % 2])))
last = messages[-1][1]
lost = 'ClosedByServer\nthe server closed the connection (1001 going away: restarting)'.encode()
second = last + 2_000_000  # the wait before the reconnect
session = (header(2)
           + record(BEGAN, 0) + records(messages) + record(ENDED, last + 1, lost)
           + record(BEGAN, second) + records(messages, second) + record(ENDED, second + last + 1, b'Left\n'))
first_format = header(1) + records(messages)
for name, data in (('session', session), ('cut', session[:-5]), ('empty', header(2)),
                   ('first-format', first_format)):
    with open(os.path.join(out, f'{name}.qmrec'), 'wb') as f:
        f.write(data)
