#!/usr/bin/env python3
"""Seeds of the update-manifest fuzz target whose signatures really verify.

  update_seeds.py make [DIR]    new throwaway key pair; signs the package
                                with it and writes the seeds and the public
                                key into DIR (default: the target's corpus)
  update_seeds.py check [DIR]   every signature of the signed seeds verifies
                                with DIR/public_key.pub over the package

The key pair is made with the minisign tool for this purpose only: the
secret key lives in a temporary folder and is gone when `make` ends, so it
can sign nothing else. The fuzz target reads public_key.pub, so seeds made
again need no change to its code. `check` asks the minisign tool, not our
reader, so a seed that no longer reaches the whole check fails the tests.
"""
import base64
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIR = os.path.join(HERE, "corpus", "update_manifest")

# The package the seeds sign; fuzz/update_manifest.cpp checks against it.
PACKAGE = b"quillory update package\n"
PREHASHED_COMMENT = "timestamp:1797249600 file:package.bin"
LEGACY_COMMENT = "legacy"

# Seeds whose every signature must verify; same_version.json carries a
# signature that is not one on purpose.
SIGNED = ["signature_text.minisig", "legacy_signature.json", "platforms.json", "top_level.json"]


def minisign(*args, cwd):
    subprocess.run(["minisign", *args], cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)


def b64(text):
    return base64.b64encode(text.encode()).decode()


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def make(out):
    with tempfile.TemporaryDirectory() as tmp:
        minisign("-G", "-W", "-p", "key.pub", "-s", "key.sec", cwd=tmp)
        with open(os.path.join(tmp, "package.bin"), "wb") as f:
            f.write(PACKAGE)
        minisign("-S", "-s", "key.sec", "-m", "package.bin", "-x", "prehashed.minisig", "-t", PREHASHED_COMMENT,
                 cwd=tmp)
        minisign("-S", "-l", "-s", "key.sec", "-m", "package.bin", "-x", "legacy.minisig", "-t", LEGACY_COMMENT,
                 cwd=tmp)
        with open(os.path.join(tmp, "key.pub"), encoding="utf-8") as f:
            public_key = f.read()
        with open(os.path.join(tmp, "prehashed.minisig"), encoding="utf-8") as f:
            prehashed = f.read()
        with open(os.path.join(tmp, "legacy.minisig"), encoding="utf-8") as f:
            legacy = f.read()

    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "public_key.pub"), public_key)
    write(os.path.join(out, "signature_text.minisig"), prehashed)
    # The manifest forms the update feed serves: a signature as the base64
    # of the signature file (the usual form) or as the file's text, a
    # version under "version" or "name", per-platform packages or one.
    write(os.path.join(out, "legacy_signature.json"),
          json.dumps({"version": "0.9.9", "url": "https://u/x", "signature": b64(legacy)}))
    write(os.path.join(out, "platforms.json"), json.dumps({
        "version": "1.0.2",
        "notes": "Fixes",
        "pub_date": "2026-12-14T12:00:00Z",
        "platforms": {
            "linux-x86_64": {"url": "https://updates.quillory.example/q-1.0.2.bin", "signature": b64(prehashed)},
            "linux-aarch64": {"url": "https://u/a", "signature": b64(legacy)},
        },
    }, indent=1))
    write(os.path.join(out, "top_level.json"), json.dumps({
        "name": "v2.0.0-rc.1+build.5",
        "url": "https://u/x",
        "signature": prehashed,
        "pub_date": "2026-12-14T12:00:00.123+13:00",
        "notes": None,
    }))
    write(os.path.join(out, "same_version.json"),
          json.dumps({"version": "1.0.1", "url": "https://u/x", "signature": "x", "extra": [1, 2]}))


def signatures_of(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".minisig"):
        return [text]
    manifest = json.loads(text)
    entries = list(manifest.get("platforms", {}).values()) or [manifest]
    found = []
    for entry in entries:
        sig = entry["signature"]
        found.append(sig if sig.startswith("untrusted comment:") else base64.b64decode(sig, validate=True).decode())
    return found


def check(seeds):
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "package.bin"), "wb") as f:
            f.write(PACKAGE)
        for name in SIGNED:
            for i, sig in enumerate(signatures_of(os.path.join(seeds, name))):
                write(os.path.join(tmp, "seed.minisig"), sig)
                verified = subprocess.run(
                    ["minisign", "-V", "-q", "-p", os.path.join(seeds, "public_key.pub"), "-x", "seed.minisig", "-m",
                     "package.bin"], cwd=tmp, stdin=subprocess.DEVNULL, capture_output=True, text=True)
                if verified.returncode != 0:
                    failures.append(f"{name} (signature {i + 1}): {(verified.stderr + verified.stdout).strip() or 'does not verify'}")
    for f in failures:
        print(f"update_seeds: {f}", file=sys.stderr)
    if failures:
        print("update_seeds: make the seeds again with: fuzz/update_seeds.py make", file=sys.stderr)
        return 1
    return 0


def main(argv):
    if not argv or argv[0] not in ("make", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    seeds = argv[1] if len(argv) > 1 else DEFAULT_DIR
    if argv[0] == "make":
        make(seeds)
        return check(seeds)
    return check(seeds)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
