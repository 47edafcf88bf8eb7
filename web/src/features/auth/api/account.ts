// The account check and registration, apart from React so they can be tested.
import { api as defaultApi, type CloudApi } from '@/lib/api/api';
import type { ApiUser } from '@/lib/api/client';
import { bytesToBase64 } from '@/lib/base64';
import { errorText } from '@/lib/errors';
import { getPublicKey, initializeApp, nativeBridge } from '@/lib/native/bridge';
import { getOrCreateRsaKeyPair, getRsaPublicKey } from '@/lib/native/webCrypto';
import { SERVICE_BASE_URL } from '@/config';

export const ACCOUNT_CHECK_TIMEOUT_MS = 5000;

export const PUBLIC_KEY_UNAVAILABLE = 'Could not get the Ed25519 public key from the application';

/** The signed-in user, or null after a failure, any other status or 5,000 ms. Never fails. */
export async function checkAccount(
  client: Pick<CloudApi, 'request'> = defaultApi,
  timeoutMs = ACCOUNT_CHECK_TIMEOUT_MS,
): Promise<ApiUser | null> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), timeoutMs);
  });
  const check = (async () => {
    const response = await client.request('/api/v1/auth/verify');
    if (!response.ok) return null;
    const body = (await response.json()) as { user?: ApiUser } | null;
    return body?.user ?? null;
  })().catch((error) => {
    console.warn('Account check failed:', errorText(error));
    return null;
  });
  try {
    return await Promise.race([check, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

/** The public key sent at registration. */
export async function registrationPublicKey(): Promise<string> {
  if (nativeBridge().inAppWindow) {
    await initializeApp();
    const key = await getPublicKey();
    if (!key) throw new Error(PUBLIC_KEY_UNAVAILABLE);
    return key;
  }
  try {
    await getOrCreateRsaKeyPair();
  } catch (error) {
    console.warn('Could not make a browser key:', errorText(error));
  }
  const kept = getRsaPublicKey();
  if (kept) return kept;
  const random = new Uint8Array(32);
  crypto.getRandomValues(random);
  return bytesToBase64(random);
}

export interface Registration {
  email: string;
  password: string;
  firstName: string;
  lastName: string;
}

/** Creates the account, then signs in. */
export async function registerAccount(
  registration: Registration,
  client: Pick<CloudApi, 'login'> = defaultApi,
  fetchFn: typeof fetch = (input, init) => window.fetch(input, init),
): Promise<ApiUser> {
  const publicKey = await registrationPublicKey();
  const response = await fetchFn(`${SERVICE_BASE_URL}/api/v1/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ ...pick(registration), publicKey }),
  });
  if (!response.ok) throw new Error('Registration failed');
  return client.login(registration.email, registration.password);
}

function pick({ email, password, firstName, lastName }: Registration) {
  return { email, password, firstName, lastName };
}
