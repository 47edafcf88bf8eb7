#!/usr/bin/env node
// An independent phone for the device-transfer pairing, written with Node's
// own crypto module from the record layouts and derivations alone:
//
//   HandshakeInit      desktop -> phone, signed over eph + id + timestamp + challenge
//   HandshakeResponse  phone -> desktop, signed over eph + id + challenge_response + challenge + timestamp
//   HandshakeComplete  desktop -> phone, signed over challenge_response + session_id + timestamp
//   SecureMessage      phone -> desktop, ChaCha20-Poly1305 under
//                      HMAC-SHA256(X25519 secret, be64(sequence) || "message_key"),
//                      signed over session_id + sequence + timestamp + nonce + encrypted_payload
//   MobileTransferPayload, signed over the sorted-key JSON of
//                      {deviceMetadata, keypair, profileSnapshot, transferCode}
//
// It starts quillory-devbridge (path in argv[2]) in a fresh HOME, drives the
// real commands over HTTP, and exits non-zero on the first failed check.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

const bridgePath = process.argv[2];
if (!bridgePath) {
  console.error('usage: phone.mjs <path to quillory-devbridge>');
  process.exit(2);
}

// ---- encodings and primitives --------------------------------------------

const b64 = (buf) => Buffer.from(buf).toString('base64');
const unb64 = (text) => Buffer.from(text, 'base64');

function rawPublicKey(keyObject) {
  return Buffer.from(keyObject.export({ format: 'jwk' }).x, 'base64url');
}

function publicKeyFromRaw(raw, curve) {
  return crypto.createPublicKey({
    key: { kty: 'OKP', crv: curve, x: Buffer.from(raw).toString('base64url') },
    format: 'jwk',
  });
}

function newEd25519() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  return { privateKey, raw: rawPublicKey(publicKey), b64: b64(rawPublicKey(publicKey)) };
}

const sign = (identity, text) => b64(crypto.sign(null, Buffer.from(text, 'utf8'), identity.privateKey));
const verify = (rawKeyB64, text, signatureB64) =>
  crypto.verify(null, Buffer.from(text, 'utf8'), publicKeyFromRaw(unb64(rawKeyB64), 'Ed25519'), unb64(signatureB64));

function messageKey(sharedSecret, sequence) {
  const seq = Buffer.alloc(8);
  seq.writeBigUInt64BE(BigInt(sequence));
  return crypto.createHmac('sha256', sharedSecret).update(Buffer.concat([seq, Buffer.from('message_key', 'ascii')])).digest();
}

// Compact JSON with the members of every object in ascending order of their
// keys, arrays kept in order.
function sortedJson(value) {
  if (Array.isArray(value)) return '[' + value.map(sortedJson).join(',') + ']';
  if (value !== null && typeof value === 'object') {
    const keys = Object.keys(value).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
    return '{' + keys.map((k) => JSON.stringify(k) + ':' + sortedJson(value[k])).join(',') + '}';
  }
  return JSON.stringify(value);
}

// ---- the phone -------------------------------------------------------------

class Phone {
  constructor() {
    this.identity = newEd25519();
  }

  // Answers a HandshakeInit; keeps the agreed secret.
  respond(init, { timestamp = Date.now(), signer = this.identity } = {}) {
    const eph = crypto.generateKeyPairSync('x25519');
    this.sharedSecret = crypto.diffieHellman({
      privateKey: eph.privateKey,
      publicKey: publicKeyFromRaw(unb64(init.ephemeral_public_key), 'X25519'),
    });
    this.challenge = crypto.randomBytes(16).toString('hex');
    const r = {
      ephemeral_public_key: b64(rawPublicKey(eph.publicKey)),
      identity_public_key: this.identity.b64,
      challenge_response: init.challenge,
      challenge: this.challenge,
      timestamp,
    };
    r.signature = sign(signer, r.ephemeral_public_key + r.identity_public_key + r.challenge_response + r.challenge + String(r.timestamp));
    return r;
  }

  message(sessionId, sequence, text, { timestamp = Date.now(), nonce = crypto.randomBytes(12).toString('hex'), signer = this.identity } = {}) {
    const cipher = crypto.createCipheriv('chacha20-poly1305', messageKey(this.sharedSecret, sequence),
      Buffer.from(nonce, 'hex').subarray(0, 12), { authTagLength: 16 });
    const sealed = Buffer.concat([cipher.update(Buffer.from(text, 'utf8')), cipher.final()]);
    const m = {
      version: 1,
      session_id: sessionId,
      sequence,
      timestamp,
      nonce,
      encrypted_payload: b64(sealed),
      auth_tag: b64(cipher.getAuthTag()),
    };
    m.signature = sign(signer, m.session_id + String(m.sequence) + String(m.timestamp) + m.nonce + m.encrypted_payload);
    return m;
  }
}

// ---- the bridge ------------------------------------------------------------

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-phone-'));
const dataHome = path.join(home, 'data');
// The folders initialize_app makes at first start.
fs.mkdirSync(path.join(dataHome, 'Quillory', 'keys'), { recursive: true, mode: 0o700 });
const token = crypto.randomBytes(16).toString('hex');
const bridge = spawn(bridgePath, ['--port', '0', '--token', token, '--keystore', 'memory'], {
  env: { ...process.env, HOME: home, XDG_DATA_HOME: dataHome },
  stdio: ['ignore', 'pipe', 'pipe'],
});
let bridgeStderr = '';
bridge.stderr.on('data', (chunk) => { bridgeStderr += chunk; });

async function bridgePort() {
  const lines = readline.createInterface({ input: bridge.stdout });
  for await (const line of lines) {
    const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(line);
    if (match) return Number(match[1]);
  }
  throw new Error('the bridge ended before it listened: ' + bridgeStderr);
}

let port;
async function invoke(command, args = {}) {
  const res = await fetch(`http://127.0.0.1:${port}/invoke/${command}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-bridge-token': token },
    body: JSON.stringify(args),
  });
  assert.equal(res.status, 200, `${command}: HTTP ${res.status}`);
  return res.json();
}
async function ok(command, args) {
  const body = await invoke(command, args);
  assert.ok('ok' in body, `${command} failed: ${body.error}`);
  return body.ok;
}
async function refused(command, args) {
  const body = await invoke(command, args);
  assert.ok('error' in body, `${command} should have been refused, answered ${JSON.stringify(body.ok)}`);
  return body.error;
}

let checks = 0;
async function check(name, fn) {
  await fn();
  checks += 1;
  console.log(`ok ${checks} - ${name}`);
}

// ---- the run -------------------------------------------------------------

async function run() {
  port = await bridgePort();
  const phone = new Phone();
  let desktopKey;
  let sessionId;
  const accepted = [];

  await check('identity key made and loaded', async () => {
    desktopKey = await ok('get_public_key');
    assert.equal(unb64(desktopKey).length, 32);
    assert.equal(await ok('ensure_signing_key_loaded'), null);
    assert.equal(await ok('check_mobile_connection'), false);
  });

  await check('HandshakeInit: fields, order and signature', async () => {
    const text = await ok('initiate_secure_handshake', { deviceId: 'phone-A' });
    const init = JSON.parse(text);
    assert.deepEqual(Object.keys(init), ['ephemeral_public_key', 'identity_public_key', 'version', 'timestamp', 'challenge', 'signature']);
    assert.equal(text, JSON.stringify(init));
    assert.equal(init.version, 1);
    assert.equal(init.identity_public_key, desktopKey);
    assert.match(init.challenge, /^[0-9a-f]{48}$/);
    assert.equal(unb64(init.ephemeral_public_key).length, 32);
    assert.ok(Math.abs(Date.now() - init.timestamp) < 30000);
    assert.ok(verify(desktopKey, init.ephemeral_public_key + init.identity_public_key + String(init.timestamp) + init.challenge, init.signature));
    assert.ok(!verify(desktopKey, init.ephemeral_public_key + init.identity_public_key + String(init.timestamp + 1) + init.challenge, init.signature));

    const response = phone.respond(init);
    const completeText = await ok('complete_secure_handshake', {
      responseJson: JSON.stringify(response),
      expectedMobilePublicKeyB64: phone.identity.b64,
    });
    const complete = JSON.parse(completeText);
    assert.deepEqual(Object.keys(complete), ['challenge_response', 'session_id', 'timestamp', 'signature']);
    assert.equal(complete.challenge_response, phone.challenge);
    assert.match(complete.session_id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.ok(verify(desktopKey, complete.challenge_response + complete.session_id + String(complete.timestamp), complete.signature));
    sessionId = complete.session_id;
    assert.equal(await ok('check_mobile_connection'), true);
  });

  await check('messages the desktop decrypts', async () => {
    for (const [seq, text] of [[0, 'hello from the phone \u2713'], [1, JSON.stringify({ part: 2, items: ['a', 'b'] })]]) {
      const m = phone.message(sessionId, seq, text);
      accepted.push(m);
      assert.equal(await ok('receive_mobile_message', { sessionId, encryptedMessageJson: JSON.stringify(m) }), text);
    }
    // The array form of the record is read too.
    const m = phone.message(sessionId, 2, 'array form');
    const asArray = [m.version, m.session_id, m.sequence, m.timestamp, m.nonce, m.signature, m.encrypted_payload, m.auth_tag];
    assert.equal(await ok('receive_mobile_message', { sessionId, encryptedMessageJson: JSON.stringify(asArray) }), 'array form');
    accepted.push(m);
  });

  const send = (m) => ({ sessionId, encryptedMessageJson: JSON.stringify(m) });

  await check('replayed message refused', async () => {
    assert.equal(await refused('receive_mobile_message', send(accepted[0])),
      'Decryption failed: ReplayAttack("Expected sequence 3, got 0")');
  });

  await check('reused nonce refused', async () => {
    const m = phone.message(sessionId, 3, 'same nonce', { nonce: accepted[1].nonce });
    assert.equal(await refused('receive_mobile_message', send(m)), 'Decryption failed: NonceReused');
  });

  await check('tampered tag refused, the corrected message then accepted', async () => {
    const m = phone.message(sessionId, 3, 'tag check');
    const tag = unb64(m.auth_tag);
    tag[5] ^= 0x40;
    const error = await refused('receive_mobile_message', send({ ...m, auth_tag: b64(tag) }));
    assert.match(error, /^Decryption failed: DecryptionFailed\("Decryption failed: .+"\)$/);
    assert.equal(await ok('receive_mobile_message', send(m)), 'tag check');
  });

  await check('wrong signature refused', async () => {
    const m = phone.message(sessionId, 4, 'forged', { signer: newEd25519() });
    assert.match(await refused('receive_mobile_message', send(m)),
      /^Decryption failed: InvalidSignature\("Signature verification failed: .+"\)$/);
    const bent = phone.message(sessionId, 4, 'bent');
    bent.encrypted_payload = b64(Buffer.from('another text'));
    assert.match(await refused('receive_mobile_message', send(bent)), /^Decryption failed: InvalidSignature/);
  });

  await check('stale timestamp refused', async () => {
    const m = phone.message(sessionId, 4, 'old', { timestamp: Date.now() - 60000 });
    assert.equal(await refused('receive_mobile_message', send(m)), 'Decryption failed: InvalidTimestamp');
    const future = phone.message(sessionId, 4, 'early', { timestamp: Date.now() + 60000 });
    assert.equal(await refused('receive_mobile_message', send(future)), 'Decryption failed: InvalidTimestamp');
    // The refusals changed nothing: sequence 4 is still expected.
    assert.equal(await ok('receive_mobile_message', send(phone.message(sessionId, 4, 'on time'))), 'on time');
  });

  await check('a message for another session is refused', async () => {
    const m = phone.message(crypto.randomUUID(), 5, 'elsewhere');
    assert.equal(await refused('receive_mobile_message', send(m)), 'Invalid session: Message is for another session');
  });

  await check('send_transfer_data hands the text back', async () => {
    assert.equal(await ok('send_transfer_data', { sessionId, encryptedMessageJson: 'opaque text' }), 'opaque text');
  });

  await check('transfer payload: records, orders and signature over the sorted JSON', async () => {
    const text = await ok('prepare_mobile_transfer', { sessionId });
    const p = JSON.parse(text);
    assert.equal(text, JSON.stringify(p));
    assert.deepEqual(Object.keys(p), ['keypair', 'deviceMetadata', 'profileSnapshot', 'signature', 'timestamp', 'transferCode']);
    assert.deepEqual(Object.keys(p.keypair), ['privateKeyEncrypted', 'publicKey', 'deviceKeyNonce', 'createdAt', 'version']);
    assert.deepEqual(Object.keys(p.deviceMetadata), ['deviceId', 'deviceName', 'platform', 'importedAt', 'lastUsed']);
    assert.deepEqual(Object.keys(p.profileSnapshot),
      ['version', 'snapshotId', 'createdAt', 'sourceDevice', 'encryptedData', 'nonce', 'categories', 'transferCode']);

    const sealed = unb64(p.keypair.privateKeyEncrypted);
    assert.equal(sealed.length, 60);
    assert.equal(p.keypair.deviceKeyNonce, b64(sealed.subarray(0, 12)));
    assert.equal(p.keypair.publicKey, desktopKey);
    assert.equal(p.keypair.version, 1);
    assert.equal(p.deviceMetadata.platform, 'linux');
    assert.equal(p.deviceMetadata.deviceName, os.hostname());
    assert.equal(p.profileSnapshot.sourceDevice, p.deviceMetadata.deviceName);
    assert.deepEqual(p.profileSnapshot.categories, ['personal_information', 'healthcare_information', 'financial_information',
      'digital_accounts', 'legal_documents', 'travel_documents', 'contacts_emergency']);
    assert.equal(p.profileSnapshot.encryptedData, '');
    assert.equal(p.profileSnapshot.nonce, '');
    assert.match(p.transferCode, /^[A-Z0-9]{8}$/);
    assert.equal(p.profileSnapshot.transferCode, p.transferCode);
    const time = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$/;
    for (const t of [p.keypair.createdAt, p.deviceMetadata.importedAt, p.deviceMetadata.lastUsed, p.profileSnapshot.createdAt, p.timestamp]) {
      assert.match(t, time);
      assert.ok(Math.abs(Date.parse(t) - Date.now()) < 60000);
    }

    const signed = sortedJson({
      deviceMetadata: p.deviceMetadata,
      keypair: p.keypair,
      profileSnapshot: p.profileSnapshot,
      transferCode: p.transferCode,
    });
    assert.ok(signed.startsWith('{"deviceMetadata":{"deviceId":'));
    assert.ok(verify(desktopKey, signed, p.signature), 'payload signature does not verify');
    const altered = sortedJson({ deviceMetadata: p.deviceMetadata, keypair: p.keypair, profileSnapshot: p.profileSnapshot, transferCode: 'AAAAAAAA' });
    assert.ok(!verify(desktopKey, altered, p.signature));
    // The declared order is not what was signed.
    assert.ok(!verify(desktopKey, JSON.stringify({ keypair: p.keypair, deviceMetadata: p.deviceMetadata, profileSnapshot: p.profileSnapshot, transferCode: p.transferCode }), p.signature));
  });

  await check('termination ends the transfer', async () => {
    assert.equal(await ok('terminate_transfer_session', { sessionId }), null);
    assert.equal(await ok('check_mobile_connection'), false);
    assert.equal(await refused('receive_mobile_message', send(phone.message(sessionId, 5, 'late'))), 'Invalid session: Session not found');
    assert.equal(await refused('prepare_mobile_transfer', { sessionId }), 'Invalid session: Session not found');
  });

  await check('mismatched expected key refused', async () => {
    const init = JSON.parse(await ok('initiate_secure_handshake', { deviceId: 'phone-B' }));
    const error = await refused('complete_secure_handshake', {
      responseJson: JSON.stringify(phone.respond(init)),
      expectedMobilePublicKeyB64: newEd25519().b64,
    });
    assert.equal(error, 'Handshake completion failed: AuthenticationFailed("Mobile public key mismatch")');
    assert.equal(await ok('check_mobile_connection'), false);
  });

  await check('stale handshake response refused', async () => {
    const init = JSON.parse(await ok('initiate_secure_handshake', { deviceId: 'phone-C' }));
    const error = await refused('complete_secure_handshake', {
      responseJson: JSON.stringify(phone.respond(init, { timestamp: Date.now() - 45000 })),
    });
    assert.equal(error, 'Handshake completion failed: InvalidTimestamp');
  });

  await check('handshake response with a wrong signature refused', async () => {
    const init = JSON.parse(await ok('initiate_secure_handshake', { deviceId: 'phone-D' }));
    const error = await refused('complete_secure_handshake', {
      responseJson: JSON.stringify(phone.respond(init, { signer: newEd25519() })),
    });
    assert.match(error, /^Handshake completion failed: InvalidSignature\("Signature verification failed: .+"\)$/);
    assert.equal(await refused('complete_secure_handshake', { responseJson: '{}' }), 'No active handshake found');
  });

  await check('audit log lines and the standard-error echo', async () => {
    const logs = path.join(dataHome, 'Quillory', 'logs');
    const files = fs.readdirSync(logs).filter((f) => /^secure_transfer_audit_\d{8}\.jsonl$/.test(f));
    assert.equal(files.length, 1);
    const events = fs.readFileSync(path.join(logs, files[0]), 'utf8').trimEnd().split('\n').map((l) => JSON.parse(l));
    for (const e of events) {
      assert.deepEqual(Object.keys(e), ['timestamp', 'event_type', 'session_id', 'remote_public_key_hash', 'details', 'severity']);
    }
    const completed = events.find((e) => e.event_type === 'HandshakeCompleted');
    assert.equal(completed.remote_public_key_hash, crypto.createHash('sha256').update(phone.identity.b64).digest('hex'));
    assert.ok(events.some((e) => e.event_type === 'ReplayAttackDetected' && e.session_id === sessionId));
    assert.ok(bridgeStderr.includes('[AUDIT Critical] ReplayAttackDetected: REPLAY ATTACK DETECTED: ReplayAttack("Expected sequence 3, got 0")\n'),
      bridgeStderr);
    assert.ok(!bridgeStderr.includes('[AUDIT Warning]') && !bridgeStderr.includes('[AUDIT Info]'));
  });
}

try {
  await run();
  console.log(`1..${checks}`);
} catch (e) {
  console.error(e);
  if (bridgeStderr) console.error('--- bridge stderr ---\n' + bridgeStderr);
  process.exitCode = 1;
} finally {
  bridge.kill('SIGTERM');
  await new Promise((resolve) => (bridge.exitCode !== null ? resolve() : bridge.once('exit', resolve)));
  fs.rmSync(home, { recursive: true, force: true });
}
