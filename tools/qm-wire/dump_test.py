#!/usr/bin/python3
"""qm-wire dump over whole recordings, byte for byte as a client writes them: a run of several
connections with the marks of their beginnings and ends, a file of the first format, and files whose
readable part ends early. qm-wire cut writes its file whole or not at all.

usage: dump_test.py PATH/TO/qm-wire
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = None

MAGIC = b'\x89QMREC\r\n'
CONNECT = bytes.fromhex('81a7436f6e6e65637491a3416461')  # Connect, positional: ["Ada"]
WELCOME = bytes.fromhex('81a757656c636f6d6591a3416461')  # Welcome, positional: ["Ada"]
IN, OUT, BEGAN, ENDED = 0, 1, 2, 3


def header(version):
    return MAGIC + struct.pack('<I', version)


def record(kind, micros, data=b''):
    return struct.pack('<BQI', kind, micros, len(data)) + data


class Dump(unittest.TestCase):
    def dump(self, data):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'session.qmrec')
            with open(path, 'wb') as f:
                f.write(data)
            result = subprocess.run([TOOL, 'dump', path], capture_output=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode('utf-8').splitlines(), result.stderr.decode('utf-8').replace(path, 'FILE')

    def test_a_run_of_connections_prints_each_mark_between_the_messages(self):
        lost = 'the server closed the connection (1001 going away: "restarting")\\ soon'.encode()
        data = (header(2)
                + record(BEGAN, 0)
                + record(OUT, 0, CONNECT)
                + record(IN, 250_000, WELCOME)
                + record(ENDED, 750_000, b'ClosedByServer\n' + lost)
                + record(BEGAN, 2_000_000)
                + record(ENDED, 2_000_500, b'OpenFailed')  # no '\n': not an end this client wrote
                + record(BEGAN, 3_000_000)
                + record(ENDED, 3_000_001, b'Reset\n\xff')  # not UTF-8
                + record(BEGAN, 4_000_000)
                + record(ENDED, 4_500_000, 'Left\nthe player left, caf\u00e9\nfor good'.encode()))
        lines, errors = self.dump(data)
        self.assertEqual(errors, '')
        self.assertEqual(lines, [
            '{"t":0.000000,"dir":"began"}',
            '{"t":0.000000,"dir":"out","message":{"Connect":{"player_name":"Ada"}}}',
            '{"t":0.250000,"dir":"in","message":{"Welcome":{"player_id":"Ada"}}}',
            '{"t":0.750000,"dir":"ended","cause":"ClosedByServer",'
            '"reason":"the server closed the connection (1001 going away: \\"restarting\\")\\\\ soon"}',
            '{"t":2.000000,"dir":"began"}',
            '{"t":2.000500,"dir":"ended","bytes":"' + b'OpenFailed'.hex() + '"}',
            '{"t":3.000000,"dir":"began"}',
            '{"t":3.000001,"dir":"ended","bytes":"52657365740aff"}',
            '{"t":4.000000,"dir":"began"}',
            '{"t":4.500000,"dir":"ended","cause":"Left","reason":"the player left, caf\u00e9\\nfor good"}',
        ])

    def test_a_file_of_the_first_format_prints_as_it_did_and_has_no_marks(self):
        messages = record(OUT, 0, CONNECT) + record(IN, 1_250, WELCOME)
        expected = [
            '{"t":0.000000,"dir":"out","message":{"Connect":{"player_name":"Ada"}}}',
            '{"t":0.001250,"dir":"in","message":{"Welcome":{"player_id":"Ada"}}}',
        ]
        self.assertEqual(self.dump(header(1) + messages), (expected, ''))
        damaged_at = len(header(1) + messages)
        self.assertEqual(self.dump(header(1) + messages + record(BEGAN, 2_000)),
                         (expected, f'qm-wire: FILE: damaged record at byte {damaged_at}\n'))

    def test_a_file_cut_in_a_mark_prints_every_whole_record_before_it(self):
        whole = header(2) + record(BEGAN, 0) + record(IN, 1_000, WELCOME)
        cut = whole + record(ENDED, 2_000, b'Reset\nthe connection was reset')[:-4]
        self.assertEqual(self.dump(cut), ([
            '{"t":0.000000,"dir":"began"}',
            '{"t":0.001000,"dir":"in","message":{"Welcome":{"player_id":"Ada"}}}',
        ], f'qm-wire: FILE: cut in the middle of a record at byte {len(whole)}\n'))


class Cut(unittest.TestCase):
    LOGIN = {1: header(1) + record(OUT, 0, CONNECT) + record(IN, 1_250_000, WELCOME),
             2: header(2) + record(BEGAN, 0) + record(OUT, 0, CONNECT) + record(IN, 1_250_000, WELCOME)}

    def cut(self, data, start, end, before=None):
        """Cuts `data` from `start` to `end`, into a file that holds `before` beforehand if given: the
        exit status, standard error, what the folder holds afterwards besides the recording, and the
        cut file's bytes and permissions, if there is one."""
        with tempfile.TemporaryDirectory() as folder:
            path, out = os.path.join(folder, 'session.qmrec'), os.path.join(folder, 'cut.qmrec')
            with open(path, 'wb') as f:
                f.write(data)
            if before is not None:
                with open(out, 'wb') as f:
                    f.write(before)
            result = subprocess.run([TOOL, 'cut', path, '--from', start, '--to', end, '-o', out],
                                    capture_output=True, check=False)
            left = sorted(set(os.listdir(folder)) - {'session.qmrec'})
            written = None
            if os.path.exists(out):
                with open(out, 'rb') as f:
                    written = (f.read(), os.stat(out).st_mode & 0o777)
            return result.returncode, result.stderr.decode('utf-8').replace(path, 'FILE'), left, written

    def test_a_stretch_past_the_end_is_refused_and_leaves_no_file(self):
        for version, data in self.LOGIN.items():
            with self.subTest(version=version):
                status, errors, left, _ = self.cut(data, '0:05', '0:10')
                self.assertEqual(status, 1)
                self.assertEqual(errors, 'qm-wire: FILE: the recording ends at 0:01, before the stretch starts at 0:05\n')
                self.assertEqual(left, [])
                # A file already there is left as it was.
                status, errors, left, written = self.cut(data, '0:05', '0:10', before=b'kept')
                self.assertEqual(status, 1)
                self.assertEqual(left, ['cut.qmrec'])
                self.assertEqual(written[0], b'kept')

    def test_a_cut_replaces_a_file_already_there_whole(self):
        mask = os.umask(0)
        os.umask(mask)
        for version, data in self.LOGIN.items():
            with self.subTest(version=version):
                status, errors, left, written = self.cut(data, '0:00', '0:01', before=b'old' * 1000)
                self.assertEqual((status, errors), (0, ''))
                self.assertEqual(left, ['cut.qmrec'])  # nothing else left beside it
                self.assertEqual(written[1], 0o666 & ~mask)
                with tempfile.NamedTemporaryFile(suffix='.qmrec') as f:
                    f.write(written[0])
                    f.flush()
                    dump = subprocess.run([TOOL, 'dump', f.name], capture_output=True, check=True)
                # Version 1 marks no beginning; the cut says where its connection began.
                self.assertEqual(dump.stdout.decode('utf-8').splitlines(), [
                    '{"t":0.000000,"dir":"began"}',
                    '{"t":0.000000,"dir":"out","message":{"Connect":{"player_name":"Ada"}}}',
                ])


if __name__ == '__main__':
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    TOOL = sys.argv.pop(1)
    unittest.main()
