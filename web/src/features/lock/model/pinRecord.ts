// The lock PIN as local storage keeps it under "app-lock-pin": never the PIN
// itself but a PBKDF2-HMAC-SHA-256 digest of its UTF-8 bytes under a random
// 16-byte salt, as the text
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>
//
// Only a text of exactly that shape (a 16-byte salt, a 32-byte digest, a
// sane iteration count) is read as a record. Any other stored text is a PIN
// that an earlier version stored as it was typed: it matches when typed
// exactly, and is then replaced by a record of the same PIN.
//
// The lock screen is a privacy screen for a computer left alone; the data's
// protection is the encrypted store. The digest keeps the PIN itself out of
// local storage, where other PINs and passwords of the person may be guessed
// from it.
import { base64ToBytes, bytesToBase64 } from '@/lib/base64';

export const PIN_STORAGE_KEY = 'app-lock-pin';
/** The iteration count of new records. */
export const PIN_ITERATIONS = 600_000;
const RECORD_TAG = 'pbkdf2-sha256';
const SALT_BYTES = 16;
const DIGEST_BYTES = 32;
/** Above this a stored count is not a record of ours (and would stall the page). */
const MAX_ITERATIONS = 10_000_000;

export interface PinRecord {
  iterations: number;
  salt: Uint8Array;
  digest: Uint8Array;
}

const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;

function decodeExact(text: string, length: number): Uint8Array | null {
  if (!BASE64.test(text) || text.length % 4 !== 0) return null;
  const bytes = base64ToBytes(text);
  return bytes.length === length && bytesToBase64(bytes) === text ? bytes : null;
}

/** The record in a stored text, or null when the text is not one. */
export function parsePinRecord(text: string): PinRecord | null {
  const parts = text.split('$');
  if (parts.length !== 4 || parts[0] !== RECORD_TAG || !/^[1-9]\d{0,7}$/.test(parts[1])) return null;
  const iterations = Number(parts[1]);
  if (iterations > MAX_ITERATIONS) return null;
  const salt = decodeExact(parts[2], SALT_BYTES);
  const digest = decodeExact(parts[3], DIGEST_BYTES);
  return salt && digest ? { iterations, salt, digest } : null;
}

export function formatPinRecord(record: PinRecord): string {
  return [RECORD_TAG, String(record.iterations), bytesToBase64(record.salt), bytesToBase64(record.digest)].join('$');
}

async function derive(pin: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(pin), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as Uint8Array<ArrayBuffer>, iterations },
    key,
    DIGEST_BYTES * 8,
  );
  return new Uint8Array(bits);
}

/** A new record of the PIN under a fresh salt. */
export async function createPinRecord(pin: string, iterations: number = PIN_ITERATIONS): Promise<string> {
  const salt = new Uint8Array(SALT_BYTES);
  crypto.getRandomValues(salt);
  return formatPinRecord({ iterations, salt, digest: await derive(pin, salt, iterations) });
}

/** Compares every byte, so the time taken does not tell how many matched. */
function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i += 1) difference |= a[i] ^ b[i];
  return difference === 0;
}

function sameText(a: string, b: string): boolean {
  const encoder = new TextEncoder();
  return sameBytes(encoder.encode(a), encoder.encode(b));
}

export interface PinCheck {
  match: boolean;
  /** The stored text was a bare PIN that matched: store a record in its place. */
  rehash: boolean;
}

/** Whether the typed PIN matches the stored text (null: no PIN, no match). */
export async function checkPinAgainst(pin: string, stored: string | null): Promise<PinCheck> {
  if (!stored || pin === '') return { match: false, rehash: false };
  const record = parsePinRecord(stored);
  if (record) return { match: sameBytes(await derive(pin, record.salt, record.iterations), record.digest), rehash: false };
  const match = sameText(pin, stored);
  return { match, rehash: match };
}

// ---- the stored PIN ----------------------------------------------------------------

function storage(): Storage {
  return window.localStorage;
}

function readStored(): string | null {
  try {
    return storage().getItem(PIN_STORAGE_KEY);
  } catch {
    return null;
  }
}

/** Whether a PIN is set: any non-empty value under "app-lock-pin". */
export function hasPin(): boolean {
  return Boolean(readStored());
}

/** Stores a new record of the PIN; fails when local storage refuses it. */
export async function storePin(pin: string, iterations: number = PIN_ITERATIONS): Promise<void> {
  const record = await createPinRecord(pin, iterations);
  storage().setItem(PIN_STORAGE_KEY, record);
}

export function removePin(): void {
  try {
    storage().removeItem(PIN_STORAGE_KEY);
  } catch {
    // disabled storage holds no PIN
  }
}

/**
 * Checks the typed PIN against the stored one. A bare PIN that matches is
 * replaced by a record (a failure to store it is only logged: the PIN still
 * matched).
 */
export async function verifyPin(pin: string): Promise<boolean> {
  const { match, rehash } = await checkPinAgainst(pin, readStored());
  if (rehash) {
    try {
      await storePin(pin);
    } catch (error) {
      console.error('The lock PIN could not be stored as a digest:', error);
    }
  }
  return match;
}
