#!/usr/bin/python3
"""Checks that the build itself refuses every include the layer table forbids, and lets through the
narrow interfaces it allows: for each client layer, a one-line probe (`#include "<layer>/<header>"`)
is compiled with the flags of one of that layer's own sources, as compile_commands.json has them.

A forbidden include passes only when the compiler says that very header is not found: any other error
means the probe proved nothing. Each layer's own headers must compile with its flags, so a probe setup
that refuses everything cannot pass as a wall.

usage: check_layer_includes.py BUILD_DIR SOURCE_DIR"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from dataclasses import dataclass

# Which client layers each layer may include (besides shared/, which is outside the client and open to
# every layer), and the only headers it may include of layers it sees through a narrow interface.
# A client layer a row does not name is forbidden to that row's layer.
EVERY_LAYER = "every layer"
NET_SEND = ("orders.hpp", "replay_view.hpp")
LAYER_TABLE = {
    "base":     {"layers": (),                 "interfaces": {}},
    "net":      {"layers": ("base",),          "interfaces": {}},
    "state":    {"layers": ("base",),          "interfaces": {}},
    "sync":     {"layers": ("state", "base"),  "interfaces": {}},
    "input":    {"layers": ("state", "base"),  "interfaces": {"net": NET_SEND}},
    "render":   {"layers": ("state", "base"),  "interfaces": {}},
    "ui":       {"layers": ("state", "base"),  "interfaces": {"net": NET_SEND}},
    "platform": {"layers": ("ui", "base"),     "interfaces": {"render": ("painter.hpp",)}},
    "app":      {"layers": EVERY_LAYER,        "interfaces": {}},
}
LIBRARY_PREFIX = "quillmere_"
LAYER_FOLDER = os.path.join("client", "src")
HEADER_SUFFIXES = (".hpp", ".h", ".hh", ".hxx")
LAUNCHERS = {"ccache", "sccache", "distcc", "icecc", "buildcache"}
COMPILE_SECONDS = 60


@dataclass
class Case:
    layer: str
    include: str           # as the probe writes it: "state/game_state.hpp"
    refused: bool          # what the table wants: refused as not found, or compiled
    problem: str = ""      # set when the case cannot run at all
    absent: str = ""       # the header a compile case expects, when the source tree lacks it


@dataclass
class Outcome:
    passed: bool
    why: str = ""
    output: str = ""


def object_path(entry):
    if "output" in entry:
        return entry["output"]
    args = entry_arguments(entry)
    for i, arg in enumerate(args):
        if arg == "-o" and i + 1 < len(args):
            return args[i + 1]
        if arg.startswith("-o") and len(arg) > 2:
            return arg[2:]
    return ""


def entry_arguments(entry):
    return list(entry["arguments"]) if "arguments" in entry else shlex.split(entry["command"])


def belongs_to(entry, library):
    """Whether the entry compiles a source of `library`: its object lands in that target's folder,
    which holds generated sources (the embedded fonts) as well as the layer's own."""
    return re.search(rf"(^|/)CMakeFiles/{re.escape(library)}\.dir/",
                     object_path(entry).replace("\\", "/")) is not None


def syntax_only_command(entry, probe):
    """The entry's compiler and flags, made to check `probe` and write nothing: no launcher, no object,
    no dependency file, not the entry's own source."""
    args = entry_arguments(entry)
    while args and os.path.basename(args[0]) in LAUNCHERS:
        args.pop(0)
    if not args:
        raise ValueError("the compile command names no compiler")
    directory = entry.get("directory", ".")
    source = os.path.normpath(os.path.join(directory, entry["file"]))
    command = [args[0]]
    rest = iter(args[1:])
    for arg in rest:
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            next(rest, None)
        elif arg in ("-c", "-MD", "-MMD", "-MP", "-fsyntax-only") or re.fullmatch(r"-(o|MT|MF|MQ).+", arg):
            pass
        elif os.path.normpath(os.path.join(directory, arg)) == source:
            pass
        else:
            command.append(arg)
    return command + ["-fsyntax-only", probe]


def pick_header(folder, avoid=()):
    """A header of `folder`, as a path relative to it: the first in name order among those at the top,
    then in subfolders, leaving the names in `avoid` for when nothing else is there. None if it has none."""
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name.endswith(HEADER_SUFFIXES):
                relative = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
                found.append((relative in avoid, relative.count("/"), relative))
    return min(found)[2] if found else None


def refused_as_missing(output, probe, include):
    """Whether the compiler stopped at the probe's own include because it found no such header: GCC's
    'fatal error: x: No such file or directory' or clang's "fatal error: 'x' file not found", at line 1
    of the probe, not inside some header the include reached."""
    output = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", output)
    where = re.escape(probe) + r":1:(\d+:)? fatal error: "
    name = re.escape(include)
    return re.search(rf"^{where}({name}: No such file or directory|'{name}' file not found)$",
                     output, re.MULTILINE) is not None


def forbidden_cases(source_dir, layer):
    row = LAYER_TABLE[layer]
    if row["layers"] == EVERY_LAYER:
        return []
    cases = []
    for other in LAYER_TABLE:
        if other == layer or other in row["layers"]:
            continue
        folder = os.path.join(source_dir, LAYER_FOLDER, other)
        # An interface header may yet be handed to this layer too; the rest of the folder never will.
        narrow = {name for r in LAYER_TABLE.values() for name in r["interfaces"].get(other, ())}
        header = pick_header(folder, avoid=narrow)
        if header is None:
            cases.append(Case(layer, f"{other}/*", True, f"{folder} holds no header to probe with"))
        else:
            cases.append(Case(layer, f"{other}/{header}", True))
        for allowed in row["interfaces"].get(other, ()):
            path = os.path.join(folder, allowed)
            absent = "" if os.path.isfile(path) else path
            cases.append(Case(layer, f"{other}/{allowed}", False, absent=absent))
    return cases


def own_case(source_dir, layer):
    folder = os.path.join(source_dir, LAYER_FOLDER, layer)
    header = pick_header(folder)
    if header is None:
        return Case(layer, f"{layer}/*", False, f"{folder} holds no header to probe with")
    return Case(layer, f"{layer}/{header}", False)


def table_problems(source_dir):
    """Folders of the client the table has no row for, and rows with no folder: either way the table
    no longer says what the build does."""
    top = os.path.join(source_dir, LAYER_FOLDER)
    if not os.path.isdir(top):
        return [f"{top} does not exist"]
    folders = {name for name in os.listdir(top) if os.path.isdir(os.path.join(top, name))}
    return ([f"{top}/{name} is a client layer the layer table has no row for"
             for name in sorted(folders - set(LAYER_TABLE))]
            + [f"the layer table names {name}, but {top}/{name} does not exist"
               for name in LAYER_TABLE if name not in folders])


def compile_entries(build_dir):
    path = os.path.join(build_dir, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file), ""
    except (OSError, ValueError) as error:
        return [], f"cannot read {path}: {error}"


def entry_for(entries, layer, source_dir):
    """One compile command of the layer's library, one of its own sources when it has any."""
    library = LIBRARY_PREFIX + layer
    mine = [e for e in entries if belongs_to(e, library)]
    own = os.path.join(os.path.realpath(source_dir), LAYER_FOLDER, layer) + os.sep

    def generated(e):
        return not os.path.realpath(os.path.join(e.get("directory", "."), e["file"])).startswith(own)
    mine.sort(key=lambda e: (generated(e), e["file"]))
    return mine[0] if mine else None


def run(case, entry, probe_dir, index):
    probe = os.path.join(probe_dir, f"probe{index}_{case.layer}.cpp")
    with open(probe, "w", encoding="utf-8") as file:
        file.write(f'#include "{case.include}"\n')
    try:
        command = syntax_only_command(entry, probe)
        done = subprocess.run(command, cwd=entry.get("directory"), capture_output=True, text=True,
                              timeout=COMPILE_SECONDS, env=dict(os.environ, LC_ALL="C"))
    except FileNotFoundError as error:
        return Outcome(False, f"the compiler could not be started: {error}")
    except subprocess.TimeoutExpired:
        return Outcome(False, f"the compiler took over {COMPILE_SECONDS} s")
    except (OSError, ValueError, KeyError) as error:
        return Outcome(False, f"the probe could not be compiled: {error}")
    output = done.stdout + done.stderr
    if case.refused:
        if done.returncode == 0:
            return Outcome(False, f"compiles, but the layer table forbids {case.layer} this include")
        if not refused_as_missing(output, probe, case.include):
            return Outcome(False, "failed to compile, but not because the include was not found", output)
        return Outcome(True)
    if done.returncode != 0 and case.absent and refused_as_missing(output, probe, case.include):
        return Outcome(False, f"{case.absent} does not exist yet")
    if done.returncode != 0:
        return Outcome(False, f"does not compile with {case.layer}'s flags", output)
    return Outcome(True)


def main(argv):
    if len(argv) != 3:
        print(__doc__.rsplit("\n\n", 1)[-1], file=sys.stderr)
        return 2
    build_dir, source_dir = argv[1], argv[2]
    entries, unreadable = compile_entries(build_dir)
    problems = table_problems(source_dir)
    layers = [layer for layer, row in LAYER_TABLE.items() if row["layers"] != EVERY_LAYER]

    jobs = []
    for layer in layers:
        entry = entry_for(entries, layer, source_dir)
        missing = unreadable or (f"no compile command of {LIBRARY_PREFIX}{layer} in "
                                 f"{build_dir}/compile_commands.json" if entry is None else "")
        for case in [own_case(source_dir, layer)] + forbidden_cases(source_dir, layer):
            case.problem = case.problem or missing
            jobs.append((case, entry))

    failures = len(problems)
    for problem in problems:
        print(f"FAILED   {problem}")
    with tempfile.TemporaryDirectory(prefix="layer_includes_") as probe_dir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        futures = [None if case.problem else pool.submit(run, case, entry, probe_dir, i)
                   for i, (case, entry) in enumerate(jobs)]
        for (case, _), future in zip(jobs, futures):
            outcome = Outcome(False, case.problem) if future is None else future.result()
            pair = f"{case.layer} -> {case.include}"
            if outcome.passed:
                print(f"{'refused ' if case.refused else 'compiles'} {pair}")
                continue
            failures += 1
            print(f"FAILED   {pair}: {outcome.why}")
            for line in outcome.output.rstrip().splitlines():
                print(f"         | {line}")
    total = len(jobs) + len(problems)
    print(f"\n{total - failures} of {total} layer include checks passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
