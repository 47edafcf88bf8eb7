#!/usr/bin/env python3
"""Bytes between the page and the program, in the real window.

Measures, each beside its floor in the same run (rounds alternate, medians
reported; each floor round is the second of two in the floor's process):
  - page to sealed on disk: the page holds the file as a Uint8Array and calls
    save_upload; the floor is AES-256-GCM of the same number of bytes written
    to a new file in the same folder and synced (bench/tools/byte_floor.cpp);
  - stored file to a Uint8Array in the page: read_file_bytes_cmd asked for
    bytes; the floor is reading and decrypting that very stored file, into
    buffers whose pages are already in place;
  - the memory of the whole program (the window process and its web
    processes, proportional set size) while a 200 MB file is uploaded;
  - the document cloud copy of the same 20 MB, from the page's call until
    the upload's request body is ready (encrypt_document_for_cloud answering
    its encrypted data as bytes, the JSON body made around them as the page
    makes it); the floor is AES-256-GCM of the same number of bytes and the
    base64 text of the result, in native code (byte_floor cloud);
  - the whole cloud copy, including the upload request to the devcloud
    through the shell's HTTP facility, beside a plain HTTP POST of a body of
    the same size and shape from this script (with the same headers, to the
    same address). It needs the devcloud's port 4001 free; elsewhere it is
    left out with a note.

Run it on a quiet machine, after a build, inside a keyring and an X server
(and, where other programs may hold port 4001, in a network namespace of
its own):

    scripts/with-keyring xvfb-run -a python3 bench/window_bench.py [build]
    unshare -n bash -c 'ip link set lo up && scripts/with-keyring xvfb-run -a python3 bench/window_bench.py build'
"""
import base64
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PROGRAM = os.path.join(BUILD, "src", "app", "quillory")
FLOOR = os.path.join(BUILD, "bench", "byte_floor")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLOUD_PORT = 4001
MB = 1000 * 1000


class Window:
    def __init__(self, data_home):
        env = dict(os.environ, XDG_DATA_HOME=data_home, QUILLORY_TEST_DRIVER="1")
        self.errors = open(os.path.join(data_home, "program.err"), "w")
        self.proc = subprocess.Popen([PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.errors, env=env, text=True, bufsize=1)
        self.next_id = 0
        self.wait_kind("load")

    def wait_kind(self, kind, key=None):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise SystemExit("the program ended; see program.err")
            try:
                message = json.loads(line)
            except ValueError:
                continue
            if message.get("kind") == kind and (key is None or message.get("id") == key):
                return message

    def run(self, script):
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"id": self.next_id, "script": script}) + "\n")
        self.proc.stdin.flush()
        answer = self.wait_kind("result", self.next_id)
        if "error" in answer:
            raise SystemExit("page script failed: " + answer["error"])
        return answer.get("ok")

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        self.errors.close()


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    out, stack = [], [root]
    while stack:
        pid = stack.pop()
        out.append(pid)
        stack.extend(children.get(pid, []))
    return out


def program_pss_kb(root):
    total = 0
    for pid in descendants(root):
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class PeakSampler:
    def __init__(self, root):
        self.root, self.peak, self.running = root, 0, True
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while self.running:
            self.peak = max(self.peak, program_pss_kb(self.root))
            time.sleep(0.02)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def floor(kind, *args):
    """The floor's time for one round of `kind`, in ms: of two rounds in one
    process, the second, as the program's own path runs in a process long
    started (the first also pays for the cipher's first use and for the
    pages of the floor's buffers)."""
    out = subprocess.run([FLOOR, kind, *map(str, args), "2"], check=True, capture_output=True, text=True).stdout
    return [float(x) for x in out.split()][-1]


FILL = """
const n = %d; const b = new Uint8Array(n);
for (let i = 0; i < n; i += 65536) crypto.getRandomValues(b.subarray(i, Math.min(n, i + 65536)));
window.__benchBytes = b; return n;
"""
UPLOAD = """
const q = window.__QUILLORY__; const t0 = performance.now();
const saved = await q.invoke("save_upload", { args: { fileBytes: window.__benchBytes, fileName: "bench.bin", kind: "document" } });
return { ms: performance.now() - t0, saved };
"""
READ = """
const q = window.__QUILLORY__; const t0 = performance.now();
const bytes = await q.invoke("read_file_bytes_cmd", { fileId: %d }, { bytes: true });
const ms = performance.now() - t0;
return { ms, ok: bytes instanceof Uint8Array && bytes.length === window.__benchBytes.length
                && bytes[0] === window.__benchBytes[0] && bytes[bytes.length - 1] === window.__benchBytes[bytes.length - 1] };
"""
# The page's cloud copy (web/src/features/documents/api/cloudCopy.ts and
# cloudDocuments.ts), step by step: the call, then the JSON body around the
# encrypted data's bytes (which the program holds), in the three parts the
# HTTP facility sends one after another. Then, with a token, the upload
# itself through the shell's HTTP facility; the held bytes are closed.
CLOUD = """
const q = window.__QUILLORY__; const bytes = window.__benchBytes; const t0 = performance.now();
const answer = await q.invoke("encrypt_document_for_cloud", { fileBytes: bytes }, { bytes: "hold" });
const t1 = performance.now();
const r = answer.value;
const upload = { fileName: "bench.bin", fileSize: bytes.length, mimeType: "application/octet-stream",
  encryptedData: "", nonce: r.nonce,
  encryptedDek: JSON.stringify({ ciphertext: r.device_encrypted_dek, nonce: r.device_dek_nonce }),
  category: "personal", metadata: { uploadedAt: new Date().toISOString() } };
const member = '"encryptedData":""';
const text = JSON.stringify(upload);
const at = text.indexOf(member) + member.length - 1;
const encoder = new TextEncoder();
const body = [encoder.encode(text.slice(0, at)), answer.bytes, encoder.encode(text.slice(at))];
const t2 = performance.now();
const out = { encrypt: t1 - t0, ready: t2 - t0, length: body.reduce((n, part) => n + part.length, 0) };
try {
  const token = %s;
  if (token) {
    const response = await q.http.fetch("http://localhost:%d/api/v1/documents/upload", { method: "POST",
      headers: { "Content-Type": "application/json", "x-native-client": "true", Authorization: "Bearer " + token }, body });
    await response.arrayBuffer();
    if (response.status !== 201) throw new Error("the upload answered " + response.status);
    const t3 = performance.now();
    out.whole = t3 - t0; out.request = t3 - t2;
  }
} finally {
  await answer.bytes.close();
}
return out;
"""


def line(name, figure, floor_ms, goal=None):
    ratio = figure / floor_ms
    text = "%-44s %9.1f ms   floor %9.1f ms   ratio %5.2f" % (name, figure, floor_ms, ratio)
    if goal is not None:
        text += "   (goal <= %.1f)" % goal
    print(text, flush=True)


class Devcloud:
    """The devcloud on its port, with one signed-in account; None where the port is taken."""

    def __init__(self, work):
        self.errors = open(os.path.join(work, "devcloud.err"), "w")
        self.proc = subprocess.Popen(["node", os.path.join(SOURCE, "tools", "devcloud", "main.mjs"),
                                      "--port", str(CLOUD_PORT)], stdout=subprocess.PIPE,
                                     stderr=self.errors, text=True)
        first = self.proc.stdout.readline()
        if not first.startswith("devcloud listening on"):
            self.close()
            raise OSError("the devcloud did not start on port %d" % CLOUD_PORT)
        email = "bench.%d@example.test" % os.getpid()
        public_key = base64.b64encode(bytes([7]) * 32).decode()
        self.post_json("/api/v1/auth/register", {"email": email, "password": "correct horse", "firstName": "Bench",
                                                 "lastName": "Mark", "publicKey": public_key}, 201)
        self.token = self.post_json("/api/v1/auth/login", {"email": email, "password": "correct horse"},
                                    200)["accessToken"]

    def post(self, path, body, headers):
        connection = http.client.HTTPConnection("localhost", CLOUD_PORT, timeout=120)
        try:
            connection.request("POST", path, body=body, headers=headers)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def post_json(self, path, value, status):
        got, body = self.post(path, json.dumps(value).encode(), {"Content-Type": "application/json"})
        if got != status:
            raise OSError("%s answered %d: %s" % (path, got, body[:200]))
        return json.loads(body)

    def upload(self, body):
        """A plain HTTP POST of an upload body, as the page sends it; its milliseconds."""
        start = time.perf_counter()
        status, _ = self.post("/api/v1/documents/upload", body, {
            "Content-Type": "application/json", "x-native-client": "true", "Authorization": "Bearer " + self.token})
        if status != 201:
            raise SystemExit("the plain upload answered %d" % status)
        return (time.perf_counter() - start) * 1000

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        self.errors.close()


def same_shaped_body(size):
    """An upload body of the size and shape the page sends for a file of `size` bytes."""
    data = base64.b64encode(os.urandom(size + 16)).decode()
    dek = json.dumps({"ciphertext": base64.b64encode(os.urandom(48)).decode(),
                      "nonce": base64.b64encode(os.urandom(12)).decode()}, separators=(",", ":"))
    return json.dumps({"fileName": "bench.bin", "fileSize": size, "mimeType": "application/octet-stream",
                       "encryptedData": data, "nonce": base64.b64encode(os.urandom(12)).decode(),
                       "encryptedDek": dek, "category": "personal",
                       "metadata": {"uploadedAt": "2026-01-01T00:00:00.000Z"}}, separators=(",", ":")).encode()


def cloud_copy(window, work, size, rounds):
    try:
        cloud = Devcloud(work)
    except OSError as e:
        cloud = None
        print("the whole cloud copy is left out: %s (run in a network namespace of its own)" % e, flush=True)
    token = json.dumps(cloud.token if cloud else None)
    copies, floors, plain = [], [], []
    plain_body = same_shaped_body(size)
    for _ in range(rounds):
        copies.append(window.run(CLOUD % (token, CLOUD_PORT)))
        floors.append(floor("cloud", size))
        if cloud:
            plain.append(cloud.upload(plain_body))
    line("document cloud copy, 20 MB, until the body", statistics.median(c["ready"] for c in copies),
         statistics.median(floors), 2.0)
    print("  of which encrypt_document_for_cloud %.1f ms; the body %d bytes"
          % (statistics.median(c["encrypt"] for c in copies), copies[0]["length"]), flush=True)
    if cloud:
        print("whole document cloud copy, 20 MB, through the shell's HTTP facility: %.1f ms, of which the "
              "request %.1f ms   beside a plain HTTP POST of the same body %.1f ms   ratio %.2f"
              % (statistics.median(c["whole"] for c in copies), statistics.median(c["request"] for c in copies),
                 statistics.median(plain), statistics.median(c["request"] for c in copies) / statistics.median(plain)),
              flush=True)
        cloud.close()


def main():
    for path in (PROGRAM, FLOOR):
        if not os.path.exists(path):
            raise SystemExit("missing %s: build first (scripts/build)" % path)
    work = tempfile.mkdtemp(prefix="quillory-window-bench-")
    try:
        window = Window(work)
        window.run('await window.__QUILLORY__.invoke("initialize_app").catch(() => null);'
                   'await window.__QUILLORY__.invoke("load_profile_data"); return null;')
        data_dir = os.path.join(work, "Quillory")
        documents = os.path.join(data_dir, "uploads", "documents")
        print("page channel in use:", window.run("return window.__QUILLORY__.binaryChannel;"))

        for size, rounds in ((20 * MB, 7), (200 * MB, 3)):
            baseline = program_pss_kb(window.proc.pid)
            sampler = PeakSampler(window.proc.pid) if size == 200 * MB else None
            window.run(FILL % size)
            page, floors, saved = [], [], None
            for _ in range(rounds):
                answer = window.run(UPLOAD)
                page.append(answer["ms"])
                if saved is None:
                    saved = answer["saved"]
                    if sampler:
                        peak = sampler.stop()
                else:
                    window.run('await window.__QUILLORY__.invoke("delete_file_cmd", { fileId: %d }); return null;'
                               % answer["saved"]["id"])
                floors.append(floor("seal", documents, size))
            line("page to sealed on disk, %d MB" % (size // MB), statistics.median(page),
                 statistics.median(floors), 1.5)
            if sampler:
                file_mb = size / MB
                print("memory of the program during the %d MB upload: before %.0f MB, peak %.0f MB, "
                      "increase %.0f MB = %.2f x the file (goal <= 3.0; the page's own copy of the "
                      "file counts)" % (file_mb, baseline / 1000, peak / 1000, (peak - baseline) / 1000,
                                         (peak - baseline) / 1000 / file_mb), flush=True)
            if size == 20 * MB:
                stored = os.path.join(data_dir, saved["stored_path"])
                reads, read_floors = [], []
                for _ in range(rounds):
                    answer = window.run(READ % saved["id"])
                    if not answer["ok"]:
                        raise SystemExit("the bytes read back differ")
                    reads.append(answer["ms"])
                    read_floors.append(floor("open", stored))
                line("stored file to Uint8Array in the page, 20 MB", statistics.median(reads),
                     statistics.median(read_floors), 1.5)
                cloud_copy(window, work, size, rounds)
            window.run('await window.__QUILLORY__.invoke("delete_file_cmd", { fileId: %d });'
                       'window.__benchBytes = null; return null;' % saved["id"])
        window.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
