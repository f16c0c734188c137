"""What the real-window benchmarks share: the machine line, their command line, and running a number
of runs with a line of figures each and the range of each figure over them."""

import argparse
import asyncio
import os
import platform
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "sandbox", "tests"), os.path.join(ROOT, "sandbox")]

from e2e_support import BUILT_CLIENT, client_under_test  # noqa: E402


def machine(client):
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                 platform.processor())
    build_type = "unknown"
    cache = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(client))), "CMakeCache.txt")
    if os.path.exists(cache):
        for line in open(cache):
            if line.startswith("CMAKE_BUILD_TYPE:"):
                build_type = line.split("=", 1)[1].strip() or "none"
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    return f"machine: {model}, {os.cpu_count()} cores; build type {build_type}; load average {load}"


def arguments(description, seconds):
    """--runs, --seconds (`seconds` by default) and --client; gives them with the client to run."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=seconds)
    parser.add_argument("--client", default=None, help=f"the client to run (default {BUILT_CLIENT})")
    args = parser.parse_args()
    if args.client:
        os.environ["QUILLMERE_CLIENT"] = args.client
    return args, client_under_test()


def report(client, args, setup, one_run, columns, label=lambda index, row: ""):
    """Prints the machine and `setup`, then awaits one_run(client, seconds, index) for each run and
    prints its row of `columns` (key, name, format), headed by label(index, row); then each column's
    range over the runs, and the machine again."""
    print(machine(client), flush=True)
    print(f"client: {client}; {setup}", flush=True)
    rows = []
    for index in range(args.runs):
        row = asyncio.run(one_run(client, args.seconds, index))
        rows.append(row)
        print(f"run {index + 1}{label(index, row)}: "
              + ", ".join(f"{name} " + fmt.format(row[key]) for key, name, fmt in columns), flush=True)
    print("ranges over the runs:")
    for key, name, fmt in columns:
        values = [row[key] for row in rows]
        print(f"  {name}: " + fmt.format(min(values)) + " to " + fmt.format(max(values)))
    print(machine(client))
