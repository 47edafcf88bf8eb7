// AppSettings: the user's preferences, one JSON object in local storage
// under "app-settings". Readers take the fields they need; the palette and
// the settings view change single fields and keep every other one.
import { localGet, localSet } from '@/lib/storage';

export const SETTINGS_STORAGE_KEY = 'app-settings';

export type FontSize = 'small' | 'medium' | 'large';

export interface AppSettings {
  firstName: string;
  lastName: string;
  email: string;
  language: 'en' | 'es' | 'fr' | 'de';
  twoFactorEnabled: boolean;
  sessionTimeout: string;
  passwordChangeRequired: boolean;
  loginNotifications: boolean;
  emailNotifications: boolean;
  pushNotifications: boolean;
  reminderEmails: boolean;
  securityAlerts: boolean;
  weeklyDigest: boolean;
  theme: string;
  fontSize: FontSize;
  compactMode: boolean;
  autoBackup: boolean;
  backupFrequency: 'daily' | 'weekly' | 'monthly';
  dataRetention: string;
  exportFormat: 'pdf' | 'csv' | 'json';
  biometricEnabled?: boolean;
  [field: string]: unknown;
}

export const DEFAULT_SETTINGS: AppSettings = {
  firstName: '',
  lastName: '',
  email: '',
  language: 'en',
  twoFactorEnabled: false,
  sessionTimeout: '30',
  passwordChangeRequired: false,
  loginNotifications: true,
  emailNotifications: true,
  pushNotifications: false,
  reminderEmails: true,
  securityAlerts: true,
  weeklyDigest: false,
  theme: 'light',
  fontSize: 'medium',
  compactMode: false,
  autoBackup: true,
  backupFrequency: 'daily',
  dataRetention: '7',
  exportFormat: 'pdf',
};

export type StoredSettings =
  | { kind: 'absent' }
  | { kind: 'unreadable' }
  | { kind: 'present'; record: Record<string, unknown> };

/** The stored record as it is: absent, unreadable (not a JSON object) or present. */
export function parseStoredSettings(text: string | null): StoredSettings {
  if (text === null) return { kind: 'absent' };
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
      return { kind: 'present', record: parsed as Record<string, unknown> };
    }
  } catch {
    // falls through
  }
  return { kind: 'unreadable' };
}

export function readStoredSettings(): StoredSettings {
  return parseStoredSettings(localGet(SETTINGS_STORAGE_KEY));
}

/** Defaults overlaid by every stored field. */
export function mergeSettings<T extends Record<string, unknown>>(defaults: T, stored: StoredSettings): T {
  return stored.kind === 'present' ? ({ ...defaults, ...stored.record } as T) : { ...defaults };
}

export function loadSettings(): AppSettings {
  return mergeSettings(DEFAULT_SETTINGS, readStoredSettings());
}

// Whoever acts on a setting while the page is open (the idle lock on the
// session timeout) hears of every write this page makes to the record.
const listeners = new Set<() => void>();

/** Calls `listener` after every write of the record from this page; answers the function that stops it. */
export function subscribeSettings(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function settingsWritten(): void {
  for (const listener of [...listeners]) listener();
}

/**
 * Writes one field into the stored record: the record is read afresh, that
 * field changed and the record written back, so fields changed elsewhere in
 * the meantime are kept. An unreadable record is replaced. Answers the record
 * as written; fails when local storage cannot be read or written.
 */
export function saveSettingField(key: string, value: unknown): Record<string, unknown> {
  const stored = parseStoredSettings(window.localStorage.getItem(SETTINGS_STORAGE_KEY));
  const record = stored.kind === 'present' ? { ...stored.record } : {};
  record[key] = value;
  window.localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(record));
  settingsWritten();
  return record;
}

/** As saveSettingField, but a local storage that fails is ignored. */
export function writeSettingField(key: string, value: unknown): Record<string, unknown> {
  try {
    return saveSettingField(key, value);
  } catch {
    return { [key]: value };
  }
}

/** Writes the whole record; a local storage that fails is ignored. */
export function writeSettings(record: Record<string, unknown>): void {
  localSet(SETTINGS_STORAGE_KEY, JSON.stringify(record));
  settingsWritten();
}

// ---- appearance classes on the root element ---------------------------------

export const FONT_SIZE_CLASSES = ['font-size-small', 'font-size-medium', 'font-size-large'] as const;
export const COMPACT_CLASS = 'compact-mode';

export interface ClassChanges {
  add: string[];
  remove: string[];
}

/** The class changes that the stored record asks for at start; null changes nothing. */
export function appearanceChanges(stored: StoredSettings): ClassChanges | null {
  if (stored.kind === 'unreadable') return null;
  if (stored.kind === 'absent') return { add: ['font-size-medium'], remove: ['font-size-small', 'font-size-large', COMPACT_CLASS] };
  const { fontSize, compactMode } = stored.record;
  const changes: ClassChanges = { add: [], remove: [] };
  if (fontSize !== undefined && fontSize !== null && fontSize !== '') {
    changes.remove.push(...FONT_SIZE_CLASSES);
    changes.add.push(`font-size-${String(fontSize)}`);
  } else {
    changes.remove.push('font-size-small', 'font-size-large');
    changes.add.push('font-size-medium');
  }
  if (compactMode === true) changes.add.push(COMPACT_CLASS);
  else changes.remove.push(COMPACT_CLASS);
  return changes;
}

export function applyClassChanges(element: Element, changes: ClassChanges | null): void {
  if (!changes) return;
  element.classList.remove(...changes.remove);
  element.classList.add(...changes.add);
}

export function setCompactMode(element: Element, on: boolean): void {
  element.classList.toggle(COMPACT_CLASS, on);
}
