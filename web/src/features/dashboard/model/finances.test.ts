import { describe, expect, it } from 'vitest';
import type { StatementItem } from '@/features/profile-data';
import { barWidth, dashboardAmount, percentText, personalFinances } from './finances';

const item = (source: string, value: number, name = source): StatementItem => ({ id: `${source}-${value}`, category: 'Other', name, value, source });

describe('the dashboard\'s assets and liabilities', () => {
  it('totals the personal side only: the profile\'s assets and loans and the manual items', () => {
    const finances = personalFinances(
      [item('information-profile:assets', 250_000), item('business:assets', 1_000_000), item('manual:asset', 50_000)],
      [item('information-profile:liabilities', 200_000), item('business-specific:liabilities', 9_000), item('manual:liability', 250_000)],
    );
    expect(finances.assets.map((a) => a.source)).toEqual(['information-profile:assets', 'manual:asset']);
    expect(finances).toMatchObject({ totalAssets: 300_000, totalLiabilities: 450_000, netWorth: -150_000 });
    expect(dashboardAmount(finances.netWorth)).toBe('$-150,000');
    expect(percentText(finances.equityRatio!)).toBe('-50.0%');
    expect(barWidth(finances.equityRatio!)).toBe(0);
  });

  it('has no equity ratio without assets', () => {
    expect(personalFinances([], [item('manual:liability', 10)]).equityRatio).toBeNull();
    expect(personalFinances([], []).netWorth).toBe(0);
  });

  it.each([
    [0, '$0'],
    [1234, '$1,234'],
    [1_234_567.5, '$1,234,568'],
    [999.4, '$999'],
  ])('writes %d as %s', (amount, text) => {
    expect(dashboardAmount(amount)).toBe(text);
  });
});
