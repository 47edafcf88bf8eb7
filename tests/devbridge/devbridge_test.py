#!/usr/bin/env python3
"""Drives quillory-devbridge over HTTP: token, Host check, known and unknown commands."""
import json
import os
import subprocess
import sys
import tempfile
import unittest
import http.client


class DevbridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.TemporaryDirectory()
        env = dict(os.environ, HOME=cls.home.name, XDG_DATA_HOME=os.path.join(cls.home.name, "data"))
        cls.proc = subprocess.Popen(
            [BRIDGE, "--port", "0", "--token", "test-token", "--keystore", "memory"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        first = cls.proc.stdout.readline()
        cls.port = int(first.rsplit(":", 1)[1])
        cls.proc.stdout.readline()  # token line

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(timeout=10)
        cls.home.cleanup()

    def post(self, path, body="{}", token="test-token", host=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        headers = {"Content-Type": "application/json"}
        if token is not None:
            headers["x-bridge-token"] = token
        if host is not None:
            conn.putrequest("POST", path, skip_host=True)
            conn.putheader("Host", host)
            for k, v in headers.items():
                conn.putheader(k, v)
            conn.putheader("Content-Length", str(len(body.encode())))
            conn.endheaders(body.encode())
        else:
            conn.request("POST", path, body=body.encode(), headers=headers)
        resp = conn.getresponse()
        data = resp.read().decode()
        conn.close()
        return resp.status, json.loads(data) if data else None

    def call(self, name, body, headers):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        conn.request("POST", "/invoke/" + name, body=body, headers=dict({"x-bridge-token": "test-token"}, **headers))
        resp = conn.getresponse()
        data = resp.read()
        conn.close()
        return resp.status, resp.getheader("Content-Type"), data

    def framed(self, name, args, runs, answer_bytes=False, token="test-token"):
        """A call in the page channel's framed form: JSON, then the byte runs."""
        text = json.dumps(args).encode()
        headers = {"Content-Type": "application/x-quillory-call", "x-bridge-json-length": str(len(text)),
                   "x-bridge-runs": ",".join(str(len(r)) for r in runs), "x-bridge-token": token}
        if answer_bytes:
            headers["x-bridge-answer"] = "bytes"
        return self.call(name, text + b"".join(runs), headers)

    def test_byte_runs_and_byte_answers_match_the_json_form(self):
        # The data folders (initialize_app makes them, then asks for the identity
        # key, which does not exist yet) and the tables the file commands use.
        self.post("/invoke/initialize_app")
        self.assertEqual(self.post("/invoke/load_profile_data")[0], 200)
        content = bytes((i * 7) % 256 for i in range(70000))
        args = {"args": {"fileBytes": {"$bytes": 0}, "fileName": "raw.bin", "kind": "document"}}
        status, kind, data = self.framed("save_upload", args, [content])
        self.assertEqual((status, kind), (200, "application/json"), data)
        raw = json.loads(data)["ok"]
        status, body = self.post("/invoke/save_upload", json.dumps(
            {"args": {"fileBytes": list(content), "fileName": "json.bin", "kind": "document"}}))
        self.assertEqual(status, 200, body)
        self.assertEqual(body["ok"]["size"], raw["size"])

        for saved in [raw, body["ok"]]:
            status, kind, data = self.framed("read_file_bytes_cmd", {"fileId": saved["id"]}, [], answer_bytes=True)
            self.assertEqual((status, kind, data), (200, "application/octet-stream", content))

    def test_framed_calls_keep_the_argument_rules_and_the_token(self):
        cases = [
            ({"args": {"fileBytes": [1, 256], "fileName": "a", "kind": "document"}}, [], "found 256"),
            ({"args": {"fileBytes": {"$bytes": 0}, "kind": "document"}}, [b"ab"], "missing required key fileName"),
            ({"args": {"fileBytes": {"$bytes": 1}, "fileName": "a", "kind": "document"}}, [b"ab"],
             "which the call does not carry"),
            ({"args": {"fileBytes": {"$bytes": 0}, "fileName": {"$bytes": 0}, "kind": "document"}}, [b"ab"],
             "field fileName: expected a string, found an object"),
        ]
        for args, runs, error in cases:
            status, _, data = self.framed("save_upload", args, runs)
            self.assertEqual(status, 200)
            self.assertIn(error, json.loads(data)["error"], args)
        status, _, _ = self.framed("save_upload", cases[1][0], cases[1][1], token="wrong")
        self.assertEqual(status, 401)
        # Lengths that do not add up to the body are refused before anything runs.
        status, _, data = self.call("save_upload", b'{}xyz', {
            "Content-Type": "application/x-quillory-call", "x-bridge-json-length": "2", "x-bridge-runs": "9"})
        self.assertEqual(status, 400, data)
        # No more runs than the window's page channel takes.
        status, _, data = self.framed("save_upload", cases[1][0], [b"a"] * 65)
        self.assertEqual(status, 400, data)
        self.assertIn(b"a call carries at most 64 byte runs", data)
        status, _, data = self.framed("list_files_cmd", {}, [], answer_bytes=True)
        self.assertEqual(json.loads(data)["error"], "command `list_files_cmd` does not answer raw bytes")

    def test_shell_commands_answer_from_the_windows_own_shell_code(self):
        """The grants, the HTTP facility's allow-list, the link opener and the
        app commands' configuration are the window's: its answers and
        refusals, word for word."""
        cases = [
            ("plugin:deep-link|register", {"protocol": "quillory"},
             {"error": "Command plugin:deep-link|register not allowed by ACL"}),
            ("plugin:http|fetch", {"method": "GET", "url": "https://example.com/", "headers": [], "body": None},
             {"error": "url not allowed by the HTTP allow-list: https://example.com/"}),
            ("plugin:shell|open", {"path": "file:///etc/passwd"},
             {"error": "only web, mail and telephone addresses can be opened: file:///etc/passwd"}),
            ("plugin:shell|open", {"path": "https://quillory.example/help"}, {"ok": None}),
            ("plugin:deep-link|get_current", {}, {"ok": None}),
            ("plugin:resources|close", {"rid": 987654}, {"error": "no resource with id 987654"}),
            ("plugin:app|name", {}, {"ok": "Quillory"}),
            ("plugin:app|identifier", {}, {"ok": "com.quillory.app"}),
        ]
        for name, args, expected in cases:
            status, body = self.post("/invoke/" + name.replace("|", "%7C"), json.dumps(args))
            self.assertEqual((status, body), (200, expected), name)

    def test_known_sync_command_answers(self):
        status, body = self.post("/invoke/read_file_bytes_cmd", '{"fileId":"7"}')
        self.assertEqual(status, 200)
        self.assertIn("invalid args `fileId` for command `read_file_bytes_cmd`", body["error"])

    def test_credentials_round_trip_through_the_real_table(self):
        item = '"service":"devbridge-test","account":"a"'
        self.assertEqual(self.post("/invoke/store_credential", "{%s,\"password\":\"p\u00e9\"}" % item),
                         (200, {"ok": None}))
        self.assertEqual(self.post("/invoke/get_credential", "{%s}" % item), (200, {"ok": "p\u00e9"}))

    def test_known_async_command_answers(self):
        status, body = self.post("/invoke/decrypt_cloud_sync_data", '{"dataType":"profile"}')
        self.assertEqual(status, 200)
        self.assertIn("`encryptedData`", body["error"])

    def test_unknown_command_is_404(self):
        for name in ["no_such_command", "Initialize_app"]:
            status, body = self.post("/invoke/" + name)
            self.assertEqual(status, 404, name)
            self.assertIn(name, body["error"])

    def test_requests_without_the_token_are_refused(self):
        for token in [None, "", "wrong-token", "test-token-and-more"]:
            status, body = self.post("/invoke/read_file_bytes_cmd", '{"fileId":1}', token=token)
            self.assertEqual(status, 401, repr(token))
            self.assertNotIn("ok", body)

    def test_foreign_host_header_is_refused(self):
        for host in ["evil.example:%d" % self.port, "localhost:%d" % self.port, "127.0.0.1:1"]:
            status, _ = self.post("/invoke/read_file_bytes_cmd", '{"fileId":1}', host=host)
            self.assertEqual(status, 403, host)


class DevbridgePagesTest(unittest.TestCase):
    """The bridge serves a folder of pages with the window's own lookup and
    content types (src/app/stored_pages.h)."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.TemporaryDirectory()
        cls.pages = os.path.join(cls.home.name, "pages")
        files = {
            "index.html": b"<html><head><title>home</title></head><body>home</body></html>",
            "print/index.html": b"<html><head></head><body>print</body></html>",
            "404.html": b"<html><body>missing</body></html>",
            "caf\u00e9.html": b"<html><body>cafe</body></html>",
            "app.json": b"{}",
            "favicon.ico": b"\x00\x00\x01\x00",
            "site.webmanifest": b"{}",
            "assets/app.JS": b"export {};",
        }
        for name, data in files.items():
            path = os.path.join(cls.pages, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        with open(os.path.join(cls.home.name, "secret.txt"), "wb") as f:
            f.write(b"outside the pages")
        os.symlink(os.path.join(cls.home.name, "secret.txt"), os.path.join(cls.pages, "link.txt"))
        env = dict(os.environ, HOME=cls.home.name, XDG_DATA_HOME=os.path.join(cls.home.name, "data"))
        cls.proc = subprocess.Popen(
            [BRIDGE, "--port", "0", "--token", "test-token", "--keystore", "memory", "--pages", cls.pages],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        cls.port = int(cls.proc.stdout.readline().rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(timeout=10)
        cls.home.cleanup()

    def get(self, path):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        conn.request("GET", path)
        resp = conn.getresponse()
        data = resp.read()
        conn.close()
        return resp.status, resp.getheader("Content-Type"), data

    def test_pages_are_found_and_typed_as_the_window_does(self):
        html = "text/html; charset=utf-8"
        cases = [
            # (request, content type, what the body holds)
            ("/", html, b"<title>home</title>"),
            ("/print?sections=assets", html, b"print"),
            ("/print/", html, b"print"),
            ("/404", html, b"missing"),  # ".html" comes before "/index.html"
            ("/caf%C3%A9", html, b"cafe"),
            ("/settings/profile", html, b"<title>home</title>"),
            ("/app.json", "application/json; charset=utf-8", b"{}"),
            ("/favicon.ico", "image/vnd.microsoft.icon", b"\x00\x00\x01\x00"),
            ("/site.webmanifest", "application/manifest+json; charset=utf-8", b"{}"),
            ("/assets/app.JS", "text/javascript; charset=utf-8", b"export {};"),
            # Nothing outside the folder: the paths that climb out name no file.
            ("/link.txt", html, b"<title>home</title>"),
            ("/%2e%2e/secret.txt", html, b"<title>home</title>"),
            ("/assets/../../secret.txt", html, b"<title>home</title>"),
        ]
        for request, content_type, holds in cases:
            with self.subTest(request):
                status, got_type, body = self.get(request)
                self.assertEqual((status, got_type), (200, content_type))
                self.assertIn(holds, body)
                self.assertNotIn(b"outside the pages", body)

    def test_html_pages_get_the_interface_object_first_in_their_head(self):
        _, _, body = self.get("/")
        self.assertTrue(body.startswith(b"<html><head><script>\n(function () {"), body[:80])
        self.assertIn(b'const TOKEN = "test-token";', body)


if __name__ == "__main__":
    BRIDGE = sys.argv.pop(1)
    unittest.main()
