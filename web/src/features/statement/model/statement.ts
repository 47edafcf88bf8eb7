// The figures of the statement of assets and liabilities, as pure functions
// over the profile-data context's joined lists: which sources each view
// shows, the totals, the equity ratio and the allocation by category.
import type { StatementItem } from '@/features/profile-data';

export type StatementViewId = 'personal' | 'business' | 'combined';
export type StatementSide = 'assets' | 'liabilities';

export const MANUAL_ASSET_SOURCE = 'manual:asset';
export const MANUAL_LIABILITY_SOURCE = 'manual:liability';

const PERSONAL_SOURCES = {
  assets: ['information-profile:assets', MANUAL_ASSET_SOURCE],
  liabilities: ['information-profile:liabilities', MANUAL_LIABILITY_SOURCE],
};
const BUSINESS_SOURCES = {
  assets: ['business:assets', 'business-specific:assets'],
  liabilities: ['business:liabilities', 'business-specific:liabilities'],
};

export interface StatementViewOption {
  id: StatementViewId;
  label: string;
  /** The word the list screens put before "Assets" or "Liabilities". */
  scope: string;
  sources: Readonly<Record<StatementSide, readonly string[]>>;
}

export const STATEMENT_VIEWS: readonly StatementViewOption[] = [
  { id: 'personal', label: 'Personal', scope: 'Personal', sources: PERSONAL_SOURCES },
  { id: 'business', label: 'Business', scope: 'Business', sources: BUSINESS_SOURCES },
  {
    id: 'combined',
    label: 'Combined',
    scope: 'All',
    sources: {
      assets: [...PERSONAL_SOURCES.assets, ...BUSINESS_SOURCES.assets],
      liabilities: [...PERSONAL_SOURCES.liabilities, ...BUSINESS_SOURCES.liabilities],
    },
  },
];

export function statementView(id: StatementViewId): StatementViewOption {
  return STATEMENT_VIEWS.find((view) => view.id === id) ?? STATEMENT_VIEWS[0];
}

/** The items of one side that a view shows, in the order of the joined list. */
export function itemsInView(items: readonly StatementItem[], view: StatementViewId, side: StatementSide): StatementItem[] {
  const sources = statementView(view).sources[side];
  return items.filter((item) => sources.includes(item.source));
}

export function isManual(item: StatementItem): boolean {
  return item.source === MANUAL_ASSET_SOURCE || item.source === MANUAL_LIABILITY_SOURCE;
}

export function isBusiness(item: StatementItem): boolean {
  return item.source.startsWith('business');
}

export interface StatementTotals {
  assets: number;
  liabilities: number;
  netWorth: number;
  /** 100 × net worth / assets; 0 while there are no assets. */
  equityRatio: number;
}

const sum = (items: readonly StatementItem[]) => items.reduce((total, item) => total + item.value, 0);

export function statementTotals(assets: readonly StatementItem[], liabilities: readonly StatementItem[]): StatementTotals {
  const a = sum(assets);
  const l = sum(liabilities);
  return { assets: a, liabilities: l, netWorth: a - l, equityRatio: a > 0 ? (100 * (a - l)) / a : 0 };
}

export interface AllocationRow {
  category: string;
  total: number;
  /** The category's share of all assets, in per cent. */
  share: number;
}

/** The assets' totals per category, in the order of each category's first item. */
export function assetAllocation(assets: readonly StatementItem[]): AllocationRow[] {
  const totals = new Map<string, number>();
  for (const item of assets) totals.set(item.category, (totals.get(item.category) ?? 0) + item.value);
  const all = sum(assets);
  return [...totals].map(([category, total]) => ({ category, total, share: all > 0 ? (100 * total) / all : 0 }));
}

/** A percentage as a bar's width: clamped to 0..100. */
export function barWidth(percent: number): number {
  if (!Number.isFinite(percent)) return 0;
  return Math.min(100, Math.max(0, percent));
}

/** A per-cent figure with one decimal, as the statement writes ratios and shares: "-50.0". */
export function oneDecimal(value: number): string {
  return value.toFixed(1);
}

const AMOUNT = new Intl.NumberFormat('en-US', {
  style: 'currency',
  currency: 'USD',
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});

/** US dollars without decimals, the minus sign before the dollar sign: "-$150,000". */
export function formatStatementAmount(value: number): string {
  // Rounding first keeps -0.4 from being written "-$0".
  const rounded = Math.round(value);
  return AMOUNT.format(rounded === 0 ? 0 : rounded);
}

export const ASSET_CATEGORIES = [
  'Bank Accounts',
  'Investments',
  'Real Property',
  'Vehicles',
  'Personal Property',
  'Business Assets',
  'Other',
] as const;

export const LIABILITY_CATEGORIES = [
  'Mortgage',
  'Personal Loan',
  'Credit Card',
  'Student Loan',
  'Auto Loan',
  'Business Loan',
  'Other',
] as const;

export interface ManualFields {
  category: string;
  name: string;
  description: string;
  /** The value as typed. */
  value: string;
}

export interface ManualItem {
  id: string;
  category: string;
  name: string;
  description?: string;
  value: number;
}

/**
 * The manual item that the add card makes of its fields, or null when it
 * is refused: a blank category or name, or a value that is not a number
 * above 0. The id is the source, "-" and the time in milliseconds.
 */
export function manualItem(side: StatementSide, fields: ManualFields, now: number): ManualItem | null {
  const name = fields.name.trim();
  const value = Number.parseFloat(fields.value);
  const amount = Number.isFinite(value) ? value : 0;
  if (fields.category === '' || name === '' || !(amount > 0)) return null;
  const source = side === 'assets' ? MANUAL_ASSET_SOURCE : MANUAL_LIABILITY_SOURCE;
  const item: ManualItem = { id: `${source}-${now}`, category: fields.category, name, value: amount };
  if (fields.description.trim() !== '') item.description = fields.description;
  return item;
}
