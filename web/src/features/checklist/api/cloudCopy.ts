// The checklist's encrypted copy in the cloud: the task list's JSON text
// under AES-256-GCM with the web interface's own key "ql_dek_checklist"
// (kept in the credential map), uploaded as the section "checklist".
// Nothing here reads it back.
import { api } from '@/lib/api/api';
import { encryptText, getOrCreateAesKey } from '@/lib/native/webCrypto';
import { requestKeys, requests } from '@/lib/request';
import type { ChecklistTask } from '../model/tasks';

export const CHECKLIST_KEY_NAME = 'ql_dek_checklist';
export const CHECKLIST_SECTION = 'checklist';

/** Encrypts and uploads the list; answers whether the service took it (a 2xx status). */
export async function uploadChecklistCopy(tasks: readonly ChecklistTask[]): Promise<boolean> {
  const key = await getOrCreateAesKey(CHECKLIST_KEY_NAME);
  const sealed = await encryptText(JSON.stringify(tasks), key);
  const response = await api.request('/api/v1/sections/upload', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ sectionName: CHECKLIST_SECTION, encryptedData: sealed.ciphertextB64, nonce: sealed.nonceB64 }),
  });
  if (!response.ok) {
    console.error(`The checklist's cloud copy was refused with status ${response.status}`);
    return false;
  }
  // The service lists the copy among the account's sections.
  requests.changed(requestKeys.sections);
  return true;
}
