import { useCallback, useEffect, useState } from 'react';
import { toast } from 'sonner';
import type { ApiUser } from '@/lib/api/client';
import {
  appearanceChanges,
  applyClassChanges,
  loadSettings,
  saveSettingField,
  writeSettings,
  type AppSettings,
} from './appSettings';

/** Changing these says "Setting saved"; the others change silently. */
const ANNOUNCED_FIELDS = new Set(['fontSize', 'compactMode', 'language']);

export const PIN_NEEDED_WARNING =
  'You need to set a lock PIN before enabling session timeout. The app will prompt you to set one when the timeout triggers.';

export interface SettingsRecord {
  record: AppSettings;
  /** Sets one field, in the working copy and in the stored record. */
  change(key: keyof AppSettings & string, value: unknown): void;
}

/**
 * The settings view's working copy of the settings record: the defaults
 * overlaid by every stored field, the names taken from the signed-in user
 * where the record has none, written back whole whenever it changes.
 * `hasPin` tells whether a session timeout can take effect.
 */
export function useSettingsRecord(user: ApiUser | null, hasPin: () => boolean): SettingsRecord {
  const [record, setRecord] = useState<AppSettings>(() => loadSettings());

  // Each user signed in fills the names the record lacks, and sets its email.
  const [seenUser, setSeenUser] = useState<ApiUser | null>(null);
  if (user !== seenUser) {
    setSeenUser(user);
    if (user?.email) {
      const email = user.email;
      setRecord((old) => ({
        ...old,
        firstName: old.firstName || user.firstName || '',
        lastName: old.lastName || user.lastName || '',
        email,
      }));
    }
  }

  useEffect(() => {
    applyClassChanges(document.documentElement, appearanceChanges({ kind: 'present', record: { fontSize: record.fontSize, compactMode: record.compactMode } }));
  }, [record.fontSize, record.compactMode]);

  useEffect(() => {
    writeSettings(record);
  }, [record]);

  const change = useCallback(
    (key: keyof AppSettings & string, value: unknown) => {
      let stored: Record<string, unknown>;
      try {
        stored = saveSettingField(key, value);
      } catch {
        setRecord((old) => ({ ...old, [key]: value }));
        toast.error('Failed to save setting');
        return;
      }
      // Fields another screen (the palette) wrote meanwhile are taken over, not written back over.
      setRecord((old) => ({ ...old, ...stored, [key]: value }));
      if (key === 'sessionTimeout' && value !== '0' && !hasPin()) toast.warning(PIN_NEEDED_WARNING);
      else if (ANNOUNCED_FIELDS.has(key)) toast.success('Setting saved');
    },
    [hasPin],
  );

  return { record, change };
}
