import { DESKTOP_MARKER, SERVICE_BASE_URL } from '@/config';

export type Provider = 'apple' | 'google';

/** The service's start address of a provider sign-in. */
export function providerSignInUrl(provider: Provider, fromAppWindow: boolean): string {
  const base = `${SERVICE_BASE_URL}/api/v1/auth/${provider}`;
  return fromAppWindow ? `${base}?source=${encodeURIComponent(DESKTOP_MARKER)}` : base;
}
