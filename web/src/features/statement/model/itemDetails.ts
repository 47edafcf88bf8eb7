// The detail screens' own fields (purchase price, lender, notes ...), kept
// on this computer in a record of their own in the encrypted database: the
// profile's save keeps only the keys its controls bear, and everything that
// reads the profile (sections, shares, the cloud copy, the exports) would
// take them along, so they cannot live in the profile.
//
// Each item's fields are kept under its source, its id and its name. Ids of
// the profile's entries follow the item's place in its list; with the name
// beside it, the fields of a deleted item do not pass on to the item that
// moves into its place.
import type { StatementItem } from '@/features/profile-data';
import { parseStoredRecord } from '@/lib/storage';
import type { StatementSide } from './statement';

export const ITEM_DETAILS_KEY = 'statement-item-details';

export interface DetailField {
  key: string;
  label: string;
  kind: 'money' | 'date' | 'text' | 'percent' | 'choice' | 'notes';
  placeholder?: string;
  options?: readonly string[];
}

export const PAYMENT_FREQUENCIES = ['Weekly', 'Fortnightly', 'Monthly', 'Quarterly', 'Annually'] as const;

export const DETAIL_FIELDS: Readonly<Record<StatementSide, readonly DetailField[]>> = {
  assets: [
    { key: 'purchasePrice', label: 'Purchase Price', kind: 'money', placeholder: 'Enter purchase price' },
    { key: 'purchaseDate', label: 'Purchase Date', kind: 'date' },
    { key: 'storageLocation', label: 'Storage Location', kind: 'text', placeholder: 'Where is this asset kept?' },
    { key: 'notes', label: 'Additional Notes', kind: 'notes', placeholder: 'Add any additional notes' },
  ],
  liabilities: [
    { key: 'originalAmount', label: 'Original Amount', kind: 'money', placeholder: 'Enter original amount' },
    { key: 'originationDate', label: 'Origination Date', kind: 'date' },
    { key: 'lender', label: 'Lender/Creditor', kind: 'text', placeholder: 'Enter lender or creditor' },
    { key: 'interestRate', label: 'Interest Rate (%)', kind: 'percent', placeholder: 'Enter interest rate' },
    { key: 'paymentFrequency', label: 'Payment Frequency', kind: 'choice', options: PAYMENT_FREQUENCIES },
    { key: 'notes', label: 'Additional Notes', kind: 'notes', placeholder: 'Add any additional notes' },
  ],
};

export type ItemDetails = Record<string, string>;
export type DetailsRecord = Record<string, ItemDetails>;

export function detailsKey(item: Pick<StatementItem, 'source' | 'id' | 'name'>): string {
  return JSON.stringify([item.source, item.id, item.name]);
}

/** The stored record; a missing one is empty, an unreadable one is an error (never silently replaced). */
export function parseDetails(text: string | null): { ok: true; record: DetailsRecord } | { ok: false; error: string } {
  const parsed = parseStoredRecord(text, 'The saved details');
  if (!parsed.ok) return parsed;
  const record: DetailsRecord = {};
  for (const [key, fields] of Object.entries(parsed.record)) {
    if (!fields || typeof fields !== 'object' || Array.isArray(fields)) continue;
    const kept: ItemDetails = {};
    for (const [name, value] of Object.entries(fields)) if (typeof value === 'string') kept[name] = value;
    record[key] = kept;
  }
  return { ok: true, record };
}

/** The record with one item's fields replaced; fields left empty are not kept, nor an item without any. */
export function withDetails(record: DetailsRecord, key: string, fields: ItemDetails): DetailsRecord {
  const kept = Object.fromEntries(Object.entries(fields).filter(([, value]) => value.trim() !== ''));
  const next = { ...record };
  if (Object.keys(kept).length === 0) delete next[key];
  else next[key] = kept;
  return next;
}

/**
 * Fields left in local storage by an earlier version, joined with the kept
 * ones: an item's kept fields win, the items only the old record has are
 * added. Null when either text cannot be read.
 */
export function joinDetails(kept: string, left: string): string | null {
  const ours = parseDetails(kept);
  const theirs = parseDetails(left);
  if (!ours.ok || !theirs.ok) return null;
  const added = Object.keys(theirs.record).filter((key) => !(key in ours.record));
  if (added.length === 0) return kept;
  return JSON.stringify({ ...ours.record, ...Object.fromEntries(added.map((key) => [key, theirs.record[key]])) });
}
