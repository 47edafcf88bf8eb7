// Reads and writes the detail screens' record, kept in the encrypted
// database beside the profile.
import { KeptRecord, SET_ASIDE_RULES } from '@/features/profile-store';
import { ITEM_DETAILS_KEY, joinDetails, parseDetails, withDetails, type ItemDetails } from './itemDetails';

const detailsRecord = new KeptRecord(ITEM_DETAILS_KEY, {
  readable: (text) => parseDetails(text).ok,
  join: joinDetails,
  aside: new KeptRecord('statement-item-details-unreadable', SET_ASIDE_RULES),
});

/**
 * The stored fields of one item ({} when none are kept, or when the record
 * cannot be read: that is logged, and the record is set aside at the next
 * save). Rejects when the record cannot be fetched at all.
 */
export async function loadItemDetails(key: string): Promise<ItemDetails> {
  const parsed = parseDetails(await detailsRecord.read());
  if (!parsed.ok) {
    console.error('The statement details could not be read:', parsed.error);
    return {};
  }
  return parsed.record[key] ?? {};
}

/**
 * Keeps one item's fields (null forgets them); the other items' fields stay
 * as stored. A record that cannot be read is set aside under its name +
 * "-unreadable" rather than written over. Rejects when the record cannot be
 * read or written.
 */
export function saveItemDetails(key: string, fields: ItemDetails | null): Promise<void> {
  return detailsRecord.update((current) => {
    const parsed = parseDetails(current);
    const record = parsed.ok ? parsed.record : {};
    const next = withDetails(record, key, fields ?? {});
    if (parsed.ok && JSON.stringify(next) === JSON.stringify(record)) return current;
    return Object.keys(next).length === 0 ? null : JSON.stringify(next);
  });
}
