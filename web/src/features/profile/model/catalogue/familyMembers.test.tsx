import { cleanup } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FAMILY_MEMBERS_PANEL } from './familyMembers';
import { FAMILY_MEMBERS_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, listRows } from './testing/walkPanel';

afterEach(cleanup);

const CASES: PanelCase[] = [
  {
    name: 'a stored child count of 2 shows two children with their stored fields',
    stored: { 'family.children.count': '2', 'family.children.1.fullName': 'Sam', 'family.children.1.relationship': 'son' },
    collects: {
      'family.children.count': '2',
      'family.children.0.fullName': '',
      'family.children.1.fullName': 'Sam',
      'family.children.1.relationship': 'son',
    },
    check: (panel) => expect(panel.items(/^Child \d$/)).toHaveLength(2),
  },
  {
    name: 'setting the children back from 2 to 1 drops the second child',
    stored: { 'family.children.count': '2', 'family.children.0.fullName': 'Ana', 'family.children.1.fullName': 'Sam' },
    act: (panel) => panel.choose('family.children.count', '1'),
    collects: { 'family.children.count': '1', 'family.children.0.fullName': 'Ana' },
    absent: ['family.children.1.'],
  },
  {
    name: 'answering "no" to a spouse hides every spouse field and both spouse questions',
    stored: { 'family.spouse.hasSpousePartner': 'yes', 'family.spouse.fullName': 'Kim', 'spouse-will': 'yes' },
    act: (panel) => panel.choose('family.spouse.hasSpousePartner', 'no'),
    collects: { 'family.spouse.hasSpousePartner': 'no' },
    absent: ['family.spouse.fullName', 'family.spouse.hasPowerOfAttorney', 'spouse-will'],
  },
  {
    name: 'a spouse shows the stored fields, the held citizenship answer and the stored date',
    stored: {
      'family.spouse.hasSpousePartner': 'yes',
      'family.spouse.fullName': 'Kim',
      'family.spouse.citizenshipStatus': 'work-visa',
      'family.spouse.dateOfBirth': '01/02/1970',
    },
    collects: {
      'family.spouse.fullName': 'Kim',
      'family.spouse.citizenshipStatus': 'work-visa',
      'family.spouse.dateOfBirth': '01/02/1970',
    },
  },
];

describe('the family members panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(FAMILY_MEMBERS_PANEL, FAMILY_MEMBERS_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(FAMILY_MEMBERS_PANEL)).toEqual([
      { path: 'family.children', kind: 'list', itemTitle: 'Child ', countKey: 'family.children.count', countFallback: 'current' },
    ]);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(FAMILY_MEMBERS_PANEL, row);
  });
});
