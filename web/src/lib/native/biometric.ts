// Biometric sign-in: a refresh token kept in the credential map behind the
// system's biometric prompt. Every failure counts as a refusal.
import { localGet, localRemove, localSet } from '@/lib/storage';
import { authenticateBiometric, checkBiometricAvailability as bridgeAvailability, isAppWindow } from './bridge';
import { secureStore } from './secureStore';

export const BIOMETRIC_ENABLED_KEY = 'biometric_enabled';
export const BIOMETRIC_TOKEN_KEY = 'biometric_refresh_token';

/** Whether the computer offers the biometric prompt; false outside the app window and on any failure. */
export async function checkBiometricAvailability(): Promise<boolean> {
  try {
    return await bridgeAvailability();
  } catch {
    return false;
  }
}

// Outside the app window the bridge's prompt and availability answer false,
// so these functions answer false or null there without calling anything.
export async function isBiometricLoginAvailable(): Promise<boolean> {
  const available = await checkBiometricAvailability();
  return available && localGet(BIOMETRIC_ENABLED_KEY) === 'true';
}

const prompt = (message: string): Promise<boolean> => authenticateBiometric(message);

/**
 * Turns biometric sign-in on: true only once the person passed the prompt
 * and the token is in the keychain. A token that could not be stored is not
 * kept in memory either (the credential map keeps it only as the keychain
 * does), and the switch stays off.
 */
export async function enableBiometricLogin(refreshToken: string): Promise<boolean> {
  try {
    if (!(await prompt('Enable biometric unlock for Quillory'))) return false;
    if (!(await secureStore.set(BIOMETRIC_TOKEN_KEY, refreshToken))) return false;
    localSet(BIOMETRIC_ENABLED_KEY, 'true');
    return true;
  } catch {
    return false;
  }
}

/**
 * Turns biometric sign-in off: true once the token is gone from the
 * keychain. While it cannot be removed the flag stays on, so nothing says
 * "off" while the secret is still kept. Outside the app window there is
 * nothing to remove.
 */
export async function disableBiometricLogin(): Promise<boolean> {
  if (!isAppWindow()) return true;
  let removed: boolean;
  try {
    removed = await secureStore.remove(BIOMETRIC_TOKEN_KEY);
  } catch {
    removed = false;
  }
  if (removed) localRemove(BIOMETRIC_ENABLED_KEY);
  return removed;
}

/** The refresh token kept for biometric sign-in, after a successful prompt. */
export async function biometricLogin(): Promise<string | null> {
  try {
    if (!(await prompt('Unlock Quillory'))) return null;
    return await secureStore.get(BIOMETRIC_TOKEN_KEY);
  } catch {
    return null;
  }
}
