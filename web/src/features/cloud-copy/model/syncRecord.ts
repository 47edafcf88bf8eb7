// What this computer last made the cloud sections agree with, per account:
// the local profile's `_lastModified` when its sections were uploaded (or
// when the cloud version was stored here), and each profile section's
// `updatedAt` read right afterwards. While neither has changed the two
// copies hold the same profile, whatever their times say: an upload stamps
// the sections with the time of the upload, not of the edit.
import { isProfileSectionName } from './cloudSections';
import { pageStorage, type KeyStorage } from './sectionKeys';

export const SECTION_SYNC_RECORD_KEY = 'qlr_section_sync_record';

export interface SectionSyncRecord {
  /** The local profile's `_lastModified` (null when it had none). */
  lastModified: number | null;
  /** Each profile section's id and `updatedAt` text. */
  sections: Record<string, string>;
}

export interface ListedSection {
  id: string | number;
  sectionName?: unknown;
  updatedAt?: unknown;
}

/** The profile sections' times as listed (the checklist's copy says nothing about the profile). */
export function sectionTimes(listed: readonly ListedSection[]): Record<string, string> {
  const times: Record<string, string> = {};
  for (const section of listed) {
    if (isProfileSectionName(section.sectionName)) times[String(section.id)] = String(section.updatedAt);
  }
  return times;
}

/** Whether the local profile and the listed sections are still those of the record. */
export function stillInStep(record: SectionSyncRecord | null, lastModified: number | null, listed: readonly ListedSection[]): boolean {
  if (!record || record.lastModified !== lastModified) return false;
  const now = sectionTimes(listed);
  const ids = Object.keys(now);
  return ids.length === Object.keys(record.sections).length && ids.every((id) => record.sections[id] === now[id]);
}


function isRecord(value: unknown): value is SectionSyncRecord {
  if (!value || typeof value !== 'object') return false;
  const { lastModified, sections } = value as Partial<SectionSyncRecord>;
  return (
    (lastModified === null || typeof lastModified === 'number') &&
    !!sections &&
    typeof sections === 'object' &&
    Object.values(sections).every((time) => typeof time === 'string')
  );
}

/** The records of every account that synced on this computer, kept as one JSON object in local storage. */
export class SectionSyncRecords {
  constructor(private readonly storage: () => KeyStorage | null = pageStorage) {}

  private readAll(): Record<string, unknown> {
    try {
      const text = this.storage()?.getItem(SECTION_SYNC_RECORD_KEY) ?? null;
      const parsed: unknown = text === null ? {} : JSON.parse(text);
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
    } catch (error) {
      console.error('The record of the last section sync is unreadable:', error);
      return {};
    }
  }

  get(account: string): SectionSyncRecord | null {
    const found = this.readAll()[account];
    return isRecord(found) ? found : null;
  }

  /** Keeps the account's record; a failure is only logged (the conflict check then follows the times alone). */
  set(account: string, record: SectionSyncRecord): void {
    try {
      const store = this.storage();
      if (!store) throw new Error('local storage is not available');
      store.setItem(SECTION_SYNC_RECORD_KEY, JSON.stringify({ ...this.readAll(), [account]: record }));
    } catch (error) {
      console.error('The record of the section sync could not be kept:', error);
    }
  }
}

export const sectionSyncRecords = new SectionSyncRecords();
