import { describe, expect, it } from 'vitest';
import { formatNotificationAge } from '@/features/notifications/age';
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

describe('notification age', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [ago(30_000), 'Just now'],
    [ago(-60_000), 'Just now'],
    [ago(60_000), '1m ago'],
    [ago(59 * 60_000), '59m ago'],
    [ago(90 * 60_000), '1h ago'],
    [ago(1439 * 60_000), '23h ago'],
    [ago(36 * 3_600_000), '1d ago'],
    [ago(10 * 86_400_000), '10d ago'],
  ])('%s', (createdAt, text) => {
    expect(formatNotificationAge(createdAt, now)).toBe(text);
  });
});
