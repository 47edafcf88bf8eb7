import { describe, expect, it } from 'vitest';
import { activityLabel, activityLink, formatTimeAgo, metadataLines } from './activity';

const NOW = Date.parse('2026-03-10T12:00:00.000Z');
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const S = 1000;
const M = 60 * S;
const H = 60 * M;

describe('formatTimeAgo', () => {
  it.each([
    [0, 'just now'],
    [59 * S, 'just now'],
    [59 * S + 999, 'just now'],
    [60 * S, '1m ago'],
    [59 * M + 59 * S, '59m ago'],
    [61 * M, '1h ago'],
    [23 * H + 59 * M, '23h ago'],
    [24 * H, '1d ago'],
    [47 * H, '1d ago'],
    [48 * H, '2d ago'],
    [-5 * S, 'just now'],
  ])('%d ms ago reads %s', (ms, text) => {
    expect(formatTimeAgo(ago(ms), NOW)).toBe(text);
  });

  it('reads a time without a readable date as nothing, not as NaN', () => {
    expect(formatTimeAgo('yesterday-ish', NOW)).toBe('');
  });
});

describe('activity labels', () => {
  it.each([
    // type, dashboard, history view
    ['login', 'Signed in', 'Signed in'],
    ['section_update_direct', 'Updated section', 'Updated section directly'],
    ['section_delete', 'Deleted section', 'section delete'],
    ['share_accepted', 'Accepted share', 'share accepted'],
    ['document_upload', 'Uploaded document', 'document upload'],
    ['editor_changes_reverted', 'Reverted editor changes', 'Reverted editor changes'],
    ['settings_update', 'Updated settings', 'settings update'],
    ['brand_new_event', 'brand new event', 'brand new event'],
    ['constructor', 'constructor', 'constructor'],
  ])('%s reads %s on the dashboard and %s in the history', (type, dashboard, history) => {
    expect(activityLabel(type, 'dashboard')).toBe(dashboard);
    expect(activityLabel(type, 'history')).toBe(history);
  });
});

describe('where an event leads', () => {
  it.each([
    ['section_update', 'information-profile'],
    ['section_shared_with_user', 'information-profile'],
    ['share_revoke', 'sharing-access'],
    ['share_accepted', 'sharing-access'],
    ['document_upload', null],
    ['login', null],
  ])('%s leads to %s', (type, view) => {
    expect(activityLink(type)).toBe(view);
  });
});

describe('metadata lines', () => {
  it('shows section, user and provider when present, the provider capitalised', () => {
    expect(metadataLines({ sectionName: 'assets', email: 'ana@example.test', provider: 'google workspace', other: 'x' })).toEqual([
      { label: 'Section:', value: 'assets' },
      { label: 'User:', value: 'ana@example.test' },
      { label: 'Provider:', value: 'Google Workspace' },
    ]);
    expect(metadataLines({ provider: 'apple' })).toEqual([{ label: 'Provider:', value: 'Apple' }]);
  });

  it.each([[{}], [null], [undefined]])('adds no lines for %s', (metadata) => {
    expect(metadataLines(metadata)).toEqual([]);
  });
});
