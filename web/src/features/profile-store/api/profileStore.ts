// The stored profile's commands, over the page's bridge: reading and saving
// the profile, its snapshots and its CSV export. Outside the app window each
// answers its neutral value (no profile; nothing saved) and calls nothing.
import { errorText } from '@/lib/errors';
import { nativeBridge } from '@/lib/native/bridge';

/**
 * The outcome of reading the stored profile: the profile (null when none has
 * been stored yet), or why it could not be read. A failed command and stored
 * text that is not a JSON object are failures, never an empty profile, so a
 * caller can refuse to save over a profile it could not read.
 */
export type ProfileLoad = { ok: true; profile: Record<string, unknown> | null } | { ok: false; error: string };

export const PROFILE_NOT_JSON = 'The stored profile is not valid JSON';
export const PROFILE_NOT_OBJECT = 'The stored profile is not a JSON object';

/** Reads the stored profile's text: none, an object, or why it is unusable. */
export function parseProfileReply(reply: unknown): ProfileLoad {
  if (reply === null || reply === undefined || reply === '') return { ok: true, profile: null };
  let parsed: unknown = reply;
  if (typeof reply === 'string') {
    try {
      parsed = JSON.parse(reply);
    } catch {
      return { ok: false, error: PROFILE_NOT_JSON };
    }
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return { ok: false, error: PROFILE_NOT_OBJECT };
  return { ok: true, profile: parsed as Record<string, unknown> };
}

export const saveProfileData = (profile?: Record<string, unknown> | null): Promise<void> =>
  nativeBridge().run(undefined, async (bridge) => {
    await bridge.invoke('save_profile_data', { profileJson: JSON.stringify(profile ?? {}) });
  });

export const loadProfileResult = (): Promise<ProfileLoad> =>
  nativeBridge().run<ProfileLoad>({ ok: true, profile: null }, async (bridge) => {
    let reply: unknown;
    try {
      reply = await bridge.invoke('load_profile_data');
    } catch (error) {
      return { ok: false, error: errorText(error) };
    }
    return parseProfileReply(reply);
  });

/** The stored profile, or null when there is none or it cannot be read (the failure is logged). */
export async function loadProfileData(): Promise<Record<string, unknown> | null> {
  const result = await loadProfileResult();
  if (!result.ok) {
    console.error('load_profile_data failed:', result.error);
    return null;
  }
  return result.profile;
}

export const maybeSnapshotProfile = (stableDays = 3): Promise<void> =>
  nativeBridge().run(undefined, async (bridge) => {
    try {
      await bridge.invoke('maybe_snapshot_profile_cmd', { stableDays });
    } catch (error) {
      console.error('maybe_snapshot_profile_cmd failed:', errorText(error));
    }
  });

export const openProfileCsv = (): Promise<void> =>
  nativeBridge().run(undefined, async (bridge) => {
    await bridge.invoke('open_profile_csv_cmd');
  });
