// The sharing view's calls: the service (through the page's client) and the
// native commands that wrap a section's key for a recipient and open a
// section shared with this user.
import { SERVICE_BASE_URL } from '@/config';
import { sectionsApi } from '@/features/cloud-copy';
import { api, type Identifier } from '@/lib/api/api';
import { errorText } from '@/lib/errors';
import { getInvoke } from '@/lib/native/bridge';
import { requestKeys, requests } from '@/lib/request';
import type { Change } from '../model/sharing';
import { sharesApi, type SharedSection } from './shares';

const V1 = '/api/v1/';
const JSON_POST = { method: 'POST', headers: { 'Content-Type': 'application/json' } };

/** The three lists of the sharing view, fetched together. */
export async function loadSharingData() {
  const [mine, shared, outgoing] = await Promise.all([sectionsApi.getMySections(), sharesApi.getSharedSections(), sharesApi.getOutgoingShares()]);
  return { mine: mine?.sections ?? [], shared: shared?.sections ?? [], outgoing };
}

export interface UserSuggestion {
  id: Identifier;
  name: string;
  email: string;
  publicKey: string;
}

/** Users whose name or address holds the text; none when the search fails. */
export async function searchRecipients(text: string): Promise<UserSuggestion[]> {
  try {
    const response = await api.request(`${V1}users/autocomplete?q=${encodeURIComponent(text)}`);
    if (!response.ok) return [];
    const body = (await response.json()) as { users?: UserSuggestion[] } | null;
    return Array.isArray(body?.users) ? body.users : [];
  } catch (error) {
    console.error('The user search failed:', errorText(error));
    return [];
  }
}

/**
 * Wraps each section's key for the recipient's identity key, all at once.
 * One failure fails the whole call, so a share is never sent in part.
 */
export async function wrapDeksForRecipient(
  entries: readonly { sectionId: Identifier; encryptedDek: string; dekNonce: string }[],
  recipientPublicKey: string,
): Promise<{ sectionId: Identifier; encryptedDek: string }[]> {
  const invoke = getInvoke();
  await invoke('ensure_signing_key_loaded');
  return Promise.all(
    entries.map(async (entry) => {
      const reply = (await invoke('encrypt_dek_for_sharing', {
        encryptedDek: entry.encryptedDek,
        dekNonce: entry.dekNonce,
        recipientPublicKey,
      })) as { encrypted_dek: string };
      return { sectionId: entry.sectionId, encryptedDek: reply.encrypted_dek };
    }),
  );
}

export const OWNER_KEY_UNAVAILABLE = "Failed to fetch owner's public key";

/** The owner's published identity key, asked of the service without the sign-in token. */
async function ownerPublicKey(email: string): Promise<string> {
  const response = await window.fetch(`${SERVICE_BASE_URL}${V1}users/public-key/${encodeURIComponent(email)}`);
  if (!response.ok) throw new Error(OWNER_KEY_UNAVAILABLE);
  const body = (await response.json()) as { publicKey?: unknown } | null;
  if (typeof body?.publicKey !== 'string' || body.publicKey === '') throw new Error(OWNER_KEY_UNAVAILABLE);
  return body.publicKey;
}

/** Opens a section shared with this user: its fields as the owner's profile holds them. */
export async function decryptSharedSection(section: SharedSection): Promise<Record<string, unknown>> {
  const publicKey = await ownerPublicKey(section.ownerEmail);
  const invoke = getInvoke();
  await invoke('ensure_signing_key_loaded');
  const reply = (await invoke('decrypt_shared_section', {
    encryptedData: section.encryptedData,
    nonce: section.nonce,
    encryptedDek: section.encryptedDek,
    ownerPublicKey: publicKey,
  })) as { plaintext: string };
  const values: unknown = JSON.parse(reply.plaintext);
  if (!values || typeof values !== 'object' || Array.isArray(values)) throw new Error('The shared section holds no fields');
  return values as Record<string, unknown>;
}

/** The section's change history; none when it cannot be read (logged). */
export async function getSectionChanges(sectionId: Identifier): Promise<Change[]> {
  try {
    const response = await api.request(`${V1}sections/${sectionId}/changes`);
    if (!response.ok) throw new Error(`status ${response.status}`);
    const body = (await response.json()) as { changes?: Change[] } | null;
    return Array.isArray(body?.changes) ? body.changes : [];
  } catch (error) {
    console.error('The change history could not be read:', errorText(error));
    return [];
  }
}

async function post(path: string, body: unknown, failure: string): Promise<unknown> {
  const response = await api.request(path, body === undefined ? { method: 'POST' } : { ...JSON_POST, body: JSON.stringify(body) });
  if (!response.ok) throw new Error(failure);
  return response.json().catch(() => null);
}

/** Undoes every change of one editor; answers how many were undone. */
export async function revertEditorChanges(sectionId: Identifier, editorId: Identifier): Promise<number> {
  const body = (await post(`${V1}sections/${sectionId}/revert/${editorId}`, undefined, 'Failed to revert changes')) as {
    changesReverted?: unknown;
  } | null;
  return typeof body?.changesReverted === 'number' ? body.changesReverted : 0;
}

/**
 * An editor's save: the whole working copy of the section, as JSON the
 * service reads (it is not encrypted, unlike the section itself).
 */
export function saveSectionChanges(sectionId: Identifier, data: Record<string, unknown>): Promise<unknown> {
  return requests.mutate([requestKeys.sections], () =>
    post(`${V1}sections/${sectionId}/update`, { data, trackChanges: true }, 'Failed to save changes'),
  );
}

/** A suggester's proposal: the whole working copy of the section, as JSON the service reads. */
export function submitSuggestion(sectionId: Identifier, suggestedData: Record<string, unknown>): Promise<unknown> {
  return post(`${V1}sections/${sectionId}/suggest`, { suggestedData }, 'Failed to submit suggestion');
}
