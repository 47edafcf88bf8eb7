// The statement's manual items, kept on this computer in a record of their
// own (local storage), so they last across a reload. The profile is no place
// for them: its save keeps only the keys its controls bear.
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
