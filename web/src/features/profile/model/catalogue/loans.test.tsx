import { cleanup, fireEvent, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LOANS_PANEL } from './loans';
import { LOANS_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase } from './testing/panelCases';
import { againstTable, countListRows, listRows, publishedEntries } from './testing/walkPanel';

afterEach(cleanup);

const liabilities = () =>
  publishedEntries().liabilities.map(({ id, category, name, description, value }) => ({
    id,
    category,
    name,
    description,
    value,
  }));

const LISTS: [string, string, string][] = [
  ['loans.mortgages', 'Mortgage ', 'Add Another Mortgage'],
  ['loans.personal', 'Personal Loan ', 'Add Another Personal Loan'],
  ['loans.creditCards', 'Credit Card ', 'Add Another Credit Card'],
  ['loans.hirePurchase', 'Hire Purchase/Equipment Finance ', 'Add Another Hire Purchase Loan'],
  ['loans.storeCards', 'Store Card/Other Liability ', 'Add Another Store Card/Liability'],
];

const CASES: PanelCase[] = [
  {
    name: 'a mortgage count of "2" with only the first filled shows two mortgages and one entry',
    stored: {
      'loans.mortgages.count': '2',
      'loans.mortgages.0.lenderName': 'ASB',
      'loans.mortgages.0.currentBalance': '$350,000',
    },
    collects: { 'loans.mortgages.count': '2', 'loans.mortgages.0.lenderName': 'ASB', 'loans.mortgages.1.lenderName': '' },
    check: (panel) => {
      expect(panel.items(/^Mortgage \d$/)).toHaveLength(2);
      expect(liabilities()).toEqual([
        { id: 'mortgage-0', category: 'Mortgage', name: 'ASB', description: undefined, value: 350000 },
      ]);
    },
  },
  {
    name: 'a card ending 1234 and a store card without a type make their entries',
    stored: {
      'loans.creditCards.count': '1',
      'loans.creditCards.0.lastFourDigits': '1234',
      'loans.creditCards.0.currentBalance': '$2,500',
      'loans.storeCards.count': '1',
      'loans.storeCards.0.creditLimitTotalAmount': '$750',
    },
    check: () =>
      expect(liabilities()).toEqual([
        { id: 'credit-card-0', category: 'Credit Card', name: 'Credit Card 1', description: 'Ending 1234', value: 2500 },
        { id: 'other-liability-0', category: 'Other', name: 'Other', description: undefined, value: 750 },
      ]),
  },
  {
    name: '"Remove" takes the item out and sets the count to the new length',
    stored: { 'loans.personal.count': '2', 'loans.personal.0.lenderName': 'ANZ', 'loans.personal.1.lenderName': 'BNZ' },
    act: (panel) => panel.click('Remove Personal Loan 1'),
    collects: { 'loans.personal.count': '1', 'loans.personal.0.lenderName': 'BNZ' },
    absent: ['loans.personal.1.'],
  },
  {
    name: '"Add Another" beyond 5 keeps every item, the count offering the real number',
    stored: { 'loans.hirePurchase.count': '5', 'loans.hirePurchase.4.itemFinanced': 'Tractor' },
    act: (panel) => panel.click('Add Another Hire Purchase Loan'),
    collects: {
      'loans.hirePurchase.count': '6',
      'loans.hirePurchase.4.itemFinanced': 'Tractor',
      'loans.hirePurchase.5.itemFinanced': '',
    },
  },
  {
    name: 'the lists follow the counts of a new snapshot',
    stored: { 'loans.mortgages.count': '1' },
    act: (panel) => panel.rerenderWith({ 'loans.mortgages.count': '3', 'loans.mortgages.2.lenderName': 'Kiwibank' }),
    collects: { 'loans.mortgages.count': '3', 'loans.mortgages.2.lenderName': 'Kiwibank' },
  },
  {
    name: 'a maturity date offers the next 50 years; a start date ends at this year',
    stored: { 'loans.personal.count': '1', 'loans.hirePurchase.count': '1' },
    check: (panel) => {
      const years = (label: string) => {
        const field = within(panel.container).getByText(label).parentElement!;
        const list = within(field).getByRole('combobox', { name: 'Select year' });
        fireEvent.click(list);
        const options = within(field)
          .getAllByRole('option')
          .map((option) => Number(option.textContent));
        fireEvent.click(list);
        return [options[0], options[options.length - 1]];
      };
      const now = new Date().getFullYear();
      expect(years('Maturity Date')).toEqual([now + 50, 1900]);
      expect(years('End Date')).toEqual([now + 50, 1900]);
      expect(years('Start Date')).toEqual([now, 1900]);
    },
  },
];

describe('the loans panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(LOANS_PANEL, LOANS_FIELDS);
    expect(actual).toEqual(expected);
    expect(listRows(LOANS_PANEL)).toEqual(countListRows(LISTS, 'current'));
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(LOANS_PANEL, row);
  });
});
