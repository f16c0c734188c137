"""The layer include check's own parts that need no compiler: reading a compile command, telling whose
object it builds, choosing the headers to probe, and telling a refusal from any other failure."""

import os
import tempfile
import unittest

import check_layer_includes as check

PROBE = "/tmp/layer_includes_x/probe3_ui.cpp"


class CompileCommandTest(unittest.TestCase):
    def test_flags_keep_what_decides_includes_and_drop_the_rest(self):
        expected = ["/usr/bin/c++", "-DQM_VERSION=\"0.1.0\"", "-I/b/include/quillmere_ui", "-isystem",
                    "/usr/include/imgui", "-std=c++20", "-fsyntax-only", PROBE]
        cases = [
            ("launcher and separate arguments",
             {"directory": "/b", "file": "/s/client/src/ui/gui.cpp",
              "command": "/usr/bin/ccache /usr/bin/c++ -DQM_VERSION=\\\"0.1.0\\\" -I/b/include/quillmere_ui "
                         "-isystem /usr/include/imgui -std=c++20 -MD -MT client/CMakeFiles/quillmere_ui.dir/"
                         "src/ui/gui.cpp.o -MF client/gui.cpp.o.d -o client/CMakeFiles/quillmere_ui.dir/src/ui/"
                         "gui.cpp.o -c /s/client/src/ui/gui.cpp"}),
            ("argument list, joined flags, source relative to the directory",
             {"directory": "/b", "file": "client/embedded_dejavu_sans_ttf.cpp",
              "arguments": ["/usr/bin/c++", "-DQM_VERSION=\"0.1.0\"", "-I/b/include/quillmere_ui", "-isystem",
                            "/usr/include/imgui", "-std=c++20", "-MMD", "-MFx.d", "-ox.o", "-c",
                            "/b/client/embedded_dejavu_sans_ttf.cpp"]}),
        ]
        for name, entry in cases:
            with self.subTest(name):
                self.assertEqual(check.syntax_only_command(entry, PROBE), expected)

    def test_library_is_told_by_the_object_folder(self):
        cases = [
            ("client/CMakeFiles/quillmere_ui.dir/embedded_dejavu_sans_ttf.cpp.o", "quillmere_ui", True),
            ("client/CMakeFiles/quillmere_ui.dir/src/ui/gui.cpp.o", "quillmere_ui", True),
            ("tests/ui/CMakeFiles/quillmere_ui_tests.dir/src/ui/gui.cpp.o", "quillmere_ui", False),
            ("client/CMakeFiles/quillmere_platform.dir/src/ui/x.cpp.o", "quillmere_ui", False),
        ]
        for output, library, expected in cases:
            with self.subTest(output):
                by_output = {"file": "x.cpp", "output": output, "command": "c++ -c x.cpp"}
                by_flag = {"file": "x.cpp", "command": f"c++ -o {output} -c x.cpp"}
                self.assertEqual(check.belongs_to(by_output, library), expected)
                self.assertEqual(check.belongs_to(by_flag, library), expected)


class PickHeaderTest(unittest.TestCase):
    def test_picks_a_top_level_header_outside_the_narrow_interface_when_there_is_one(self):
        cases = [
            (["orders.hpp", "network.hpp", "network.cpp", "detail/a.hpp"], "network.hpp"),
            (["orders.hpp", "detail/a.hpp"], "detail/a.hpp"),
            (["orders.hpp", "z.cpp"], "orders.hpp"),
            (["z.cpp"], None),
        ]
        for files, expected in cases:
            with self.subTest(files=files), tempfile.TemporaryDirectory() as folder:
                for name in files:
                    os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                    open(os.path.join(folder, name), "w").close()
                self.assertEqual(check.pick_header(folder, avoid={"orders.hpp"}), expected)

    def test_every_forbidden_layer_is_probed_and_every_interface_header_compiled(self):
        with tempfile.TemporaryDirectory() as source:
            for layer in check.LAYER_TABLE:
                os.makedirs(os.path.join(source, check.LAYER_FOLDER, layer))
                open(os.path.join(source, check.LAYER_FOLDER, layer, "a.hpp"), "w").close()
            for header in ("net/orders.hpp", "render/painter.hpp"):
                open(os.path.join(source, check.LAYER_FOLDER, header), "w").close()
            expected = {
                "platform": {("net/a.hpp", True), ("state/a.hpp", True), ("sync/a.hpp", True),
                             ("input/a.hpp", True), ("render/a.hpp", True), ("app/a.hpp", True),
                             ("render/painter.hpp", False)},
                "input": {("net/a.hpp", True), ("net/orders.hpp", False), ("net/replay_view.hpp", False),
                          ("sync/a.hpp", True), ("render/a.hpp", True), ("ui/a.hpp", True),
                          ("platform/a.hpp", True), ("app/a.hpp", True)},
                "base": {(f"{m}/a.hpp", True) for m in check.LAYER_TABLE if m != "base"},
            }
            for layer, cases in expected.items():
                with self.subTest(layer):
                    found = check.forbidden_cases(source, layer)
                    self.assertEqual({(c.include, c.refused) for c in found}, cases)
                    self.assertEqual([c.include for c in found if c.absent],
                                     ["net/replay_view.hpp"] if layer == "input" else [])
            self.assertEqual(check.table_problems(source), [])


class RefusalTest(unittest.TestCase):
    def test_only_the_probes_own_include_not_found_counts_as_refused(self):
        cases = [
            ("gcc", f"{PROBE}:1:10: fatal error: net/network.hpp: No such file or directory\n"
                    "compilation terminated.\n", True),
            ("clang", f"{PROBE}:1:10: fatal error: 'net/network.hpp' file not found\n"
                      '#include "net/network.hpp"\n1 error generated.\n', True),
            ("coloured", f"\x1b[01m\x1b[K{PROBE}:1:10:\x1b[m\x1b[K \x1b[01;31m\x1b[Kfatal error: \x1b[m\x1b[K"
                         "net/network.hpp: No such file or directory\n", True),
            ("missing further in", f"In file included from {PROBE}:1:\n/s/client/src/net/network.hpp:3:10: "
                                   "fatal error: net/network.hpp: No such file or directory\n", False),
            ("another header", f"{PROBE}:1:10: fatal error: net/network.hpp.in: No such file or directory\n",
             False),
            ("another probe", f"{PROBE}x:1:10: fatal error: net/network.hpp: No such file or directory\n", False),
            ("some other error", f"{PROBE}:1:10: error: #include expects \"FILENAME\"\n", False),
        ]
        for name, output, expected in cases:
            with self.subTest(name):
                self.assertEqual(check.refused_as_missing(output, PROBE, "net/network.hpp"), expected)


if __name__ == "__main__":
    unittest.main()
