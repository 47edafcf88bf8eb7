import { describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64 } from './base64';

describe('base64', () => {
  it.each([
    ['nothing', new Uint8Array(0)],
    ['one byte', Uint8Array.of(0xff)],
    ['every byte value', Uint8Array.from({ length: 256 }, (_, i) => i)],
    // More than one of the pieces the encoder joins.
    ['100,000 bytes', Uint8Array.from({ length: 100_000 }, (_, i) => (i * 7) % 256)],
  ])('writes %s as Node does and reads it back', (_what, bytes) => {
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString('base64'));
    expect(base64ToBytes(text)).toEqual(bytes);
  });

  it('refuses a text that is not base64', () => {
    expect(() => base64ToBytes('not base64!')).toThrow();
  });
});
