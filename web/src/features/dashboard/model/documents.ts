// What the dashboard reads from the stored documents: their dates (expiry
// and important dates, for the calendar), the ones about to expire, and
// the space they take.
import { differenceInCalendarDays } from 'date-fns';
import { readFileMetadata, type SavedFile } from '@/features/documents';

export interface CalendarEvent {
  /** "yyyy-MM-dd" */
  date: string;
  /** The file's name. */
  name: string;
  /** Important dates only. */
  description?: string;
  type: 'expiry' | 'important';
}

/** One "expiry" event per file with an expiry date, one "important" event per important date that has a date. */
export function calendarEvents(files: readonly SavedFile[]): CalendarEvent[] {
  const events: CalendarEvent[] = [];
  for (const file of files) {
    const metadata = readFileMetadata(file.metadata);
    if (metadata.expiryDate) events.push({ date: metadata.expiryDate, name: file.original_name, type: 'expiry' });
    for (const important of metadata.importantDates) {
      if (important.date === '') continue;
      events.push({ date: important.date, name: file.original_name, description: important.description, type: 'important' });
    }
  }
  return events;
}

/** The local midnight that begins the day a "yyyy-MM-dd" text names. */
function localDay(text: string): Date {
  const [year, month, day] = text.split('-').map(Number);
  return new Date(year, month - 1, day);
}

/**
 * Days from today to the expiry day, counted as calendar days where the
 * person is: 0 on the day itself, 1 the day before, whatever the hour and
 * the time zone.
 */
export function daysUntil(expiryDate: string, now: Date): number {
  return differenceInCalendarDays(localDay(expiryDate), now);
}

export interface ExpiringDocument {
  id: SavedFile['id'];
  name: string;
  daysLeft: number;
}

export const EXPIRY_HORIZON_DAYS = 30;
export const EXPIRING_SHOWN = 3;

/** Files that expire from today to 30 days on, soonest first (ties keep their order), at most three. */
export function expiringDocuments(files: readonly SavedFile[], now: Date): ExpiringDocument[] {
  const expiring: ExpiringDocument[] = [];
  for (const file of files) {
    const { expiryDate } = readFileMetadata(file.metadata);
    if (!expiryDate) continue;
    const daysLeft = daysUntil(expiryDate, now);
    if (daysLeft >= 0 && daysLeft <= EXPIRY_HORIZON_DAYS) expiring.push({ id: file.id, name: file.original_name, daysLeft });
  }
  return expiring.sort((a, b) => a.daysLeft - b.daysLeft).slice(0, EXPIRING_SHOWN);
}

export function expiryText(daysLeft: number): string {
  if (daysLeft === 0) return 'Today!';
  if (daysLeft === 1) return 'Tomorrow';
  return `${daysLeft}d`;
}

export const STORAGE_QUOTA_BYTES = 1_073_741_824;
const MIB = 1_048_576;

export interface StorageUsage {
  documents: number;
  /** The share of the 1 GiB quota, in per cent with one decimal: "50.0%". */
  shareText: string;
  /** "512.0 MB of 1 GB" */
  sizeText: string;
  /** The bar's width in per cent, at most 100. */
  barPercent: number;
  full: boolean;
}

export function storageUsage(files: readonly Pick<SavedFile, 'size'>[]): StorageUsage {
  const bytes = files.reduce((sum, file) => sum + (typeof file.size === 'number' && Number.isFinite(file.size) ? file.size : 0), 0);
  const share = (100 * bytes) / STORAGE_QUOTA_BYTES;
  return {
    documents: files.length,
    shareText: `${share.toFixed(1)}%`,
    sizeText: `${(bytes / MIB).toFixed(1)} MB of 1 GB`,
    barPercent: Math.min(share, 100),
    full: bytes >= STORAGE_QUOTA_BYTES,
  };
}
