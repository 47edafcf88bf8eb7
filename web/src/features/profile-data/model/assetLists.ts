// How the assets panel reads its lists from a stored profile: the items of
// each list are the indices at which any key is stored, in order, with the
// gaps between them closed; a counted list holds at least as many items as
// its stored count says. The statement entries of the assets read the
// stored profile the same way.

type Profile = Readonly<Record<string, unknown>>;

export const REAL_ESTATE_LIST = 'assets.realEstate';

/** The assets panel's lists that carry a count key (`<list>.count`), in the panel's order. */
export const COUNTED_ASSET_LISTS = [
  'assets.investments',
  'assets.vehicles',
  'assets.bank',
  'assets.otherInvestments',
  'assets.kiwisaver',
  'assets.super',
  'assets.other',
] as const;

/** The list inside each bank item, without a count key. */
export const BANK_ACCOUNTS = 'accounts';

/** A stored value as a control shows it: the empty text for null. */
function asText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'string' ? value : String(value);
}

/**
 * The items stored under `prefix`: for every index N at which some key
 * begins with `prefix.N.`, the rest of each such key and its value; sorted
 * by N.
 */
function storedItems(entries: Iterable<readonly [string, unknown]>, prefix: string): [string, unknown][][] {
  const head = `${prefix}.`;
  const byIndex = new Map<number, [string, unknown][]>();
  for (const [key, value] of entries) {
    if (!key.startsWith(head)) continue;
    const rest = key.slice(head.length);
    const dot = rest.indexOf('.');
    if (dot <= 0 || dot === rest.length - 1 || !/^\d+$/.test(rest.slice(0, dot))) continue;
    const index = Number(rest.slice(0, dot));
    const fields = byIndex.get(index) ?? [];
    fields.push([rest.slice(dot + 1), value]);
    byIndex.set(index, fields);
  }
  return [...byIndex.entries()].sort(([a], [b]) => a - b).map(([, fields]) => fields);
}

/**
 * Writes the items of one list at positions 0, 1, 2 ... and answers how
 * many there are. A nested list (a bank's accounts) is read from the item's
 * own stored keys, so it follows its bank wherever the bank moves.
 */
function writeCompacted(out: Record<string, unknown>, prefix: string, items: [string, unknown][][], nested?: string): number {
  items.forEach((fields, position) => {
    const itemPrefix = `${prefix}.${position}`;
    const own = nested ? fields.filter(([rest]) => !rest.startsWith(`${nested}.`)) : fields;
    for (const [rest, value] of own) out[`${itemPrefix}.${rest}`] = asText(value);
    if (nested) writeCompacted(out, `${itemPrefix}.${nested}`, storedItems(fields, nested));
  });
  return items.length;
}

/** A stored count as a whole number: text that does not begin with digits, a negative number or no key at all count as 0. */
function storedCount(value: unknown): number {
  const text = typeof value === 'number' ? String(value) : typeof value === 'string' ? value.trim() : '';
  const match = /^\d+/.exec(text);
  return match ? Number(match[0]) : 0;
}

/**
 * The assets panel's keys of a stored profile, as the panel reads them:
 * `owns-real-estate` when it is "yes" or "no"; every list's items at
 * positions without gaps; the count of each counted list as the larger of
 * its stored count and the items found. The vehicles stored at indices 0
 * and 3 with a count of "1" come back as vehicles 0 and 1 with the count
 * "2".
 */
export function readAssetLists(profile: Profile): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  const owns = profile['owns-real-estate'];
  if (owns === 'yes' || owns === 'no') out['owns-real-estate'] = owns;
  const entries = Object.entries(profile);
  writeCompacted(out, REAL_ESTATE_LIST, storedItems(entries, REAL_ESTATE_LIST));
  for (const list of COUNTED_ASSET_LISTS) {
    const found = writeCompacted(out, list, storedItems(entries, list), list === 'assets.bank' ? BANK_ACCOUNTS : undefined);
    out[`${list}.count`] = String(Math.max(storedCount(profile[`${list}.count`]), found));
  }
  return out;
}
