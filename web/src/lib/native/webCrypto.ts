// Browser-side cryptography over the web view's Web Cryptography interface.
import { base64ToBytes, bytesToBase64 } from '@/lib/base64';
import { localGet, localRemove, localSet } from '@/lib/storage';
import { secureStore } from './secureStore';

/**
 * The named AES-256-GCM key (encrypt and decrypt, not extractable), kept as
 * base64 in the credential map. A key an earlier layout left in local
 * storage is moved into the map. When the map exists but cannot be read,
 * this fails rather than make a new key that would replace the stored one.
 */
export async function getOrCreateAesKey(name: string): Promise<CryptoKey> {
  let text = await secureStore.getOrThrowIfUnreadable(name);
  if (!text) {
    const legacy = localGet(name);
    if (legacy) {
      if (await secureStore.set(name, legacy)) localRemove(name);
      text = legacy;
    }
  }
  if (!text) {
    const fresh = new Uint8Array(32);
    crypto.getRandomValues(fresh);
    text = bytesToBase64(fresh);
    await secureStore.set(name, text);
  }
  const raw = base64ToBytes(text);
  if (raw.length !== 32) throw new Error(`The key ${name} is not a 32-byte AES key`);
  return crypto.subtle.importKey('raw', raw, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
}

export interface EncryptedText {
  ciphertextB64: string;
  nonceB64: string;
}

/** AES-GCM with a fresh 12-byte nonce and a 128-bit tag, no associated data. */
export async function encryptText(text: string, key: CryptoKey): Promise<EncryptedText> {
  const nonce = new Uint8Array(12);
  crypto.getRandomValues(nonce);
  const sealed = await crypto.subtle.encrypt(
    { name: 'AES-GCM', iv: nonce, tagLength: 128 },
    key,
    new TextEncoder().encode(text),
  );
  return { ciphertextB64: bytesToBase64(new Uint8Array(sealed)), nonceB64: bytesToBase64(nonce) };
}

export const RSA_PUBLIC_KEY_STORAGE_KEY = 'ql_rsa_pub_spki_b64';

/**
 * Outside the app window registration publishes a key made in the browser:
 * an RSA-OAEP pair (2048 bits, e = 65537, SHA-256) whose public half is kept
 * as base64 SPKI in local storage; the private half is not kept.
 */
export async function getOrCreateRsaKeyPair(): Promise<CryptoKeyPair | null> {
  if (localGet(RSA_PUBLIC_KEY_STORAGE_KEY)) return null;
  const pair = await crypto.subtle.generateKey(
    { name: 'RSA-OAEP', modulusLength: 2048, publicExponent: new Uint8Array([1, 0, 1]), hash: 'SHA-256' },
    true,
    ['encrypt', 'decrypt'],
  );
  const spki = new Uint8Array(await crypto.subtle.exportKey('spki', pair.publicKey));
  localSet(RSA_PUBLIC_KEY_STORAGE_KEY, bytesToBase64(spki));
  return pair;
}

export function getRsaPublicKey(): string | null {
  return localGet(RSA_PUBLIC_KEY_STORAGE_KEY);
}
