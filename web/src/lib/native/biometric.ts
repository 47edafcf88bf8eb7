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

export async function enableBiometricLogin(refreshToken: string): Promise<boolean> {
  try {
    if (!(await prompt('Enable biometric unlock for Quillory'))) return false;
    await secureStore.set(BIOMETRIC_TOKEN_KEY, refreshToken);
    localSet(BIOMETRIC_ENABLED_KEY, 'true');
    return true;
  } catch {
    return false;
  }
}

export async function disableBiometricLogin(): Promise<void> {
  if (!isAppWindow()) return;
  try {
    await secureStore.remove(BIOMETRIC_TOKEN_KEY);
  } catch {
    // ignored
  }
  localRemove(BIOMETRIC_ENABLED_KEY);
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
