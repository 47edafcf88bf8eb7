// The offline rule: while the computer is offline the home page stays usable
// only on a trusted device (one whose lock PIN was set at the idle prompt)
// that was online within the last seven days and still keeps a sign-in (the
// refresh token in the credential map).
import { REFRESH_TOKEN_KEY } from '@/lib/api/client';
import { secureStore } from '@/lib/native/secureStore';
import { localGet, localSet } from '@/lib/storage';

export const LAST_ONLINE_KEY = 'last_online_timestamp';
export const TRUSTED_DEVICE_KEY = 'trusted_device_token';
export const MAX_OFFLINE_DAYS = 7;
const DAY_MS = 86_400_000;

export type OfflineAccess = { allowed: true } | { allowed: false; reason: string };

export interface OfflineFacts {
  /** The stored "last_online_timestamp" text, or null. */
  lastOnline: string | null;
  /** The stored "trusted_device_token", or null. */
  trustedToken: string | null;
  /** Whether the credential map keeps a refresh token. */
  keptSignIn: boolean;
  now: number;
}

/** The stored time as milliseconds, or null when there is none or it is not a decimal number. */
function lastOnlineMs(text: string | null): number | null {
  if (text === null || !/^\s*\d+\s*$/.test(text)) return null;
  const value = Number(text.trim());
  return Number.isSafeInteger(value) ? value : null;
}

function daysSince(lastOnline: number, now: number): number {
  return (now - lastOnline) / DAY_MS;
}

/** Allowed, or refused with the reason the person sees. */
export function decideOfflineAccess({ lastOnline, trustedToken, keptSignIn, now }: OfflineFacts): OfflineAccess {
  const since = lastOnlineMs(lastOnline);
  if (since === null) return { allowed: false, reason: 'No online session found. Please connect to internet to authenticate.' };
  const days = daysSince(since, now);
  if (days > MAX_OFFLINE_DAYS) {
    return {
      allowed: false,
      reason: `Offline session expired. Please connect to internet (offline for ${Math.floor(days)} days, max ${MAX_OFFLINE_DAYS} days)`,
    };
  }
  if (!trustedToken) return { allowed: false, reason: 'Device not trusted. Please set up PIN or biometric authentication.' };
  if (!keptSignIn) return { allowed: false, reason: 'No valid authentication found. Please connect to internet.' };
  return { allowed: true };
}

/** Days of offline use left (fractional, never below 0). */
export function daysLeft(lastOnline: string | null, now: number): number {
  const since = lastOnlineMs(lastOnline);
  if (since === null) return 0;
  return Math.max(0, MAX_OFFLINE_DAYS - daysSince(since, now));
}

/** The warning shown when an allowed offline session has less than two days left, else null. */
export function offlineWarning(left: number): string | null {
  return left < 2 ? `Offline session expires in ${Math.ceil(left)} day(s). Connect to internet soon.` : null;
}

// ---- over local storage and the credential map ------------------------------------

export async function checkOfflineAccess(now: number = Date.now()): Promise<OfflineAccess> {
  const refreshToken = await secureStore.get(REFRESH_TOKEN_KEY);
  return decideOfflineAccess({
    lastOnline: localGet(LAST_ONLINE_KEY),
    trustedToken: localGet(TRUSTED_DEVICE_KEY),
    keptSignIn: Boolean(refreshToken),
    now,
  });
}

export function offlineDaysLeft(now: number = Date.now()): number {
  return daysLeft(localGet(LAST_ONLINE_KEY), now);
}

export function markOnline(now: number = Date.now()): void {
  localSet(LAST_ONLINE_KEY, String(now));
}

/** Marks this device as trusted for offline use: "trusted_" + the time + "_" + a random base-36 text. */
export function trustThisDevice(now: number = Date.now()): void {
  const random = new Uint32Array(2);
  crypto.getRandomValues(random);
  const suffix = Array.from(random, (n) => n.toString(36)).join('');
  localSet(TRUSTED_DEVICE_KEY, `trusted_${now}_${suffix}`);
}
