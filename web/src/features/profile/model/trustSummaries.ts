// How the estate-planning panel reads the summary rows of its trusts: for
// each trust, the rows at indices 0 to 19 whose category, name or value is
// filled, packed in order (rows stored at 0 and 2 come back as 0 and 1).
import type { Profile } from './formControls';

/** The rows read per summary list; no more can be added. */
export const SUMMARY_ROWS_READ = 20;
export const SUMMARY_FIELDS = ['category', 'name', 'value'] as const;

const SUMMARY_ROW = /^(estatePlanning\.trusts\.\d+\.(?:assets|liabilities))\.(\d+)\.(.+)$/;

function asText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return typeof value === 'string' ? value : String(value);
}

/** The profile with every trust's summary rows packed; all other keys as stored. */
export function packTrustSummaries(profile: Readonly<Profile>): Profile {
  const out: Profile = {};
  const lists = new Map<string, Map<number, Map<string, unknown>>>();
  for (const [key, value] of Object.entries(profile)) {
    const match = SUMMARY_ROW.exec(key);
    if (!match) {
      out[key] = value;
      continue;
    }
    const [, list, index, field] = match;
    const rows = lists.get(list) ?? new Map<number, Map<string, unknown>>();
    const row = rows.get(Number(index)) ?? new Map<string, unknown>();
    row.set(field, value);
    rows.set(Number(index), row);
    lists.set(list, rows);
  }
  for (const [list, rows] of lists) {
    const filled = [...rows.entries()]
      .filter(([index, row]) => index < SUMMARY_ROWS_READ && SUMMARY_FIELDS.some((field) => asText(row.get(field)) !== ''))
      .sort(([a], [b]) => a - b);
    filled.forEach(([, row], position) => {
      for (const field of SUMMARY_FIELDS) out[`${list}.${position}.${field}`] = asText(row.get(field));
    });
  }
  return out;
}
