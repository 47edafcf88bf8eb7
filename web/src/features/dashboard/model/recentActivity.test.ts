import { describe, expect, it } from 'vitest';
import { activityLabel, activityLink, formatTimeAgo } from './recentActivity';

describe('recent activity', () => {
  it.each([
    ['section_update_direct', 'Updated section', 'information-profile'],
    ['share_accepted', 'Accepted share', 'sharing-access'],
    ['share_revoke', 'Revoked share access', 'sharing-access'],
    ['document_upload', 'Uploaded document', null],
    ['vault_opened_twice', 'vault opened twice', null],
    ['toString', 'toString', null],
  ])('shows %s as %s, leading to %s', (type, label, target) => {
    expect(activityLabel(type)).toBe(label);
    expect(activityLink(type)).toBe(target);
  });

  const now = new Date('2026-03-10T12:00:00Z');
  const before = (seconds: number) => new Date(now.getTime() - seconds * 1000).toISOString();
  it.each([
    [59, 'just now'],
    [60, '1m ago'],
    [61 * 60, '1h ago'],
    [47 * 3600, '1d ago'],
    [23 * 3600 + 3599, '23h ago'],
  ])('%i seconds ago reads %s', (seconds, text) => {
    expect(formatTimeAgo(before(seconds), now)).toBe(text);
  });
});
