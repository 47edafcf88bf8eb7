// The statement entries of the business panels, as pure functions of a flat
// profile: the business panel publishes those of its trusts' summary rows,
// the business assets and liabilities panels those of their items, and the
// statement and the dashboard can compute the same from the stored profile.
import type { StatementEntry } from './statementEntries';

type Profile = Readonly<Record<string, unknown>>;

export const BUSINESS_ASSETS_SOURCE = 'business:assets';
export const BUSINESS_LIABILITIES_SOURCE = 'business:liabilities';
export const BUSINESS_ITEM_ASSETS_SOURCE = 'business-specific:assets';
export const BUSINESS_ITEM_LIABILITIES_SOURCE = 'business-specific:liabilities';

/** The lists of summary rows inside each business trust (`business.trusts.<i>.<list>.<j>.<field>`). */
export const TRUST_SUMMARY_LISTS = { assets: 'assetsSummary', liabilities: 'liabilitiesSummary' } as const;

export type BusinessSide = keyof typeof TRUST_SUMMARY_LISTS;

/** The items of the business assets and liabilities panels: their list, fields and entry ids. */
export const BUSINESS_ITEM_LISTS = {
  assets: {
    path: 'businessAssets',
    type: 'assetType',
    total: 'totalValue',
    fields: ['businessName', 'assetType', 'description', 'totalValue', 'ownershipPercentage', 'notes'],
    id: 'business-asset-',
  },
  liabilities: {
    path: 'businessLiabilities',
    type: 'liabilityType',
    total: 'totalAmount',
    fields: [
      'businessName',
      'liabilityType',
      'description',
      'creditor',
      'interestRate',
      'totalAmount',
      'ownershipPercentage',
      'notes',
    ],
    id: 'business-liability-',
  },
} as const;

/** An item's fields that hold something other than the empty text: a new item owns all of it. */
/** The stored answers to "Do you have any business?" that mean yes: "yes", and "Yes" as earlier versions stored it. */
export const HAS_BUSINESS_ANSWERS: readonly string[] = ['yes', 'Yes'];

export function hasBusiness(profile: Readonly<Record<string, unknown>>): boolean {
  return HAS_BUSINESS_ANSWERS.includes(text(profile['business.hasBusiness']));
}

export const NEW_BUSINESS_ITEM: Readonly<Record<string, string>> = { ownershipPercentage: '100' };

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'string' ? value : String(value);
}

/** A typed number read as a decimal number (its leading part); `otherwise` when it is none. */
function decimalOr(value: unknown, otherwise: number): number {
  const number = Number.parseFloat(text(value));
  return Number.isFinite(number) ? number : otherwise;
}

/** The indices under which some key of the list is stored (`<path>.<n>.<rest>`), in order. */
export function storedIndices(profile: Profile, path: string): number[] {
  const head = `${path}.`;
  const indices = new Set<number>();
  for (const key of Object.keys(profile)) {
    if (!key.startsWith(head)) continue;
    const match = /^(\d+)\.[^.]/.exec(key.slice(head.length));
    if (match) indices.add(Number(match[1]));
  }
  return [...indices].sort((a, b) => a - b);
}

/**
 * The items of a list as a panel reads them: one for every index at which
 * any key of the list is stored, in order and with the gaps closed; each
 * with its fields' texts, and a field that is absent or empty takes its
 * value from `defaults` when that names it. An item that lacks a key (a
 * business asset saved while no business was named) is read like any other.
 */
export function readStoredItems(
  profile: Profile,
  path: string,
  fields: readonly string[],
  defaults: Readonly<Record<string, string>> = {},
): Record<string, string>[] {
  return storedIndices(profile, path).map((index) => {
    const item: Record<string, string> = {};
    for (const field of fields) {
      const value = text(profile[`${path}.${index}.${field}`]);
      item[field] = value === '' ? (defaults[field] ?? '') : value;
    }
    return item;
  });
}

/** The user's share: total × ownership / 100; a total that is no number counts as 0, an ownership that is none as 100. */
export function businessShare(total: string, ownership: string): number {
  return (decimalOr(total, 0) * decimalOr(ownership, 100)) / 100;
}

/** A share as shown: "$", then the amount with exactly two decimals, grouped as in US English. */
export function shareText(share: number): string {
  return `$${share.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
}

/**
 * What a share is made of: the ownership (100 while it is no number, as
 * the share counts it), "% of $" and the total grouped in the local format:
 * "50% of $2,000,000".
 */
export function ownershipText(total: string, ownership: string): string {
  const shown = Number.isFinite(Number.parseFloat(ownership)) ? ownership : '100';
  return `${shown}% of $${decimalOr(total, 0).toLocaleString()}`;
}

/** The stored count of a list: its leading digits, else `fallback`. */
function countOf(profile: Profile, key: string, fallback: number): number {
  const match = /^\s*[+]?(\d+)/.exec(text(profile[key]));
  return match ? Number(match[1]) : fallback;
}

/** Only amounts above 0 make an entry. */
const aboveZero = (value: number) => Number.isFinite(value) && value > 0;

/**
 * The entries of the business trusts' summary rows of one side (sources
 * "business:assets" and "business:liabilities"): while the profile has a
 * business trust, for the trusts within its count in order and their rows
 * in order, every row whose category is chosen and whose value is a number
 * above 0: id "business-asset-" (or "business-liability-") and the entry's
 * position among these, the category, the row's name (else its category),
 * the empty description and the value.
 */
export function businessSummaryEntries(profile: Profile, side: BusinessSide): StatementEntry[] {
  if (!hasBusiness(profile) || text(profile['business.isBusinessTrust']) !== 'yes') return [];
  const trusts = countOf(profile, 'business.businessTrustsCount', 1);
  const entries: StatementEntry[] = [];
  for (let trust = 0; trust < trusts; trust += 1) {
    const list = `business.trusts.${trust}.${TRUST_SUMMARY_LISTS[side]}`;
    for (const row of readStoredItems(profile, list, ['category', 'name', 'value'])) {
      const value = decimalOr(row.value, 0);
      if (row.category === '' || !aboveZero(value)) continue;
      entries.push({
        id: `${BUSINESS_ITEM_LISTS[side].id}${entries.length}`,
        category: row.category,
        name: row.name === '' ? row.category : row.name,
        description: '',
        value,
      });
    }
  }
  return entries;
}

export const businessSummaryAssetEntries = (profile: Profile) => businessSummaryEntries(profile, 'assets');
export const businessSummaryLiabilityEntries = (profile: Profile) => businessSummaryEntries(profile, 'liabilities');

/**
 * The entries of the business assets or liabilities panel's items (sources
 * "business-specific:assets" and "business-specific:liabilities"): for the
 * items that have a business name, a type and a total above 0 (an ownership
 * of 0 included, with a share of 0), in list order: id "business-asset-"
 * (or "business-liability-") and the position among these, category = the
 * type, name = business name + " - " + (description, else the type),
 * description = "Ownership: " + the ownership text, value = the user's share.
 */
export function businessItemEntries(profile: Profile, side: BusinessSide): StatementEntry[] {
  const list = BUSINESS_ITEM_LISTS[side];
  const entries: StatementEntry[] = [];
  for (const item of readStoredItems(profile, list.path, list.fields, NEW_BUSINESS_ITEM)) {
    const type = item[list.type];
    const total = item[list.total];
    if (item.businessName === '' || type === '' || !aboveZero(decimalOr(total, 0))) continue;
    const share = businessShare(total, item.ownershipPercentage);
    entries.push({
      id: `${list.id}${entries.length}`,
      category: type,
      name: `${item.businessName} - ${item.description === '' ? type : item.description}`,
      description: `Ownership: ${ownershipText(total, item.ownershipPercentage)}`,
      value: share,
    });
  }
  return entries;
}

export const businessItemAssetEntries = (profile: Profile) => businessItemEntries(profile, 'assets');
export const businessItemLiabilityEntries = (profile: Profile) => businessItemEntries(profile, 'liabilities');
