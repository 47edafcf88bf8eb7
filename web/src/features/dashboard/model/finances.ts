// The dashboard's "Assets & Liabilities": the personal side of the
// statement entries (the profile's assets and loans and the manual items),
// their totals, net worth and equity ratio.
import type { StatementItem } from '@/features/profile-data';

const PERSONAL_ASSETS = new Set(['information-profile:assets', 'manual:asset']);
const PERSONAL_LIABILITIES = new Set(['information-profile:liabilities', 'manual:liability']);

export interface PersonalFinances {
  assets: StatementItem[];
  liabilities: StatementItem[];
  totalAssets: number;
  totalLiabilities: number;
  netWorth: number;
  /** 100 × (assets − liabilities) / assets; null without assets. */
  equityRatio: number | null;
}

const sum = (items: readonly StatementItem[]) => items.reduce((total, item) => total + item.value, 0);

export function personalFinances(allAssets: readonly StatementItem[], allLiabilities: readonly StatementItem[]): PersonalFinances {
  const assets = allAssets.filter((item) => PERSONAL_ASSETS.has(item.source));
  const liabilities = allLiabilities.filter((item) => PERSONAL_LIABILITIES.has(item.source));
  const totalAssets = sum(assets);
  const totalLiabilities = sum(liabilities);
  const netWorth = totalAssets - totalLiabilities;
  return {
    assets,
    liabilities,
    totalAssets,
    totalLiabilities,
    netWorth,
    equityRatio: totalAssets > 0 ? (100 * netWorth) / totalAssets : null,
  };
}

const GROUPING = new Intl.NumberFormat('en-NZ', { maximumFractionDigits: 0 });

/** "$" then the amount with New Zealand digit grouping, no decimals: "$1,234", "$-150,000". */
export function dashboardAmount(amount: number): string {
  return `$${GROUPING.format(amount)}`;
}

/** One decimal and "%": "-50.0%". */
export function percentText(value: number): string {
  return `${value.toFixed(1)}%`;
}

/** A bar's width for a ratio: clamped to 0..100. */
export function barWidth(percent: number): number {
  return Math.min(100, Math.max(0, percent));
}
