import { cleanup, fireEvent, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { writeControlValue } from '../formControls';
import { ASSETS_PANEL } from './assets';
import { ASSETS_FIELDS } from './testing/fieldTables';
import { restoreBridge, runCase, type PanelCase } from './testing/panelCases';
import { againstTable, countListRows, listRows, publishedEntries } from './testing/walkPanel';

afterEach(() => {
  cleanup();
  restoreBridge();
});

const assetIds = () => publishedEntries().assets.map((entry) => `${entry.id}=${entry.value}`);

const COUNTED: [string, string, string][] = [
  ['assets.investments', 'Investment Property ', 'Add Another Investment Property'],
  ['assets.vehicles', 'Vehicle ', 'Add Another Vehicle'],
  ['assets.bank', 'Bank ', 'Add Another Bank'],
  ['assets.otherInvestments', 'Investment ', 'Add Another Investment'],
  ['assets.kiwisaver', 'KiwiSaver Account ', 'Add Another KiwiSaver Account'],
  ['assets.super', 'Superannuation Fund ', 'Add Another Superannuation Fund'],
  ['assets.other', 'Other Asset ', 'Add Another Asset'],
];

const CASES: PanelCase[] = [
  {
    name: 'vehicles stored at indices 0 and 3 with a count of "1" come back as two, stored under 0 and 1 with the count "2"',
    stored: { 'assets.vehicles.0.makeModel': 'Corolla', 'assets.vehicles.3.makeModel': 'Hilux', 'assets.vehicles.count': '1' },
    collects: { 'assets.vehicles.count': '2', 'assets.vehicles.0.makeModel': 'Corolla', 'assets.vehicles.1.makeModel': 'Hilux' },
    absent: ['assets.vehicles.2.', 'assets.vehicles.3.'],
    check: (panel) => expect(panel.items(/^Vehicle \d$/)).toHaveLength(2),
  },
  {
    name: "each bank's accounts move with their bank when the banks close up",
    stored: {
      'assets.bank.count': '2',
      'assets.bank.0.bankName': 'ANZ',
      'assets.bank.2.bankName': 'ASB',
      'assets.bank.2.accounts.3.balance': '$10',
    },
    collects: { 'assets.bank.count': '2', 'assets.bank.1.bankName': 'ASB', 'assets.bank.1.accounts.0.balance': '$10' },
    absent: ['assets.bank.0.accounts.', 'assets.bank.2.'],
  },
  {
    name: 'real estate answered "no" gives no entry and empties the list; "yes" again shows one empty property',
    stored: {
      'owns-real-estate': 'no',
      'assets.realEstate.0.address': '1 Road',
      'assets.realEstate.0.estimatedValue': '$500,000',
    },
    act: async (panel) => {
      expect(panel.collected()).toEqual(expect.not.objectContaining({ 'assets.realEstate.0.address': '1 Road' }));
      expect(assetIds()).toEqual([]);
      panel.choose('owns-real-estate', 'yes');
      await panel.settle();
      expect(panel.items(/^Real Estate Property \d$/)).toHaveLength(1);
    },
    collects: { 'owns-real-estate': 'yes', 'assets.realEstate.0.address': '', 'assets.realEstate.0.estimatedValue': '' },
    absent: ['assets.realEstate.1.'],
  },
  {
    name: 'stored properties are shown while the answer is "yes", and "Add Another Property" appends one',
    stored: { 'owns-real-estate': 'yes', 'assets.realEstate.0.address': '1 Road', 'assets.realEstate.2.address': '3 Road' },
    act: (panel) => panel.click('Add Another Property'),
    collects: {
      'assets.realEstate.0.address': '1 Road',
      'assets.realEstate.1.address': '3 Road',
      'assets.realEstate.2.address': '',
    },
  },
  {
    name: 'publishes its entries: "$5,000" gives 5000 and "n/a" none, and follows what is typed',
    stored: {
      'assets.bank.count': '1',
      'assets.bank.0.accounts.0.balance': '$5,000',
      'assets.vehicles.count': '1',
      'assets.vehicles.0.estimatedValue': 'n/a',
    },
    act: async (panel) => {
      expect(assetIds()).toEqual(['bank-0-account-0=5000']);
      panel.type('assets.vehicles.0.estimatedValue', '$12,500');
      await panel.settle();
      expect(assetIds()).toEqual(['vehicle-0=12500', 'bank-0-account-0=5000']);
      panel.click('Remove Vehicle 1');
      await panel.settle();
      expect(assetIds()).toEqual(['bank-0-account-0=5000']);
    },
    collects: { 'assets.vehicles.count': '0' },
  },
  {
    name: "the editor's loading writes pass the panel by: it reads its values itself",
    stored: { 'assets.vehicles.0.makeModel': 'Corolla', 'assets.vehicles.3.makeModel': 'Hilux', 'assets.vehicles.count': '1' },
    act: (panel) => {
      expect(writeControlValue(panel.container, panel.field('assets.vehicles.count'), '1')).toBe(false);
      expect(writeControlValue(panel.container, panel.field('assets.vehicles.1.makeModel'), '')).toBe(false);
    },
    collects: { 'assets.vehicles.count': '2', 'assets.vehicles.1.makeModel': 'Hilux' },
  },
  {
    name: 'when its own read fails it takes the profile the editor loaded, so a save keeps the stored items',
    stored: { 'assets.kiwisaver.count': '1', 'assets.kiwisaver.0.currentBalance': '$25,000' },
    readFails: true,
    collects: { 'assets.kiwisaver.count': '1', 'assets.kiwisaver.0.currentBalance': '$25,000' },
  },
  {
    name: '"Add Another" beyond 5 keeps every item, the count offering the real number',
    stored: { 'assets.other.count': '5', 'assets.other.0.location': 'Safe', 'assets.other.1.location': 'Attic' },
    act: (panel) => panel.click('Add Another Asset'),
    collects: {
      'assets.other.count': '6',
      'assets.other.0.location': 'Safe',
      'assets.other.1.location': 'Attic',
      'assets.other.5.location': '',
    },
    check: (panel) => {
      const count = panel.field('assets.other.count') as HTMLSelectElement;
      expect(Array.from(count.options).map((option) => option.value)).toEqual(['0', '1', '2', '3', '4', '5', '6']);
    },
  },
  {
    name: "a bank's accounts are added and removed with their own buttons",
    stored: { 'assets.bank.count': '1', 'assets.bank.0.accounts.0.accountName': 'Everyday' },
    act: (panel) => {
      const bank = panel.items(/^Bank 1$/)[0];
      fireEvent.click(within(bank).getByRole('button', { name: '+ Add Account' }));
      panel.type('assets.bank.0.accounts.1.accountName', 'Savings');
      fireEvent.click(within(within(bank).getByRole('region', { name: 'Account 1 of Bank 1' })).getByRole('button', { name: 'Remove Account 1 of Bank 1' }));
    },
    collects: { 'assets.bank.count': '1', 'assets.bank.0.accounts.0.accountName': 'Savings' },
    absent: ['assets.bank.0.accounts.1.'],
  },
];

describe('the assets panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(ASSETS_PANEL, ASSETS_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(ASSETS_PANEL)).toEqual([
      {
        path: 'assets.realEstate',
        kind: 'collected',
        itemTitle: 'Real Estate Property ',
        removeLabel: 'Remove',
        addLabel: 'Add Another Property',
      },
      ...countListRows(COUNTED, 'current').flatMap((row) => [
        row,
        ...(row.path === 'assets.bank'
          ? [
              {
                path: 'assets.bank.<i>.accounts',
                kind: 'collected',
                itemTitle: 'Account ',
                removeLabel: 'Remove',
                addLabel: '+ Add Account',
              },
            ]
          : []),
      ]),
    ]);
    expect(ASSETS_PANEL.source).toBe('mount-read');
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(ASSETS_PANEL, row);
  });
});
