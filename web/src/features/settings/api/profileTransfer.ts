// "Export" and "Import" of the Data tab. Export writes the stored profile as
// a PDF or CSV file through the native exports (into the exports folder) or
// downloads it as JSON into the download folder. Import replaces the stored
// profile with a checked file, after a snapshot of the database.
import { downloadBlob } from '@/lib/download';
import { loadProfileResult, saveProfileData } from '@/features/profile-store';
import { getInvoke, initializeApp } from '@/lib/native/bridge';
import type { ImportedProfile } from '../model/profileImport';

export type ExportFormat = 'pdf' | 'csv' | 'json';

export const JSON_EXPORT_NAME = 'information_profile.json';
export const NOTHING_TO_EXPORT = 'There is no stored profile yet. Fill in your Information Profile first.';

export type ExportOutcome =
  | { kind: 'file'; path: string }
  /** Downloaded; the path where the app window saved it (null in a browser). */
  | { kind: 'download'; path: string | null };

/**
 * The stored profile. Before it, the data folders (exports, backups) are
 * made where they are missing, and reading makes sure the tables exist.
 */
async function storedProfile(): Promise<Record<string, unknown> | null> {
  await initializeApp();
  const loaded = await loadProfileResult();
  if (!loaded.ok) throw new Error(`The stored profile could not be read: ${loaded.error}`);
  return loaded.profile;
}

export async function exportProfile(format: ExportFormat): Promise<ExportOutcome> {
  const profile = await storedProfile();
  if (!profile || Object.keys(profile).every((key) => key === '_lastModified')) throw new Error(NOTHING_TO_EXPORT);
  if (format === 'json') {
    const blob = new Blob([`${JSON.stringify(profile, null, 2)}\n`], { type: 'application/json' });
    return { kind: 'download', path: await downloadBlob(blob, JSON_EXPORT_NAME) };
  }
  const written = await getInvoke()(format === 'pdf' ? 'export_profile_pdf_cmd' : 'export_profile_csv_cmd');
  return { kind: 'file', path: String(written) };
}

/**
 * Replaces the stored profile: a snapshot of the database first (taken when
 * the profile changed since the last one), then the new profile, stamped as
 * changed now. A failed snapshot stops the import before anything changes.
 */
export async function replaceProfile(profile: ImportedProfile, now: number = Date.now()): Promise<void> {
  // A stored text that cannot be read is still copied by the snapshot.
  await storedProfile().catch(() => null);
  await getInvoke()('maybe_snapshot_profile_cmd', { stableDays: 0 });
  await saveProfileData({ ...profile, _lastModified: now });
}
