import { cleanup, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ADVISORS_PANEL, MAX_ADVISORS } from './advisors';
import { ADVISORS_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, listRows } from './testing/walkPanel';

afterEach(cleanup);

/** The placeholders by type: accountant, lawyer, financial-advisor, banker, insurance-broker, no type. */
const PLACEHOLDERS: Record<string, string[]> = {
  name: [
    "Accountant's full name",
    "Lawyer's full name",
    "Advisor's full name",
    "Banker's full name",
    "Broker's full name",
    "Advisor's full name",
  ],
  firm: [
    'Name of accounting firm',
    'Name of law firm',
    'Name of firm or company',
    'Name of bank',
    'Name of insurance company',
    'Name of firm or company',
  ],
  phone: [
    "Accountant's phone number",
    "Lawyer's phone number",
    "Advisor's phone number",
    "Banker's phone number",
    "Broker's phone number",
    "Advisor's phone number",
  ],
  email: [
    "Accountant's email address",
    "Lawyer's email address",
    "Advisor's email address",
    "Banker's email address",
    "Broker's email address",
    "Advisor's email address",
  ],
  contactPerson: [
    'Primary contact at the firm',
    'Primary contact at the firm',
    'Primary contact at the firm',
    'Primary contact at the bank',
    'Primary contact at the company',
    'Primary contact at the firm',
  ],
  services: [
    'e.g., Tax returns, estate planning, etc.',
    'e.g., Estate planning, family law, etc.',
    'e.g., Retirement planning, investment management, etc.',
    'e.g., Personal banking, mortgage, business banking, etc.',
    'e.g., Life insurance, home insurance, auto insurance, etc.',
    'e.g., Services provided',
  ],
};
const TYPES = ['accountant', 'lawyer', 'financial-advisor', 'banker', 'insurance-broker', ''];

const CASES: PanelCase[] = [
  {
    name: 'with nothing stored one empty adviser is shown',
    stored: {},
    check: (panel) => expect(panel.items(/^Advisor \d+$/).map((item) => item.getAttribute('aria-label'))).toEqual(['Advisor 1']),
  },
  {
    name: 'advisers stored at indices 0 and 2 show three items, the middle one empty',
    stored: { 'advisors.0.name': 'Ann', 'advisors.2.type': 'lawyer' },
    collects: {
      'advisors.0.name': 'Ann',
      'advisors.1.name': '',
      'advisors.1.type': '',
      'advisors.2.type': 'lawyer',
      'advisors.2.name': '',
    },
    check: (panel) =>
      expect(panel.items(/ \d+$/).map((item) => item.getAttribute('aria-label'))).toEqual(['Advisor 1', 'Advisor 2', 'Lawyer 3']),
  },
  {
    name: 'an adviser with only a firm is read as well (not only by name or type)',
    stored: { 'advisors.0.name': 'Ann', 'advisors.1.firm': 'Smith & Co' },
    collects: { 'advisors.1.firm': 'Smith & Co' },
  },
  {
    name: 'indices from 20 on are never read',
    stored: { 'advisors.0.name': 'Ann', 'advisors.20.name': 'Zed' },
    absent: ['advisors.1.', 'advisors.20.'],
  },
  {
    name: 'removing the first of two advisers stores the other under index 0',
    stored: { 'advisors.0.name': 'Ann', 'advisors.1.name': 'Bob', 'advisors.1.type': 'banker' },
    act: (panel) => panel.click('Remove Advisor 1'),
    collects: { 'advisors.0.name': 'Bob', 'advisors.0.type': 'banker' },
    absent: ['advisors.1.'],
  },
  {
    name: '"+ Add Another Advisor" appends an empty adviser and stops at 20 with a note',
    stored: { 'advisors.0.name': 'Ann' },
    act: (panel) => {
      for (let i = 1; i < MAX_ADVISORS; i += 1) panel.click('+ Add Another Advisor');
    },
    collects: { 'advisors.0.name': 'Ann', 'advisors.19.name': '' },
    check: (panel) => {
      const add = within(panel.container).getByRole('button', { name: '+ Add Another Advisor' }) as HTMLButtonElement;
      expect(add.disabled).toBe(true);
      expect(within(panel.container).getByText('You can record up to 20 advisors.')).toBeTruthy();
    },
  },
  {
    name: "an adviser's heading and placeholders follow its type",
    stored: { 'advisors.0.name': 'Ann' },
    check: (panel) => {
      for (const [index, type] of TYPES.entries()) {
        panel.choose('advisors.0.type', type);
        const shown = Object.keys(PLACEHOLDERS).map((field) => panel.field(`advisors.0.${field}`).getAttribute('placeholder'));
        expect(shown).toEqual(Object.values(PLACEHOLDERS).map((texts) => texts[index]));
      }
      panel.choose('advisors.0.type', 'insurance-broker');
      expect(panel.items(/ 1$/)[0].getAttribute('aria-label')).toBe('Insurance Broker 1');
    },
  },
];

describe('the advisors panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(ADVISORS_PANEL, ADVISORS_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(ADVISORS_PANEL)).toEqual([
      {
        path: 'advisors',
        kind: 'collected',
        itemTitle: 'Advisor',
        removeLabel: 'Remove',
        addLabel: '+ Add Another Advisor',
        max: 20,
      },
    ]);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(ADVISORS_PANEL, row);
  });
});
