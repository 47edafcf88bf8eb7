import { api } from '@/lib/api/api';

const FALLBACK = 'Failed to delete account';

/** Deletes the account at the cloud service: null when it is gone, else the text to show. */
export async function deleteAccount(confirmationText: string): Promise<string | null> {
  let response: Response;
  try {
    response = await api.request('/api/v1/users/account', {
      method: 'DELETE',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ confirmationText }),
    });
  } catch (error) {
    return error instanceof Error && error.message ? error.message : FALLBACK;
  }
  if (response.ok) return null;
  try {
    const body = (await response.json()) as { message?: unknown } | null;
    if (body && typeof body.message === 'string' && body.message) return body.message;
  } catch {
    // an error body that is not JSON: the fallback
  }
  return FALLBACK;
}

/** After the deletion: sign out (which never fails) and load the sign-in page afresh. */
export async function leaveDeletedAccount(): Promise<void> {
  try {
    await api.logout();
  } finally {
    window.location.assign('/');
  }
}
