// The document endpoints of the cloud service: this account's document
// copies and the documents of the family group's members. They fail with a
// plain error.
import { Endpoints, jsonBody, V1 } from '@/lib/api/api';
import { readJsonOrFail } from '@/lib/api/errors';
import { requestKeys } from '@/lib/request';

const FAMILY = requestKeys.familyGroup;
const CLOUD_DOCUMENTS = requestKeys.cloudDocuments;

export interface CloudDocumentUpload {
  fileName: string;
  fileSize: number;
  mimeType?: string;
  encryptedData: string;
  nonce: string;
  encryptedDek: string;
  category: string;
  sectionName?: string;
  metadata: { uploadedAt: string; label?: string };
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
      readJsonOrFail(await this.request(`${V1}documents/upload`, jsonBody(document)), 'Failed to upload cloud document'),
    );
  }
}

export const cloudDocumentsApi = new CloudDocumentsApi();
