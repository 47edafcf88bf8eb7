// `FileMetadata`: what the documents view keeps about a stored file, as the
// JSON text of the file's metadata. The dashboard reads the same object.

export interface ImportantDate {
  /** "yyyy-MM-dd" */
  date: string;
  description: string;
  reminder: boolean;
}

export interface FileMetadata {
  /** "yyyy-MM-dd"; left out when not set. */
  expiryDate?: string;
  importantDates: ImportantDate[];
}

/** A row of the details dialog: its date may still be empty. */
export interface ImportantDateRow {
  date: string;
  description: string;
  reminder: boolean;
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;

/** Whether the text is a real calendar day written "yyyy-MM-dd". */
export function isDayText(text: unknown): text is string {
  if (typeof text !== 'string' || !DAY.test(text)) return false;
  const [year, month, day] = text.split('-').map(Number);
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

/**
 * The metadata object of a stored file as the dialog and the dashboard use
 * it: an expiry date only when it is a day, the important dates that are
 * records (a missing description is empty, a missing reminder off). Anything
 * else a file's metadata holds is not read.
 */
export function readFileMetadata(raw: unknown): FileMetadata {
  const source = raw && typeof raw === 'object' && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const out: FileMetadata = { importantDates: [] };
  if (isDayText(source.expiryDate)) out.expiryDate = source.expiryDate;
  if (Array.isArray(source.importantDates)) {
    for (const entry of source.importantDates) {
      if (!entry || typeof entry !== 'object') continue;
      const record = entry as Record<string, unknown>;
      out.importantDates.push({
        date: typeof record.date === 'string' ? record.date : '',
        description: typeof record.description === 'string' ? record.description : '',
        reminder: record.reminder === true,
      });
    }
  }
  return out;
}

/** The object the dialog saves: no `expiryDate` when it is empty, only the rows that have a date. */
export function metadataToSave(expiryDate: string, rows: readonly ImportantDateRow[]): FileMetadata {
  const out: FileMetadata = { importantDates: rows.filter((row) => row.date !== '').map((row) => ({ ...row })) };
  if (expiryDate !== '') return { expiryDate, importantDates: out.importantDates };
  return out;
}
