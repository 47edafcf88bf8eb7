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


if __name__ == "__main__":
    BRIDGE = sys.argv.pop(1)
    unittest.main()
