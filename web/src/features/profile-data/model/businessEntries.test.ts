import { describe, expect, it } from 'vitest';
import {
  businessItemEntries,
  businessShare,
  businessSummaryEntries,
  ownershipText,
  readStoredItems,
  shareText,
} from './businessEntries';

describe('the share of a business asset or liability', () => {
  it.each([
    // total, ownership, share, shown share, what it is made of
    ['2000000', '50', 1_000_000, '$1,000,000.00', '50% of $2,000,000'],
    ['2000000', '', 2_000_000, '$2,000,000.00', '100% of $2,000,000'],
    ['2000000', '0', 0, '$0.00', '0% of $2,000,000'],
    ['1234.5', '33.3', 411.0885, '$411.09', '33.3% of $1,234.5'],
    ['', '50', 0, '$0.00', '50% of $0'],
    ['n/a', 'most', 0, '$0.00', '100% of $0'],
  ])('%s at %s%% is %s', (total, ownership, share, shown, madeOf) => {
    expect(businessShare(total, ownership)).toBeCloseTo(share, 6);
    expect(shareText(businessShare(total, ownership))).toBe(shown);
    expect(ownershipText(total, ownership)).toBe(madeOf);
  });
});

describe('the stored items of a list', () => {
  it('reads every index that holds a key, in order and with the gaps closed, an item without a business name too', () => {
    const profile = {
      'businessAssets.3.businessName': 'Acme',
      'businessAssets.0.assetType': 'Vehicles',
      'businessAssets.0.totalValue': '5000',
      'businessAssets.10.notes': 'last',
      'businessAssets.x.notes': 'not an item',
      'businessAssetsCount': '3',
    };
    const fields = ['businessName', 'assetType', 'ownershipPercentage', 'notes'];
    expect(readStoredItems(profile, 'businessAssets', fields, { ownershipPercentage: '100' })).toEqual([
      { businessName: '', assetType: 'Vehicles', ownershipPercentage: '100', notes: '' },
      { businessName: 'Acme', assetType: '', ownershipPercentage: '100', notes: '' },
      { businessName: '', assetType: '', ownershipPercentage: '100', notes: 'last' },
    ]);
  });

  it('keeps an ownership of 0 and takes 100 for an empty one', () => {
    const profile = { 'businessAssets.0.ownershipPercentage': '0', 'businessAssets.1.ownershipPercentage': '' };
    expect(readStoredItems(profile, 'businessAssets', ['ownershipPercentage'], { ownershipPercentage: '100' })).toEqual([
      { ownershipPercentage: '0' },
      { ownershipPercentage: '100' },
    ]);
  });
});

describe('the statement entries of the business panels', () => {
  it('gives the items that have a business name, a type and a total above 0 (owned to 0 % too), numbered among themselves', () => {
    const profile = {
      'businessAssets.0.businessName': 'Acme Ltd',
      'businessAssets.0.assetType': 'Real Estate/Property',
      'businessAssets.0.totalValue': '2000000',
      'businessAssets.0.ownershipPercentage': '50',
      // No business name (saved while none was named): no entry.
      'businessAssets.1.assetType': 'Vehicles',
      'businessAssets.1.totalValue': '30000',
      // Owned to 0 %: an entry of 0, which still takes its position.
      'businessAssets.2.businessName': 'Acme Ltd',
      'businessAssets.2.assetType': 'Cash & Bank Accounts',
      'businessAssets.2.totalValue': '100',
      'businessAssets.2.ownershipPercentage': '0',
      'businessAssets.3.businessName': 'Smith Partners',
      'businessAssets.3.assetType': 'Equipment & Machinery',
      'businessAssets.3.description': 'Lathe',
      'businessAssets.3.totalValue': '8000',
    };
    expect(businessItemEntries(profile, 'assets')).toEqual([
      {
        id: 'business-asset-0',
        category: 'Real Estate/Property',
        name: 'Acme Ltd - Real Estate/Property',
        description: 'Ownership: 50% of $2,000,000',
        value: 1_000_000,
      },
      {
        id: 'business-asset-1',
        category: 'Cash & Bank Accounts',
        name: 'Acme Ltd - Cash & Bank Accounts',
        description: 'Ownership: 0% of $100',
        value: 0,
      },
      {
        id: 'business-asset-2',
        category: 'Equipment & Machinery',
        name: 'Smith Partners - Lathe',
        description: 'Ownership: 100% of $8,000',
        value: 8000,
      },
    ]);
  });

  it('gives the liabilities with their own ids', () => {
    const profile = {
      'businessLiabilities.0.businessName': 'Acme Ltd',
      'businessLiabilities.0.liabilityType': 'Business Loan',
      'businessLiabilities.0.totalAmount': '500000',
      'businessLiabilities.0.ownershipPercentage': '25',
    };
    expect(businessItemEntries(profile, 'liabilities')).toEqual([
      {
        id: 'business-liability-0',
        category: 'Business Loan',
        name: 'Acme Ltd - Business Loan',
        description: 'Ownership: 25% of $500,000',
        value: 125_000,
      },
    ]);
  });

  it.each([
    ['no business', { 'business.hasBusiness': 'no', 'business.isBusinessTrust': 'yes' }, []],
    ['no business trust', { 'business.hasBusiness': 'yes', 'business.isBusinessTrust': 'no' }, []],
    ['a business answered "Yes" as earlier versions stored it', { 'business.hasBusiness': 'Yes' }, ['business-asset-0=10']],
    ['a trust beyond the count', { 'business.businessTrustsCount': '1' }, ['business-asset-0=10']],
    ['the count missing (one trust)', {}, ['business-asset-0=10']],
    ['two trusts', { 'business.businessTrustsCount': '2' }, ['business-asset-0=10', 'business-asset-1=20']],
  ])('reads the trusts\' summary rows of the stored profile: %s', (_name, answers, ids) => {
    const profile = {
      'business.hasBusiness': 'yes',
      'business.isBusinessTrust': 'yes',
      'business.trusts.0.assetsSummary.0.category': 'Cash',
      'business.trusts.0.assetsSummary.0.value': '10',
      'business.trusts.1.assetsSummary.0.category': 'Cash',
      'business.trusts.1.assetsSummary.0.value': '20',
      ...answers,
    };
    expect(businessSummaryEntries(profile, 'assets').map((entry) => `${entry.id}=${entry.value}`)).toEqual(ids);
  });
});
