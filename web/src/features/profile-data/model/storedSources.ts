// Every statement source that the profile's forms publish: the panels take
// theirs from this list, and the dashboard and the statement compute them
// all from a stored profile with the same pure functions, so they show the
// profile's figures before any form was opened in this page.
import {
  BUSINESS_ASSETS_SOURCE,
  BUSINESS_ITEM_ASSETS_SOURCE,
  BUSINESS_ITEM_LIABILITIES_SOURCE,
  BUSINESS_LIABILITIES_SOURCE,
  businessItemAssetEntries,
  businessItemLiabilityEntries,
  businessSummaryAssetEntries,
  businessSummaryLiabilityEntries,
} from './businessEntries';
import type { StatementItem } from './profileData';
import { assetEntries, ASSETS_SOURCE, LIABILITIES_SOURCE, liabilityEntries, type StatementEntry } from './statementEntries';

type Profile = Readonly<Record<string, unknown>>;

export interface StoredSource {
  side: 'assets' | 'liabilities';
  source: string;
  entries: (profile: Profile) => StatementEntry[];
}

/** In the order in which the editor's panels stand, so the joined lists keep the forms' order. */
export const STORED_SOURCES: readonly StoredSource[] = [
  { side: 'assets', source: ASSETS_SOURCE, entries: assetEntries },
  { side: 'liabilities', source: LIABILITIES_SOURCE, entries: liabilityEntries },
  { side: 'assets', source: BUSINESS_ASSETS_SOURCE, entries: businessSummaryAssetEntries },
  { side: 'liabilities', source: BUSINESS_LIABILITIES_SOURCE, entries: businessSummaryLiabilityEntries },
  { side: 'assets', source: BUSINESS_ITEM_ASSETS_SOURCE, entries: businessItemAssetEntries },
  { side: 'liabilities', source: BUSINESS_ITEM_LIABILITIES_SOURCE, entries: businessItemLiabilityEntries },
];

/** The source of that name; a panel publishing a source this list lacks is a mistake of the catalogue. */
export function storedSource(source: string): StoredSource {
  const found = STORED_SOURCES.find((stored) => stored.source === source);
  if (!found) throw new Error(`no statement source "${source}"`);
  return found;
}

/** Each source's entries of one side, tagged with their source. */
export function storedSourceLists(profile: Profile, side: StoredSource['side']): Map<string, StatementItem[]> {
  const lists = new Map<string, StatementItem[]>();
  for (const stored of STORED_SOURCES) {
    if (stored.side !== side) continue;
    lists.set(
      stored.source,
      stored.entries(profile).map((entry) => ({ ...entry, source: stored.source })),
    );
  }
  return lists;
}
