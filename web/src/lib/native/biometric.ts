// Biometric sign-in: a refresh token kept in the credential map behind the
// system's biometric prompt. Every failure counts as a refusal.
import { localGet, localRemove, localSet } from '@/lib/storage';
import { getInvoke } from './bridge';
import { secureStore } from './secureStore';
import { isAppWindow } from './shell';

export const BIOMETRIC_ENABLED_KEY = 'biometric_enabled';
export const BIOMETRIC_TOKEN_KEY = 'biometric_refresh_token';

export async function checkBiometricAvailability(): Promise<boolean> {
  if (!isAppWindow()) return false;
  try {
    return (await getInvoke()<boolean>('check_biometric_availability')) === true;
  } catch {
    return false;
  }
}

export async function isBiometricLoginAvailable(): Promise<boolean> {
  if (!isAppWindow()) return false;
  const available = await checkBiometricAvailability();
  return available && localGet(BIOMETRIC_ENABLED_KEY) === 'true';
}

async function prompt(message: string): Promise<boolean> {
  return (await getInvoke()<boolean>('authenticate_biometric', { message })) === true;
}

export async function enableBiometricLogin(refreshToken: string): Promise<boolean> {
  if (!isAppWindow()) return false;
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
  if (!isAppWindow()) return null;
  try {
    if (!(await prompt('Unlock Quillory'))) return null;
    return await secureStore.get(BIOMETRIC_TOKEN_KEY);
  } catch {
    return null;
  }
}
