"""The server and the simulation dispatch orders, work, goals and jobs through
tables; every kind that can come up has an entry, and every entry a kind."""

import ast
import pathlib

from quillmere_sandbox import codec, defs, orders
from quillmere_sandbox.sim import Sim

PACKAGE = pathlib.Path(orders.__file__).parent


def started_job_kinds():
    """The kind of every job the simulation or an order can start, read from
    the job literals in the package's source: dicts with a constant "kind"
    (designations, which also name an owner, are not jobs)."""
    kinds = set()
    for path in sorted(PACKAGE.rglob("*.py")):
        for node in ast.walk(ast.parse(path.read_text(), str(path))):
            if not isinstance(node, ast.Dict):
                continue
            fields = {k.value: v for k, v in zip(node.keys, node.values) if isinstance(k, ast.Constant)}
            kind = fields.get("kind")
            if isinstance(kind, ast.Constant) and isinstance(kind.value, str) and "owner_id" not in fields:
                kinds.add(kind.value)
    return kinds


def test_every_kind_has_a_handler_and_every_handler_a_kind():
    tables = [
        # Connect and Ping are answered by the server before any order.
        ("orders", set(codec.ClientMessage.names) - {"Connect", "Ping"}, orders.Orders.HANDLERS),
        ("work kinds", set(defs.WORK_KINDS), Sim.PLANNERS),
        ("faction goals", set(defs.GOAL_DEFS), Sim.GOALS),
        ("jobs", started_job_kinds(), Sim.JOBS),
    ]
    for what, kinds, table in tables:
        assert kinds, f"no {what} found"
        assert not kinds - set(table), f"{what} without a handler: {sorted(kinds - set(table))}"
        assert not set(table) - kinds, f"handlers for unknown {what}: {sorted(set(table) - kinds)}"
        assert all(callable(fn) for fn in table.values()), what
    assert orders.OPEN_ORDERS <= set(orders.Orders.HANDLERS), orders.OPEN_ORDERS - set(orders.Orders.HANDLERS)
