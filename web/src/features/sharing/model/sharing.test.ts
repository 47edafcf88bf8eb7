import { describe, expect, it } from 'vitest';
import {
  SECTION_FORMS,
  fieldLabel,
  flattenOutgoing,
  groupByRecipient,
  historyByEditor,
  mergeFormValues,
  sectionCount,
  sectionTitle,
  shareableEntries,
  type Change,
} from './sharing';

describe('texts of the sharing view', () => {
  it.each([
    ['estate_planning', 'Estate Planning'],
    ['personal_information', 'Personal Information'],
    ['checklist', 'Checklist'],
  ])('%s reads %s', (name, title) => expect(sectionTitle(name)).toBe(title));

  it.each([
    [0, ' available to share', '0 sections available to share'],
    [1, ' shared', '1 section shared'],
    [2, ' shared with you', '2 sections shared with you'],
  ])('%d sections', (count, tail, text) => expect(sectionCount(count, tail)).toBe(text));

  it.each([
    ['personal.emergency.0.full_name', 'full name'],
    ['assets.vehicles.1.makeModel', 'makeModel'],
    ['will', 'will'],
  ])('the change of %s names %s', (path, label) => expect(fieldLabel(path)).toBe(label));
});

describe('lists of the sharing view', () => {
  it('shows seven of the sections in their editor forms, and the other four in none', () => {
    expect(SECTION_FORMS).toEqual({
      personal_information: 'personal-info',
      family_members: 'family-members',
      advisors: 'advisors',
      assets: 'assets',
      loans: 'loans',
      digital_accounts: 'digital-accounts',
      healthcare: 'healthcare',
    });
  });

  it('lists my sections with the keys this computer holds, and without them where it holds none', () => {
    const mine = [
      { id: 's1', sectionName: 'assets', updatedAt: '' },
      { id: 's2', sectionName: 'checklist', updatedAt: '' },
    ];
    const keys = new Map([['s1', { encryptedDek: 'k', dekNonce: 'n' }]]);
    expect(shareableEntries(mine, keys)).toEqual([
      { id: 's1', name: 'assets', label: 'Assets', encryptedDek: 'k', dekNonce: 'n' },
      { id: 's2', name: 'checklist', label: 'Checklist' },
    ]);
  });

  it('flattens the outgoing shares in answer order and groups them by recipient in order of first appearance', () => {
    const outgoing = flattenOutgoing({
      recipients: [
        { email: 'b@x', shares: [{ shareId: 1, sectionName: 'assets', role: 'viewer', revoked: false }] },
        { email: 'c@x', shares: [{ shareId: 2, sectionName: 'loans', role: 'suggester', revoked: true }] },
        { email: 'b@x', shares: [{ shareId: 3, sectionName: 'healthcare', role: 'viewer', revoked: false }] },
      ],
    });
    expect(outgoing.map((share) => [share.shareId, share.recipientEmail])).toEqual([
      [1, 'b@x'],
      [2, 'c@x'],
      [3, 'b@x'],
    ]);
    expect(groupByRecipient(outgoing).map((group) => [group.key, group.items.length])).toEqual([
      ['b@x', 2],
      ['c@x', 1],
    ]);
  });

  it('shows an editor with seven changes, two reverted, as "Revert (5)", five rows and two more', () => {
    const change = (n: number, email: string, reverted = false): Change => ({
      id: n,
      editorId: `id-${email}`,
      editorEmail: email,
      editorName: `${email} (${n})`,
      fieldPath: `assets.field_${n}`,
      createdAt: '2024-05-01T10:00:00Z',
      reverted,
    });
    const changes = [
      change(1, 'kim@x', true),
      change(2, 'kim@x'),
      change(3, 'lee@x'),
      change(4, 'kim@x'),
      change(5, 'kim@x', true),
      change(6, 'kim@x'),
      change(7, 'kim@x'),
      change(8, 'kim@x'),
    ];
    const [kim, lee] = historyByEditor(changes);
    expect(kim).toMatchObject({ editorEmail: 'kim@x', editorName: 'kim@x (1)', editorId: 'id-kim@x', revertable: 5, more: 2 });
    expect(kim.rows.map((row) => row.id)).toEqual([1, 2, 4, 5, 6]);
    expect(lee).toMatchObject({ editorEmail: 'lee@x', revertable: 1, more: 0 });
  });
});

describe('mergeFormValues', () => {
  it('replaces the values the form shows, keeps what it does not show, and adds a field only once it holds something', () => {
    const working = { 'personal.fullName': 'Ana', 'family.children.0.name': 'Kai', 'personal.placeOfBirth': 'Auckland' };
    const collected = { 'personal.fullName': 'Ana Tester', 'personal.placeOfBirth': '', 'personal.nickname': 'Annie', 'personal.middleName': '' };
    expect(mergeFormValues(working, collected)).toEqual({
      'personal.fullName': 'Ana Tester',
      'family.children.0.name': 'Kai',
      'personal.placeOfBirth': '',
      'personal.nickname': 'Annie',
    });
  });
});
