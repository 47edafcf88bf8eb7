// The statement's manual items, kept on this computer in a record of their
// own in the encrypted database, so they last across a reload. The profile
// is no place for them: its save keeps only the keys its controls bear, and
// everything that reads it (sections, shares, the cloud copy, the exports)
// would take them along.
import { KeptRecord, SET_ASIDE_RULES } from '@/features/profile-store';
import { parseStoredRecord } from '@/lib/storage';
import type { StatementItem } from './profileData';

export const MANUAL_ITEMS_KEY = 'statement-manual-items';
export const MANUAL_ASSET = 'manual:asset';
export const MANUAL_LIABILITY = 'manual:liability';

export interface ManualItems {
  assets: StatementItem[];
  liabilities: StatementItem[];
}

function itemOf(value: unknown, source: string): StatementItem | null {
  if (!value || typeof value !== 'object') return null;
  const { id, category, name, description, value: amount } = value as Record<string, unknown>;
  if (typeof id !== 'string' || id === '' || typeof category !== 'string' || typeof name !== 'string') return null;
  if (typeof amount !== 'number' || !Number.isFinite(amount) || amount <= 0) return null;
  const item: StatementItem = { id, category, name, value: amount, source };
  if (typeof description === 'string' && description !== '') item.description = description;
  return item;
}

/**
 * The stored items: none when nothing is stored; an error when the text is
 * not a record of two lists. Items that are not whole entries are left out.
 */
export function parseManualItems(text: string | null): { ok: true; items: ManualItems } | { ok: false; error: string } {
  const parsed = parseStoredRecord(text, 'The saved manual items');
  if (!parsed.ok) return parsed;
  const record = parsed.record;
  const list = (value: unknown, source: string) =>
    (Array.isArray(value) ? value : []).map((entry) => itemOf(entry, source)).filter((item) => item !== null);
  return { ok: true, items: { assets: list(record.assets, MANUAL_ASSET), liabilities: list(record.liabilities, MANUAL_LIABILITY) } };
}

export function manualItemsText(items: ManualItems): string {
  const plain = (list: readonly StatementItem[]) => list.map(({ id, category, name, description, value }) => ({ id, category, name, description, value }));
  return JSON.stringify({ assets: plain(items.assets), liabilities: plain(items.liabilities) });
}

/**
 * Items left in local storage by an earlier version, joined with the ones
 * kept: the kept ones first, then those whose id they do not have. Null when
 * either text cannot be read.
 */
export function joinManualItems(kept: string, left: string): string | null {
  const ours = parseManualItems(kept);
  const theirs = parseManualItems(left);
  if (!ours.ok || !theirs.ok) return null;
  const added = (side: 'assets' | 'liabilities') =>
    theirs.items[side].filter((item) => !ours.items[side].some((own) => own.id === item.id));
  const assets = added('assets');
  const liabilities = added('liabilities');
  if (assets.length === 0 && liabilities.length === 0) return kept;
  return manualItemsText({
    assets: [...ours.items.assets, ...assets],
    liabilities: [...ours.items.liabilities, ...liabilities],
  });
}

/** The record of the manual items, and beside it the texts that could not be read. */
export const manualItemsRecord = new KeptRecord(MANUAL_ITEMS_KEY, {
  readable: (text) => parseManualItems(text).ok,
  join: joinManualItems,
  aside: new KeptRecord('statement-manual-items-unreadable', SET_ASIDE_RULES),
});
