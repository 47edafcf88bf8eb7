// Reads and writes the detail screens' record in local storage.
import { localGet } from '@/lib/storage';
import { ITEM_DETAILS_KEY, parseDetails, withDetails, type DetailsRecord, type ItemDetails } from './itemDetails';

/** The stored fields of one item ({} when none are kept or the record cannot be read). */
export function loadItemDetails(key: string): ItemDetails {
  const parsed = parseDetails(localGet(ITEM_DETAILS_KEY));
  if (!parsed.ok) {
    console.error('The statement details could not be read:', parsed.error);
    return {};
  }
  return parsed.record[key] ?? {};
}

/**
 * Keeps one item's fields (null forgets them). A record that cannot be read
 * is set aside under its key + "-unreadable" rather than written over. Throws
 * when local storage refuses the write (full or turned off).
 */
export function saveItemDetails(key: string, fields: ItemDetails | null): void {
  const text = localGet(ITEM_DETAILS_KEY);
  const parsed = parseDetails(text);
  let record: DetailsRecord = {};
  if (parsed.ok) record = parsed.record;
  else if (text !== null) window.localStorage.setItem(`${ITEM_DETAILS_KEY}-unreadable`, text);
  const next = withDetails(record, key, fields ?? {});
  if (Object.keys(next).length === 0) window.localStorage.removeItem(ITEM_DETAILS_KEY);
  else window.localStorage.setItem(ITEM_DETAILS_KEY, JSON.stringify(next));
}
