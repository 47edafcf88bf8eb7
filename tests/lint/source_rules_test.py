#!/usr/bin/env python3
"""The source check (tools/lint/source_rules.py) on small trees of its own:
what it refuses and what it lets through, one rule at a time."""
import io
import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "lint"))
import source_rules  # noqa: E402


class Tree:
    """A temporary source tree: {relative path: text}."""

    def __init__(self, files):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        os.makedirs(os.path.join(self.root, "src"), exist_ok=True)
        for rel, text in files.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._dir.cleanup()


class PassThroughTest(unittest.TestCase):
    CASES = [
        # (what, the lines of a function body, refused)
        ("a bare pass-through", "if (!conn) return std::unexpected(conn.error());", True),
        ("with std::move around it", "if (!conn) return std::unexpected(std::move(conn).error());", True),
        ("with std::move inside", "if (!conn) return std::unexpected(std::move(conn.error()));", True),
        ("through a pointer", "if (!r->x) return std::unexpected(r->x.error());", True),
        ("marked: after a clean-up step", "if (!sealed) return std::unexpected(sealed.error());  "
                                          "// after the wipe (source-rules: allow)", False),
        ("TRY", "auto conn = TRY(open_conn(path));", False),
        ("an error with context", 'if (!key) return std::unexpected("decrypt: " + key.error());', False),
        ("handed to a reply, not returned (the rule below)", "if (!rid) return reply(std::unexpected(rid.error()));",
         False),
        ("in a comment", "// if (!x) return std::unexpected(x.error());", False),
    ]

    def test_refuses_only_a_bare_pass_through(self):
        for what, line, refused in self.CASES:
            with self.subTest(what), Tree({"src/storage/a.cpp": "void f() {\n  " + line + "\n}\n"}) as tree:
                breaches = source_rules.check_try(tree.root)
                self.assertEqual(bool(breaches), refused, breaches)
                if refused:
                    self.assertIn("src/storage/a.cpp:2: passes an error up by hand; use TRY", breaches[0])

    def test_the_mark_may_stand_on_the_line_before(self):
        body = "// The wipes first (source-rules: allow).\nif (!a) return std::unexpected(a.error());\n"
        with Tree({"src/security/k.cpp": body}) as tree:
            self.assertEqual(source_rules.check_try(tree.root), [])


class HandedOnTest(unittest.TestCase):
    CASES = [
        # (what, the lines of a function body, the line refused or None)
        ("to a reply", "if (!rid) return reply(std::unexpected(rid.error()));", 2),
        ("to a callback with more arguments", "if (!taken) return finish(reader, std::unexpected(taken.error()));", 2),
        ("through a pointer", "if (!read) return owned->done(std::unexpected(read.error()));", 2),
        ("with std::move around it", "answer(std::unexpected(std::move(started).error()));", 2),
        ("with std::move inside", "answer(std::unexpected(std::move(started.error())), 0);", 2),
        ("to a constructor", "else reply(Reply(std::unexpected(done.error())));", 2),
        ("in braces", "answer(Reply{std::unexpected(done.error())});", 2),
        ("across lines", "if (!x) {\n    return reply(\n        std::unexpected(x.error()));\n  }", 4),
        ("with error_of", "if (!started) answer(error_of(std::move(started)));", None),
        ("the result itself", "reply(std::move(result));", None),
        ("an error with context", 'reply(std::unexpected("the update could not be installed: " + done.error()));', None),
        ("an error of its own", 'return reply(std::unexpected("no resource with id " + std::to_string(rid)));', None),
        ("passed up: the rule above", "if (!x) return std::unexpected(x.error());", None),
        ("in a comment", "// reply(std::unexpected(x.error()));", None),
        ("marked: after a clean-up step", "answer(std::unexpected(x.error()));  // after the wipe (source-rules: allow)",
         None),
    ]

    def test_refuses_an_error_handed_to_a_callback_by_hand(self):
        for what, body, row in self.CASES:
            with self.subTest(what), Tree({"src/app/a.cpp": "void f() {\n  " + body + "\n}\n"}) as tree:
                breaches = source_rules.check_handed_on(tree.root)
                expected = [] if row is None else [
                    f"src/app/a.cpp:{row}: hands an error to a callback by hand; return the result to the one caller "
                    "that answers (TRY inside), which hands it on with error_of (src/util/result.h)"]
                self.assertEqual(breaches, expected)


class LayersTest(unittest.TestCase):
    def test_an_include_that_runs_back_up_is_refused(self):
        files = {
            "src/crypto/random.h": '#include "util/secret_bytes.h"\n',
            "src/util/uuid.cpp": '#include "util/uuid.h"\n#include "crypto/random.h"\n',
        }
        with Tree(files) as tree:
            out = io.StringIO()
            breaches = source_rules.check_layers(tree.root, out)
        self.assertEqual(breaches, ["src/util/uuid.cpp:2: src/util includes src/crypto, which is not ranked below it"])
        self.assertEqual(out.getvalue().splitlines(), [
            "include edges between the folders of src/:",
            "  crypto -> util (1 include)",
            "  util -> crypto (1 include)  POINTS UP",
        ])

    def test_folders_of_one_rank_do_not_include_each_other(self):
        with Tree({"src/paths/a.cpp": '#include "platform/clock.h"\n', "src/platform/clock.h": ""}) as tree:
            self.assertEqual(source_rules.check_layers(tree.root),
                             ["src/paths/a.cpp:1: src/paths includes src/platform, which is not ranked below it"])

    def test_downward_includes_pass_and_a_folder_without_a_rank_is_named(self):
        files = {
            "src/app/a.cpp": '#include "commands/c.h"\n#include "app/b.h"\n#include <nlohmann/json.hpp>\n',
            "src/commands/c.h": '#include "memory/secure_zero.h"\n',
            "src/gadgets/g.cpp": '#include "util/x.h"\n',
        }
        with Tree(files) as tree:
            self.assertEqual(source_rules.check_layers(tree.root), [
                "src/gadgets: a folder without a rank; give it one in RANKS of tools/lint/source_rules.py"])

    def test_a_ranked_folder_inside_another_is_a_folder_of_its_own(self):
        files = {
            "src/app/shell.cpp": '#include "app/channel/page_channel.h"\n#include "app/events.h"\n',
            "src/app/channel/page_channel.cpp": '#include "app/channel/protocol.h"\n#include "commands/c.h"\n'
                                                '#include "app/plugin_host.h"\n',
            "src/app/web_process/module.cpp": '#include "app/events.h"\n',
            "src/commands/c.h": '#include "app/channel/protocol.h"\n',
        }
        with Tree(files) as tree:
            out = io.StringIO()
            breaches = source_rules.check_layers(tree.root, out)
        self.assertEqual(breaches, [
            "src/app/channel/page_channel.cpp:3: src/app/channel includes src/app, which is not ranked below it",
            "src/commands/c.h:1: src/commands includes src/app/channel, which is not ranked below it",
        ])
        self.assertEqual(out.getvalue().splitlines(), [
            "include edges between the folders of src/:",
            "  app -> app/channel (1 include)",
            "  app/channel -> app (1 include)  POINTS UP",
            "  app/channel -> commands (1 include)",
            "  commands -> app/channel (1 include)  POINTS UP",
        ])

    def test_the_real_tree_has_no_upward_include(self):
        root = os.path.join(os.path.dirname(__file__), "..", "..")
        self.assertEqual(source_rules.check_layers(root), [])


if __name__ == "__main__":
    unittest.main()
