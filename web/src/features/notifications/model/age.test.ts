import { describe, expect, it } from 'vitest';
import { formatNotificationAge } from './age';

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
