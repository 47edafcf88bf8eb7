import { cleanup, fireEvent, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BUSINESS_PANEL } from './business';
import { CATALOGUE } from './registry';
import { BUSINESS_FIELDS } from './testing/fieldTables';
import { runCase, type PanelCase, type PanelHarness } from './testing/panelCases';
import { againstTable, listRows, publishedEntries } from './testing/walkPanel';

afterEach(cleanup);

const HAS = { 'business.hasBusiness': 'yes' };
const COMPANIES = { ...HAS, 'business.isCompany': 'yes' };
const TRUSTS = { ...HAS, 'business.isBusinessTrust': 'yes' };

const item = (panel: PanelHarness, heading: string) => {
  const [found] = panel.items(new RegExp(`^${heading}$`));
  if (!found) throw new Error(`no item ${heading}`);
  return within(found);
};

const entries = () => {
  const { assets, liabilities } = publishedEntries();
  return { assets, liabilities };
};

const CASES: PanelCase[] = [
  {
    name: 'directors, shareholders, trustees and beneficiaries come back from the stored profile (empty rows too): a save keeps them',
    stored: {
      ...COMPANIES,
      ...TRUSTS,
      'business.companiesCount': '2',
      'business.companies.0.directors.0.name': 'Ann',
      'business.companies.0.directors.1.name': '',
      'business.companies.0.directors.1.id': '',
      'business.companies.1.shareholders.0.email': 'sam@example.test',
      'business.businessTrustsCount': '1',
      'business.trusts.0.trustees.0.name': 'Tess',
      'business.trusts.0.beneficiaries.1.name': 'Ben',
    },
    collects: {
      'business.companies.0.directors.0.name': 'Ann',
      'business.companies.0.directors.1.name': '',
      'business.companies.1.shareholders.0.email': 'sam@example.test',
      'business.trusts.0.trustees.0.name': 'Tess',
      'business.trusts.0.beneficiaries.0.name': '',
      'business.trusts.0.beneficiaries.1.name': 'Ben',
    },
    absent: ['business.companies.1.directors.', 'business.companies.0.shareholders.', 'business.companies.0.directors.2.'],
  },
  {
    name: 'adding a director to the first company adds none to the second',
    stored: { ...COMPANIES, 'business.companiesCount': '2' },
    act: (panel) => {
      fireEvent.click(item(panel, 'Company 1').getByRole('button', { name: '+ Add Director' }));
      panel.type('business.companies.0.directors.0.name', 'Dee');
    },
    collects: { 'business.companies.0.directors.0.name': 'Dee', 'business.companies.0.directors.0.email': '' },
    absent: ['business.companies.1.directors.'],
    check: (panel) => expect(item(panel, 'Company 2').queryAllByPlaceholderText('Director name')).toHaveLength(0),
  },
  {
    name: 'a director removed from the middle takes its row out and the rows behind it move down',
    stored: {
      ...COMPANIES,
      'business.companiesCount': '1',
      'business.companies.0.directors.0.name': 'One',
      'business.companies.0.directors.1.name': 'Two',
      'business.companies.0.directors.2.name': 'Three',
    },
    act: (panel) => {
      fireEvent.click(item(panel, 'Company 1').getByRole('button', { name: 'Remove Director 2 of Company 1' }));
    },
    collects: { 'business.companies.0.directors.0.name': 'One', 'business.companies.0.directors.1.name': 'Three' },
    absent: ['business.companies.0.directors.2.'],
  },
  {
    name: '"+ Add Partner", "+ Add Bank Account", "+ Add Loan" and "+ Add Business Advisor" each add a row under list keys',
    stored: {
      ...TRUSTS,
      'business.isPartnership': 'yes',
      'business.businessTrustsCount': '1',
      'business.hasBankAccounts': 'yes',
      'business.hasLoans': 'yes',
    },
    act: (panel) => {
      const partnership = item(panel, 'Partnership 1');
      expect(partnership.queryAllByRole('button', { name: /^Remove/ })).toHaveLength(0);
      fireEvent.click(partnership.getByRole('button', { name: '+ Add Partner' }));
      const trust = item(panel, 'Business Trust 1');
      fireEvent.click(trust.getByRole('button', { name: '+ Add Bank Account' }));
      fireEvent.click(trust.getByRole('button', { name: '+ Add Loan' }));
      fireEvent.click(trust.getByRole('button', { name: '+ Add Business Advisor' }));
      panel.type('business.partnerships.0.partners.1.name', 'Second Partner');
      panel.choose('business.trusts.0.bankAccounts.0.bank', 'bnz');
      panel.choose('business.trusts.0.loans.1.provider', 'ASB');
      panel.type('business.trusts.0.advisors.1.name', 'Second Advisor');
    },
    collects: {
      'business.partnerships.0.partners.0.name': '',
      'business.partnerships.0.partners.1.name': 'Second Partner',
      'business.trusts.0.bank1': '',
      'business.trusts.0.bankAccounts.0.bank': 'bnz',
      'business.trusts.0.loans.0.provider': 'Select Provider',
      'business.trusts.0.loans.1.provider': 'ASB',
      'business.trusts.0.advisors.0.type': 'Select Type',
      'business.trusts.0.advisors.1.name': 'Second Advisor',
    },
    check: (panel) => {
      const trust = item(panel, 'Business Trust 1');
      expect(trust.getByLabelText('Bank 2')).toBeTruthy();
      expect(trust.getByLabelText('Loan 2 Provider')).toBeTruthy();
      expect(trust.getByLabelText('Advisor 2 Type')).toBeTruthy();
      // The first loan and adviser always stand; the added ones can be taken out.
      expect(trust.getAllByRole('button', { name: /^Remove / }).map((button) => button.getAttribute('aria-label'))).toEqual([
        'Remove Bank Account 2 of Business Trust 1',
        'Remove Loan 2 of Business Trust 1',
        'Remove Business Advisor 2 of Business Trust 1',
      ]);
    },
  },
  {
    name: 'a partnership a person adds starts with an empty partner, not one the snapshot still holds',
    stored: {
      ...HAS,
      'business.isPartnership': 'yes',
      'business.partnershipsCount': '2',
      'business.partnerships.1.name': 'Old Partnership',
      'business.partnerships.1.partners.0.name': 'Old Partner',
    },
    act: async (panel) => {
      panel.choose('business.partnershipsCount', '1');
      await panel.settle();
      panel.choose('business.partnershipsCount', '2');
    },
    collects: { 'business.partnerships.1.name': '', 'business.partnerships.1.partners.0.name': '' },
  },
  {
    name: 'the bank, loan and GST answers without a trust index are one answer that every trust shows',
    stored: { ...TRUSTS, 'business.businessTrustsCount': '2', 'business.hasLoans': 'yes' },
    act: (panel) => {
      expect(item(panel, 'Business Trust 2').getByLabelText('Loan 1 Provider')).toBeTruthy();
      fireEvent.click(item(panel, 'Business Trust 2').getAllByRole('radio', { name: 'Yes' })[2]);
    },
    collects: {
      'business.hasLoans': 'yes',
      'business.isGstRegisteredTrust': 'yes',
      'business.trusts.0.gstFilingBasis': 'Select Filing Basis',
      'business.trusts.1.gstFilingFrequency': 'Select Filing Frequency',
      'business.trusts.0.loans.0.currentBalance': '',
      'business.trusts.1.loans.0.currentBalance': '',
    },
  },
  {
    name: 'answering "no" to having a business hides every other row: a save keeps the answer only',
    stored: { ...COMPANIES, 'business.companiesCount': '1', 'business.companies.0.companyName': 'Acme Ltd' },
    act: (panel) => panel.choose('business.hasBusiness', 'no'),
    collects: { 'business.hasBusiness': 'no' },
    absent: ['business.companies', 'business.isCompany'],
  },
  {
    name: 'a stored "Yes" checks Yes and shows the rows; a save keeps "Yes" and every business key until the person picks',
    stored: { ...COMPANIES, 'business.hasBusiness': 'Yes', 'business.companiesCount': '1', 'business.companies.0.companyName': 'Acme Ltd' },
    act: async (panel) => {
      expect((panel.container.querySelector('input[name="business.hasBusiness"]:checked') as HTMLInputElement).value).toBe('Yes');
      const question = within(panel.container).getByRole('group', { name: 'Do you have any business?' });
      expect(within(question).getByRole('radio', { name: 'Yes' })).toHaveProperty('checked', true);
      expect((panel.field('business.companies.0.companyName') as HTMLInputElement).value).toBe('Acme Ltd');
      expect(panel.collected()).toMatchObject({ 'business.hasBusiness': 'Yes', 'business.companies.0.companyName': 'Acme Ltd' });
      panel.choose('business.hasBusiness', 'no');
      await panel.settle();
      panel.choose('business.hasBusiness', 'yes');
    },
    collects: { 'business.hasBusiness': 'yes', 'business.isCompany': 'yes' },
  },
  {
    name: 'an answer no button offers is carried as it is, with the stored values of what it hides, until the person picks',
    stored: {
      ...HAS,
      'business.isCompany': 'maybe',
      'business.companiesCount': '2',
      'business.companies.1.companyName': 'Beta Ltd',
      'business.companies.1.directors.0.name': 'Dee',
    },
    act: async (panel) => {
      expect(panel.items(/^Company \d$/)).toEqual([]);
      expect(panel.collected()).toMatchObject({
        'business.isCompany': 'maybe',
        'business.companiesCount': '2',
        'business.companies.1.companyName': 'Beta Ltd',
        'business.companies.1.directors.0.name': 'Dee',
      });
      panel.choose('business.isCompany', 'no');
    },
    collects: { 'business.isCompany': 'no' },
    absent: ['business.companies'],
  },
  {
    name: 'values under automatic keys that cannot be read back are carried through a save unchanged',
    stored: { ...HAS, __auto__900: 'kept', __auto__901: '' },
    collects: { __auto__900: 'kept', __auto__901: '', 'business.hasBusiness': 'yes' },
  },
  {
    name: 'publishes the trusts\' summary rows: category chosen and a value above 0, named by the row or its category',
    stored: {
      ...TRUSTS,
      'business.businessTrustsCount': '2',
      'business.trusts.0.assetsSummary.0.category': 'Cash',
      'business.trusts.0.assetsSummary.0.name': 'Float',
      'business.trusts.0.assetsSummary.0.value': '1500.50',
      'business.trusts.0.assetsSummary.1.category': '',
      'business.trusts.0.assetsSummary.1.value': '900',
      'business.trusts.1.assetsSummary.0.category': 'Equipment',
      'business.trusts.1.assetsSummary.0.value': '2000',
      'business.trusts.1.assetsSummary.1.category': 'Other',
      'business.trusts.1.assetsSummary.1.value': '0',
      'business.trusts.1.liabilitiesSummary.0.category': 'Overdraft',
      'business.trusts.1.liabilitiesSummary.0.name': 'ANZ overdraft',
      'business.trusts.1.liabilitiesSummary.0.value': '300',
    },
    act: async (panel) => {
      expect(entries()).toEqual({
        assets: [
          { id: 'business-asset-0', category: 'Cash', name: 'Float', description: '', value: 1500.5, source: 'business:assets' },
          {
            id: 'business-asset-1',
            category: 'Equipment',
            name: 'Equipment',
            description: '',
            value: 2000,
            source: 'business:assets',
          },
        ],
        liabilities: [
          {
            id: 'business-liability-0',
            category: 'Overdraft',
            name: 'ANZ overdraft',
            description: '',
            value: 300,
            source: 'business:liabilities',
          },
        ],
      });
      panel.type('business.trusts.1.liabilitiesSummary.0.value', '');
      await panel.settle();
      expect(entries().liabilities).toEqual([]);
      panel.choose('business.businessTrustsCount', '1');
      await panel.settle();
      expect(entries().assets.map((entry) => entry.id)).toEqual(['business-asset-0']);
    },
  },
];

describe('the business panel', () => {
  it('shows every field of its table', () => {
    const { actual, expected } = againstTable(BUSINESS_PANEL, BUSINESS_FIELDS);
    expect(actual).toEqual(expected);
    const rows = (path: string, addLabel: string, more: object = {}) => ({
      path,
      kind: 'collected',
      removeLabel: 'Remove',
      addLabel,
      ...more,
    });
    const counted = (path: string, countKey: string, itemTitle: string) => ({
      path,
      kind: 'list',
      itemTitle,
      countKey,
      countFallback: 1,
    });
    expect(listRows(BUSINESS_PANEL)).toEqual([
      counted('business.companies', 'business.companiesCount', 'Company '),
      rows('business.companies.<i>.directors', '+ Add Director'),
      rows('business.companies.<i>.shareholders', '+ Add Shareholder'),
      counted('business.partnerships', 'business.partnershipsCount', 'Partnership '),
      rows('business.partnerships.<i>.partners', '+ Add Partner', { fixed: 1, legacyLength: 1 }),
      counted('business.trusts', 'business.businessTrustsCount', 'Business Trust '),
      rows('business.trusts.<i>.trustees', '+ Add Trustee'),
      rows('business.trusts.<i>.beneficiaries', '+ Add Beneficiary', { legacyLength: 'auto' }),
      rows('business.trusts.<i>.bankAccounts', '+ Add Bank Account', { numberFrom: 2, legacyLength: 0 }),
      rows('business.trusts.<i>.loans', '+ Add Loan', { fixed: 1, legacyLength: 1 }),
      rows('business.trusts.<i>.advisors', '+ Add Business Advisor', { fixed: 1, legacyLength: 1 }),
      rows('business.trusts.<i>.assetsSummary', '+ Add Asset', { removeLabel: 'Remove Asset', legacyLength: 'auto' }),
      rows('business.trusts.<i>.liabilitiesSummary', '+ Add Liability', { removeLabel: 'Remove Liability', legacyLength: 'auto' }),
    ]);
  });

  it.each(CASES)('$name', async (row) => {
    await runCase(CATALOGUE.business ?? BUSINESS_PANEL, row);
  });
});
