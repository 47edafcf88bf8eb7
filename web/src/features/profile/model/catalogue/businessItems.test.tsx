import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BUSINESS_ITEM_LISTS } from '@/features/profile-data';
import { writeControlValue } from '../formControls';
import { BUSINESS_ASSETS_PANEL, BUSINESS_LIABILITIES_PANEL, businessNames } from './businessItems';
import { BUSINESS_ASSETS_FIELDS, BUSINESS_LIABILITIES_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase, type PanelHarness } from './testing/panelCases';
import { againstTable, fieldRows, publishedEntries } from './testing/walkPanel';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const NAMED = {
  'business.companies.0.companyName': 'Acme Ltd',
  'business.partnerships.0.name': 'Smith Partners',
};

const card = (panel: PanelHarness, title: string) => within(within(panel.container).getByRole('region', { name: title }));

/** Chooses an option of a card's pick list, as a person does with the pointer. */
function pick(scope: ReturnType<typeof within>, list: string, option: string) {
  fireEvent.click(scope.getByRole('combobox', { name: list }));
  fireEvent.click(scope.getByRole('option', { name: option }));
}

/** The page's headings of groups and cards, in order. */
const headings = (panel: PanelHarness) =>
  within(panel.container)
    .getAllByRole('heading')
    .map((heading) => heading.textContent)
    .slice(1);

const CASES: PanelCase[] = [
  {
    name: 'groups the items by business name in the order of their first item, items without one under "Unassigned"',
    stored: {
      ...NAMED,
      'businessAssets.0.businessName': 'Smith Partners',
      'businessAssets.0.assetType': 'Vehicles',
      'businessAssets.1.assetType': 'Inventory/Stock',
      'businessAssets.2.businessName': 'Smith Partners',
      'businessAssets.3.businessName': 'Acme Ltd',
      'businessAssets.3.assetType': 'Investments',
    },
    check: (panel) =>
      expect(headings(panel)).toEqual([
        'Smith Partners (2 assets)',
        'Vehicles',
        'Untitled',
        'Unassigned (1 asset)',
        'Inventory/Stock',
        'Acme Ltd (1 asset)',
        'Investments',
      ]),
  },
  {
    name: 'an item saved before any business was named and the items behind it come back; gaps close',
    stored: {
      'businessAssets.0.assetType': 'Vehicles',
      'businessAssets.0.totalValue': '30000',
      'businessAssets.2.businessName': 'Acme Ltd',
      'businessAssets.2.description': 'Lathe',
    },
    collects: {
      'businessAssets.0.assetType': 'Vehicles',
      'businessAssets.0.totalValue': '30000',
      'businessAssets.1.businessName': 'Acme Ltd',
      'businessAssets.1.description': 'Lathe',
      'businessAssets.1.ownershipPercentage': '100',
    },
    absent: ['businessAssets.0.businessName', 'businessAssets.2.'],
  },
  {
    name: "the editor's loading writes pass the cards by: their values come from the panel",
    stored: { 'businessAssets.0.description': 'Shop', 'businessAssets.0.ownershipPercentage': '' },
    act: (panel) => {
      expect(writeControlValue(panel.container, panel.field('businessAssets.0.ownershipPercentage'), '')).toBe(false);
    },
    collects: { 'businessAssets.0.description': 'Shop', 'businessAssets.0.ownershipPercentage': '100' },
  },
  {
    name: 'the share follows the total and the ownership: 50 % of 2,000,000 is $1,000,000.00, and 0 % an entry of 0',
    stored: {
      ...NAMED,
      'businessAssets.0.businessName': 'Acme Ltd',
      'businessAssets.0.assetType': 'Real Estate/Property',
      'businessAssets.0.totalValue': '2000000',
      'businessAssets.0.ownershipPercentage': '0',
    },
    act: async (panel) => {
      expect(card(panel, 'Real Estate/Property').getByText('$0.00')).toBeTruthy();
      expect(publishedEntries().assets).toEqual([
        {
          id: 'business-asset-0',
          category: 'Real Estate/Property',
          name: 'Acme Ltd - Real Estate/Property',
          description: 'Ownership: 0% of $2,000,000',
          value: 0,
          source: 'business-specific:assets',
        },
      ]);
      panel.type('businessAssets.0.ownershipPercentage', '50');
      await panel.settle();
      expect(card(panel, 'Real Estate/Property').getByText('$1,000,000.00')).toBeTruthy();
      expect(card(panel, 'Real Estate/Property').getByText('(50% of $2,000,000)')).toBeTruthy();
      expect(publishedEntries().assets).toEqual([
        {
          id: 'business-asset-0',
          category: 'Real Estate/Property',
          name: 'Acme Ltd - Real Estate/Property',
          description: 'Ownership: 50% of $2,000,000',
          value: 1_000_000,
          source: 'business-specific:assets',
        },
      ]);
      panel.type('businessAssets.0.ownershipPercentage', '');
    },
    check: (panel) => expect(card(panel, 'Real Estate/Property').getByText('$2,000,000.00')).toBeTruthy(),
  },
  {
    name: '"Add Asset" appends an item owned to 100 %; picking its business and type moves it to its group with what was typed',
    stored: { ...NAMED, 'businessAssets.0.businessName': 'Acme Ltd', 'businessAssets.0.assetType': 'Investments' },
    act: (panel) => {
      panel.click('Add Asset');
      const added = card(panel, 'Untitled');
      fireEvent.input(added.getByPlaceholderText('e.g., Office building at 123 Main St'), { target: { value: 'Van' } });
      expect(headings(panel)).toEqual(['Acme Ltd (1 asset)', 'Investments', 'Unassigned (1 asset)', 'Untitled']);
      pick(added, 'Business Name *', 'Acme Ltd');
      pick(card(panel, 'Untitled'), 'Asset Type *', 'Vehicles');
    },
    collects: {
      'businessAssets.1.businessName': 'Acme Ltd',
      'businessAssets.1.assetType': 'Vehicles',
      'businessAssets.1.description': 'Van',
      'businessAssets.1.ownershipPercentage': '100',
    },
    check: (panel) => expect(headings(panel)).toEqual(['Acme Ltd (2 assets)', 'Investments', 'Vehicles']),
  },
  {
    name: 'deleting an item shows "Asset removed" and the items behind it move down',
    stored: {
      'businessAssets.0.assetType': 'Vehicles',
      'businessAssets.1.assetType': 'Investments',
      'businessAssets.2.assetType': 'Other',
    },
    act: (panel) => {
      const shown = vi.spyOn(toast, 'success');
      fireEvent.click(card(panel, 'Investments').getByRole('button', { name: 'Delete asset' }));
      expect(shown).toHaveBeenCalledWith('Asset removed');
    },
    collects: { 'businessAssets.0.assetType': 'Vehicles', 'businessAssets.1.assetType': 'Other' },
    absent: ['businessAssets.2.'],
  },
  {
    name: 'with no business named the warning stands in the drop-down\'s place; a name the item holds is kept',
    stored: {
      'businessAssets.0.assetType': 'Vehicles',
      'businessAssets.1.businessName': 'Old Co',
      'businessAssets.1.assetType': 'Other',
    },
    check: (panel) => {
      expect(
        within(panel.container).getAllByText('⚠️ No businesses found. Please add businesses in the Business tab first.'),
      ).toHaveLength(2);
      expect(within(panel.container).queryAllByRole('combobox', { name: 'Business Name *' })).toHaveLength(0);
      expect(panel.collected()).toEqual(expect.not.objectContaining({ 'businessAssets.0.businessName': expect.anything() }));
      expect(panel.collected()).toEqual(expect.objectContaining({ 'businessAssets.1.businessName': 'Old Co' }));
    },
  },
  {
    name: 'a snapshot of the list the cards show leaves them as they are (an empty ownership read back as 100); another list is taken',
    stored: { ...NAMED, 'businessAssets.0.businessName': 'Acme Ltd', 'businessAssets.0.assetType': 'Investments' },
    act: async (panel) => {
      panel.click('Add Asset');
      pick(card(panel, 'Untitled'), 'Asset Type *', 'Vehicles');
      const ownership = card(panel, 'Vehicles').getByLabelText('Your Ownership %') as HTMLInputElement;
      fireEvent.change(ownership, { target: { value: '' } });
      panel.rerenderWith({ ...NAMED, ...panel.collected() });
      await panel.settle();
      expect(headings(panel)).toEqual(['Acme Ltd (1 asset)', 'Investments', 'Unassigned (1 asset)', 'Vehicles']);
      expect((card(panel, 'Vehicles').getByLabelText('Your Ownership %') as HTMLInputElement).value).toBe('');
      panel.rerenderWith({ ...NAMED, 'businessAssets.0.assetType': 'Other' });
    },
    check: (panel) => expect(headings(panel)).toEqual(['Unassigned (1 asset)', 'Other']),
  },
  {
    name: 'with nothing stored the panel says so',
    stored: {},
    check: (panel) => {
      expect(within(panel.container).getByText('No business assets added yet')).toBeTruthy();
      expect(within(panel.container).getByText('Click "Add Asset" to get started')).toBeTruthy();
    },
  },
];

describe('the business assets and liabilities panels', () => {
  it.each([
    ['assets', BUSINESS_ASSETS_PANEL, BUSINESS_ASSETS_FIELDS],
    ['liabilities', BUSINESS_LIABILITIES_PANEL, BUSINESS_LIABILITIES_FIELDS],
  ] as const)('the %s panel shows every field of its table, the fields its statement entries read', (side, panel, table) => {
    const { actual, expected } = againstTable(panel, table);
    expect(actual).toEqual(expected);
    const keys = fieldRows(panel).flatMap((row) => (row.key ? [row.key.slice(row.key.lastIndexOf('.') + 1)] : []));
    expect(keys).toEqual(BUSINESS_ITEM_LISTS[side].fields);
  });

  it('offers the company names first, then the partnerships, then the business trusts, skipping blank ones', () => {
    expect(
      businessNames({
        'business.trusts.0.name': 'Family Trust',
        'business.partnerships.0.name': 'Smith Partners',
        'business.companies.0.companyName': 'Acme Ltd',
        'business.companies.1.companyName': '  ',
        'business.companies.3.companyName': 'Beyond a gap',
        'business.partnerships.1.name': 'Acme Ltd',
      }),
    ).toEqual(['Acme Ltd', 'Smith Partners', 'Family Trust']);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(BUSINESS_ASSETS_PANEL, row);
  });

  it('the liabilities panel is the twin: its own texts, group nouns and toast', async () => {
    const shown = vi.spyOn(toast, 'success');
    const panel = await runCase(BUSINESS_LIABILITIES_PANEL, {
      name: 'liabilities',
      stored: {
        ...NAMED,
        'businessLiabilities.0.businessName': 'Smith Partners',
        'businessLiabilities.0.liabilityType': 'Business Loan',
        'businessLiabilities.0.totalAmount': '500000',
        'businessLiabilities.0.ownershipPercentage': '50',
        'businessLiabilities.1.businessName': 'Smith Partners',
      },
    });
    expect(headings(panel)).toEqual(['Smith Partners (2 liabilities)', 'Business Loan', 'Untitled']);
    expect(publishedEntries().liabilities.map((entry) => [entry.source, entry.value, entry.description])).toEqual([
      ['business-specific:liabilities', 250_000, 'Ownership: 50% of $500,000'],
    ]);
    fireEvent.click(card(panel, 'Untitled').getByRole('button', { name: 'Delete liability' }));
    fireEvent.click(card(panel, 'Business Loan').getByRole('button', { name: 'Delete liability' }));
    expect(shown).toHaveBeenCalledWith('Liability removed');
    expect(screen.getByText('No business liabilities added yet')).toBeTruthy();
  });
});
