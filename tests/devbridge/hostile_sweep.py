#!/usr/bin/env python3
"""Every command of the printed command table, called through the devbridge
with a table of hostile argument sets.

    hostile_sweep.py DEVBRIDGE COMMAND_TABLE_JSON

A data folder with something in every part of it (database, uploads, keys,
exports, snapshots, the audit log) is made first. Then each command is called
with its arguments made benign, one argument at a time replaced by each
hostile value its type has (and with hostile bodies as a whole). For every
call:

  - the bridge answers within the time limit, HTTP 200 with {"ok"} or
    {"error"}, and is still up afterwards;
  - a value that is not of the argument's type (wrong JSON type, missing,
    null, out of range, not UTF-8, nested too deep, a body that is no JSON
    object) is refused, naming the argument and the command (or, for the
    body, the command);
  - any other refusal is a text of the operation, not a library's internal
    exception;
  - after a refused call the data folder is byte for byte what it was
    before (every file, folder, link and mode);
  - nothing outside the data folder changes, whatever the answer (the
    folder of opened copies aside); links planted where the program writes
    are replaced, never written through.

The answers are summed up per command at the end; the first breach of each
kind is printed with the call that caused it, and any breach fails the run.
"""
import hashlib
import http.client
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

CALL_TIMEOUT = 120  # seconds; a call that takes longer is a hang
TOKEN = "sweep-token"
HUGE = 10 * 1024 * 1024  # the "10 MB" of the huge texts
VERBOSE = os.environ.get("SWEEP_VERBOSE") == "1"  # every call and its answer

# What a refusal must never read like: an exception or a library's internals
# leaking through instead of a text about the operation.
INTERNAL = re.compile(r"std::|basic_string|bad_alloc|_M_|json\.exception|what\(\)|terminate called|"
                      r"vector::|out_of_range|Segmentation|AddressSanitizer|runtime error")


# -- values --------------------------------------------------------------------
# Each hostile value: (label, JSON text of the value or None for "missing",
# must_refuse). must_refuse marks what is not of the argument's type.

def deep(n, open_="[", close="]", inner="1"):
    return open_ * n + inner + close * n


def text_hostile():
    return [
        ("missing", None, True), ("null", "null", True), ("number", "1", True), ("boolean", "true", True),
        ("array", '["x"]', True), ("object", '{"a":"x"}', True), ("fraction", "1.5", True),
        ("not UTF-8", b'"\xff\xfe"', True), ("lone surrogate", '"\\ud800"', True),
        ("nested 100", deep(100), True),
        ("empty", '""', False), ("NUL", '"\\u0000"', False), ("inner NUL", '"a\\u0000b"', False),
        ("dot dot", '"../../../../../../etc/passwd"', False), ("dots", '".."', False),
        ("absolute", '"/etc/passwd"', False), ("link name", '"link.txt"', False),
        ("slashes", '"a/b/../../c"', False), ("control", '"\\n\\r\\t\\b\\f"', False),
        ("emoji", '"\\ud83d\\ude00\u00e9"', False),
        ("10 MB", '"' + "A" * HUGE + '"', False),
        ("10 MB of 2-byte", '"' + "\u00e9" * (HUGE // 2) + '"', False),
    ]


def int_hostile(bits):
    lo, hi = -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return [
        ("missing", None, True), ("null", "null", True), ("digit text", '"7"', True), ("fraction", "1.5", True),
        ("exponent", "1e2", True), ("boolean", "false", True), ("array", "[1]", True), ("object", "{}", True),
        ("above range", str(hi + 1), True), ("below range", str(lo - 1), True),
        ("far above", "18446744073709551616", True), ("huge exponent", "1e400", True),
        ("minus zero fraction", "-0.0", True), ("nested 100", deep(100), True),
        ("largest", str(hi), False), ("smallest", str(lo), False), ("minus one", "-1", False), ("zero", "0", False),
    ]


def text_array_hostile():
    return [
        ("missing", None, True), ("null", "null", True), ("text", '"personal-info"', True),
        ("number element", "[1]", True), ("null element", "[null]", True), ("nested element", '[["x"]]', True),
        ("object", "{}", True), ("not UTF-8 element", b'["\xc3"]', True), ("nested 100", deep(100), True),
        ("empty", "[]", False), ("path elements", '["../../x","/etc/passwd","\\u0000"]', False),
        ("10 MB element", '["' + "A" * HUGE + '"]', False),
        ("10 000 elements", "[" + ",".join(['"assets"'] * 10000) + "]", False),
    ]


def bytes_hostile():
    return [
        ("missing", None, True), ("null", "null", True), ("above 255", "[1,256]", True), ("negative", "[-1]", True),
        ("fraction", "[1.5]", True), ("text element", '["1"]', True), ("base64 text", '"aGk="', True),
        ("run reference without runs", '{"$bytes":0}', True), ("leading zero", "[01]", True),
        ("nested", "[[1]]", True), ("object", "{}", True), ("nested 100", deep(100), True),
        ("empty", "[]", False), ("1 MB", "[" + ",".join(["255"] * (1 << 20)) + "]", False),
    ]


def record_hostile(fields, hostile_of):
    """Hostile values of a record argument: of the record as a whole, and of
    each field in turn (the others benign)."""
    out = [
        ("missing", None, True), ("null", "null", True), ("number", "5", True), ("text", '"x"', True),
        ("empty array", "[]", True), ("short array", "[1]", True), ("nested 100", deep(100), True),
    ]
    benign = {f["key"]: benign_value(f) for f in fields}
    for f in fields:
        for label, value, refuse in hostile_of(f):
            if value is None and f["optional"]:
                refuse = False
            if value == "null" and f["optional"]:
                refuse = False
            members = [(k, v) for k, v in benign.items() if k != f["key"]]
            if value is not None:
                members.append((f["key"], value))
            out.append((f"field {f['key']}: {label}", object_text(members), refuse))
    return out


def record_array_hostile(fields, hostile_of):
    out = [("missing", None, True), ("null", "null", True), ("object", "{}", True), ("text", '"x"', True),
           ("number element", "[1]", True), ("nested 100", deep(100), True), ("empty", "[]", False),
           ("1000 elements", b"[" + b",".join([benign_value({"type": "record", "fields": fields})] * 1000) + b"]",
            False)]
    for label, value, refuse in record_hostile(fields, hostile_of):
        if value is None:
            continue
        out.append(("element " + label, as_bytes(b"[") + as_bytes(value) + b"]", refuse))
    return out


def benign_value(arg):
    """A value of the argument's type that no check refuses (JSON bytes)."""
    t = arg["type"]
    if t == "text":
        return b'"benign"'
    if t in ("i64", "i32"):
        return b"1"
    if t == "text[]":
        return b'["personal-info"]'
    if t == "bytes":
        return b"[104,105]"
    if t == "record":
        return object_text([(f["key"], benign_value(f)) for f in arg["fields"] if not f["optional"]])
    if t == "record[]":
        return b"[" + object_text([(f["key"], benign_value(f)) for f in arg["fields"]]) + b"]"
    raise ValueError("unknown argument type " + t)


def hostile_values(arg):
    t = arg["type"]
    if t == "text":
        values = text_hostile()
    elif t == "i64":
        values = int_hostile(64)
    elif t == "i32":
        values = int_hostile(32)
    elif t == "text[]":
        values = text_array_hostile()
    elif t == "bytes":
        values = bytes_hostile()
    elif t == "record":
        values = record_hostile(arg["fields"], hostile_values)
    elif t == "record[]":
        values = record_array_hostile(arg["fields"], hostile_values)
    else:
        raise ValueError("unknown argument type " + t)
    if arg["optional"]:
        # Missing and null mean "none" for an optional argument.
        values = [(label, value, refuse and value not in (None, "null")) for label, value, refuse in values]
    return values


# Bodies that are no usable arguments object at all.
BODIES = [
    ("array body", b"[]"), ("null body", b"null"), ("text body", b'"x"'), ("empty body", b" "),
    ("truncated body", b'{"a":'), ("trailing garbage", b"{}garbage"), ("trailing comma", b'{"a":1,}'),
    ("NUL in body", b'{"a":\x00}'), ("key not UTF-8", b'{"\xff":1}'), ("nested 10 000", deep(10000, '{"a":', "}", "1").encode()),
    ("nested 200 arrays", deep(200).join(['{"x":', "}"]).encode()),
]


def as_bytes(v):
    return v if isinstance(v, bytes) else v.encode()


def object_text(members):
    return b"{" + b",".join(json.dumps(k).encode() + b":" + as_bytes(v) for k, v in members) + b"}"


# -- the data folder -------------------------------------------------------------

class Tree:
    """The state of a folder: every entry with its kind, mode and, for a
    file, its size and SHA-256. A file whose inode, size, modification and
    change times are as before keeps its digest (the kernel moves the change
    time on every write, so an unchanged one means unchanged bytes)."""

    def __init__(self, skip=()):
        self.skip = [os.path.normpath(s) for s in skip]
        self.digests = {}

    def snapshot(self, root):
        out = {}
        for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
            dirnames[:] = [d for d in dirnames if os.path.normpath(os.path.join(dirpath, d)) not in self.skip]
            for name in dirnames + filenames:
                path = os.path.join(dirpath, name)
                if os.path.normpath(path) in self.skip:
                    continue
                st = os.lstat(path)
                rel = os.path.relpath(path, root)
                if stat.S_ISLNK(st.st_mode):
                    out[rel] = ("link", os.readlink(path))
                elif stat.S_ISDIR(st.st_mode):
                    out[rel] = ("folder", stat.S_IMODE(st.st_mode))
                elif stat.S_ISREG(st.st_mode):
                    key = (path, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
                    digest = self.digests.get(key)
                    if digest is None:
                        h = hashlib.sha256()
                        with open(path, "rb") as f:
                            for chunk in iter(lambda: f.read(1 << 20), b""):
                                h.update(chunk)
                        digest = self.digests[key] = h.hexdigest()
                    out[rel] = ("file", stat.S_IMODE(st.st_mode), st.st_size, digest)
                else:
                    out[rel] = ("other", stat.S_IMODE(st.st_mode))
        return out


def differences(before, after):
    out = []
    for rel in sorted(set(before) | set(after)):
        if before.get(rel) != after.get(rel):
            out.append(f"{rel}: {before.get(rel)} -> {after.get(rel)}")
    return out


# -- the bridge ----------------------------------------------------------------

class Bridge:
    def __init__(self, binary, home):
        self.home = home
        self.runtime = os.path.join(home, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=self.runtime)
        self.proc = subprocess.Popen([binary, "--port", "0", "--token", TOKEN, "--keystore", "memory"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
        first = self.proc.stdout.readline()
        self.port = int(first.rsplit(":", 1)[1])
        self.proc.stdout.readline()  # token line

    def alive(self):
        return self.proc.poll() is None

    def call(self, name, body):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=CALL_TIMEOUT)
        started = time.monotonic()
        try:
            conn.request("POST", "/invoke/" + name, body=as_bytes(body),
                         headers={"x-bridge-token": TOKEN, "Content-Type": "application/json"})
            resp = conn.getresponse()
            data = resp.read()
        finally:
            conn.close()
        return resp.status, data, time.monotonic() - started

    def ok(self, name, args):
        status, data, _ = self.call(name, json.dumps(args))
        body = json.loads(data)
        if status != 200 or "ok" not in body:
            raise RuntimeError(f"setting up: {name} answered {status} {body}")
        return body["ok"]

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def fill_data_folder(bridge):
    """Something in every part of the data folder, and links planted where
    the program writes, pointing at files outside it."""
    bridge.call("initialize_app", "{}")  # makes the folders; fails until the identity exists
    bridge.ok("get_public_key", {})
    bridge.ok("initialize_app", {})
    bridge.ok("ensure_signing_key_loaded", {})
    bridge.ok("load_profile_data", {})
    bridge.ok("save_profile_data", {"profileJson": json.dumps({"personal.fullName": "Ana Ngata",
                                                               "family.children.count": "2",
                                                               "_lastModified": 1797249600000})})
    folder = bridge.ok("create_folder_cmd", {"name": "Taxes"})
    bridge.ok("ensure_category_folder_cmd", {"category": "wills", "defaultName": "Wills"})
    bridge.ok("set_folder_shares_cmd", {"folderId": folder["id"], "shares": [{"principal": "ann", "permission": "read"}]})
    doc = bridge.ok("save_upload", {"args": {"fileBytes": list(b"a document"), "fileName": "link.txt",
                                              "kind": "document", "folderId": folder["id"]}})
    bridge.ok("save_upload", {"args": {"fileBytes": list(b"\x89PNG"), "fileName": "photo.png", "kind": "image"}})
    bridge.ok("update_file_metadata_cmd", {"fileId": doc["id"], "metadata": '{"expiryDate":"2030-01-01"}'})
    bridge.ok("export_profile_csv_cmd", {})
    bridge.ok("export_profile_pdf_cmd", {})
    bridge.ok("maybe_snapshot_profile_cmd", {"stableDays": 0})
    bridge.ok("initiate_secure_handshake", {"deviceId": "sweep-phone"})  # opens the audit log

    data = os.path.join(bridge.home, "data", "Quillory")
    for part in ["database/user_data.db", "keys/public_key.bin", "keys/encrypted_private_key.bin",
                 "exports/information_profile.csv", "exports/information_profile.pdf"]:
        assert os.path.isfile(os.path.join(data, part)), part
    for part in ["uploads/documents", "uploads/images", "backups", "logs"]:
        assert os.listdir(os.path.join(data, part)), part

    # Victims outside the data folder, and links to them where the program
    # writes: the exports and the copy that opening the stored "link.txt" makes.
    victims = []
    for name in ["victim-csv", "victim-pdf", "victim-opened"]:
        path = os.path.join(bridge.home, name)
        with open(path, "w") as f:
            f.write("must stay as it is\n")
        victims.append(path)
    for victim, link in [(victims[0], os.path.join(data, "exports", "information_profile.csv")),
                         (victims[1], os.path.join(data, "exports", "information_profile.pdf"))]:
        os.remove(link)
        os.symlink(victim, link)
    opened = os.path.join(bridge.runtime, "quillory-opened")
    os.makedirs(opened, mode=0o700, exist_ok=True)
    os.symlink(victims[2], os.path.join(opened, "link.txt"))
    bridge.ok("open_file_in_system_cmd", {"fileId": doc["id"]})
    if os.path.islink(os.path.join(opened, "link.txt")) or open(victims[2]).read() != "must stay as it is\n":
        raise RuntimeError("opening a stored file wrote through the link planted at its name")
    return data, opened


# -- the sweep -------------------------------------------------------------------

class Breaches:
    def __init__(self):
        self.items = []

    def add(self, kind, command, label, detail):
        self.items.append((kind, command, label, detail))


def shown(value, limit=120):
    text = as_bytes(value)[:limit].decode("utf-8", "replace") if value is not None else "(missing)"
    return text + ("..." if value is not None and len(as_bytes(value)) > limit else "")


def sweep(bridge, table, data, opened):
    breaches = Breaches()
    inside = Tree()
    outside = Tree(skip=[data, opened])
    before_inside = inside.snapshot(data)
    before_outside = outside.snapshot(bridge.home)
    summary = {}
    slowest = (0.0, "")

    for command in table["commands"]:
        name, args = command["name"], command["args"]
        cases = []
        for arg in args:
            for label, value, refuse in hostile_values(arg):
                members = [(a["key"], benign_value(a)) for a in args if a is not arg and not a["optional"]]
                if value is not None:
                    members.append((arg["key"], value))
                cases.append((f"{arg['key']}: {label}", object_text(members), refuse, arg["key"]))
        for label, body in BODIES:
            cases.append((label, body, True, None))
        # Extra keys are ignored, also hostile ones.
        cases.append(("extra hostile keys", object_text([(a["key"], benign_value(a)) for a in args] +
                                                        [("../x", '"' + "A" * 1000 + '"'), ("", "null")]),
                      False, None))

        counts = summary.setdefault(name, {"calls": 0, "refused": 0, "accepted": 0})
        for label, body, must_refuse, key in cases:
            counts["calls"] += 1
            try:
                status, data_bytes, seconds = bridge.call(name, body)
            except (TimeoutError, OSError) as e:
                breaches.add("no answer", name, label, repr(e))
                if not bridge.alive():
                    breaches.add("bridge down", name, label, "the bridge exited")
                    return breaches, summary, slowest
                continue
            slowest = max(slowest, (seconds, f"{name} / {label}"))
            if VERBOSE:
                print(f"{name} / {label}: {shown(data_bytes, 160)}")
            if not bridge.alive():
                breaches.add("bridge down", name, label, "the bridge exited")
                return breaches, summary, slowest
            try:
                answer = json.loads(data_bytes)
            except ValueError:
                answer = None
            if status != 200 or not isinstance(answer, dict) or len(answer) != 1 or not ({"ok", "error"} & set(answer)):
                breaches.add("answer", name, label, f"HTTP {status}: {shown(data_bytes)}")
                continue

            after_outside = outside.snapshot(bridge.home)
            changed_outside = differences(before_outside, after_outside)
            if changed_outside:
                breaches.add("changed outside the data folder", name, label, "; ".join(changed_outside[:3]))
                before_outside = after_outside

            after_inside = inside.snapshot(data)
            if "error" in answer:
                counts["refused"] += 1
                error = answer["error"]
                if not isinstance(error, str) or not error.strip():
                    breaches.add("empty error", name, label, repr(error))
                elif INTERNAL.search(error):
                    breaches.add("internal error text", name, label, error[:200])
                elif must_refuse and key is not None and not (f"`{key}`" in error and f"`{name}`" in error):
                    if not (error.startswith(f"invalid args for command `{name}`")):
                        breaches.add("error names neither argument nor command", name, label, error[:200])
                elif must_refuse and key is None and f"`{name}`" not in error:
                    breaches.add("error does not name the command", name, label, error[:200])
                changed = differences(before_inside, after_inside)
                if changed:
                    breaches.add("refused call changed the data folder", name, label,
                                 error[:100] + " | " + "; ".join(changed[:3]))
            else:
                counts["accepted"] += 1
                if must_refuse:
                    breaches.add("accepted what is not of the argument's type", name, label,
                                 shown(body) + " -> " + shown(json.dumps(answer["ok"])))
            before_inside = after_inside
    return breaches, summary, slowest


def main():
    binary, table_path = sys.argv[1], sys.argv[2]
    with open(table_path) as f:
        table = json.load(f)
    home = tempfile.mkdtemp(prefix="quillory-sweep-")
    bridge = Bridge(binary, home)
    started = time.monotonic()
    try:
        data, opened = fill_data_folder(bridge)
        breaches, summary, slowest = sweep(bridge, table, data, opened)
        victims_ok = all(open(os.path.join(home, v)).read() == "must stay as it is\n"
                         for v in ["victim-csv", "victim-pdf", "victim-opened"])
        if not victims_ok:
            breaches.add("wrote through a planted link", "-", "-", "a victim file outside the data folder changed")
    finally:
        bridge.stop()
        shutil.rmtree(home, ignore_errors=True)

    calls = sum(c["calls"] for c in summary.values())
    refused = sum(c["refused"] for c in summary.values())
    print(f"hostile sweep: {len(summary)} commands, {calls} calls, {refused} refused, {calls - refused} accepted, "
          f"{time.monotonic() - started:.0f} s; slowest call {slowest[0]:.1f} s ({slowest[1]})")
    for name, c in summary.items():
        print(f"  {name:36} {c['calls']:4} calls  {c['refused']:4} refused  {c['accepted']:4} accepted")
    if breaches.items:
        seen = set()
        for kind, command, label, detail in breaches.items:
            if (kind, command) in seen:
                continue
            seen.add((kind, command))
            print(f"BREACH {kind}: {command} with {label}: {detail}")
        print(f"hostile sweep: {len(breaches.items)} breach(es)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
