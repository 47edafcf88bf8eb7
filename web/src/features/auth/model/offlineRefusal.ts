// The navigation state with which the home page leaves for the sign-in page
// when offline use was refused. The sign-in page then stays, signed in or
// not, instead of sending a signed-in person straight back to the home page,
// which would refuse again, and again.
export const OFFLINE_REFUSED_STATE = { offlineRefused: true } as const;

export function isOfflineRefusal(state: unknown): boolean {
  return typeof state === 'object' && state !== null && (state as { offlineRefused?: unknown }).offlineRefused === true;
}
