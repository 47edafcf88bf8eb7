// The share endpoints of the cloud service: sections shared by this account
// and with it. They fail with ApiError.
import { Endpoints, jsonBody, V1, type Identifier } from '@/lib/api/api';
import { readJsonOrThrow } from '@/lib/api/errors';
import { requestKeys } from '@/lib/request';

const SECTIONS = requestKeys.sections;

export interface SharedSection {
  sectionId: Identifier;
  sectionName: string;
  ownerEmail: string;
  role: string;
  version: number;
  encryptedData: string;
  nonce: string;
  encryptedDek: string;
  [field: string]: unknown;
}

export interface OutgoingShares {
  recipients: { email: string; shares: { shareId: Identifier; sectionName: string; role: string; revoked: boolean }[] }[];
}

export interface ShareRequest {
  recipientEmail: string;
  sectionIds: Identifier[];
  role: 'viewer' | 'suggester';
  encryptedDeksForRecipient: { sectionId: Identifier; encryptedDek: string }[];
}

export class SharesApi extends Endpoints {
  shareSections(share: ShareRequest): Promise<unknown> {
    return this.requests.mutate([SECTIONS], async () => readJsonOrThrow(await this.request(`${V1}sections/share`, jsonBody(share))));
  }

  getSharedSections(): Promise<{ sections: SharedSection[] }> {
    return this.requests.fetch([...SECTIONS, 'shared'], async () => readJsonOrThrow(await this.request(`${V1}sections/shared`)));
  }

  getOutgoingShares(): Promise<OutgoingShares> {
    return this.requests.fetch([...SECTIONS, 'outgoing'], async () =>
      readJsonOrThrow(await this.request(`${V1}sections/shares/outgoing`)),
    );
  }

  revokeShare(shareId: Identifier): Promise<unknown> {
    return this.requests.mutate([SECTIONS], async () =>
      readJsonOrThrow(await this.request(`${V1}sections/shares/${shareId}/revoke`, jsonBody({}))),
    );
  }
}

export const sharesApi = new SharesApi();
