import { describe, expect, it } from 'vitest';
import { formatFileSize } from './sizeText';

describe('size text', () => {
  it.each([
    [0, '0 B'],
    [1, '1.0 B'],
    [9, '9.0 B'],
    [10, '10 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [10 * 1024, '10 KB'],
    [5 * 1024 ** 2, '5.0 MB'],
    [3 * 1024 ** 3, '3.0 GB'],
    [2048 * 1024 ** 3, '2048 GB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});
