import { describe, expect, it } from 'vitest';
import type { StatementItem } from '@/features/profile-data';
import {
  assetAllocation,
  barWidth,
  formatStatementAmount,
  itemsInView,
  manualItem,
  oneDecimal,
  statementTotals,
} from './statement';

const item = (source: string, category: string, value: number, id = `${source}-${category}-${value}`): StatementItem => ({
  id,
  source,
  category,
  name: category,
  value,
});

describe('statement totals and equity ratio', () => {
  it.each([
    // assets, liabilities, net worth text, equity ratio text, bar width
    { assets: [300_000], liabilities: [450_000], net: '-$150,000', ratio: '-50.0', bar: 0 },
    { assets: [200_000, 50_000], liabilities: [100_000], net: '$150,000', ratio: '60.0', bar: 60 },
    { assets: [1_000], liabilities: [], net: '$1,000', ratio: '100.0', bar: 100 },
    { assets: [], liabilities: [5_000], net: '-$5,000', ratio: '0.0', bar: 0 },
    { assets: [], liabilities: [], net: '$0', ratio: '0.0', bar: 0 },
    { assets: [3], liabilities: [1], net: '$2', ratio: '66.7', bar: 200 / 3 },
  ])('assets $assets and liabilities $liabilities: net worth $net, ratio $ratio', ({ assets, liabilities, net, ratio, bar }) => {
    const totals = statementTotals(
      assets.map((v) => item('manual:asset', 'Other', v)),
      liabilities.map((v) => item('manual:liability', 'Other', v)),
    );
    expect(totals.netWorth).toBe(assets.reduce((a, b) => a + b, 0) - liabilities.reduce((a, b) => a + b, 0));
    expect(formatStatementAmount(totals.netWorth)).toBe(net);
    expect(oneDecimal(totals.equityRatio)).toBe(ratio);
    expect(barWidth(totals.equityRatio)).toBeCloseTo(bar);
  });

  it.each([
    [1234, '$1,234'],
    [1234.5, '$1,235'],
    [-150_000, '-$150,000'],
    [-0.4, '$0'],
    [12_345_678, '$12,345,678'],
  ])('writes %d as %s', (value, text) => {
    expect(formatStatementAmount(value)).toBe(text);
  });
});

describe('asset allocation', () => {
  it('sums per category in the order of each category first item, with its share of all assets', () => {
    const rows = assetAllocation([
      item('information-profile:assets', 'Vehicles', 25_000, 'v1'),
      item('information-profile:assets', 'Bank Accounts', 50_000, 'b1'),
      item('manual:asset', 'Vehicles', 25_000, 'v2'),
      item('manual:asset', 'Personal Property', 100_000, 'p1'),
    ]);
    expect(rows.map((row) => [row.category, row.total, oneDecimal(row.share)])).toEqual([
      ['Vehicles', 50_000, '25.0'],
      ['Bank Accounts', 50_000, '25.0'],
      ['Personal Property', 100_000, '50.0'],
    ]);
  });

  it('has no rows without assets', () => {
    expect(assetAllocation([])).toEqual([]);
  });
});

describe('views of the statement', () => {
  const assets = [
    item('information-profile:assets', 'Vehicles', 1, 'profile'),
    item('business:assets', 'Equipment', 2, 'summary'),
    item('manual:asset', 'Other', 3, 'manual'),
    item('business-specific:assets', 'Equipment', 4, 'share'),
  ];

  it.each([
    ['personal', ['profile', 'manual']],
    ['business', ['summary', 'share']],
    ['combined', ['profile', 'summary', 'manual', 'share']],
  ] as const)('%s shows its sources in the joined order', (view, ids) => {
    expect(itemsInView(assets, view, 'assets').map((entry) => entry.id)).toEqual(ids);
  });
});

describe('manual items from the add card', () => {
  const fields = { category: 'Vehicles', name: '  Boat ', description: '', value: '1500.50' };

  it('takes a trimmed name and the value as a decimal number, with an id of the source and the time', () => {
    expect(manualItem('assets', fields, 1_700_000_000_000)).toEqual({
      id: 'manual:asset-1700000000000',
      category: 'Vehicles',
      name: 'Boat',
      value: 1500.5,
    });
    expect(manualItem('liabilities', { ...fields, category: 'Mortgage', description: 'Fixed' }, 5)).toMatchObject({
      id: 'manual:liability-5',
      description: 'Fixed',
    });
  });

  it.each([
    ['a value of 0', { value: '0' }],
    ['a negative value', { value: '-10' }],
    ['an unreadable value', { value: 'abc' }],
    ['an empty value', { value: '' }],
    ['a name of blanks', { name: '   ' }],
    ['no category', { category: '' }],
  ])('refuses %s', (_, change) => {
    expect(manualItem('assets', { ...fields, ...change }, 1)).toBeNull();
  });
});
