#!/usr/bin/python3
"""A second, independent party of section sharing, built on Python's
`cryptography` package and the published algorithms only:

  * identity: an Ed25519 key pair (RFC 8032) from a 32-byte seed;
  * agreement: the peer's Ed25519 public key is decoded as an edwards25519
    point (RFC 8032, 5.1.3) and mapped to the Montgomery u-coordinate
    u = (1 + y) / (1 - y) (RFC 7748, 4.1); our X25519 private key is the first
    32 bytes of SHA-512(seed); X25519 of the two gives the shared secret;
  * wrapping key: HKDF-SHA256 (RFC 5869), no salt, info "dek-encryption-v1",
    32 bytes;
  * a wrapped data key: base64 of nonce (12) || AES-256-GCM(wrapping key,
    data key) with its tag; a section: AES-256-GCM(data key, text), with the
    nonce sent apart. No associated data anywhere.

Reads one JSON object on standard input and writes one on standard output.
Modes (argv[1]):
  public-key  {"seed"}                                    -> {"public_key"}
  share-to    {"seed", "recipient_public_key", "text"}    -> {"public_key", "encrypted_data", "nonce", "encrypted_dek"}
  open-from   {"seed", "sender_public_key", "encrypted_dek", "encrypted_data", "nonce"}
                                                          -> {"plaintext", "dek"}
All byte values are standard base64.
"""
import base64
import hashlib
import json
import os
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

P = 2**255 - 19
D = (-121665 * pow(121666, P - 2, P)) % P
INFO = b"dek-encryption-v1"


def b64d(text):
    return base64.b64decode(text, validate=True)


def b64e(data):
    return base64.b64encode(data).decode("ascii")


def public_key_of(seed):
    key = Ed25519PrivateKey.from_private_bytes(seed)
    return key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def edwards_to_montgomery(public_key):
    """RFC 8032 5.1.3 decoding (the x-coordinate must exist), then RFC 7748's map."""
    if len(public_key) != 32:
        raise ValueError("public key must be 32 bytes")
    y = int.from_bytes(public_key, "little") & ((1 << 255) - 1)
    if y >= P:
        raise ValueError("non-canonical y")
    x2 = (y * y - 1) * pow(D * y * y + 1, P - 2, P) % P
    x = pow(x2, (P + 3) // 8, P)
    if (x * x - x2) % P != 0:
        x = x * pow(2, (P - 1) // 4, P) % P
    if (x * x - x2) % P != 0:
        raise ValueError("not a curve point")
    u = (1 + y) * pow((1 - y) % P, P - 2, P) % P
    return u.to_bytes(32, "little")


def wrapping_key(seed, peer_public_key):
    own = X25519PrivateKey.from_private_bytes(hashlib.sha512(seed).digest()[:32])
    shared = own.exchange(X25519PublicKey.from_public_bytes(edwards_to_montgomery(peer_public_key)))
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=None, info=INFO).derive(shared)


def public_key_mode(req):
    return {"public_key": b64e(public_key_of(b64d(req["seed"])))}


def share_to(req):
    seed = b64d(req["seed"])
    dek = os.urandom(32)
    section_nonce = os.urandom(12)
    section = AESGCM(dek).encrypt(section_nonce, req["text"].encode("utf-8"), None)
    wrap_nonce = os.urandom(12)
    key = wrapping_key(seed, b64d(req["recipient_public_key"]))
    wrapped = wrap_nonce + AESGCM(key).encrypt(wrap_nonce, dek, None)
    return {
        "public_key": b64e(public_key_of(seed)),
        "encrypted_data": b64e(section),
        "nonce": b64e(section_nonce),
        "encrypted_dek": b64e(wrapped),
    }


def open_from(req):
    seed = b64d(req["seed"])
    wrapped = b64d(req["encrypted_dek"])
    key = wrapping_key(seed, b64d(req["sender_public_key"]))
    dek = AESGCM(key).decrypt(wrapped[:12], wrapped[12:], None)
    if len(dek) != 32:
        raise ValueError("data key is not 32 bytes")
    text = AESGCM(dek).decrypt(b64d(req["nonce"]), b64d(req["encrypted_data"]), None)
    return {"plaintext": text.decode("utf-8"), "dek": b64e(dek)}


def main():
    modes = {"public-key": public_key_mode, "share-to": share_to, "open-from": open_from}
    if len(sys.argv) != 2 or sys.argv[1] not in modes:
        sys.exit("usage: sharing_peer.py public-key|share-to|open-from < request.json")
    reply = modes[sys.argv[1]](json.load(sys.stdin))
    json.dump(reply, sys.stdout)


if __name__ == "__main__":
    main()
