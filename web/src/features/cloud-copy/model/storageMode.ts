// Where the person keeps the Information Profile: on this computer only
// ("local") or also as an encrypted copy in the cloud ("cloud"). The choice
// lives in the web view's local storage; anything but the exact text
// "cloud" (no entry, another text, a local storage that fails) is local.
//
// This is the one place that reads or writes the storage mode: the editor's
// cloud mode, the checklist's cloud copy, the documents and the settings
// view all ask here.

export const STORAGE_MODE_KEY = 'qlr_storage_mode';
export const LAST_SYNC_KEY = 'qlr_last_sync_timestamp';

export type StorageMode = 'local' | 'cloud';

export interface StorageStatus {
  mode: StorageMode;
  /** The last successful upload of the profile to the cloud, in milliseconds since 1970. */
  lastSyncTimestamp: number | null;
  cloudEnabled: boolean;
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function read(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function getStorageMode(): StorageMode {
  return read(STORAGE_MODE_KEY) === 'cloud' ? 'cloud' : 'local';
}

export function isCloudStorageMode(): boolean {
  return getStorageMode() === 'cloud';
}

/** Stores the mode; answers whether it was stored (a failure is logged). */
export function setStorageMode(mode: StorageMode): boolean {
  try {
    const store = storage();
    if (!store) throw new Error('local storage is not available');
    store.setItem(STORAGE_MODE_KEY, mode);
    return true;
  } catch (error) {
    console.error('The storage mode could not be stored:', error);
    return false;
  }
}

/** The leading decimal integer of the stored text, or null. */
function parseTimestamp(text: string | null): number | null {
  if (text === null) return null;
  const match = /^\s*[+-]?\d+/.exec(text);
  if (!match) return null;
  const value = Number.parseInt(match[0], 10);
  return Number.isFinite(value) ? value : null;
}

export function getStorageStatus(): StorageStatus {
  const mode = getStorageMode();
  return { mode, lastSyncTimestamp: parseTimestamp(read(LAST_SYNC_KEY)), cloudEnabled: mode === 'cloud' };
}

/** Records a successful upload of the profile (the envelope or the sections); a failure is only logged. */
export function recordLastSync(at: number): void {
  try {
    storage()?.setItem(LAST_SYNC_KEY, String(Math.trunc(at)));
  } catch (error) {
    console.error('The time of the last cloud sync could not be stored:', error);
  }
}
