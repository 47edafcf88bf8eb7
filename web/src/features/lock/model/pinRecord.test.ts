import { pbkdf2Sync } from 'node:crypto';
import { beforeEach, describe, expect, it } from 'vitest';
import { bytesToBase64 } from '@/lib/base64';
import {
  checkPinAgainst,
  createPinRecord,
  hasPin,
  parsePinRecord,
  PIN_ITERATIONS,
  PIN_STORAGE_KEY,
  storePin,
  verifyPin,
} from './pinRecord';

// Records made here use few iterations, so the tables run quickly; the
// count is part of the record, so checking reads it from there.
const FEW = 1_000;

const stored = () => localStorage.getItem(PIN_STORAGE_KEY);

beforeEach(() => localStorage.clear());

describe('the PIN hash record', () => {
  it('is PBKDF2-HMAC-SHA-256 of the UTF-8 PIN under a fresh 16-byte salt, never the PIN', async () => {
    const pin = 'pâté 42';
    const first = await createPinRecord(pin, FEW);
    const second = await createPinRecord(pin, FEW);
    expect(first).not.toContain(pin);
    expect(first).not.toBe(second);
    const record = parsePinRecord(first);
    expect(record?.iterations).toBe(FEW);
    expect(record?.salt.length).toBe(16);
    // Node's own PBKDF2, an implementation independent of the web view's.
    const expected = pbkdf2Sync(Buffer.from(pin, 'utf8'), Buffer.from(record!.salt), FEW, 32, 'sha256');
    expect(bytesToBase64(record!.digest)).toBe(expected.toString('base64'));
    expect(first).toMatch(/^pbkdf2-sha256\$1000\$[A-Za-z0-9+/]{22}==\$[A-Za-z0-9+/]{43}=$/);
  });

  it('uses at least 600,000 iterations for a PIN the dialog stores', async () => {
    expect(PIN_ITERATIONS).toBeGreaterThanOrEqual(600_000);
    await storePin('2468');
    expect(parsePinRecord(stored()!)?.iterations).toBe(PIN_ITERATIONS);
  });

  const salt = bytesToBase64(new Uint8Array(16).fill(1));
  const digest = bytesToBase64(new Uint8Array(32).fill(2));
  it.each([
    ['a bare PIN', '1234', false],
    ['a record', `pbkdf2-sha256$600000$${salt}$${digest}`, true],
    ['another tag', `pbkdf2-sha1$600000$${salt}$${digest}`, false],
    ['no iterations', `pbkdf2-sha256$0$${salt}$${digest}`, false],
    ['an absurd iteration count', `pbkdf2-sha256$99999999$${salt}$${digest}`, false],
    ['a short salt', `pbkdf2-sha256$600000$${bytesToBase64(new Uint8Array(8))}$${digest}`, false],
    ['a short digest', `pbkdf2-sha256$600000$${salt}$${bytesToBase64(new Uint8Array(31))}`, false],
    ['base64 with a blank', `pbkdf2-sha256$600000$ ${salt.slice(1)}$${digest}`, false],
    ['a part too many', `pbkdf2-sha256$600000$${salt}$${digest}$`, false],
  ])('reads %s as a record: %s', (_case, text, isRecord) => {
    expect(parsePinRecord(text) !== null).toBe(isRecord);
  });
});

describe('checking a PIN', () => {
  it.each([
    ['the right PIN against a record', 'record', '2468', { match: true, rehash: false }],
    ['a wrong PIN against a record', 'record', '2469', { match: false, rehash: false }],
    ['the PIN with a blank more against a record', 'record', '2468 ', { match: false, rehash: false }],
    ['a bare PIN typed exactly', 'bare', '2468', { match: true, rehash: true }],
    ['a bare PIN typed otherwise', 'bare', '02468', { match: false, rehash: false }],
    ['no stored PIN', 'none', '2468', { match: false, rehash: false }],
  ] as const)('%s', async (_case, kind, typed, outcome) => {
    const text = kind === 'record' ? await createPinRecord('2468', FEW) : kind === 'bare' ? '2468' : null;
    expect(await checkPinAgainst(typed, text)).toEqual(outcome);
  });

  it('replaces a stored bare PIN by a record on its first match, and then compares against the record', async () => {
    localStorage.setItem(PIN_STORAGE_KEY, '2468');
    expect(hasPin()).toBe(true);
    expect(await verifyPin('1357')).toBe(false);
    expect(stored()).toBe('2468');

    expect(await verifyPin('2468')).toBe(true);
    const record = stored()!;
    expect(parsePinRecord(record)).not.toBeNull();
    expect(record).not.toContain('2468');

    // A match against the record leaves it as it is.
    expect(await verifyPin('2468')).toBe(true);
    expect(await verifyPin('1357')).toBe(false);
    expect(stored()).toBe(record);
  });
});
