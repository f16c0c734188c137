#!/usr/bin/python3
"""Writes a C++ source file that holds a binary file's bytes, for assets compiled into the client.

usage: embed.py INPUT OUTPUT.cpp FUNCTION_NAME
The generated file defines `std::span<const unsigned char> qm::embedded::FUNCTION_NAME()`.
The bytes are one string literal: compilers read that far faster than a list of numbers.
"""
import sys

source, target, name = sys.argv[1:4]
data = open(source, 'rb').read()
lines = ['  "' + ''.join(f'\\x{b:02x}' for b in data[i:i + 64]) + '"' for i in range(0, len(data), 64)]
text = (
    f'// Generated from {source.rsplit("/", 1)[-1]} by tools/embed.py; do not edit.\n'
    '#include <span>\n\n'
    'namespace qm::embedded {\n'
    f'alignas(16) static const char kData[] =\n' + ('\n'.join(lines) if lines else '  ""') + ';\n'
    f'std::span<const unsigned char> {name}() {{\n'
    f'  return {{reinterpret_cast<const unsigned char*>(kData), {len(data)}}};\n'
    '}\n'
    '}  // namespace qm::embedded\n')
with open(target, 'w') as f:
    f.write(text)
