// Document cloud copies: a stored document encrypted on this computer under
// a fresh data key, which stays wrapped with this computer's device key, and
// sent to the cloud service. Copies go to the service only in cloud storage
// mode and while signed in: in local mode the person was promised that no
// data leaves the computer, so no documents request is made at all.
import { createContext, useContext } from 'react';
import type { ApiUser } from '@/lib/api/client';
import { nativeBridge } from '@/lib/native/bridge';
import type { HeldBytes } from '@/lib/native/shell';
import { getStorageMode } from '@/features/cloud-copy';
import { cloudDocumentsApi, type CloudDocumentUpload } from './cloudDocuments';

export const CLOUD_ENCRYPTION_DESKTOP_ONLY = 'Cloud document encryption is only available in the desktop app';

/** The requests of the cloud service that the documents feature makes. */
export interface DocumentsService {
  listCloudDocuments(): Promise<{ documents: { fileName: string; category: string; [field: string]: unknown }[] }>;
  uploadCloudDocument(document: CloudDocumentUpload): Promise<unknown>;
  getFamilyMemberDocuments(): Promise<{ memberDocuments: Record<string, unknown> }>;
}

/** The service the documents feature talks to: the page's client, or a test's stand-in. */
export const DocumentsServiceContext = createContext<DocumentsService>(cloudDocumentsApi);

export function useDocumentsService(): DocumentsService {
  return useContext(DocumentsServiceContext);
}

export interface EncryptedDocument {
  /** The base64 text of the ciphertext, or that text's bytes held by the program (never in the page). */
  encryptedData: string | HeldBytes;
  nonce: string;
  deviceEncryptedDek: string;
  deviceDekNonce: string;
}

/**
 * Encrypts a document for its cloud copy. The file's bytes cross to the
 * program without JSON where the host allows, and the encrypted data (the
 * large part of the answer) then stays there, for the upload to send on;
 * the caller closes it when done.
 */
export async function encryptDocumentForCloud(bytes: Uint8Array): Promise<EncryptedDocument> {
  const bridge = nativeBridge();
  if (!bridge.inAppWindow) throw new Error(CLOUD_ENCRYPTION_DESKTOP_ONLY);
  const answer = await bridge.invokeWithBytes('encrypt_document_for_cloud', { fileBytes: bytes });
  const reply = answer.value as Record<string, unknown>;
  return {
    encryptedData: answer.bytes ?? String(reply.encrypted_data),
    nonce: String(reply.nonce),
    deviceEncryptedDek: String(reply.device_encrypted_dek),
    deviceDekNonce: String(reply.device_dek_nonce),
  };
}

/** Whether documents get cloud copies (and the service is asked about documents at all). */
export function cloudCopiesOn(user: ApiUser | null | undefined): boolean {
  return nativeBridge().inAppWindow && Boolean(user) && getStorageMode() === 'cloud';
}

export interface CloudCopy {
  bytes: Uint8Array;
  fileName: string;
  fileSize: number;
  mimeType: string;
  category: string;
  /** Only from a profile form's upload box. */
  sectionName?: string;
  label?: string;
}

/** Encrypts a document and sends its copy to the service. */
export async function sendCloudCopy(service: DocumentsService, copy: CloudCopy, now: () => Date = () => new Date()): Promise<void> {
  const sealed = await encryptDocumentForCloud(copy.bytes);
  const uploadedAt = now().toISOString();
  const upload: CloudDocumentUpload = {
    fileName: copy.fileName,
    fileSize: copy.fileSize,
    ...(copy.mimeType ? { mimeType: copy.mimeType } : {}),
    encryptedData: sealed.encryptedData,
    nonce: sealed.nonce,
    // The data key, still wrapped with this computer's device key.
    encryptedDek: JSON.stringify({ ciphertext: sealed.deviceEncryptedDek, nonce: sealed.deviceDekNonce }),
    category: copy.category,
    ...(copy.sectionName !== undefined ? { sectionName: copy.sectionName } : {}),
    metadata: copy.label === undefined ? { uploadedAt } : { uploadedAt, label: copy.label },
  };
  try {
    await service.uploadCloudDocument(upload);
  } finally {
    // The held encrypted data is let go once sent (or not), whatever the answer.
    if (typeof sealed.encryptedData !== 'string') void sealed.encryptedData.close().catch(() => {});
  }
}
