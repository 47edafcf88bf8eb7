// The document endpoints of the cloud service: this account's document
// copies and the documents of the family group's members. They fail with a
// plain error.
import { Endpoints, JSON_HEADERS, V1 } from '@/lib/api/api';
import type { RequestBody } from '@/lib/api/client';
import { readJsonOrFail } from '@/lib/api/errors';
import type { HeldBytes } from '@/lib/native/shell';
import { requestKeys } from '@/lib/request';

const FAMILY = requestKeys.familyGroup;
const CLOUD_DOCUMENTS = requestKeys.cloudDocuments;

export interface CloudDocumentUpload {
  fileName: string;
  fileSize: number;
  mimeType?: string;
  /** Base64 text, or the bytes of that text held by the program (sent as they are). */
  encryptedData: string | HeldBytes;
  nonce: string;
  encryptedDek: string;
  category: string;
  sectionName?: string;
  metadata: { uploadedAt: string; label?: string };
}

const ENCRYPTED_DATA_MEMBER = '"encryptedData":""';

/**
 * The upload's JSON request body. With the encrypted data as bytes of base64
 * text held by the program (tens of megabytes for a large file) the body is
 * built as bytes, in three parts sent one after another: the JSON of the
 * other fields around those bytes, which base64 lets stand in a JSON string
 * as they are, so the large part never enters the page. Either way the
 * body is the same JSON text.
 */
export function cloudDocumentBody(document: CloudDocumentUpload): RequestBody {
  const data = document.encryptedData;
  if (typeof data === 'string') return JSON.stringify(document);
  const text = JSON.stringify({ ...document, encryptedData: '' });
  // Every quote inside a string value is escaped, so the unescaped member can only be the field itself.
  const at = text.indexOf(ENCRYPTED_DATA_MEMBER) + ENCRYPTED_DATA_MEMBER.length - 1;
  const encoder = new TextEncoder();
  return [encoder.encode(text.slice(0, at)), data, encoder.encode(text.slice(at))];
}

export class CloudDocumentsApi extends Endpoints {
  getFamilyMemberDocuments(): Promise<{ memberDocuments: Record<string, unknown> }> {
    return this.requests.fetch([...FAMILY, 'documents'], async () =>
      readJsonOrFail(await this.request(`${V1}family/documents/by-member/all`), 'Failed to get member documents'),
    );
  }

  listCloudDocuments(): Promise<{ documents: { fileName: string; category: string; [field: string]: unknown }[] }> {
    return this.requests.fetch(CLOUD_DOCUMENTS, async () => readJsonOrFail(await this.request(`${V1}documents`), 'Failed to list cloud documents'));
  }

  uploadCloudDocument(document: CloudDocumentUpload): Promise<unknown> {
    return this.requests.mutate([CLOUD_DOCUMENTS, [...FAMILY, 'documents']], async () =>
      readJsonOrFail(
        await this.request(`${V1}documents/upload`, { method: 'POST', headers: JSON_HEADERS, body: cloudDocumentBody(document) }),
        'Failed to upload cloud document',
      ),
    );
  }
}

export const cloudDocumentsApi = new CloudDocumentsApi();
