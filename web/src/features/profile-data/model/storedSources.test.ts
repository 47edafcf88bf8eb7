import { describe, expect, it } from 'vitest';
import { storedSourceLists } from './storedSources';

describe('storedSourceLists', () => {
  const profile = {
    'businessAssets.0.businessName': 'Acme Ltd',
    'businessAssets.0.assetType': 'Equipment',
    'businessAssets.0.totalValue': '2000000',
    'businessAssets.0.ownershipPercentage': '50',
  };

  it('computes every source of a side from the stored profile, each entry tagged with its source', () => {
    const assets = storedSourceLists(profile, 'assets');
    expect([...assets.keys()]).toEqual(['information-profile:assets', 'business:assets', 'business-specific:assets']);
    expect(assets.get('business-specific:assets')).toEqual([
      expect.objectContaining({ name: 'Acme Ltd - Equipment', value: 1000000, source: 'business-specific:assets' }),
    ]);
    expect(assets.get('information-profile:assets')).toEqual([]);
  });

  it('gives empty lists for an empty profile', () => {
    for (const side of ['assets', 'liabilities'] as const) {
      for (const items of storedSourceLists({}, side).values()) expect(items).toEqual([]);
    }
  });
});
