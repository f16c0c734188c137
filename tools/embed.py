#!/usr/bin/python3
"""Writes a C++ source file that holds a binary file's bytes, for assets compiled into the client.

usage: embed.py INPUT OUTPUT.cpp FUNCTION_NAME
The generated file defines `std::span<const unsigned char> qm::embedded::FUNCTION_NAME()`.
"""
import sys

source, target, name = sys.argv[1:4]
data = open(source, 'rb').read()
rows = ['  ' + ','.join(str(b) for b in data[i:i + 32]) + ',' for i in range(0, len(data), 32)]
text = (
    f'// Generated from {source.rsplit("/", 1)[-1]} by tools/embed.py; do not edit.\n'
    '#include <span>\n\n'
    'namespace qm::embedded {\n'
    f'alignas(16) static const unsigned char kData[{max(len(data), 1)}] = {{\n' + '\n'.join(rows) + '\n};\n'
    f'std::span<const unsigned char> {name}() {{ return {{kData, {len(data)}}}; }}\n'
    '}  // namespace qm::embedded\n')
with open(target, 'w') as f:
    f.write(text)
